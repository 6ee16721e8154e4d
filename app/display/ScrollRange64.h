#pragma once
#include <cstdint>

namespace corvanta {

// A 64-bit scroll range carried by a 32-bit scroll bar (SetScrollRange64 / GetScrollPos64). When
// the range's ends do not fit a signed 32-bit int, every value is divided by a divisor that brings
// the range down to about 0xFFFF steps; the thumb maps back by multiplying with it.
struct ScrollRange64 {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int page = 0;
    std::int64_t divisor = 1; // 1 when the range was taken as it is

    // Divisor (max - min) / 0xFFFF, at least 1 and large enough that the divided ends fit an int
    // (a narrow range far from 0 would otherwise still overflow); the position is capped at the
    // largest int. An undivided range keeps its values, with the page capped at 0x7FFF.
    static ScrollRange64 make(std::int64_t minimum, std::int64_t maximum, std::int64_t position, std::int64_t page);
    // The 64-bit position of a thumb position.
    std::int64_t positionOf(int thumb) const;
    // Whether a page of `page` from `position` shows all of minimum .. maximum. The 32-bit values
    // cannot tell: the page is capped there, and a range may start below 0.
    static bool pageCovers(std::int64_t minimum, std::int64_t maximum, std::int64_t position, std::int64_t page);
};

} // namespace corvanta
