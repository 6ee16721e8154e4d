#include "SequenceProblem.h"

#include <vector>

namespace corvanta::finder {

SequenceProblem sequenceProblem(const ConditionList& list) {
    const int n = list.size();
    // The step of each record, and the number of steps.
    std::vector<int> stepOf(static_cast<std::size_t>(n), 0);
    int steps = 0;
    for (int i = 0; i < n; ++i) {
        if (list[i].nGroupRole != RoleMember)
            ++steps;
        stepOf[static_cast<std::size_t>(i)] = steps;
    }
    for (int i = 0; i < n; ++i) {
        const FinderSetValue& loop = list[i];
        if (loop.nFindType != TypeLoop || loop.nGroupRole == RoleMember)
            continue;
        const int own = stepOf[static_cast<std::size_t>(i)];
        if (loop.nLoopStep < 1 || loop.nLoopStep > steps)
            return {SequenceProblem::LoopNoStep, own, loop.nLoopStep};
        if (loop.nLoopStep >= own)
            return {SequenceProblem::LoopNotBack, own, loop.nLoopStep};
    }
    // A time condition measures from the nearest record before it that is no time condition to the
    // nearest one after it.
    int lastOther = -1;
    for (int i = 0; i < n; ++i)
        if (list[i].nFindType != TypeTime)
            lastOther = i;
    bool otherBefore = false;
    for (int i = 0; i < n; ++i) {
        if (list[i].nFindType != TypeTime) {
            otherBefore = true;
            continue;
        }
        if (!otherBefore)
            return {SequenceProblem::TimeFirst, stepOf[static_cast<std::size_t>(i)], 0};
        if (i > lastOther)
            return {SequenceProblem::TimeLast, stepOf[static_cast<std::size_t>(i)], 0};
    }
    return {};
}

} // namespace corvanta::finder
