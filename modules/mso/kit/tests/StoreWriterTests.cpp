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
