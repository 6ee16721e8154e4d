/*
 * Builds the spectrum page's window functions: BuildSpectrumWindow checks its arguments and fills
 * the array point by point from windowAt, which evaluates the chosen formula in long double.
 */
#include "SpectrumWindow.h"

#include <cmath>

namespace corvanta {

const std::array<const char*, SpectrumWindowCount>& SpectrumWindowNames() {
    // Listed in SpectrumWindowChoice order, so a choice indexes its own text.
    static const std::array<const char*, SpectrumWindowCount> names = {
        "Hanning", "Hamming", "Rectangular", "Triangular", "Blackman",     "Blackman_Harris",
        "Barlett", "Parzen",  "Welch",       "Flattop",    "Kaiser_Bessel"};
    return names;
}

namespace {

using Extended = long double;

// a0 - a1 cos t + a2 cos 2t - a3 cos 3t + a4 cos 4t
Extended cosineSum(Extended t, Extended a0, Extended a1, Extended a2, Extended a3 = 0.0L, Extended a4 = 0.0L) {
    return a0 - a1 * std::cos(t) + a2 * std::cos(2.0L * t) - a3 * std::cos(3.0L * t) + a4 * std::cos(4.0L * t);
}

Extended windowAt(int choice, int i, int n) {
    const Extended span = static_cast<Extended>(n - 1);
    const Extended t = 2.0L * 3.141592653589793238462643383279502884L * static_cast<Extended>(i) / span;
    const Extended h = span / 2.0L;
    // fromMiddle stays between -h/(h+1) and h/(h+1), so Parzen and Welch stay above 0 at the ends:
    // for n = 5, h is 2 and i = 0 gives -2/3, Parzen 1/3 and Welch 5/9.
    const Extended fromMiddle = (static_cast<Extended>(i) - h) / (h + 1.0L);
    switch (choice) {
    case WindowHamming:
        return 0.54L - 0.46L * std::cos(t);
    case WindowRectangular:
        return 1.0L;
    case WindowTriangular:
        // trunc matters only for even n, where h ends in .5: with n = 4, h is 1.5 and i = 0
        // truncates -1.5 to -1, giving 2/3 × 0.5 = 1/3.
        return 2.0L / span * (h - std::fabs(std::trunc(static_cast<Extended>(i) - h)));
    case WindowBlackman:
        return cosineSum(t, 0.42L, 0.5L, 0.08L);
    case WindowBlackmanHarris:
        return cosineSum(t, 0.35875L, 0.48829L, 0.14128L, 0.01168L);
    case WindowBarlett: {
        const Extended u = 2.0L * static_cast<Extended>(i) / span;
        return u <= 1.0L ? u : 2.0L - u;
    }
    case WindowParzen:
        return 1.0L - std::fabs(fromMiddle);
    case WindowWelch:
        return 1.0L - fromMiddle * fromMiddle;
    case WindowFlattop:
        return cosineSum(t, 1.0L, 1.93L, 1.29L, 0.388L, 0.032L);
    case WindowKaiserBessel:
        return cosineSum(t, 1.0L, 1.24L, 0.244L, 0.00305L);
    case WindowHanning:
    default:
        return 0.5L * (1.0L - std::cos(t));
    }
}

} // namespace

void BuildSpectrumWindow(int choice, int n, double* w) {
    if (!w || n < 1)
        return;
    // One point would make span zero and divide by it in windowAt, so it is set to 1 directly.
    if (n == 1) {
        w[0] = 1.0;
        return;
    }
    for (int i = 0; i < n; ++i)
        w[i] = static_cast<double>(windowAt(choice, i, n));
}

} // namespace corvanta
