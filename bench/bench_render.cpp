// Rendering one waveform pane (1920 x 600, zoomed to fit) from a full value-change store of a
// mixed-signal device (2,621,440 value records, 31 labels), beside one plain pass over the same
// records that fills an image of the same size.
#include "../app/display/tests/DisplayFixture.h"

#include <benchmark/benchmark.h>

namespace {

using namespace corvanta;
using namespace corvanta::test;

struct RenderSetup {
    RenderSetup() : stage(1, 1, QSize(1920, 600)) {
        TestDevice& d = stage.addDevice();
        d.writeFull();
        stage.show({"LAPOD A"});
        stage.pane().OnCommand(ID_ZOOM_TO_FIT);
        stage.repaintTrees();
    }
    Stage stage;
};

RenderSetup& setup() {
    static RenderSetup s;
    return s;
}

void BM_RenderPane(benchmark::State& state) {
    RenderSetup& s = setup();
    CY_WriterView& pane = s.stage.pane();
    const ValueChangeStore& store = *s.stage.host.devices[0]->h.pSharedMem;
    for (auto _ : state) {
        pane.ReShow(1);
        benchmark::ClobberMemory();
    }
    state.counters["values"] = static_cast<double>(store.ValueCount);
    state.counters["times"] = static_cast<double>(store.TimeCount);
    state.counters["labels"] = static_cast<double>(s.stage.host.devices[0]->h.SignalLabelArray.size());
}
BENCHMARK(BM_RenderPane)->Unit(benchmark::kMillisecond);

// One pass over the store that reads every time record (its time and first value) and every value
// record (source and level) once, then fills an image of the pane's size.
void BM_RenderPaneBaseline(benchmark::State& state) {
    RenderSetup& s = setup();
    const ValueChangeStore& store = *s.stage.host.devices[0]->h.pSharedMem;
    QImage image(1920, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        const std::int64_t n = store.TimeCount;
        for (std::int64_t k = 0; k < n; ++k) {
            sum += static_cast<std::uint64_t>(store.ChangeTime[k]);
            for (std::int64_t v = store.FirstValueIndex[k]; v < store.FirstValueIndex[k + 1]; ++v)
                sum += static_cast<std::uint32_t>(store.ValueSourceId[v]) + store.ValueLevel[v];
        }
        image.fill(static_cast<uint>(sum & 0xFFFFFF));
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderPaneBaseline)->Unit(benchmark::kMillisecond);

} // namespace
