// Reading a whole capture memory through the simulated transport, beside copying the same
// number of bytes: the read-out of the largest memory must stay a small multiple of a copy,
// or the acquisition thread of a simulated instrument cannot keep up with the display.
#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimTransport.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

void readAll(benchmark::State& state, Rig& rig, std::vector<unsigned char>& buffer) {
    for (auto _ : state) {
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
