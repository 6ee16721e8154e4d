#pragma once

namespace corvanta {

// Truncation and flooring of doubles to int for the painters' inner loops: plain conversions
// instead of the library's trunc and floor (calls on the baseline instruction set). Values beyond
// the int range are cut to it first; NaN gives 0.
inline int truncToInt(double v) {
    if (!(v > -2147483648.0))
        return v != v ? 0 : -2147483647 - 1;
    if (!(v < 2147483647.0))
        return 2147483647;
    return static_cast<int>(v);
}

inline int floorToInt(double v) {
    const int i = truncToInt(v);
    return static_cast<double>(i) > v ? i - 1 : i;
}

} // namespace corvanta
