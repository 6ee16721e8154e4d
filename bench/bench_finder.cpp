// The pattern finder's search over a full value-change store (262,145 time records, 2,621,440
// value records on ten sources): a rise condition whose only match is the store's last record,
// beside one plain pass over the same records that counts the values of that source. The search
// must stay within a few times the plain pass.
#include "../finder/core/tests/FinderTestDevices.h"

#include "core/PatternSearch.h"
#include "kit/StoreWriter.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>

namespace {

using namespace corvanta;
using namespace corvanta::finder;

constexpr std::int64_t TimeRecords = ValueChangeStore::MaxTimeRecords;
constexpr int Sources = 10;

struct FullRecording {
    FullRecording() : devices(resources::defaultLanguageDirectory()), rec("Bench recording") {
        if (!rec.ok())
            return;
        signal = rec.signal("S0", 0);
        for (int s = 1; s < Sources; ++s)
            rec.signal("S" + std::to_string(s), s);
        SharedMemControlHandle* h = rec.handle();
        beginStoreCapture(h, 10.0, true);
        {
            // Every record holds a value of every source (the second last one leaves source 9
            // out), so all value slots are used; source 0 is '0' everywhere but in the last record.
            StoreWriter writer(h);
            for (std::int64_t t = 0; t + 1 < TimeRecords; ++t) {
                writer.time(t * 10);
                for (int s = 0; s < Sources; ++s)
                    if (!(t + 2 == TimeRecords && s == Sources - 1))
                        writer.value(s, s == 0 ? '0' : std::uint8_t('0' + ((t + s) & 1)));
            }
            writer.time((TimeRecords - 1) * 10);
            writer.value(0, '1');
        }
        endStoreCapture(h, TimeRecords * 10);
        StoreHandOver::makeFree(h);
        const ValueChangeStore& store = rec.store();
        full =
            store.TimeCount == TimeRecords && store.ValueCount == ValueChangeStore::ValueSlots && !storeCaptureCut(h);
    }
    findertest::DeviceListScope devices;
    findertest::Recording rec;
    SignalLabel* signal = nullptr;
    bool full = false;
};

FullRecording& recording() {
    static FullRecording r;
    return r;
}

void BM_FindNext(benchmark::State& state) {
    FullRecording& r = recording();
    if (!r.full) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    FinderSetValue record;
    record.nFindType = TypeRise;
    record.nDeviceIndex = r.rec.index();
    record.pSignal = r.signal;
    const std::int64_t last = (TimeRecords - 1) * 10;
    for (auto _ : state) {
        record.llWindowStart = std::numeric_limits<std::int64_t>::min();
        PatternSearch search;
        if (search.findNextChange(record) != SearchResult::Found || record.llMatchStart != last) {
            state.SkipWithError("the last record was not found");
            return;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * ValueChangeStore::ValueSlots);
}
BENCHMARK(BM_FindNext)->Unit(benchmark::kMillisecond);

// One pass over the same time and value records: the values of source 0 counted per record.
void BM_StoreScanBaseline(benchmark::State& state) {
    FullRecording& r = recording();
    if (!r.full) {
        state.SkipWithError("the store could not be filled");
        return;
    }
    const ValueChangeStore& store = r.rec.store();
    for (auto _ : state) {
        std::int64_t ones = 0;
        for (std::int64_t k = 0; k < store.TimeCount; ++k)
            for (std::int64_t v = store.FirstValueIndex[k]; v < store.FirstValueIndex[k + 1]; ++v)
                ones += store.ValueSourceId[v] == 0 && store.ValueLevel[v] == '1';
        benchmark::DoNotOptimize(ones);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * ValueChangeStore::ValueSlots);
}
BENCHMARK(BM_StoreScanBaseline)->Unit(benchmark::kMillisecond);

} // namespace
