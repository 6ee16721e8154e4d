// One channel's spectrum: windowing, the transform and the three units, against a direct DFT and
// against the amplitudes of known sines.
#include "SpectrumOracle.h"

#include "display/analysis/SpectrumEngine.h"
#include "display/analysis/SpectrumWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numeric>
#include <string>

using namespace corvanta;
using namespace spectrumtest;

namespace {

// A channel at 0.5 V per division: an AD-relative level x is x * 5 V at the probe.
constexpr double kVoltsPerLevel = 5.0;
double toVolts(double level) {
    return level * kVoltsPerLevel;
}

TEST(SpectrumEngine, MagnitudesOfSinesSquaresAndNoiseLieWithinTheBoundOfTheDirectDft) {
    SpectrumEngine engine;
    for (int n : {256, 2048, 32768}) {
        const std::vector<std::pair<std::string, std::vector<double>>> cases = {
            {"sine", sine(n, 0.3, n / 16.0)},
            {"sine between bins", sine(n, 0.2, n / 9.7, 1.0)},
            {"square", square(n, 0.25, n / 20.0)},
            {"noise", noise(n, 0.05, 3u)}};
        for (int choice : {WindowRectangular, WindowHanning, WindowFlattop}) {
            for (const auto& [name, data] : cases) {
                SCOPED_TRACE(name + ", " + SpectrumWindowNames()[static_cast<std::size_t>(choice)] +
                             ", n = " + std::to_string(n));
                const SpectrumExtremes e = engine.ComputeChannel(data.data(), n, choice, UnitVpp, toVolts);
                std::vector<double> windowed(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    windowed[static_cast<std::size_t>(i)] = engine.window()[i] * data[static_cast<std::size_t>(i)];
                const DirectDft dft(windowed);
                // Peak to peak: twice |X| over the window's mean.
                const double scale = 2.0 * n / std::accumulate(engine.window(), engine.window() + n, 0.0);
                // |m' - |X|| <= |X' - X|, so the transform's bound holds for the magnitudes (scaled
                // with them, plus the rounding of the scaling).
                const double bound = fftErrorBound(windowed) * scale;
                const int step = n <= 2048 ? 1 : 97;
                for (int k = 0; k < n; k += step) {
                    const double expected = std::abs(dft.bin(k)) * scale;
                    ASSERT_NEAR(engine.magnitudes()[k], expected, bound + 1e-12 * expected) << "bin " << k;
                }
                const double* m = engine.magnitudes();
                EXPECT_EQ(e.maximum, *std::max_element(m, m + n));
                EXPECT_EQ(e.minimum, *std::min_element(m, m + n));
            }
        }
    }
}

// The window's transform at `bins` bins from a bin's centre, relative to its value there:
// |sum w[i] e^(-j pi 2 bins i / n)| / sum w[i], summed directly. At half a bin this is the largest
// loss a sine between two bins suffers (the window's scalloping loss).
double windowResponse(const double* w, int n, double bins) {
    std::complex<double> at = 0.0;
    double centre = 0.0;
    for (int i = 0; i < n; ++i) {
        at += w[i] * std::polar(1.0, -2.0 * M_PI * bins * i / n);
        centre += w[i];
    }
    return std::abs(at) / centre;
}

TEST(SpectrumEngine, ASineReadsItsRmsAndPeakToPeakWithEveryWindow) {
    // A sine of amplitude A (AD-relative) on bin k reads, at that bin, A / sqrt 2 in RMS, 2 A in
    // Vp-p and 20 log10 of the RMS in dBV, each converted to volts, whichever window is chosen.
    const int n = 2048;
    const double amplitude = 0.3;
    const double rms = amplitude * kVoltsPerLevel / std::sqrt(2.0);
    const double peakToPeak = 2.0 * amplitude * kVoltsPerLevel;
    const double half = n / 2.0;
    SpectrumEngine engine;
    for (int choice = 0; choice < SpectrumWindowCount; ++choice) {
        SCOPED_TRACE(SpectrumWindowNames()[static_cast<std::size_t>(choice)]);
        for (double phase : {0.0, 1.1}) {
            const int bin = 100;
            const std::vector<double> data = sine(n, amplitude, bin, phase);
            engine.ComputeChannel(data.data(), n, choice, UnitRms, toVolts);
            EXPECT_NEAR(toVolts(engine.magnitudes()[bin] / half), rms, 0.01 * rms);
            engine.ComputeChannel(data.data(), n, choice, UnitVpp, toVolts);
            EXPECT_NEAR(toVolts(engine.magnitudes()[bin] / half), peakToPeak, 0.01 * peakToPeak);
            engine.ComputeChannel(data.data(), n, choice, UnitDbvRms, toVolts);
            EXPECT_NEAR(engine.magnitudes()[bin], 20.0 * std::log10(rms), 20.0 * std::log10(1.01));
        }

        // Half way between bins 100 and 101 both read the sine less the window's loss there.
        const std::vector<double> between = sine(n, amplitude, 100.5);
        engine.ComputeChannel(between.data(), n, choice, UnitRms, toVolts);
        const double loss = windowResponse(engine.window(), n, 0.5);
        const double peak = std::max(engine.magnitudes()[100], engine.magnitudes()[101]);
        EXPECT_NEAR(toVolts(peak / half), rms * loss, 0.01 * rms);
    }
    // A flat top loses almost nothing between bins; a rectangular window loses most (3.9 dB).
    std::vector<double> w(n);
    BuildSpectrumWindow(WindowFlattop, n, w.data());
    EXPECT_GT(windowResponse(w.data(), n, 0.5), 0.99);
    BuildSpectrumWindow(WindowRectangular, n, w.data());
    EXPECT_NEAR(20.0 * std::log10(windowResponse(w.data(), n, 0.5)), -3.92, 0.01);
}

TEST(SpectrumEngine, DbvOfSilenceStopsAtTheFloorInsteadOfMinusInfinity) {
    const std::vector<double> silence(1024, 0.0);
    SpectrumEngine engine;
    const SpectrumExtremes e = engine.ComputeChannel(silence.data(), 1024, WindowHanning, UnitDbvRms, toVolts);
    EXPECT_EQ(e.minimum, SpectrumDbFloor);
    EXPECT_EQ(e.maximum, 0.0); // the maximum starts at 0
    // A conversion that gives no positive voltage (a device without one) is the floor too.
    const std::vector<double> tone = sine(1024, 0.2, 10);
    engine.ComputeChannel(tone.data(), 1024, WindowHanning, UnitDbvRms, [](double) { return 0.0; });
    EXPECT_TRUE(
        std::all_of(engine.magnitudes(), engine.magnitudes() + 1024, [](double v) { return v == SpectrumDbFloor; }));
}

TEST(SpectrumEngine, BlocksOfOtherLengthsUseTheirLeadingPowerOfTwo) {
    struct Row {
        int n, length;
    };
    for (const Row& r : {Row{0, 0}, Row{-5, 0}, Row{1, 1}, Row{2, 2}, Row{3, 2}, Row{2047, 1024}, Row{2048, 2048},
                         Row{3000, 2048}, Row{131072, 131072}})
        EXPECT_EQ(SpectrumEngine::TransformLength(r.n), r.length) << r.n;

    // 3000 samples: the spectrum of the first 2048, as if the block had been 2048 long.
    const std::vector<double> data = noise(3000, 0.1, 5u);
    SpectrumEngine longer, exact;
    longer.ComputeChannel(data.data(), 3000, WindowHamming, UnitRms, toVolts);
    exact.ComputeChannel(data.data(), 2048, WindowHamming, UnitRms, toVolts);
    ASSERT_EQ(longer.size(), 2048);
    EXPECT_TRUE(std::equal(longer.magnitudes(), longer.magnitudes() + 2048, exact.magnitudes()));
    // No data: nothing computed.
    SpectrumEngine none;
    const SpectrumExtremes e = none.ComputeChannel(nullptr, 2048, WindowHanning, UnitRms, toVolts);
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(e.maximum, 0.0);
    EXPECT_EQ(e.minimum, 2147483647.0);
}

TEST(SpectrumEngine, TheWindowIsRebuiltOnlyWhenTheLengthOrTheChoiceChanges) {
    const std::vector<double> data = noise(4096, 0.1, 9u);
    SpectrumEngine engine;
    engine.ComputeChannel(data.data(), 2048, WindowHanning, UnitRms, toVolts);
    EXPECT_EQ(engine.windowBuilds(), 1);
    engine.ComputeChannel(data.data(), 2048, WindowHanning, UnitDbvRms, toVolts);
    EXPECT_EQ(engine.windowBuilds(), 1);
    engine.ComputeChannel(data.data(), 2048, WindowBlackman, UnitRms, toVolts);
    EXPECT_EQ(engine.windowBuilds(), 2);
    EXPECT_EQ(engine.windowInUse(), WindowBlackman);
    engine.ComputeChannel(data.data(), 4096, WindowBlackman, UnitRms, toVolts);
    EXPECT_EQ(engine.windowBuilds(), 3);
    EXPECT_EQ(engine.half(), 2048);
    // No selection (an edited list text) is Hanning, built like any other choice.
    engine.ComputeChannel(data.data(), 1024, -1, UnitRms, toVolts);
    EXPECT_EQ(engine.windowInUse(), WindowHanning);
    EXPECT_NEAR(engine.window()[512], 0.5 * (1.0 - std::cos(2.0 * M_PI * 512 / 1023)), 1e-15);
    engine.ComputeChannel(data.data(), 4096, WindowBlackman, UnitRms, toVolts);
    std::vector<double> blackman(4096);
    BuildSpectrumWindow(WindowBlackman, 4096, blackman.data());
    EXPECT_TRUE(std::equal(blackman.begin(), blackman.end(), engine.window()));
}

} // namespace
