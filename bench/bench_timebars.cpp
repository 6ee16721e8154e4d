// A time bar dropped on the row of a bus of 10,000 or 100,000 one-bit members, in a capture that
// writes every member again (LevelsWrittenAgainStore): the search for the edge it snaps to, beside
// one plain pass over what that search must read.
#include "../app/display/tests/LevelsWrittenAgainStore.h"

#include "display/EdgeSnap.h"
#include "display/ViewScale.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace corvanta;
using namespace corvanta::test;

// The capture of that many members, made when first asked for; null, with the benchmark skipped,
// when it could not be made.
const LevelsWrittenAgainStore* capture(benchmark::State& state) {
    static std::map<int, std::unique_ptr<LevelsWrittenAgainStore>> made;
    const int members = static_cast<int>(state.range(0));
    auto& c = made[members];
    if (!c)
        c = std::make_unique<LevelsWrittenAgainStore>(members);
    if (c->ok())
        return c.get();
    state.SkipWithError("the capture could not be made");
    return nullptr;
}

// A pane at 1 ns per division from 0 (the whole capture in view).
ViewScale paneScale() {
    ViewScale scale;
    scale.UnitsPerDiv = 1000;
    scale.TimePerDiv = 1;
    scale.HimetricWidth = 120000;
    scale.StartPosition = 0;
    scale.recompute();
    return scale;
}

// The counter `name`: the time per member.
void perMember(benchmark::State& state) {
    state.counters["per_member"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A bar dropped `offset` units from `near` on the bus's row as the pointer came from the left
// (forward) or the right, once per iteration; the benchmark is skipped when it does not land on
// `expected` (-1: no edge within reach).
void dropOnBus(benchmark::State& state, std::int64_t near, int offset, bool forward, std::int64_t expected) {
    const LevelsWrittenAgainStore* c = capture(state);
    if (!c)
        return;
    const ViewScale scale = paneScale();
    for (auto _ : state) {
        EdgeSnap edge;
        const bool found = FindSnapEdge(c->store(), c->labels(), c->bus(), scale, scale.positionToX(near) + offset,
                                        forward, 1000, edge);
        if (found != (expected >= 0) || (found && edge.position != expected)) {
            state.SkipWithError("the drop did not land where it should");
            return;
        }
    }
    perMember(state);
}

// A few pixels before 50 ns, from the left: the levels held before the record at 50 (all read back
// at 40, where every member is written again), and the change at 50 found.
void BM_SnapBusEdgeForward(benchmark::State& state) {
    dropOnBus(state, 50, -100, true, 50);
}
BENCHMARK(BM_SnapBusEdgeForward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A few pixels after 40 ns, from the right: the change that began the value held at 40 is at 30,
// one division away, too far to snap to; every member's level is read back to the record that
// began it.
void BM_SnapBusEdgeBackward(benchmark::State& state) {
    dropOnBus(state, 40, 100, false, -1);
}
BENCHMARK(BM_SnapBusEdgeBackward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One plain pass over what a drop reads: the device's labels (the bus's members' sources
// collected) and every value record of the capture, each level put at its member's place.
void BM_SnapBusEdgeBaseline(benchmark::State& state) {
    const LevelsWrittenAgainStore* c = capture(state);
    if (!c)
        return;
    const ValueChangeStore& store = c->store();
    for (auto _ : state) {
        std::vector<std::int32_t> sources;
        for (const SignalLabel* label : c->labels())
            if (label->IsBusMember && label->pBus == &c->bus())
                sources.push_back(label->Source);
        std::vector<std::uint8_t> level(sources.size() + 1);
        for (std::int64_t v = 0; v < store.ValueCount; ++v)
            level[static_cast<std::size_t>(store.ValueSourceId[v]) % level.size()] = store.ValueLevel[v];
        benchmark::DoNotOptimize(level.data());
    }
    perMember(state);
}
BENCHMARK(BM_SnapBusEdgeBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
