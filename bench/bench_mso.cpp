#include "device/Vemora_MApp.h"
#include "store/SharedMemControlHandle.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// Converting a capture of the mixed-signal instrument's deepest memory into the store must cost
// no more than a few plain copies of its raw bytes: it runs after every capture, between the
// read-out and the display, while the instrument waits.

namespace {

constexpr std::int64_t Samples = 2'097'152; // memory number 10
constexpr std::int64_t Bytes = 5 * Samples;

// A capture whose changes fit the store: a binary counter on pod A that counts every 16 samples,
// a clock on pod B every 64, and a slowly stepping analog value (about 131,000 instants with
// changes, 560,000 changes).
std::vector<std::uint8_t> makeCapture() {
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(Bytes));
    for (std::int64_t k = 0; k < Samples; ++k) {
        const std::uint64_t podA = (k / 16) & 0x1FF;
        const std::uint64_t podB = (k / 64) & 1 ? 0x1FF : 0;
        const std::uint64_t analog = 512 + ((k / 4096) % 64);
        const std::uint64_t word = podA | podB << 9 | analog << 18;
        for (int i = 0; i < 5; ++i)
            raw[static_cast<std::size_t>(5 * k + i)] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    return raw;
}

struct MsoDevice {
    SharedMemControlHandle h;
    CVemora_MApp app;
    MsoDevice() {
        InitialSharedMemCtrlHandle(&h, "TervalonAppSpecificMSO901", "bench", "MSO901", 0);
        CreateDeviceFileMapping(&h);
    }
    ~MsoDevice() { CloseSharedMemCtrlHandle(&h); }
};

void BM_MsoConvert(benchmark::State& state) {
    MsoDevice device;
    if (!device.h.pSharedMem) {
        state.SkipWithError("store mapping could not be made");
        return;
    }
    const std::vector<std::uint8_t> raw = makeCapture();
    for (auto _ : state) {
        const int whole =
            device.app.RealDataToVCD_Format_Normal(&device.h, raw.data(), Bytes, -10 * (Samples / 2), 10, 0, 0);
        benchmark::DoNotOptimize(whole);
        benchmark::ClobberMemory();
        if (!whole) {
            state.SkipWithError("the capture did not fit the store");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
    state.counters["changes"] = static_cast<double>(device.h.pSharedMem->ValueWriteCount);
    state.counters["instants"] = static_cast<double>(device.h.pSharedMem->TimeWriteCount);
}
BENCHMARK(BM_MsoConvert)->Unit(benchmark::kMillisecond);

// The baseline: one plain copy of the raw capture bytes.
void BM_MsoConvertBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t> raw = makeCapture();
    std::vector<std::uint8_t> copy(raw.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
}
BENCHMARK(BM_MsoConvertBaseline)->Unit(benchmark::kMillisecond);

} // namespace
