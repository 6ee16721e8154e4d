// The eleven windows against their formulas, evaluated here directly in double precision.
#include "display/analysis/SpectrumWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// w(i, n) written out from the window table, with t = 2 pi i / (n - 1) and h = (n - 1) / 2.
struct Formula {
    // The window id handed to BuildSpectrumWindow, and also the index into SpectrumWindowNames
    // that must give `name`.
    int choice;
    const char* name;
    // The reference value of point i of an n-point window, evaluated in double precision.
    std::function<double(int, int)> w;
};

// t runs from 0 at i = 0 to exactly 2 pi at i = n - 1; it is only used here with n of 2 or more.
double tOf(int i, int n) {
    return 2.0 * M_PI * i / (n - 1);
}
// The window's centre: 4 for n = 9 (a point), 3.5 for n = 8 (between two points).
double hOf(int n) {
    return (n - 1) / 2.0;
}

const std::vector<Formula>& formulas() {
    // Built once on first use; each row carries its own choice, so the order of the rows does not
    // matter.
    static const std::vector<Formula> all = {
        {WindowHanning, "Hanning", [](int i, int n) { return 0.5 * (1.0 - std::cos(tOf(i, n))); }},
        {WindowHamming, "Hamming", [](int i, int n) { return 0.54 - 0.46 * std::cos(tOf(i, n)); }},
        {WindowRectangular, "Rectangular", [](int, int) { return 1.0; }},
        {WindowTriangular, "Triangular",
         [](int i, int n) { return 2.0 / (n - 1) * (hOf(n) - std::fabs(std::trunc(i - hOf(n)))); }},
        {WindowBlackman, "Blackman",
         [](int i, int n) {
             const double t = tOf(i, n);
             return 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2 * t);
         }},
        {WindowBlackmanHarris, "Blackman_Harris",
         [](int i, int n) {
             const double t = tOf(i, n);
             return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
         }},
        {WindowBarlett, "Barlett",
         [](int i, int n) {
             // u climbs from 0 to 2 across the window and folds at 1: for n = 9 and i = 4, u = 1,
             // the peak.
             const double u = 2.0 * i / (n - 1);
             return u <= 1.0 ? u : 2.0 - u;
         }},
        {WindowParzen, "Parzen", [](int i, int n) { return 1.0 - std::fabs((i - hOf(n)) / (hOf(n) + 1)); }},
        {WindowWelch, "Welch",
         [](int i, int n) {
             // Dividing by h + 1 keeps the ends above zero: n = 9, i = 0 gives x = -0.8 and w =
             // 0.36.
             const double x = (i - hOf(n)) / (hOf(n) + 1);
             return 1.0 - x * x;
         }},
        {WindowFlattop, "Flattop",
         [](int i, int n) {
             const double t = tOf(i, n);
             return 1.0 - 1.93 * std::cos(t) + 1.29 * std::cos(2 * t) - 0.388 * std::cos(3 * t) +
                    0.032 * std::cos(4 * t);
         }},
        {WindowKaiserBessel, "Kaiser_Bessel",
         [](int i, int n) {
             const double t = tOf(i, n);
             return 1.0 - 1.24 * std::cos(t) + 0.244 * std::cos(2 * t) - 0.00305 * std::cos(3 * t);
         }},
    };
    return all;
}

TEST(SpectrumWindow, EveryWindowMatchesItsFormulaAndItsName) {
    // A window added to the list without a formula here fails at this check.
    ASSERT_EQ(formulas().size(), static_cast<std::size_t>(SpectrumWindowCount));
    for (const Formula& f : formulas()) {
        EXPECT_STREQ(SpectrumWindowNames()[static_cast<std::size_t>(f.choice)], f.name);
        // The smallest length with n - 1 non-zero, odd and even lengths, and large ones.
        for (int n : {2, 3, 8, 9, 1000, 2048}) {
            SCOPED_TRACE(std::string(f.name) + ", n = " + std::to_string(n));
            // Prefilled with -7, so any point the builder leaves unwritten fails the comparison.
            std::vector<double> w(static_cast<std::size_t>(n), -7.0);
            BuildSpectrumWindow(f.choice, n, w.data());
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(w[static_cast<std::size_t>(i)], f.w(i, n), 1e-14) << "i = " << i;
        }
    }
}

TEST(SpectrumWindow, AChoiceOutsideTheListIsHanningAndOnePointIsOne) {
    std::vector<double> hanning(64), other(64);
    BuildSpectrumWindow(WindowHanning, 64, hanning.data());
    // Below the list, just past its end, and far beyond it.
    for (int choice : {-1, static_cast<int>(SpectrumWindowCount), 99}) {
        BuildSpectrumWindow(choice, 64, other.data());
        EXPECT_EQ(other, hanning) << choice;
    }
    // The formulas divide by n - 1: a single point gets 1 instead of a division by zero.
    for (const Formula& f : formulas()) {
        // Starts at -1, so a builder that writes nothing for one point fails.
        double w = -1.0;
        BuildSpectrumWindow(f.choice, 1, &w);
        EXPECT_EQ(w, 1.0) << f.name;
    }
}

} // namespace
