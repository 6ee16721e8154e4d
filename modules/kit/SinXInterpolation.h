#pragma once
#include <cstdint>

namespace corvanta {

// Five values per sample by sin(x)/x interpolation, as the oscilloscopes draw a short capture:
// dst[5 k] = src[k]; dst[5 k + r] (r = 1 .. 4) = the sum over the 21 samples j = k - 10 .. k + 10 of
// src[j] x sin(a) / a with a = (5 (k - j) + r) x pi x 0.2, clamped to 0 .. maxCode and truncated.
// The first ten and the last ten samples are repeated, not interpolated. dst holds 5 x count values.
void sinXInterpolate(const std::uint32_t* src, std::int64_t count, std::uint32_t* dst, unsigned maxCode);

} // namespace corvanta
