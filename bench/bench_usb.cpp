// Reading a whole capture memory through the simulated transport, beside copying the same
// number of bytes: the read-out of the largest memory must stay a small multiple of a copy,
// or the acquisition thread of a simulated instrument cannot keep up with the display.
#include "BenchInstrument.h"
#include "device/Vemora_MApp.h"
#include "fg/DdsWords.h"
#include "fg/FgDeviceSetting.h"
#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/DdsOutput.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"
#include "usb/sim/SimTransport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace corvanta;
using namespace corvanta::usbsim;

namespace {

// Opens the instrument, captures one full memory at 100 MHz (the trigger at once) and leaves
// the transport ready to read it.
struct Rig {
    std::shared_ptr<SimBus> bus = SimBus::makeVirtual();
    std::unique_ptr<CCablor> usb = std::make_unique<usbsim::SimTransport>(bus);
    std::uint32_t bytes = 0;

    void open(const std::shared_ptr<Instrument>& instrument) {
        bus->plug(instrument);
        USB_DEVICE_ALL_ID id = instrument->usbId();
        usb->GetUSBDevice(&id);
        usb->Set_FPGA_Power_On();
        usb->Set_Analog_Power_On();
    }
    void capture(int memoryCode, std::uint32_t words, std::uint32_t bytesPerWord, bool dso) {
        usb->WriteEPPByte(32, 0x01);
        usb->WriteEPPByte(32, 0x00);
        usb->WriteEPPByte(52, 0x80);
        usb->WriteEPPByte(53, static_cast<unsigned char>(memoryCode));
        std::uint32_t p = words / 2 - 1, delay = words - p - 1;
        usb->WriteEPPByte(99, p & 0xFF);
        usb->WriteEPPByte(100, (p >> 8) & 0xFF);
        usb->WriteEPPByte(101, (p >> 16) & 0x7F);
        usb->WriteEPPByte(96, delay & 0xFF);
        usb->WriteEPPByte(97, (delay >> 8) & 0xFF);
        usb->WriteEPPByte(98, (delay >> 16) & 0xFF);
        if (dso) {
            usb->WriteEPPByte(137, 0); // any level
        } else {
            usb->WriteEPPByte(132, 0x30); // analog level: any
            usb->WriteEPPByte(138, 0x10); // analog source
        }
        usb->WriteEPPByte(32, 0x02);
        usb->WriteEPPByte(32, 0x06);
        bus->virtualClock()->advanceNs(static_cast<std::int64_t>(words) * 10 * 2);
        unsigned char st = 0;
        usb->ReadEPPByte(33, &st);
        bytes = words * bytesPerWord;
    }
};

// Reads the whole capture on every iteration; beforeEach runs first each time (not timed apart).
void readAll(benchmark::State& state, Rig& rig, std::vector<unsigned char>& buffer,
             const std::function<void()>& beforeEach = {}) {
    for (auto _ : state) {
        if (beforeEach)
            beforeEach();
        rig.usb->WriteEPPAddress(160);
        rig.usb->BulkReadEPPHeader(rig.bytes);
        if (!rig.usb->BulkReadEPP(buffer.data(), rig.bytes))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * rig.bytes);
}

} // namespace

static void BM_UsbBulkReadMsoFullMemory(benchmark::State& state) {
    Rig rig;
    rig.open(MsoInstrument::create(*rig.bus));
    rig.capture(8, 2097152, 5, false); // 2M words of 40 bits
    std::vector<unsigned char> buffer(rig.bytes);
    readAll(state, rig, buffer);
}
BENCHMARK(BM_UsbBulkReadMsoFullMemory)->Unit(benchmark::kMillisecond);

static void BM_UsbBulkReadDsoFullMemory(benchmark::State& state) {
    Rig rig;
    rig.open(DsoInstrument::create(*rig.bus));
    rig.capture(6, 131072, 2, true); // 128K samples of both channels
    std::vector<unsigned char> buffer(rig.bytes);
    readAll(state, rig, buffer);
}
BENCHMARK(BM_UsbBulkReadDsoFullMemory)->Unit(benchmark::kMillisecond);

// The baseline: the same 10 MB moved with memcpy.
static void BM_UsbBulkReadMemcpyBaseline(benchmark::State& state) {
    std::vector<unsigned char> source(2097152u * 5, 0x5A), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_UsbBulkReadMemcpyBaseline)->Unit(benchmark::kMillisecond);

// The mixed-signal instrument's full memory (2M words) captured and read while a generator changes
// its frequency before every capture: wired to the analog input (its output sampled for every word)
// or not (the baseline: the instrument's own sine, the same capture and read).
namespace {

// The generator on the bus with a transport of its own. changeFrequency() starts a new fixed sine
// with the writes the generator's module makes for it (a reset, the words, a CTRL pulse) and gives
// its frequency.
class Generator {
public:
    explicit Generator(const std::shared_ptr<SimBus>& bus)
        : m_fg(FgInstrument::create(*bus)), m_usb(std::make_unique<usbsim::SimTransport>(bus)) {
        bus->plug(m_fg);
        USB_DEVICE_ALL_ID id = m_fg->usbId();
        m_usb->GetUSBDevice(&id);
        m_usb->Set_FPGA_Power_On();
    }
    FgInstrument& fg() { return *m_fg; }
    double changeFrequency() {
        m_hz = m_hz % 10000000 + 12345;
        m_setting.ulStartWord = static_cast<unsigned>(m_hz / DdsOutput::kHzPerStep);
        for (const fg::RegisterWrite& w : fg::DdsProgramWrites(m_setting))
            m_usb->WriteEPPByte(w.reg, w.value);
        return m_setting.ulStartWord * DdsOutput::kHzPerStep;
    }

private:
    std::shared_ptr<FgInstrument> m_fg;
    std::unique_ptr<CCablor> m_usb;
    FgDeviceSetting m_setting; // a fixed sine, started with the programming
    std::uint32_t m_hz = 250000;
};

struct GeneratorRig : Rig {
    Generator generator{bus};

    explicit GeneratorRig(bool wired) {
        auto mso = MsoInstrument::create(*bus);
        if (wired)
            wireOutput(generator.fg(), *mso, "analog");
        open(mso);
        usb->Set_OSCO_Relay(0x10); // the analog input at 1 V per division, not grounded
        next();
    }
    void next() {
        generator.changeFrequency();
        capture(8, 2097152, 5, false);
    }
};

void readAllWithGenerator(benchmark::State& state, bool wired) {
    GeneratorRig rig(wired);
    std::vector<unsigned char> buffer(rig.bytes);
    readAll(state, rig, buffer, [&rig] { rig.next(); });
}

} // namespace

static void BM_SimMsoReadFullMemoryWithGenerator(benchmark::State& state) {
    readAllWithGenerator(state, true);
}
BENCHMARK(BM_SimMsoReadFullMemoryWithGenerator)->Unit(benchmark::kMillisecond);

static void BM_SimMsoReadFullMemoryBaseline(benchmark::State& state) {
    readAllWithGenerator(state, false);
}
BENCHMARK(BM_SimMsoReadFullMemoryBaseline)->Unit(benchmark::kMillisecond);

// The same capture taken and read the way the acquisition does it, by the mixed-signal device's
// own calls (programmed, polled until done, read out and converted by Read_RAM_Data), with the
// generator on the analog input at a new frequency before every capture, programmed as the
// generator's module programs a fixed sine. The words read must carry that frequency: the rising
// crossings of the analog trace over the capture give it within 1 %.
namespace {

// Rising crossings of the middle of the codes' range, with a hysteresis against the noise, per
// second of samples.
double crossingHz(const std::vector<unsigned>& codes, std::int64_t samples, double periodNs) {
    if (samples < 2)
        return 0.0;
    const auto [low, high] = std::minmax_element(codes.begin(), codes.begin() + samples);
    const double middle = (*low + *high) / 2.0, band = (*high - *low) / 8.0;
    std::int64_t rises = 0, first = -1, last = -1;
    bool above = codes[0] > middle;
    for (std::int64_t k = 1; k < samples; ++k) {
        const double c = codes[static_cast<std::size_t>(k)];
        if (!above && c > middle + band) {
            above = true;
            if (first < 0)
                first = k;
            else
                ++rises;
            last = k;
        } else if (above && c < middle - band) {
            above = false;
        }
    }
    return last > first ? rises * 1e9 / ((last - first) * periodNs) : 0.0;
}

struct AcquireRig {
    std::shared_ptr<SimBus> bus = SimBus::makeVirtual();
    std::shared_ptr<MsoInstrument> mso = MsoInstrument::create(*bus);
    Generator generator;
    // The rig's bus is the process's for as long as the benchmark runs.
    corvanta::bench::ProcessBusScope onBus{bus};
    std::unique_ptr<BenchInstrument<CVemora_MApp>> device;

    AcquireRig() : generator(bus) {
        bus->plug(mso);
        wireOutput(generator.fg(), *mso, "analog");
        device = std::make_unique<BenchInstrument<CVemora_MApp>>(bus, *mso, "BenchMSO0_", "MSO0");
        auto& s = device->app().Setting();
        s.MemoryNumber = 10; // 2M samples
        s.TriggerBarPos = 2097152 / 2;
        s.TriggerDelay = 2097152 / 2;
        s.TimePerDivIndex = 27; // 100 MHz, as the instrument starts
        s.FrequencyIndex = CVemora_MApp::DIV_TimeToSample_FrequencyIndex(s.TimePerDivIndex);
        s.TriggerSource = 1;
        s.DSOTriggerCondition = 0; // any level: the capture triggers at once
        s.RunType = 1;
        s.InputMode = 1;
        s.VoltPerDivIndex = 2; // the 3 V sine over six divisions
    }
};

} // namespace

static void BM_SimMsoAcquire2MWithGenerator(benchmark::State& state) {
    AcquireRig rig;
    CVemora_MApp& app = rig.device->app();
    // The acquisition programs the instrument (and sizes its buffers) once, before its first capture.
    if (!rig.device->captureOnce(0, true)) {
        state.SkipWithError("the instrument could not be programmed");
        return;
    }
    for (auto _ : state) {
        const double hz = rig.generator.changeFrequency();
        if (!rig.device->captureOnce(0, false)) {
            state.SkipWithError("the capture failed");
            return;
        }
        const MsoCapture& capture = app.Capture();
        const double read = crossingHz(capture.analogData(), capture.captureSamples(),
                                       1e9 / CVemora_MApp::SampleRateOfIndex(app.Setting().FrequencyIndex, 0));
        if (std::fabs(read - hz) > 0.01 * hz) {
            state.SkipWithError(
                ("the capture shows " + std::to_string(read) + " Hz, not " + std::to_string(hz)).c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2097152 * 5);
}
BENCHMARK(BM_SimMsoAcquire2MWithGenerator)->Unit(benchmark::kMillisecond);
