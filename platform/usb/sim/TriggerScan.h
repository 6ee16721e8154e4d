#pragma once
#include <cstdint>

namespace corvanta::usbsim {

// The two ways a simulated trigger looks for its event over the instants [from, to) of a capture
// (Acquisition::Scanner): a level condition and an edge. Every model's trigger search is made of
// them.

// A level trigger fires when its condition becomes true, or at the armed instant when it already
// holds there. cond(n) tells whether the condition holds at instant n (also called for from - 1).
// The instant, or -1 when there is none.
template <class Cond> std::int64_t scanCondition(std::int64_t from, std::int64_t to, std::int64_t armed, Cond&& cond) {
    bool previous = cond(from - 1);
    for (std::int64_t n = from; n < to; ++n) {
        const bool now = cond(n);
        if (now && (n == armed || !previous))
            return n;
        previous = now;
    }
    return -1;
}

// An edge trigger fires at the first instant at which high(n) changes in the direction edgeKind
// asks for (1 rising, 2 falling, 3 either) while qualifier(n) holds; rising tells which way it
// went. The instant, or -1 when there is none.
template <class High, class Qualifier>
std::int64_t scanEdge(std::int64_t from, std::int64_t to, int edgeKind, High&& high, Qualifier&& qualifier,
                      bool& rising) {
    bool previous = high(from - 1);
    for (std::int64_t n = from; n < to; ++n) {
        const bool now = high(n);
        const bool up = !previous && now, down = previous && !now;
        previous = now;
        if (!((up && (edgeKind == 1 || edgeKind == 3)) || (down && (edgeKind == 2 || edgeKind == 3))))
            continue;
        if (qualifier(n)) {
            rising = up;
            return n;
        }
    }
    return -1;
}

} // namespace corvanta::usbsim
