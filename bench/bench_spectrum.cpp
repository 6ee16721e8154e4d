// The spectrum of one capture: window, the spectrum page's own radix-2 FFT and the magnitudes of
// 2^17 samples, beside FFTW3's real-to-complex transform of the same block (its plan made before
// the timing) as the speed reference.
#include "display/analysis/SpectrumEngine.h"
#include "display/analysis/SpectrumWindow.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 1 << 17;

// A sine on a bin, a second one between bins and some noise, as AD-relative levels.
const std::vector<double>& block() {
    static const std::vector<double> data = [] {
        std::vector<double> v(kPoints);
        std::mt19937 random(17);
        std::normal_distribution<double> noise(0.0, 0.002);
        for (int i = 0; i < kPoints; ++i)
            v[i] = 0.2 * std::sin(2 * M_PI * 1000.0 * i / kPoints) + 0.05 * std::sin(2 * M_PI * 3210.5 * i / kPoints) +
                   noise(random);
        return v;
    }();
    return data;
}

void BM_Spectrum(benchmark::State& state) {
    const std::vector<double>& data = block();
    corvanta::SpectrumEngine engine;
    // The window and the twiddles are built once for a length, as between captures of one size.
    engine.ComputeChannel(data.data(), kPoints, corvanta::WindowHanning, corvanta::UnitRms, {});
    for (auto _ : state) {
        const corvanta::SpectrumExtremes e =
            engine.ComputeChannel(data.data(), kPoints, corvanta::WindowHanning, corvanta::UnitRms, {});
        benchmark::DoNotOptimize(e);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMicrosecond);

void BM_SpectrumFftBaseline(benchmark::State& state) {
    const std::vector<double>& data = block();
    double* in = fftw_alloc_real(kPoints);
    fftw_complex* out = fftw_alloc_complex(kPoints / 2 + 1);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(kPoints, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        std::copy(data.begin(), data.end(), in);
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = kPoints;
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_SpectrumFftBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
