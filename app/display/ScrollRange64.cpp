/*
 * Carries a 64-bit scroll range on a 32-bit scroll bar and maps the thumb back. make keeps a range
 * whose ends fit an int. Otherwise it divides every value by one shared divisor. positionOf
 * multiplies a thumb position by that divisor, so the position it returns is a multiple of it.
 */
#include "ScrollRange64.h"

#include <algorithm>
#include <limits>

namespace corvanta {
namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

bool fitsInt(std::int64_t v) {
    return v >= kIntMin && v <= kIntMax;
}

int clampInt(std::int64_t v) {
    return static_cast<int>(std::clamp(v, kIntMin, kIntMax));
}

} // namespace

ScrollRange64 ScrollRange64::make(std::int64_t minimum, std::int64_t maximum, std::int64_t position,
                                  std::int64_t page) {
    ScrollRange64 r;
    if (fitsInt(maximum) && fitsInt(minimum)) {
        r.minimum = static_cast<int>(minimum);
        r.maximum = static_cast<int>(maximum);
        r.position = clampInt(position);
        r.page = static_cast<int>(std::clamp<std::int64_t>(page, 0, 0x7FFF));
        return r;
    }
    // Example: minimum 0, maximum 2^40 gives 1099511627776 / 65535 = 16777472. The second bound is
    // only 513, so the divided maximum is 65535.
    const __int128 span = static_cast<__int128>(maximum) - minimum;
    __int128 divisor = span / 0xFFFF;
    const __int128 largest = std::max<__int128>(maximum < 0 ? -static_cast<__int128>(maximum) : maximum,
                                                minimum < 0 ? -static_cast<__int128>(minimum) : minimum);
    // Example: minimum 2^40, maximum 2^40 + 10 gives a span quotient of 0. This bound gives 513,
    // which brings both ends to about 2.14e9, below the int maximum.
    divisor = std::max<__int128>(divisor, largest / kIntMax + 1);
    r.divisor = static_cast<std::int64_t>(std::min<__int128>(divisor, std::numeric_limits<std::int64_t>::max()));
    r.minimum = clampInt(minimum / r.divisor);
    r.maximum = clampInt(maximum / r.divisor);
    r.position = clampInt(position / r.divisor);
    r.page = clampInt(page / r.divisor);
    return r;
}

std::int64_t ScrollRange64::positionOf(int thumb) const {
    const __int128 p = static_cast<__int128>(thumb) * divisor;
    return static_cast<std::int64_t>(
        std::clamp<__int128>(p, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
}

bool ScrollRange64::pageCovers(std::int64_t minimum, std::int64_t maximum, std::int64_t position, std::int64_t page) {
    // The sum is taken in 128 bits, so a position near the int64 maximum plus a page cannot
    // overflow.
    return position <= minimum && static_cast<__int128>(position) + page >= maximum;
}

} // namespace corvanta
