#include "kit/StoreWriter.h"
#include "store/SharedMemControlHandle.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// Filling a device's whole value-change store through the module writers must cost no more than
// a few plain copies of the same bytes: the writers run once per level change of every capture.

namespace {

constexpr std::int64_t TimeRecords = ValueChangeStore::MaxTimeRecords; // 262,145
constexpr std::int64_t ValueRecords = ValueChangeStore::ValueSlots;    // 2,621,440
constexpr int ValuesPerRecord = 10;                                    // the last record holds none
// What the fill writes: a time and a first index per time record, a source id and a level per value.
constexpr std::size_t FillBytes = std::size_t(TimeRecords) * 16 + std::size_t(ValueRecords) * 5;

struct StoreDevice {
    SharedMemControlHandle h;
    StoreDevice() {
        InitialSharedMemCtrlHandle(&h, "TervalonAppSpecificMSO900", "bench", "MSO900", 0);
        CreateDeviceFileMapping(&h);
    }
    ~StoreDevice() { CloseSharedMemCtrlHandle(&h); }
};

void fillStore(SharedMemControlHandle* h) {
    corvanta::beginStoreCapture(h, 10.0, true);
    std::int64_t values = 0;
    for (std::int64_t t = 0; t < TimeRecords; ++t) {
        AddValueChangTime(h, t * 10);
        for (int s = 0; s < ValuesPerRecord && values < ValueRecords; ++s, ++values)
            AddWaveChangeValue(h, s, std::uint8_t('0' + (t & 1)));
    }
    corvanta::endStoreCapture(h, TimeRecords * 10);
}

// The same fill through the loop writer (the counters stay in registers).
void fillStoreWithWriter(SharedMemControlHandle* h) {
    corvanta::beginStoreCapture(h, 10.0, true);
    {
        corvanta::StoreWriter writer(h);
        std::int64_t values = 0;
        for (std::int64_t t = 0; t < TimeRecords; ++t) {
            writer.time(t * 10);
            for (int s = 0; s < ValuesPerRecord && values < ValueRecords; ++s, ++values)
                writer.value(s, std::uint8_t('0' + (t & 1)));
        }
    }
    corvanta::endStoreCapture(h, TimeRecords * 10);
}

template <void (*Fill)(SharedMemControlHandle*)> void runFill(benchmark::State& state) {
    StoreDevice device;
    if (!device.h.pSharedMem) {
        state.SkipWithError("store mapping could not be made");
        return;
    }
    Fill(&device.h); // touch every page once
    for (auto _ : state) {
        Fill(&device.h);
        benchmark::ClobberMemory();
    }
    const ValueChangeStore& s = *device.h.pSharedMem;
    if (s.TimeWriteCount != TimeRecords || s.ValueWriteCount != ValueRecords || corvanta::storeCaptureCut(&device.h))
        state.SkipWithError("the fill did not fill the store exactly");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FillBytes));
}

} // namespace

// Through AddValueChangTime and AddWaveChangeValue, one call per record.
static void BM_StoreFill(benchmark::State& state) {
    runFill<fillStore>(state);
}
BENCHMARK(BM_StoreFill)->Unit(benchmark::kMillisecond);

// Through corvanta::StoreWriter, as the converters' inner loops write.
static void BM_StoreFillWriter(benchmark::State& state) {
    runFill<fillStoreWithWriter>(state);
}
BENCHMARK(BM_StoreFillWriter)->Unit(benchmark::kMillisecond);

static void BM_StoreMemcpyBaseline(benchmark::State& state) {
    std::unique_ptr<char[]> from(new char[FillBytes]);
    std::unique_ptr<char[]> to(new char[FillBytes]);
    std::memset(from.get(), 0x31, FillBytes);
    std::memset(to.get(), 0, FillBytes);
    for (auto _ : state) {
        std::memcpy(to.get(), from.get(), FillBytes);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FillBytes));
}
BENCHMARK(BM_StoreMemcpyBaseline)->Unit(benchmark::kMillisecond);
