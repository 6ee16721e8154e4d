// Reading a whole capture memory through the simulated transport, beside copying the same
// number of bytes: the read-out of the largest memory must stay a small multiple of a copy,
// or the acquisition thread of a simulated instrument cannot keep up with the display.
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

struct GeneratorRig : Rig {
    std::shared_ptr<FgInstrument> fg = FgInstrument::create(*bus);
    std::unique_ptr<CCablor> fgUsb = std::make_unique<usbsim::SimTransport>(bus);
    std::uint32_t hz = 250000;

    explicit GeneratorRig(bool wired) {
        auto mso = MsoInstrument::create(*bus);
        bus->plug(fg);
        if (wired)
            wireOutput(*fg, *mso, "analog");
        USB_DEVICE_ALL_ID id = fg->usbId();
        fgUsb->GetUSBDevice(&id);
        fgUsb->Set_FPGA_Power_On();
        open(mso);
        usb->Set_OSCO_Relay(0x10); // the analog input at 1 V per division, not grounded
        next();
    }
    void next() {
        changeFrequency();
        capture(8, 2097152, 5, false);
    }
    // A new fixed sine, as the generator module starts one: reset, the words, a CTRL pulse.
    void changeFrequency() {
        hz = hz % 10000000 + 12345;
        const auto start = static_cast<std::uint32_t>(hz / DdsOutput::kHzPerStep);
        fgUsb->WriteEPPByte(96, 8);
        fgUsb->WriteEPPByte(96, 0);
        for (std::uint16_t w : {std::uint16_t(0x078F), static_cast<std::uint16_t>(0xC000 | (start & 0xFFF)),
                                static_cast<std::uint16_t>(0xD000 | (start >> 12 & 0xFFF)), std::uint16_t(0x1000),
                                std::uint16_t(0x4001), std::uint16_t(0x8001)}) {
            fgUsb->WriteEPPByte(98, static_cast<unsigned char>(w >> 8));
            fgUsb->WriteEPPByte(99, static_cast<unsigned char>(w & 0xFF));
            fgUsb->WriteEPPByte(96, 1);
        }
        fgUsb->WriteEPPByte(96, 4);
        fgUsb->WriteEPPByte(96, 0);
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
