// The FIFO streams of the three instruments that stream (the logic analyzer's automatic run at a
// low rate, the oscilloscopes' roll modes): one pass of a stream whose ring is full and has wrapped,
// as the acquisition thread takes it (Read_RAM_Data: the FIFO read, the ring, and the whole ring
// written into the store at each sample's time in the stream), beside a plain copy of the ring's
// bytes. Each instrument streams at 100 Hz into a ring of 128K samples (memory number 6).
#include "BenchInstrument.h"

#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "kit/ModuleScales.h"
#include "la/Tiko_LAApp.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/LaInstrument.h"
#include "usb/sim/MsoInstrument.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t kStreamStepNs = 10'000'000; // 100 Hz
constexpr std::uint16_t kMemoryNumber = 6;         // 128K samples in the ring

// A square wave whose level changes every `samples` samples of the stream.
corvanta::usbsim::Signal everySamples(int samples) {
    return corvanta::usbsim::Signal::square(1e9 / (2.0 * samples * kStreamStepNs), 0.0, 3.3, 0.5, 0.25);
}

// A stream begun on the simulated instrument (programmed, the store and ring emptied, started),
// then read pass by pass, the instrument's clock run on between them, until its ring has wrapped.
template <class App> class BenchStream {
public:
    template <class Instrument, class Configure>
    BenchStream(std::shared_ptr<corvanta::usbsim::SimBus> bus, std::shared_ptr<Instrument> instrument,
                const std::string& prefix, const std::string& name, Configure&& configure) {
        bus->plug(instrument);
        m_device = std::make_unique<BenchInstrument<App>>(bus, *instrument, prefix, name);
        const auto onBus = m_device->onItsBus();
        App& a = app();
        configure(a);
        m_ok = a.GetDevice() && a.Reset_Device() && BenchInstrument<App>::configure(a) && a.Initial_Device();
        if (!m_ok)
            return;
        a.InitialFIFOReadSetData(m_device->block(), 1, static_cast<double>(kStreamStepNs));
        m_ok = a.Start_Device() && a.Registers().IsRunIn_LowSpeedMode();
        // Passes 30 s apart (the instrument's FIFO keeps about 40 s), until the ring has given up
        // its oldest samples for a quarter of its length.
        const std::int64_t samples = Convert_Memory_Number_To_Size(kMemoryNumber);
        for (std::int64_t taken = 0; m_ok && taken < samples + samples / 4; taken += 3000) {
            corvanta::deviceSleepMs(3000 * kStreamStepNs / 1'000'000);
            m_ok = a.Read_RAM_Data(0) == 1;
        }
    }

    bool ok() const { return m_ok; }
    App& app() { return m_device->app(); }
    SharedMemControlHandle* block() { return m_device->block(); }
    // The process's bus (and clock) is this stream's while it is measured.
    [[nodiscard]] corvanta::bench::ProcessBusScope onItsBus() const { return m_device->onItsBus(); }

private:
    std::unique_ptr<BenchInstrument<App>> m_device;
    bool m_ok = false;
};

BenchStream<CTiko_LAApp>& laStream() {
    static BenchStream<CTiko_LAApp> stream = [] {
        auto bus = corvanta::usbsim::SimBus::makeVirtual();
        auto la = corvanta::usbsim::LaInstrument::create(*bus);
        for (int k = 0; k < 9; ++k)
            la->setLogicInput(k, everySamples(k + 1));
        return BenchStream<CTiko_LAApp>(bus, la, "BenchStreamLA0_", "LA0", [](CTiko_LAApp& a) {
            LaDeviceSetting& s = a.Setting();
            s.nSampleRateIndex = 7;
            s.usMemorySizeNumber = kMemoryNumber;
            s.nRunType = corvanta::LA_RUN_AUTO;
            a.UpdateThisDeviceSampleMode();
        });
    }();
    return stream;
}

BenchStream<CDSO5300App>& dsoStream() {
    static BenchStream<CDSO5300App> stream = [] {
        auto bus = corvanta::usbsim::SimBus::makeVirtual();
        auto dso = corvanta::usbsim::DsoInstrument::create(*bus);
        dso->setNoise(0.0);
        dso->setChannelInput(0, corvanta::usbsim::Signal::sine(0.7, 1.0));
        dso->setChannelInput(1, corvanta::usbsim::Signal::square(3.0, 0.0, 2.0));
        return BenchStream<CDSO5300App>(bus, dso, "BenchStreamDSO0_", "DSO0", [](CDSO5300App& a) {
            auto& s = a.Setting();
            s.bTime_FrequenceModeSel = 0;
            s.nSampleRate = 6; // 100 Hz
            s.usMemory_Size_Number = kMemoryNumber;
            s.nDSORunType = 0;
            s.CH[0].nDSOCHnInputMode = 1;
            s.CH[0].nDSOCHnVoltage_Per_DIV = 4;
            s.CH[1].nDSOCHnInputMode = 1;
            s.CH[1].nDSOCHnVoltage_Per_DIV = 3;
        });
    }();
    return stream;
}

BenchStream<CVemora_MApp>& msoStream() {
    static BenchStream<CVemora_MApp> stream = [] {
        auto bus = corvanta::usbsim::SimBus::makeVirtual();
        auto mso = corvanta::usbsim::MsoInstrument::create(*bus);
        corvanta::usbsim::MsoInstrument::Inputs inputs;
        inputs.analog = corvanta::usbsim::Signal::sine(0.7, 1.0);
        for (int k = 0; k < 18; ++k)
            inputs.logic[static_cast<std::size_t>(k)] = everySamples(k % 9 + 1);
        mso->setInputs(inputs);
        return BenchStream<CVemora_MApp>(bus, mso, "BenchStreamMSO0_", "MSO0", [](CVemora_MApp& a) {
            MsoDeviceSetting& s = a.Setting();
            s.TimeBaseMode = 0;
            s.LASampleRateIndex = 7; // 100 Hz: roll
            a.UpdateThisDeviceSampleMode();
            s.MemoryNumber = kMemoryNumber;
            s.TriggerBarPos = CalTriggerBarPosFromPercent(Convert_Memory_Number_To_Size(kMemoryNumber), 50.0f);
            s.RunType = 0;
            s.InputMode = 1;
        });
    }();
    return stream;
}

template <class App> void streamPass(benchmark::State& state, BenchStream<App>& stream, std::int64_t ringBytes) {
    if (!stream.ok()) {
        state.SkipWithError("the simulated stream could not be read");
        return;
    }
    const auto onBus = stream.onItsBus();
    for (auto _ : state) {
        if (stream.app().Read_RAM_Data(0) != 1) {
            state.SkipWithError("a stream pass failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * ringBytes);
    const ValueChangeStore& store = *stream.block()->pSharedMem;
    state.counters["time_records"] = static_cast<double>(store.TimeCount);
    state.counters["value_records"] = static_cast<double>(store.ValueCount);
}

void ringCopy(benchmark::State& state, bool ok, const std::uint8_t* ring, std::int64_t bytes) {
    if (!ok) {
        state.SkipWithError("the simulated stream could not be read");
        return;
    }
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(bytes));
    for (auto _ : state) {
        std::memcpy(copy.data(), ring, copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void BM_LaStreamPass(benchmark::State& state) {
    BenchStream<CTiko_LAApp>& s = laStream();
    streamPass(state, s, s.app().Capture().bufferBytes());
}
BENCHMARK(BM_LaStreamPass)->Unit(benchmark::kMicrosecond);

void BM_LaStreamPassBaseline(benchmark::State& state) {
    BenchStream<CTiko_LAApp>& s = laStream();
    ringCopy(state, s.ok(), s.app().Capture().sampleBuffer().data(), s.app().Capture().bufferBytes());
}
BENCHMARK(BM_LaStreamPassBaseline)->Unit(benchmark::kMicrosecond);

void BM_DsoStreamPass(benchmark::State& state) {
    BenchStream<CDSO5300App>& s = dsoStream();
    streamPass(state, s, s.app().Capture().rawLength());
}
BENCHMARK(BM_DsoStreamPass)->Unit(benchmark::kMicrosecond);

void BM_DsoStreamPassBaseline(benchmark::State& state) {
    BenchStream<CDSO5300App>& s = dsoStream();
    ringCopy(state, s.ok(), s.app().Capture().rawBytes().data(), s.app().Capture().rawLength());
}
BENCHMARK(BM_DsoStreamPassBaseline)->Unit(benchmark::kMicrosecond);

void BM_MsoStreamPass(benchmark::State& state) {
    BenchStream<CVemora_MApp>& s = msoStream();
    streamPass(state, s, s.app().Capture().captureBytes());
}
BENCHMARK(BM_MsoStreamPass)->Unit(benchmark::kMicrosecond);

void BM_MsoStreamPassBaseline(benchmark::State& state) {
    BenchStream<CVemora_MApp>& s = msoStream();
    ringCopy(state, s.ok(), s.app().Capture().captureBuffer().data(), s.app().Capture().captureBytes());
}
BENCHMARK(BM_MsoStreamPassBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
