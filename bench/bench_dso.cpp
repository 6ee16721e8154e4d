// The oscilloscope's conversion of one capture of the largest memory depth (128K samples per
// channel, sin(x)/x on) into sample arrays, measurements, trigger time and the value-change store,
// beside a plain copy of the same raw capture.
#include "BenchInstrument.h"

#include "dso/DSO5300App.h"
#include "usb/sim/DsoInstrument.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace {

// One capture taken from the simulated oscilloscope (a 1 kHz sine on CH1, a 5 kHz square wave on
// CH2, set here so that the measured work does not follow the demonstration signals) at 10 MHz with
// sin(x)/x on; with the converter noise of the model, which flips the low bits at nearly every
// sample, or without it.
class BenchDsoCapture {
public:
    explicit BenchDsoCapture(bool noisy) {
        auto bus = corvanta::usbsim::SimBus::makeVirtual();
        const corvanta::bench::ProcessBusScope onBus(bus);
        auto dso = corvanta::usbsim::DsoInstrument::create(*bus);
        if (!noisy)
            dso->setNoise(0.0);
        dso->setChannelInput(0, corvanta::usbsim::Signal::sine(1000.0, 1.0));
        dso->setChannelInput(1, corvanta::usbsim::Signal::square(5000.0, 0.0, 2.0));
        bus->plug(dso);
        m_device =
            std::make_unique<BenchInstrument<CDSO5300App>>(bus, *dso, noisy ? "BenchDSO0_" : "BenchDSO1_", "DSO0");
        app().InitialThisDeviceAutoCalResult();

        auto& s = app().Setting();
        s.bTime_FrequenceModeSel = 0;
        s.nSampleRate = 21;
        s.usMemory_Size_Number = 6;
        s.llTriggerBarPos = 65535;
        s.nDSORunType = 1;
        s.ucOSCO_Trigger_Set = 3;
        s.bDSONyquist = 1;
        s.CH[0].nDSOCHnInputMode = 1;
        s.CH[0].nDSOCHnVoltage_Per_DIV = 4; // 0.2 V/div: the 1 V sine fills the screen
        s.CH[1].nDSOCHnInputMode = 1;
        s.CH[1].nDSOCHnVoltage_Per_DIV = 3;

        m_ok = m_device->captureOnce(0);
    }

    bool ok() const { return m_ok; }
    CDSO5300App& app() { return m_device->app(); }
    const ValueChangeStore& store() { return *m_device->block()->pSharedMem; }

    static BenchDsoCapture& noisy() {
        static BenchDsoCapture capture(true);
        return capture;
    }
    static BenchDsoCapture& quiet() {
        static BenchDsoCapture capture(false);
        return capture;
    }

private:
    std::unique_ptr<BenchInstrument<CDSO5300App>> m_device;
    bool m_ok = false;
};

void convert(benchmark::State& state, BenchDsoCapture& capture) {
    if (!capture.ok()) {
        state.SkipWithError("the simulated capture could not be taken");
        return;
    }
    CDSO5300App& app = capture.app();
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.ConvertRawCapture());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * app.Capture().rawLength());
    state.counters["time_records"] = static_cast<double>(capture.store().TimeCount);
    state.counters["value_records"] = static_cast<double>(capture.store().ValueCount);
}

// The demonstration signals as a converter without noise delivers them.
void BM_DsoConvert(benchmark::State& state) {
    convert(state, BenchDsoCapture::quiet());
}
BENCHMARK(BM_DsoConvert)->Unit(benchmark::kMicrosecond);

void BM_DsoConvertBaseline(benchmark::State& state) {
    BenchDsoCapture& capture = BenchDsoCapture::quiet();
    if (!capture.ok()) {
        state.SkipWithError("the simulated capture could not be taken");
        return;
    }
    const std::span<const std::uint8_t> raw = std::as_const(capture.app()).Capture().rawBytes();
    std::vector<std::uint8_t> copy(raw.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(raw.size()));
}
BENCHMARK(BM_DsoConvertBaseline)->Unit(benchmark::kMicrosecond);

// The same signals with the model's converter noise (0.7 codes rms): a low bit of each channel
// changes at nearly every instant, and the store receives about thirteen times the capture's
// bytes. Beside the copy of the raw capture above, this one runs beside a copy of as many bytes as
// it writes into the store.
void BM_DsoConvertNoisy(benchmark::State& state) {
    convert(state, BenchDsoCapture::noisy());
}
BENCHMARK(BM_DsoConvertNoisy)->Unit(benchmark::kMicrosecond);

void BM_DsoConvertNoisyOutputBaseline(benchmark::State& state) {
    BenchDsoCapture& capture = BenchDsoCapture::noisy();
    if (!capture.ok()) {
        state.SkipWithError("the simulated capture could not be taken");
        return;
    }
    capture.app().ConvertRawCapture();
    const ValueChangeStore& s = capture.store();
    // A time record is its time and its first value's index, a value record its source id and level.
    const auto bytes = static_cast<std::size_t>(s.TimeCount) * (sizeof s.ChangeTime[0] + sizeof s.FirstValueIndex[0]) +
                       static_cast<std::size_t>(s.ValueCount) * (sizeof s.ValueSourceId[0] + sizeof s.ValueLevel[0]);
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DsoConvertNoisyOutputBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
