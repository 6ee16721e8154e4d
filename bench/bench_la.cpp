// The logic analyzer's conversion of one full-memory capture (2M samples, 10 MB) of a busy pattern on
// all nine channels into the value-change store, beside a plain copy of the same capture bytes.
#include "BenchInstrument.h"

#include "la/Tiko_LAApp.h"
#include "usb/sim/LaInstrument.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One capture taken from the simulated analyzer at 100 MHz with the largest memory: channel k a
// square wave changing every k + 1 samples (an edge somewhere at nearly every sample).
class BenchLaCapture {
public:
    BenchLaCapture() {
        auto bus = corvanta::usbsim::SimBus::makeVirtual();
        const corvanta::bench::ProcessBusScope onBus(bus);
        auto la = corvanta::usbsim::LaInstrument::create(*bus);
        for (int k = 0; k < 9; ++k)
            la->setLogicInput(k, corvanta::usbsim::Signal::square(1e9 / (2.0 * (k + 1) * 10.0), 0.0, 3.3, 0.5,
                                                                  0.123 / (2.0 * (k + 1))));
        bus->plug(la);
        m_device = std::make_unique<BenchInstrument<CTiko_LAApp>>(bus, *la, "BenchLA0_", "LA0");

        LaDeviceSetting& s = app().Setting();
        s.nSampleRateIndex = 25;
        s.usMemorySizeNumber = 10;
        s.llTriggerBar = 1048575;
        s.nRunType = 1;
        s.fTriggerVoltage = 3.3f;
        m_ok = m_device->captureOnce(1);
    }

    bool ok() const { return m_ok; }
    CTiko_LAApp& app() { return m_device->app(); }
    SharedMemControlHandle* block() { return m_device->block(); }

    static BenchLaCapture& busy() {
        static BenchLaCapture capture;
        return capture;
    }

private:
    std::unique_ptr<BenchInstrument<CTiko_LAApp>> m_device;
    bool m_ok = false;
};

void BM_LaConvert(benchmark::State& state) {
    BenchLaCapture& capture = BenchLaCapture::busy();
    if (!capture.ok()) {
        state.SkipWithError("the simulated capture could not be taken");
        return;
    }
    LaCapture& c = capture.app().Capture();
    const corvanta::LogicSampleBuffer& buffer = c.sampleBuffer();
    for (auto _ : state) {
        c.RealDataToVCD_Format_Normal(capture.block(), buffer.data(), buffer.records(), -1048576 * 10, 10);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * buffer.bytes());
    const ValueChangeStore& store = *capture.block()->pSharedMem;
    state.counters["time_records"] = static_cast<double>(store.TimeCount);
    state.counters["value_records"] = static_cast<double>(store.ValueCount);
}
BENCHMARK(BM_LaConvert)->Unit(benchmark::kMicrosecond);

void BM_LaConvertBaseline(benchmark::State& state) {
    BenchLaCapture& capture = BenchLaCapture::busy();
    if (!capture.ok()) {
        state.SkipWithError("the simulated capture could not be taken");
        return;
    }
    const corvanta::LogicSampleBuffer& buffer = capture.app().Capture().sampleBuffer();
    std::vector<std::uint8_t> copy(buffer.bytes());
    for (auto _ : state) {
        std::memcpy(copy.data(), buffer.data(), buffer.bytes());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * buffer.bytes());
}
BENCHMARK(BM_LaConvertBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
