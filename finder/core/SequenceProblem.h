#pragma once
#include "ConditionList.h"

// Why a sequence cannot be searched at all, in the steps the finder's grid shows: a loop that does
// not go back to a step before it, or a time condition without a step on one of its sides. The
// search ends such a sequence as incomplete (SearchResult::Incomplete); this names the cause.
namespace corvanta::finder {

struct SequenceProblem {
    enum Kind {
        None,
        LoopNotBack, // a loop's step is itself or a later step
        LoopNoStep,  // a loop names no step (below 1, or past the last step)
        TimeFirst,   // a time condition with no step before it
        TimeLast,    // a time condition with no step after it
    };
    Kind kind = None;
    int step = 0;   // the loop's or time condition's step (a member's: its group's)
    int target = 0; // the step a loop names
};

// The first cause the search meets: loops in the order they are run, then time conditions. None
// when the sequence's steps are all in order (a search may still end incomplete when a loop's
// steps find nothing new to repeat from).
SequenceProblem sequenceProblem(const ConditionList& list);

} // namespace corvanta::finder
