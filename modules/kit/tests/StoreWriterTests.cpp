#include "kit/StoreWriter.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <vector>

using corvanta::testing::GuardedStore;
using corvanta::testing::levelAt;
using corvanta::testing::storeInvariantsHold;

namespace {

// The common writer scheme of the sampled modules: per sample and source, a change of level is
// written, with one time record per instant that has changes. Returns the samples written whole
// (all of a sample, or none of it). `bits(i)` gives sample i's source bits.
template <class Bits>
std::int64_t writeSamples(SharedMemControlHandle* h, std::int64_t samples, int sources, std::int64_t start,
                          std::int64_t step, Bits bits) {
    corvanta::beginStoreCapture(h, double(step), false);
    std::vector<std::uint8_t> last(std::size_t(sources), 99);
    std::int64_t t = start;
    std::int64_t whole = 0;
    for (std::int64_t i = 0; i < samples; ++i, t += step) {
        const std::uint64_t word = bits(i);
        bool timeWritten = false;
        bool ok = true;
        for (int s = 0; s < sources; ++s) {
            const std::uint8_t level = (word >> s) & 1 ? '1' : '0';
            if (level == last[std::size_t(s)])
                continue;
            if (!timeWritten) {
                ok = AddValueChangTime(h, t) && ok;
                timeWritten = true;
            }
            ok = AddWaveChangeValue(h, s, level) && ok;
            last[std::size_t(s)] = level;
        }
        if (!ok)
            break;
        ++whole;
    }
    corvanta::endStoreCapture(h, t);
    return whole;
}

struct WriterFixture : ::testing::Test {
    GuardedStore guarded;
    SharedMemControlHandle h;
    ValueChangeStore& s = *guarded.store();
    void SetUp() override { h.pSharedMem = guarded.store(); }
};

} // namespace

TEST_F(WriterFixture, AConstantCaptureIsOneRecordThenTheEndTime) {
    const std::int64_t step = 10;
    const std::int64_t start = -1024 * step;
    writeSamples(&h, 2048, 28, start, step, [](std::int64_t) { return 0x5A5A5A5ull; });
    EXPECT_EQ(s.TimeCount, 1);
    EXPECT_EQ(s.ValueCount, 28);
    EXPECT_EQ(s.ChangeTime[0], start);
    EXPECT_EQ(s.ChangeTime[1], start + 2048 * step);
    EXPECT_EQ(s.EndTime, start + 2048 * step);
    EXPECT_EQ(s.TimeBase, 10.0);
    EXPECT_TRUE(storeInvariantsHold(s));
    EXPECT_EQ(levelAt(s, 0, 0), '1'); // 0x5A5A5A5: bit 0 set
    EXPECT_EQ(levelAt(s, 1, 0), '0');
}

TEST_F(WriterFixture, WritersFillTheStoreInTheGivenLayout) {
    ASSERT_EQ(AddValueChangTime(&h, -5), 1);
    ASSERT_EQ(AddWaveChangeValue(&h, 3, '1'), 1);
    ASSERT_EQ(AddWaveChangeValue(&h, 21, 'z'), 1);
    ASSERT_EQ(AddValueChangTime(&h, 7), 1);
    ASSERT_EQ(AddWaveChangeValue(&h, 3, '0'), 1);
    EXPECT_EQ(s.TimeWriteCount, 2);
    EXPECT_EQ(s.ValueWriteCount, 3);
    EXPECT_EQ(s.ChangeTime[0], -5);
    EXPECT_EQ(s.ChangeTime[1], 7);
    EXPECT_EQ(s.FirstValueIndex[0], 0);
    EXPECT_EQ(s.FirstValueIndex[1], 2);
    EXPECT_EQ(s.FirstValueIndex[2], 3);
    EXPECT_EQ(s.ValueSourceId[1], 21);
    EXPECT_EQ(s.ValueLevel[1], 'z');
    EXPECT_EQ(AddValueChangTime(nullptr, 0), 0);
    EXPECT_EQ(AddWaveChangeValue(nullptr, 0, '0'), 0);
}

// The deepest capture (2,097,152 samples) of a busy signal has more instants than the store has
// time records: the capture ends at the last record that fits, says so, and never writes past.
TEST_F(WriterFixture, ADeepCaptureIsCutAtTheStoresCapacity) {
    constexpr std::int64_t Samples = 2'097'152;
    const auto counter = [](std::int64_t i) { return std::uint64_t(i); }; // bit 0 changes every sample
    const std::int64_t whole = writeSamples(&h, Samples, 18, 0, 5, counter);

    EXPECT_TRUE(corvanta::storeCaptureCut(&h));
    EXPECT_EQ(s.TimeWriteCount, ValueChangeStore::MaxTimeRecords);
    EXPECT_EQ(whole, ValueChangeStore::MaxTimeRecords);
    EXPECT_EQ(h.CaptureCutTime, whole * 5);
    EXPECT_EQ(s.EndTime, whole * 5) << "the capture ends at the cut";
    EXPECT_TRUE(storeInvariantsHold(s));
    EXPECT_TRUE(guarded.guardIntact());
    // What was kept reads back right, up to the last record.
    for (std::int64_t i : {std::int64_t(0), std::int64_t(1), std::int64_t(4097), whole - 1})
        for (int src : {0, 3, 12})
            EXPECT_EQ(levelAt(s, src, i * 5), (i >> src) & 1 ? '1' : '0') << "sample " << i << " source " << src;

    // The next capture fits and is not marked.
    writeSamples(&h, 100, 18, 0, 5, counter);
    EXPECT_FALSE(corvanta::storeCaptureCut(&h));
    EXPECT_EQ(s.TimeWriteCount, 100);
    EXPECT_TRUE(storeInvariantsHold(s));
}

// Many sources changing at once run out of value records first.
TEST_F(WriterFixture, AWideCaptureIsCutAtTheValueCapacity) {
    // All 28 sources toggle every sample: 28 values per record.
    const auto toggling = [](std::int64_t i) { return i & 1 ? 0xFFFFFFFull : 0ull; };
    const std::int64_t whole = writeSamples(&h, 200'000, 28, 0, 1, toggling);
    EXPECT_TRUE(corvanta::storeCaptureCut(&h));
    EXPECT_EQ(whole, ValueChangeStore::ValueSlots / 28);
    EXPECT_EQ(s.ValueWriteCount, whole * 28);
    EXPECT_EQ(s.TimeWriteCount, whole);
    EXPECT_EQ(s.EndTime, whole);
    EXPECT_TRUE(storeInvariantsHold(s));
    EXPECT_TRUE(guarded.guardIntact());
}

namespace {

// One append of a scripted capture.
struct Op {
    bool isTime;
    std::int64_t time;
    std::int32_t source;
    std::uint8_t level;
};

// Everything a reader can see of a store and its control block.
::testing::AssertionResult sameCapture(const SharedMemControlHandle& a, const SharedMemControlHandle& b) {
    const ValueChangeStore& x = *a.pSharedMem;
    const ValueChangeStore& y = *b.pSharedMem;
    if (x.TimeWriteCount != y.TimeWriteCount || x.ValueWriteCount != y.ValueWriteCount || x.TimeCount != y.TimeCount ||
        x.ValueCount != y.ValueCount || x.EndTime != y.EndTime || x.TimeBase != y.TimeBase ||
        x.ReadTimeIndex != y.ReadTimeIndex)
        return ::testing::AssertionFailure() << "counters differ: T " << x.TimeWriteCount << "/" << y.TimeWriteCount
                                             << ", V " << x.ValueWriteCount << "/" << y.ValueWriteCount;
    if (a.CaptureCut != b.CaptureCut || a.CaptureCutTime != b.CaptureCutTime)
        return ::testing::AssertionFailure() << "cut state differs";
    const std::int64_t T = std::min<std::int64_t>(x.TimeWriteCount, ValueChangeStore::MaxTimeRecords);
    for (std::int64_t t = 0; t <= T; ++t)
        if (x.ChangeTime[t] != y.ChangeTime[t] || x.FirstValueIndex[t] != y.FirstValueIndex[t])
            return ::testing::AssertionFailure() << "time record " << t << " differs";
    for (std::int64_t v = 0; v < std::min<std::int64_t>(x.ValueWriteCount, ValueChangeStore::ValueSlots); ++v)
        if (x.ValueSourceId[v] != y.ValueSourceId[v] || x.ValueLevel[v] != y.ValueLevel[v])
            return ::testing::AssertionFailure() << "value record " << v << " differs";
    return ::testing::AssertionSuccess();
}

// The same script through the per-call writers and through the loop writer.
struct TwoStores : ::testing::Test {
    GuardedStore guardedA, guardedB;
    SharedMemControlHandle a, b;
    void SetUp() override {
        a.pSharedMem = guardedA.store();
        b.pSharedMem = guardedB.store();
    }
    void run(const std::vector<Op>& script, std::int64_t endTime) {
        corvanta::beginStoreCapture(&a, 2.0, true);
        int resultsA = 0;
        for (const Op& op : script)
            resultsA += op.isTime ? AddValueChangTime(&a, op.time) : AddWaveChangeValue(&a, op.source, op.level);
        corvanta::endStoreCapture(&a, endTime);

        corvanta::beginStoreCapture(&b, 2.0, true);
        int resultsB = 0;
        {
            corvanta::StoreWriter writer(&b);
            for (const Op& op : script)
                resultsB += op.isTime ? writer.time(op.time) : writer.value(op.source, op.level);
        }
        corvanta::endStoreCapture(&b, endTime);
        EXPECT_EQ(resultsA, resultsB);
        EXPECT_TRUE(sameCapture(a, b));
        EXPECT_TRUE(storeInvariantsHold(*b.pSharedMem));
        EXPECT_TRUE(guardedA.guardIntact());
        EXPECT_TRUE(guardedB.guardIntact());
    }
};

std::vector<Op> script(std::int64_t instants, int perInstant, std::uint32_t seed) {
    std::vector<Op> ops;
    std::uint32_t x = seed;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    std::int64_t t = -1000;
    for (std::int64_t i = 0; i < instants; ++i) {
        t += 1 + next() % 7;
        ops.push_back({true, t, 0, 0});
        const int n = perInstant > 0 ? perInstant : int(next() % 5); // 0..4 changes when not fixed
        for (int k = 0; k < n; ++k)
            ops.push_back({false, 0, std::int32_t(next() % 28), std::uint8_t("01xz"[next() % 4])});
    }
    return ops;
}

} // namespace

TEST_F(TwoStores, LoopWriterMatchesThePerCallWriters) {
    run(script(5000, 0, 1), 1'000'000);
    EXPECT_FALSE(corvanta::storeCaptureCut(&b));
}

TEST_F(TwoStores, LoopWriterCutsAtTheTimeCapacityAlike) {
    run(script(ValueChangeStore::MaxTimeRecords + 50, 1, 2), 1'000'000'000);
    EXPECT_TRUE(corvanta::storeCaptureCut(&b));
    EXPECT_EQ(b.pSharedMem->TimeWriteCount, ValueChangeStore::MaxTimeRecords);
}

TEST_F(TwoStores, LoopWriterCutsAtTheValueCapacityAlike) {
    // 262,143 instants of 10 changes and one of 7 leave room for 3; the next instant of 5
    // changes fills them and is then cut whole.
    std::vector<Op> ops = script(262'143, 10, 3);
    ops.push_back({true, 90'000'000, 0, 0});
    for (int k = 0; k < 7; ++k)
        ops.push_back({false, 0, k, 'z'});
    ops.push_back({true, 100'000'000, 0, 0});
    for (int k = 0; k < 5; ++k)
        ops.push_back({false, 0, k, '1'});
    run(ops, 200'000'000);
    EXPECT_TRUE(corvanta::storeCaptureCut(&b));
    EXPECT_EQ(b.CaptureCutTime, 100'000'000);
    EXPECT_EQ(b.pSharedMem->ValueWriteCount, ValueChangeStore::ValueSlots - 3);
}

TEST_F(TwoStores, LoopWriterOnACutOrUnmappedStoreWritesNothing) {
    b.CaptureCut = 1;
    corvanta::StoreWriter refused(&b);
    EXPECT_EQ(refused.time(5), 0);
    EXPECT_EQ(refused.value(1, '1'), 0);
    EXPECT_EQ(b.pSharedMem->TimeWriteCount, 0);

    SharedMemControlHandle unmapped;
    corvanta::StoreWriter none(&unmapped);
    EXPECT_EQ(none.time(5), 0);
    corvanta::StoreWriter null(nullptr);
    EXPECT_EQ(null.value(1, '1'), 0);
}

namespace {

// The same scripts through StoreWriter::instant, one call per time record with its values, the fill
// writing every one of the `most` slots it is given (scratch past the instant's values) as the
// converters' fills do; with throughLane, through the writer's fast lane first, as a converter's
// innermost loop appends.
struct InstantStores : TwoStores {
    void runInstants(const std::vector<Op>& script, std::int64_t endTime, int most, bool throughLane) {
        corvanta::beginStoreCapture(&a, 2.0, true);
        int resultsA = 0;
        bool refusedA = false;
        for (std::size_t k = 0; k < script.size();) {
            // As a converter stops at the first refused append of an instant.
            bool ok = AddValueChangTime(&a, script[k].time) != 0;
            for (++k; k < script.size() && !script[k].isTime; ++k)
                ok = ok && AddWaveChangeValue(&a, script[k].source, script[k].level) != 0;
            resultsA += ok;
            refusedA = refusedA || !ok;
        }
        corvanta::endStoreCapture(&a, endTime);

        corvanta::beginStoreCapture(&b, 2.0, true);
        int resultsB = 0;
        {
            corvanta::StoreWriter writer(&b);
            corvanta::StoreLane lane = writer.lane();
            for (std::size_t k = 0; k < script.size();) {
                const std::size_t first = k + 1;
                std::size_t end = first;
                while (end < script.size() && !script[end].isTime)
                    ++end;
                const auto fill = [&](std::int32_t* ids, std::uint8_t* levels) {
                    for (int j = 0; j < most; ++j) {
                        ids[j] = -7;
                        levels[j] = '?';
                    }
                    for (std::size_t v = first; v < end; ++v) {
                        ids[v - first] = script[v].source;
                        levels[v - first] = script[v].level;
                    }
                    return int(end - first);
                };
                if (throughLane && lane.instant(script[k].time, most, fill)) {
                    ++resultsB;
                } else {
                    writer.endLane(lane);
                    resultsB += writer.instant(script[k].time, most, fill);
                    lane = writer.lane();
                }
                k = end;
            }
            writer.endLane(lane);
        }
        corvanta::endStoreCapture(&b, endTime);
        EXPECT_EQ(resultsA, resultsB);
        EXPECT_EQ(refusedA, corvanta::storeCaptureCut(&b));
        EXPECT_TRUE(sameCapture(a, b));
        EXPECT_TRUE(storeInvariantsHold(*b.pSharedMem));
        EXPECT_TRUE(guardedA.guardIntact());
        EXPECT_TRUE(guardedB.guardIntact());
    }
};

} // namespace

TEST_F(InstantStores, InstantAppendMatchesThePerCallWriters) {
    for (bool throughLane : {false, true}) {
        SCOPED_TRACE(throughLane);
        runInstants(script(5000, 0, 11), 1'000'000, 16, throughLane);
        EXPECT_FALSE(corvanta::storeCaptureCut(&b));
    }
}

TEST_F(InstantStores, InstantAppendCutsAtTheTimeCapacityAlike) {
    for (bool throughLane : {false, true}) {
        SCOPED_TRACE(throughLane);
        runInstants(script(ValueChangeStore::MaxTimeRecords + 50, 1, 12), 1'000'000'000, 16, throughLane);
        EXPECT_EQ(b.pSharedMem->TimeWriteCount, ValueChangeStore::MaxTimeRecords);
    }
}

TEST_F(InstantStores, InstantAppendCutsAtTheValueCapacityAlike) {
    // Each distance from the end within two instants: the last instant that fits is written
    // through the store's own slots, through the scratch copy, or cut whole.
    //
    // The script of room r is the one of room 0 up to its last r values (instants of at most 16
    // values, the capacity short by r slots), then instants of 7 and 5 values: made once, cut
    // back for each room, as making some three million appends again takes longer than writing
    // them.
    const std::vector<Op> full = [] {
        std::vector<Op> ops = script(200'000, 13, 13);
        const std::int64_t gap = ValueChangeStore::ValueSlots - 200'000 * 13;
        ops.reserve(ops.size() + static_cast<std::size_t>(gap + gap / 16 + 1));
        std::int64_t t = 70'000'000;
        for (std::int64_t k = 0; k < gap; ++k) {
            if (k % 16 == 0)
                ops.push_back({true, t += 3, 0, 0});
            ops.push_back({false, 0, std::int32_t(k % 28), '1'});
        }
        return ops;
    }();
    std::vector<Op> ops;
    ops.reserve(full.size() + 14);
    for (int room = 0; room <= 20; ++room) {
        SCOPED_TRACE(room);
        // The room-0 script without its last `room` values, nor a time record left without one.
        std::size_t cut = full.size();
        for (int dropped = 0; dropped < room; --cut)
            dropped += full[cut - 1].isTime ? 0 : 1;
        if (full[cut - 1].isTime)
            --cut;
        ops.assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        ops.push_back({true, 90'000'000, 0, 0});
        for (int k = 0; k < 7; ++k)
            ops.push_back({false, 0, k, 'z'});
        ops.push_back({true, 100'000'000, 0, 0});
        for (int k = 0; k < 5; ++k)
            ops.push_back({false, 0, k, '0'});
        for (bool throughLane : {false, true}) {
            SCOPED_TRACE(throughLane);
            runInstants(ops, 200'000'000, 16, throughLane);
            EXPECT_EQ(corvanta::storeCaptureCut(&b), room < 12);
        }
    }
}

namespace {

// A chunk append: the sources first .. first + 7 whose bit in `mask` is set, at the level bytes
// of `levels`; or a time record when isTime.
struct ChunkOp {
    bool isTime;
    std::int64_t time;
    std::int32_t first;
    std::uint64_t levels;
    std::uint8_t mask;
};

std::uint64_t marksOf(std::uint8_t mask) {
    std::uint64_t marks = 0;
    for (int j = 0; j < 8; ++j)
        if ((mask >> j) & 1)
            marks |= std::uint64_t(0x80) << (8 * j);
    return marks;
}

// The value slots hold something other than zeros, so a slot written and not given back shows.
void fillValueSlots(ValueChangeStore& s) {
    for (std::int64_t v = 0; v < ValueChangeStore::ValueSlots; ++v) {
        s.ValueSourceId[v] = std::int32_t(1000 + v % 13);
        s.ValueLevel[v] = std::uint8_t('a' + v % 7);
    }
}

struct ChunkStores : TwoStores {
    void SetUp() override {
        TwoStores::SetUp();
        fillValueSlots(*a.pSharedMem);
        fillValueSlots(*b.pSharedMem);
    }
    // `prefix` single values first (one time record), then the script; a through the per-call
    // writers one source at a time, b through StoreWriter::values.
    void runChunks(std::int64_t prefix, const std::vector<ChunkOp>& script, std::int64_t endTime) {
        corvanta::beginStoreCapture(&a, 2.0, true);
        int resultsA = AddValueChangTime(&a, -5);
        for (std::int64_t i = 0; i < prefix; ++i)
            resultsA += AddWaveChangeValue(&a, std::int32_t(i % 50), '1');
        for (const ChunkOp& op : script) {
            if (op.isTime) {
                resultsA += AddValueChangTime(&a, op.time);
                continue;
            }
            for (int j = 0; j < 8; ++j) {
                if (!((op.mask >> j) & 1))
                    continue;
                const int r = AddWaveChangeValue(&a, op.first + j, std::uint8_t(op.levels >> (8 * j)));
                resultsA += r;
                if (!r)
                    break; // as values() stops at the first one refused
            }
        }
        corvanta::endStoreCapture(&a, endTime);

        corvanta::beginStoreCapture(&b, 2.0, true);
        int resultsB = 0;
        {
            corvanta::StoreWriter writer(&b);
            resultsB += writer.time(-5);
            for (std::int64_t i = 0; i < prefix; ++i)
                resultsB += writer.value(std::int32_t(i % 50), '1');
            for (const ChunkOp& op : script)
                resultsB += op.isTime ? writer.time(op.time) : writer.values(op.first, op.levels, marksOf(op.mask));
        }
        corvanta::endStoreCapture(&b, endTime);
        EXPECT_EQ(resultsA, resultsB);
        EXPECT_TRUE(sameCapture(a, b));
        // The slots past the last value are as they were.
        const ValueChangeStore& x = *a.pSharedMem;
        const ValueChangeStore& y = *b.pSharedMem;
        for (std::int64_t v = x.ValueWriteCount;
             v < std::min<std::int64_t>(x.ValueWriteCount + 16, ValueChangeStore::ValueSlots); ++v)
            EXPECT_TRUE(x.ValueSourceId[v] == y.ValueSourceId[v] && x.ValueLevel[v] == y.ValueLevel[v]) << "slot " << v;
        EXPECT_TRUE(storeInvariantsHold(y));
        EXPECT_TRUE(guardedA.guardIntact());
        EXPECT_TRUE(guardedB.guardIntact());
    }
};

std::vector<ChunkOp> chunkScript(std::int64_t instants, std::uint32_t seed) {
    std::vector<ChunkOp> ops;
    std::uint32_t x = seed;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    std::int64_t t = 0;
    for (std::int64_t i = 0; i < instants; ++i) {
        t += 1 + next() % 7;
        ops.push_back({true, t, 0, 0, 0});
        const int n = int(next() % 4);
        for (int k = 0; k < n; ++k) {
            std::uint64_t levels = 0;
            for (int j = 0; j < 8; ++j)
                levels |= std::uint64_t("01xz"[next() % 4]) << (8 * j);
            // Every mask turns up, the empty and the full one included.
            ops.push_back({false, 0, std::int32_t(next() % 40), levels, std::uint8_t(next() >> 13)});
        }
    }
    return ops;
}

} // namespace

TEST_F(ChunkStores, ChunkAppendMatchesThePerCallWriters) {
    runChunks(0, chunkScript(5000, 7), 1'000'000);
    EXPECT_FALSE(corvanta::storeCaptureCut(&b));
    EXPECT_GT(b.pSharedMem->ValueWriteCount, 10'000);
}

TEST_F(ChunkStores, ChunkAppendCutsAtTheValueCapacityAlike) {
    // Each distance from the end within two chunks: the capacity is reached inside a chunk, at
    // its end, or just after it.
    for (std::int64_t room = 0; room <= 17; ++room) {
        SCOPED_TRACE(room);
        std::vector<ChunkOp> ops = {{true, 100, 0, 0, 0},
                                    {false, 0, 3, 0x7A317A3130317A30ull, 0xFF},
                                    {false, 0, 11, 0x3031303130313031ull, 0x5B},
                                    {true, 200, 0, 0, 0},
                                    {false, 0, 1, 0x3131313131313131ull, 0xFF}};
        runChunks(ValueChangeStore::ValueSlots - room, ops, 1'000);
        EXPECT_TRUE(corvanta::storeCaptureCut(&b));
    }
}

TEST_F(ChunkStores, ChunkAppendOnACutStoreWritesNothing) {
    b.CaptureCut = 1;
    corvanta::StoreWriter refused(&b);
    EXPECT_EQ(refused.values(0, 0x3131313131313131ull, marksOf(0xFF)), 0);
    EXPECT_EQ(b.pSharedMem->ValueWriteCount, 0);
}
