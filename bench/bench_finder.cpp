// The pattern finder's search over a full value-change store (262,145 time records, 2,621,440
// value records on ten sources): a rise condition whose only match is the store's last record,
// beside one plain pass over the same records that counts the values of that source. The search
// must stay within a few times the plain pass. Then a sequence whose time condition fails on every
// rise of its first step but the last (131,071 of them), so that it is tried again from each: beside
// one plain pass that finds the same place. And the same with a loop that repeats the first step
// 2000 times before the time condition: each try must cost about one pass of the steps, as without
// the loop, not one per repetition. Last, a group whose member holds a long level, over a clock of
// 20,000 and of 200,000 cycles: find previous from the end and a time that fails at every try,
// beside one plain pass over the same store; the time per cycle must not grow with the cycles.
// And the view's find (F9) on a bus: a count of 1,000 and of 60,000 "any change" steps on an
// 8-member bus over 2,000,000 changes, and one "any change" find on a bus of 10,000 and of 100,000
// one-bit members, each beside a plain pass over what it reads; the time per step and per member
// must not grow with the count or the members.
#include "../finder/core/tests/FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "core/ViewFind.h"
#include "kit/StoreWriter.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
        toggling = rec.handle()->SignalLabelArray[1];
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
    SignalLabel* signal = nullptr;   // S0: '1' only at the last record
    SignalLabel* toggling = nullptr; // S1: rises at every even record
    bool full = false;
};

// The full recording; null, with the benchmark skipped, when the store could not be filled.
FullRecording* recording(benchmark::State& state) {
    static FullRecording r;
    if (r.full)
        return &r;
    state.SkipWithError("the store could not be filled");
    return nullptr;
}

constexpr std::int64_t LastTime = (TimeRecords - 1) * 10;

// Runs the search once per iteration; the benchmark is skipped when a search does not end on the
// store's last record.
template <class Search> void searchToTheLastRecord(benchmark::State& state, Search search) {
    for (auto _ : state)
        if (search() != LastTime) {
            state.SkipWithError("the last record was not found");
            return;
        }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * ValueChangeStore::ValueSlots);
}

// One condition of a sequence on the full recording: the signal it watches (none for time and
// loop conditions), its type and value text.
struct Condition {
    SignalLabel* FullRecording::*signal;
    int type;
    const char* value;
};

// Find next (F9) of the sequence from the smallest time, as the view runs it.
void findNextToTheLastRecord(benchmark::State& state, std::initializer_list<Condition> conditions) {
    FullRecording* full = recording(state);
    if (!full)
        return;
    std::vector<ConditionFileItem> items;
    for (const Condition& c : conditions) {
        ConditionFileItem e;
        e.item.pSignal = c.signal ? full->*c.signal : nullptr;
        e.item.nDeviceIndex = e.item.pSignal ? full->rec.index() : -1;
        e.item.nFindType = c.type;
        e.item.strValue = c.value;
        items.push_back(e);
    }
    auto list = buildConditionList(items);
    searchToTheLastRecord(state, [&] {
        std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = 0;
        PatternSearch search;
        return search.findPattern(*list, 1, from, to) == SearchResult::Found ? to : -1;
    });
}

void BM_FindNext(benchmark::State& state) {
    FullRecording* full = recording(state);
    if (!full)
        return;
    FullRecording& r = *full;
    FinderSetValue record;
    record.nFindType = TypeRise;
    record.nDeviceIndex = r.rec.index();
    record.pSignal = r.signal;
    searchToTheLastRecord(state, [&] {
        record.llWindowStart = std::numeric_limits<std::int64_t>::min();
        PatternSearch search;
        return search.findNextChange(record) == SearchResult::Found ? record.llMatchStart : -1;
    });
}
BENCHMARK(BM_FindNext)->Unit(benchmark::kMillisecond);

// One plain pass over a store's time and value records: the values '1' of source 0 counted.
void scanStore(const ValueChangeStore& store) {
    std::int64_t ones = 0;
    for (std::int64_t k = 0; k < store.TimeCount; ++k)
        for (std::int64_t v = store.FirstValueIndex[k]; v < store.FirstValueIndex[k + 1]; ++v)
            ones += store.ValueSourceId[v] == 0 && store.ValueLevel[v] == '1';
    benchmark::DoNotOptimize(ones);
}

// One pass over the same time and value records.
void BM_StoreScanBaseline(benchmark::State& state) {
    FullRecording* full = recording(state);
    if (!full)
        return;
    for (auto _ : state)
        scanStore(full->rec.store());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * ValueChangeStore::ValueSlots);
}
BENCHMARK(BM_StoreScanBaseline)->Unit(benchmark::kMillisecond);

// Rise S1; Time <= 20ns; Rise S0: the first rise of S0 after a rise of S1 comes 20 ns later only
// after the last rise of S1.
void BM_FindNextTimeFailsOnAllButTheLastRise(benchmark::State& state) {
    findNextToTheLastRecord(state, {{&FullRecording::toggling, TypeRise, " "},
                                    {nullptr, TypeTime, " <= 20ns"},
                                    {&FullRecording::signal, TypeRise, " "}});
}
BENCHMARK(BM_FindNextTimeFailsOnAllButTheLastRise)->Unit(benchmark::kMillisecond);

// Rise S1; Loop (step 1, 2000 more times); Time <= 20ns; Rise S0: the 2001st rise of S1 from a try's
// first comes 20 ns before the rise of S0 only on the last try that still has 2000 rises after it.
void BM_FindNextLoopTimeFails(benchmark::State& state) {
    findNextToTheLastRecord(state, {{&FullRecording::toggling, TypeRise, " "},
                                    {nullptr, TypeLoop, "Loop-Step: 1 Time: 2000"},
                                    {nullptr, TypeTime, " <= 20ns"},
                                    {&FullRecording::signal, TypeRise, " "}});
}
BENCHMARK(BM_FindNextLoopTimeFails)->Unit(benchmark::kMillisecond);

// One pass over the same records that finds the same place: the last rise of S1 kept, each rise
// of S0 checked against it.
void BM_TimeConditionScanBaseline(benchmark::State& state) {
    FullRecording* full = recording(state);
    if (!full)
        return;
    FullRecording& r = *full;
    const ValueChangeStore& store = r.rec.store();
    for (auto _ : state) {
        std::int64_t rise = std::numeric_limits<std::int64_t>::min() / 2, found = -1;
        for (std::int64_t k = 0; k < store.TimeCount && found < 0; ++k)
            for (std::int64_t v = store.FirstValueIndex[k]; v < store.FirstValueIndex[k + 1]; ++v) {
                const std::int32_t source = store.ValueSourceId[v];
                if (source == 1 && store.ValueLevel[v] == '1') {
                    rise = store.ChangeTime[k];
                } else if (source == 0 && store.ValueLevel[v] == '1' && store.ChangeTime[k] - rise <= 20) {
                    found = store.ChangeTime[k];
                    break;
                }
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * ValueChangeStore::ValueSlots);
}
BENCHMARK(BM_TimeConditionScanBaseline)->Unit(benchmark::kMillisecond);

// The clock of a group's member that holds a long level: k rises at 5 + 10n ns and falls at 10n,
// e is low but for two 10 ns pulses, at a quarter and at half of the cycles (as a per-sample
// writer dumps it, e's level is written again in every record); eight more sources toggle in every
// record, as in the full recording above. 200,000 cycles do not fit: the store is cut when its time
// records and value slots are full, after 131,072 cycles (the user's file of that many cycles is
// cut the same way).
struct ClockRecording {
    explicit ClockRecording(std::int64_t cycles) : rec("Clock " + std::to_string(cycles)) {
        if (!rec.ok())
            return;
        clock = rec.signal("k", 0);
        rare = rec.signal("e", 1);
        for (int s = 2; s < Sources; ++s)
            rec.signal("S" + std::to_string(s), s);
        SharedMemControlHandle* h = rec.handle();
        const std::int64_t pulses[2] = {cycles / 4, cycles / 2};
        beginStoreCapture(h, 1.0, true);
        {
            StoreWriter writer(h);
            bool room = true;
            for (std::int64_t n = 0; n < cycles && room; ++n)
                for (int half = 0; half < 2 && room; ++half) {
                    const std::int64_t record = 2 * n + half;
                    room = writer.time(10 * n + 5 * half) != 0;
                    room = room && writer.value(0, half ? '1' : '0') != 0;
                    const bool high = (n == pulses[0] || n == pulses[1]);
                    for (int s = 1; s < Sources && room; ++s)
                        room =
                            writer.value(s, s == 1 ? (high ? '1' : '0') : std::uint8_t('0' + ((record + s) & 1))) != 0;
                    if (room)
                        stored = n + 1;
                }
        }
        endStoreCapture(h, 10 * cycles + 5);
        StoreHandOver::makeFree(h);
        const ValueChangeStore& store = rec.store();
        const std::int64_t count = store.readableTimeCount();
        if (count <= 0)
            return;
        const std::int64_t last = store.ChangeTime[count - 1];
        end = last + 1;
        lastRise = last % 10 == 5 ? last : last - 5;
        ok = stored > cycles / 2;
    }
    findertest::Recording rec;
    SignalLabel* clock = nullptr;
    SignalLabel* rare = nullptr;
    std::int64_t stored = 0;   // the cycles the store holds
    std::int64_t end = 0;      // just after the last record: F8 from there
    std::int64_t lastRise = 0; // the last rise of k, where the group last begins
    bool ok = false;
};

// The recording of `cycles` cycles; null, with the benchmark skipped, when it could not be made.
ClockRecording* clockRecording(benchmark::State& state, std::int64_t cycles) {
    static findertest::DeviceListScope devices(resources::defaultLanguageDirectory());
    static std::map<std::int64_t, std::unique_ptr<ClockRecording>> made;
    auto& r = made[cycles];
    if (!r)
        r = std::make_unique<ClockRecording>(cycles);
    if (r->ok)
        return r.get();
    state.SkipWithError("the clock recording could not be made");
    return nullptr;
}

// The condition list of a set on the clock recording: group {High k, Low e}, then the steps given.
std::unique_ptr<ConditionList> clockGroupSet(ClockRecording& r, bool failingTime) {
    std::vector<ConditionFileItem> items(3);
    items[0].item.nFindType = TypeGroup;
    const auto member = [&](ConditionFileItem& e, SignalLabel* s, int type, int depth) {
        e.depth = depth;
        e.item.pSignal = s;
        e.item.nDeviceIndex = r.rec.index();
        e.item.nFindType = type;
    };
    member(items[1], r.clock, TypeHigh, 1);
    member(items[2], r.rare, TypeLow, 1);
    if (failingTime) {
        ConditionFileItem time;
        time.item.nFindType = TypeTime;
        time.item.strValue = " < 4ns";
        items.push_back(time);
        ConditionFileItem fall;
        member(fall, r.clock, TypeFall, 0);
        items.push_back(fall);
    }
    return buildConditionList(items);
}

void perCycle(benchmark::State& state, const ClockRecording& r) {
    state.counters["cycles"] = double(r.stored);
    state.counters["per_cycle"] = benchmark::Counter(double(r.stored), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

// The search of a set on the clock recording, once per iteration; the benchmark is skipped with
// `wrong` when a search does not give what it should.
template <class Search> void searchClock(benchmark::State& state, bool failingTime, const char* wrong, Search search) {
    ClockRecording* r = clockRecording(state, state.range(0));
    if (!r)
        return;
    auto list = clockGroupSet(*r, failingTime);
    for (auto _ : state) {
        PatternSearch s;
        if (!search(s, *list, *r)) {
            state.SkipWithError(wrong);
            return;
        }
    }
    perCycle(state, *r);
}

// F8 from the end with "group {High k, Low e}": the group begins at every rise of k while e is
// low, so find previous walks through every cycle to the last rise.
void BM_FindPreviousGroupWithAHeldMember(benchmark::State& state) {
    searchClock(state, false, "the group was not found at the last rise of k",
                [](PatternSearch& s, ConditionList& list, const ClockRecording& r) {
                    std::int64_t from = 0, to = 0;
                    return s.findPatternBefore(list, r.end, from, to) == SearchResult::Found && to == r.lastRise;
                });
}
BENCHMARK(BM_FindPreviousGroupWithAHeldMember)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// F9 from the start with "group {High k, Low e}; Time < 4ns; FALL k": k falls 5 ns after each
// group time, so the time fails on every try and the set is tried again from every cycle.
void BM_FindNextGroupTimeFailsEveryTry(benchmark::State& state) {
    searchClock(state, true, "the set was found although its time never holds",
                [](PatternSearch& s, ConditionList& list, const ClockRecording&) {
                    std::int64_t from = std::numeric_limits<std::int64_t>::min(), to = 0;
                    return s.findPattern(list, 1, from, to) == SearchResult::NotFound;
                });
}
BENCHMARK(BM_FindNextGroupTimeFailsEveryTry)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One pass over the clock recording's records, as BM_StoreScanBaseline over the full recording.
void BM_ClockStoreScanBaseline(benchmark::State& state) {
    ClockRecording* r = clockRecording(state, state.range(0));
    if (!r)
        return;
    for (auto _ : state)
        scanStore(r->rec.store());
    perCycle(state, *r);
}
BENCHMARK(BM_ClockStoreScanBaseline)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The view's find on buses: one-bit signals made one bus (sources 0 to n - 1, as a VCD file's
// variables after Create Bus), every member written at every 10 ns from 0, '0' and '1' by turns,
// so the bus changes at every step but the first.
struct BusRecording {
    BusRecording(int members, std::int64_t steps) : rec("Bus of " + std::to_string(members)) {
        if (!rec.ok())
            return;
        std::vector<std::pair<std::string, int>> list;
        for (int m = 0; m < members; ++m)
            list.emplace_back("v" + std::to_string(m), m);
        bus = rec.bus("Bus0", list);
        SharedMemControlHandle* h = rec.handle();
        beginStoreCapture(h, 1.0, true);
        {
            StoreWriter writer(h);
            for (std::int64_t t = 0; t < steps; ++t) {
                writer.time(10 * t);
                for (int m = 0; m < members; ++m)
                    writer.value(m, std::uint8_t(t & 1 ? '1' : '0'));
            }
        }
        endStoreCapture(h, 10 * steps);
        StoreHandOver::makeFree(h);
        ok = GetBusBitsSize(h, bus) == members && rec.store().TimeCount == steps &&
             rec.store().ValueCount == steps * members && !storeCaptureCut(h);
    }
    findertest::Recording rec;
    SignalLabel* bus = nullptr;
    bool ok = false;
};

// The recording of that many members and steps, made when first asked for; null, with the
// benchmark skipped, when it could not be made.
BusRecording* busRecording(benchmark::State& state, int members, std::int64_t steps) {
    static findertest::DeviceListScope devices(resources::defaultLanguageDirectory());
    static std::map<std::pair<int, std::int64_t>, std::unique_ptr<BusRecording>> made;
    auto& r = made[{members, steps}];
    if (!r)
        r = std::make_unique<BusRecording>(members, steps);
    if (r->ok)
        return r.get();
    state.SkipWithError("the bus recording could not be made");
    return nullptr;
}

// The counter `name`: the time over the benchmark's argument (the count, the members).
void perArgument(benchmark::State& state, const char* name) {
    state.counters[name] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}

// Find Next (F9) of "any change" with the count given from `centre` on the bus, as the view runs
// it, once per iteration; the benchmark is skipped when a find does not end at `expected`.
void findNextOnBus(benchmark::State& state, const BusRecording& r, int count, std::int64_t centre,
                   std::int64_t expected) {
    ViewFind::Query query;
    query.kind = ViewFind::AnyChange;
    query.repeat = count;
    for (auto _ : state) {
        std::int64_t found = 0;
        if (!ViewFind(*r.rec.handle(), *r.bus).find(true, query, centre, found) || found != expected) {
            state.SkipWithError("the find did not end at its change");
            return;
        }
    }
}

// An 8-member bus toggling every 10 ns over 250,000 steps: 2,000,000 changes.
constexpr int ToggleMembers = 8;
constexpr std::int64_t ToggleSteps = 250000;

// Find Next from the recording's start with the count of the argument: the bus set up and its
// value replayed once, then the changes counted in the same pass; the n-th change is at 10 n.
void BM_ViewFindBusCount(benchmark::State& state) {
    if (BusRecording* r = busRecording(state, ToggleMembers, ToggleSteps)) {
        findNextOnBus(state, *r, static_cast<int>(state.range(0)), 0, 10 * state.range(0));
        perArgument(state, "per_step");
    }
}
BENCHMARK(BM_ViewFindBusCount)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// One plain pass over the records the count reads: the bus's changes counted up to the n-th.
void BM_ViewFindBusCountBaseline(benchmark::State& state) {
    BusRecording* r = busRecording(state, ToggleMembers, ToggleSteps);
    if (!r)
        return;
    const ValueChangeStore& store = r->rec.store();
    for (auto _ : state) {
        std::uint8_t level[ToggleMembers] = {};
        std::int64_t changes = 0, k = 0;
        for (; k < store.TimeCount && changes <= state.range(0); ++k) {
            bool changed = false;
            for (std::int64_t v = store.FirstValueIndex[k]; v < store.FirstValueIndex[k + 1]; ++v) {
                std::uint8_t& bit = level[store.ValueSourceId[v] % ToggleMembers];
                changed |= bit != store.ValueLevel[v];
                bit = store.ValueLevel[v];
            }
            changes += changed;
        }
        benchmark::DoNotOptimize(k);
    }
    perArgument(state, "per_step");
}
BENCHMARK(BM_ViewFindBusCountBaseline)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// One Find Next of "any change" from 16 ns on a bus of the argument's members over 4 steps: it
// finds the change at 20 ns.
void BM_ViewFindBusSetUp(benchmark::State& state) {
    if (BusRecording* r = busRecording(state, static_cast<int>(state.range(0)), 4)) {
        findNextOnBus(state, *r, 1, 16, 20);
        perArgument(state, "per_member");
    }
}
BENCHMARK(BM_ViewFindBusSetUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One plain pass over what that find reads: the device's labels (the bus's members counted) and
// the records up to 20 ns, each value put at its member's place.
void BM_ViewFindBusSetUpBaseline(benchmark::State& state) {
    BusRecording* r = busRecording(state, static_cast<int>(state.range(0)), 4);
    if (!r)
        return;
    const ValueChangeStore& store = r->rec.store();
    for (auto _ : state) {
        std::int64_t members = 0;
        for (const SignalLabel* label : r->rec.handle()->SignalLabelArray)
            members += label->IsBusMember && label->pBus == r->bus;
        std::string text(static_cast<std::size_t>(members), '\0');
        for (std::int64_t k = 0; k < 3; ++k)
            for (std::int64_t v = store.FirstValueIndex[k]; v < store.FirstValueIndex[k + 1]; ++v)
                text[static_cast<std::size_t>(store.ValueSourceId[v])] = static_cast<char>(store.ValueLevel[v]);
        benchmark::DoNotOptimize(text.data());
    }
    perArgument(state, "per_member");
}
BENCHMARK(BM_ViewFindBusSetUpBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
