// The logic analyzer's conversion of one full-memory capture (2M samples, 10 MB) of a busy pattern on
// all nine channels into the value-change store, beside a plain copy of the same capture bytes.
#include "la/Tiko_LAApp.h"

#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/sim/LaInstrument.h"
#include "usb/sim/SimBus.h"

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
        m_bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(m_bus);
        auto la = corvanta::usbsim::LaInstrument::create(*m_bus);
        for (int k = 0; k < 9; ++k)
            la->setLogicInput(k, corvanta::usbsim::Signal::square(1e9 / (2.0 * (k + 1) * 10.0), 0.0, 3.3, 0.5,
                                                                  0.123 / (2.0 * (k + 1))));
        m_bus->plug(la);

        m_block = std::make_unique<SharedMemControlHandle>();
        USB_DEVICE_ALL_ID id = la->usbId();
        std::strncpy(id.ProductString, CTiko_LAApp::ProductString, sizeof id.ProductString - 1);
        InitialSharedMemCtrlHandle(m_block.get(), "BenchLA0_", CTiko_LAApp::MakeShowName(id.SerialNumber), "LA0", 0);
        Set_USB_ALL_ID(m_block.get(), &id);
        CreateDeviceFileMapping(m_block.get());
        m_app = std::make_unique<CTiko_LAApp>(corvanta::makeTransport());
        m_block->pDeviceApp = m_app.get();
        m_app->Initial_Device_Data(m_block.get());

        LaDeviceSetting& s = m_app->Setting();
        s.nSampleRateIndex = 25;
        s.usMemorySizeNumber = 10;
        s.llTriggerBar = 1048575;
        s.nRunType = 1;
        s.fTriggerVoltage = 3.3f;
        CTiko_LAApp& app = *m_app;
        m_ok =
            app.GetDevice() && app.Reset_Device() && app.Config_Device() && app.Initial_Device() && app.Start_Device();
        bool complete = false;
        for (int poll = 0; m_ok && poll < 100000 && !complete; ++poll) {
            m_ok = app.Get_Device_Status(0) != 0;
            complete = !app.Registers().Check_Device_Busy_Status();
            if (!complete)
                corvanta::deviceSleepMs(1);
        }
        m_ok = m_ok && complete && app.Read_RAM_Data(1) == 1;
    }

    ~BenchLaCapture() {
        m_app.reset();
        RemoveAllSignalProbe(m_block.get());
        CloseSharedMemCtrlHandle(m_block.get());
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

    bool ok() const { return m_ok; }
    CTiko_LAApp& app() { return *m_app; }
    SharedMemControlHandle* block() { return m_block.get(); }

    static BenchLaCapture& busy() {
        static BenchLaCapture capture;
        return capture;
    }

private:
    std::shared_ptr<corvanta::usbsim::SimBus> m_bus;
    std::unique_ptr<SharedMemControlHandle> m_block;
    std::unique_ptr<CTiko_LAApp> m_app;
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
