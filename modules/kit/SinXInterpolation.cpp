#include "SinXInterpolation.h"

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

// The weights sin(a) / a with a = (5 d + r) x pi x 0.2, for the fraction r = 1 .. 4 of a sample
// and the distance d = -10 .. 10 to the sample it weighs (index d + 10).
struct SincWeights {
    double w[5][21] = {};
    SincWeights() {
        for (int r = 1; r < 5; ++r)
            for (int d = -10; d <= 10; ++d) {
                const double a = static_cast<double>(5 * d + r) * 3.14159265358979 * 0.2;
                w[r][d + 10] = std::sin(a) / a;
            }
    }
};

} // namespace

void sinXInterpolate(const std::uint32_t* src, std::int64_t count, std::uint32_t* dst, unsigned maxCode) {
    if (!src || !dst || count <= 0)
        return;
    static const SincWeights weights;
    const double top = static_cast<double>(maxCode);
    for (std::int64_t k = 0; k < count; ++k) {
        dst[5 * k] = src[k];
        const bool edge = k < 10 || k + 10 >= count;
        for (int r = 1; r < 5; ++r) {
            if (edge) {
                dst[5 * k + r] = src[k];
                continue;
            }
            const double* w = weights.w[r];
            double sum = 0.0;
            for (std::int64_t j = k - 10; j <= k + 10; ++j)
                sum += static_cast<double>(src[j]) * w[k - j + 10];
            dst[5 * k + r] = static_cast<std::uint32_t>(std::trunc(std::clamp(sum, 0.0, top)));
        }
    }
}

} // namespace corvanta
