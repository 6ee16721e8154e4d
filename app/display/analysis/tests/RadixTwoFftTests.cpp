// The spectrum page's FFT against a direct DFT (the oracle), and its windowed fast path against
// the plain one.
#include "SpectrumOracle.h"

#include "display/analysis/RadixTwoFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace corvanta;
using namespace spectrumtest;

namespace {

struct Case {
    std::string name;
    std::vector<double> x;
};

std::vector<Case> signals(int n) {
    return {{"sine on a bin", sine(n, 0.3, 37.0)},
            {"sine between bins", sine(n, 0.25, n / 7.3, 0.4)},
            {"square", square(n, 0.2, n / 12.5)},
            {"noise", noise(n, 0.1, 7u + static_cast<unsigned>(n))}};
}

// The bins compared: every bin of short blocks; of long ones a spread of bins plus the largest.
std::vector<int> binsToCompare(const std::vector<double>& re, const std::vector<double>& im) {
    const int n = static_cast<int>(re.size());
    std::vector<int> bins;
    if (n <= 4096) {
        for (int k = 0; k < n; ++k)
            bins.push_back(k);
        return bins;
    }
    for (int k = 0; k < n; k += n / 61 + 1)
        bins.push_back(k);
    int largest = 0;
    for (int k = 1; k < n; ++k)
        if (std::hypot(re[k], im[k]) > std::hypot(re[largest], im[largest]))
            largest = k;
    bins.push_back(largest);
    bins.push_back(n - 1);
    return bins;
}

// Lengths that reach every path: the plain stages alone (below the tile size), the tiles with
// in-block stages, and the wide stages over the whole array.
class FftAgainstDft : public ::testing::TestWithParam<int> {};

TEST_P(FftAgainstDft, EveryComparedBinLiesWithinTheSinglePrecisionPiBound) {
    const int n = GetParam();
    RadixTwoFft fft;
    const std::vector<double> ones(static_cast<std::size_t>(n), 1.0);
    for (const Case& c : signals(n)) {
        SCOPED_TRACE(c.name + ", n = " + std::to_string(n));
        std::vector<double> re = c.x, im(static_cast<std::size_t>(n), 0.0);
        fft.Transform(re.data(), im.data(), n);
        std::vector<double> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
        fft.TransformWindowed(c.x.data(), ones.data(), wr.data(), wi.data(), n);

        const DirectDft dft(c.x);
        const double bound = fftErrorBound(c.x);
        double worst = 0.0;
        for (int k : binsToCompare(re, im)) {
            const std::complex<double> expected = dft.bin(k);
            const double error = std::abs(std::complex<double>(re[k], im[k]) - expected);
            const double windowedError = std::abs(std::complex<double>(wr[k], wi[k]) - expected);
            ASSERT_LE(error, bound) << "bin " << k;
            ASSERT_LE(windowedError, bound) << "bin " << k << " (windowed path)";
            worst = std::max(worst, error);
        }
        // The single-precision pi leaves a trace well above double rounding on a signal with
        // energy away from bin 0 (a transform with the exact pi would stay near 1e-15 of it).
        EXPECT_GT(worst, 1e-11 * std::sqrt(static_cast<double>(n)) * l2(c.x));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, FftAgainstDft, ::testing::Values(16, 256, 1024, 4096, 65536));

TEST(RadixTwoFft, TheWindowedPathGivesThePlainPathsNumbers) {
    // The tile load, the fused first stage and the blocked order change only the order of
    // independent butterflies, so the numbers must agree with windowing first and transforming
    // after (to rounding at most, should a compiler contract differently).
    RadixTwoFft fft;
    for (int n : {2, 512, 1024, 2048, 32768, 131072}) {
        SCOPED_TRACE(n);
        const std::vector<double> data = noise(n, 0.3, 11u);
        std::vector<double> window(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            window[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / std::max(n - 1, 1));
        std::vector<double> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n), 0.0);
        for (int i = 0; i < n; ++i)
            re[static_cast<std::size_t>(i)] = window[static_cast<std::size_t>(i)] * data[static_cast<std::size_t>(i)];
        fft.Transform(re.data(), im.data(), n);
        std::vector<double> wr(static_cast<std::size_t>(n), 99.0), wi(static_cast<std::size_t>(n), 99.0);
        fft.TransformWindowed(data.data(), window.data(), wr.data(), wi.data(), n);
        double scale = 0.0;
        for (int k = 0; k < n; ++k)
            scale = std::max(scale, std::hypot(re[k], im[k]));
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(wr[k], re[k], 1e-13 * scale) << "bin " << k;
            ASSERT_NEAR(wi[k], im[k], 1e-13 * scale) << "bin " << k;
        }
    }
}

TEST(RadixTwoFft, LengthsThatAreNoPowerOfTwoLeaveTheArraysAlone) {
    RadixTwoFft fft;
    for (int n : {0, 1, 3, 6, 1000}) {
        std::vector<double> re(static_cast<std::size_t>(std::max(n, 1)), 2.0), im(re.size(), 3.0);
        fft.Transform(re.data(), im.data(), n);
        EXPECT_TRUE(std::all_of(re.begin(), re.end(), [](double v) { return v == 2.0; })) << n;
        EXPECT_TRUE(std::all_of(im.begin(), im.end(), [](double v) { return v == 3.0; })) << n;
    }
}

TEST(RadixTwoFft, ATwiddleTableBuiltForOneLengthDoesNotLeakIntoAnother) {
    // Alternating lengths reuse the object; each result must be that length's own transform.
    RadixTwoFft fft;
    for (int n : {4096, 64, 4096, 1024}) {
        SCOPED_TRACE(n);
        const std::vector<double> x = sine(n, 0.5, 5.0);
        std::vector<double> re = x, im(static_cast<std::size_t>(n), 0.0);
        fft.Transform(re.data(), im.data(), n);
        // A sine of 5 cycles: half its amplitude times n at bins 5 and n - 5, nothing elsewhere.
        EXPECT_NEAR(std::hypot(re[5], im[5]), 0.25 * n, 1e-6 * n);
        EXPECT_NEAR(std::hypot(re[n - 5], im[n - 5]), 0.25 * n, 1e-6 * n);
        EXPECT_NEAR(std::hypot(re[6], im[6]), 0.0, 1e-6 * n);
    }
}

} // namespace
