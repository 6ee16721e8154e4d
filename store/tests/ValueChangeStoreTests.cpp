#include "StoreChecks.h"

#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <random>

using corvanta::testing::GuardedStore;
using corvanta::testing::levelAt;
using corvanta::testing::storeInvariantsHold;

namespace {

// A control block whose store is a guarded heap block.
struct StoreFixture : ::testing::Test {
    GuardedStore guarded;
    SharedMemControlHandle handle;
    ValueChangeStore& s = *guarded.store();

    void SetUp() override { handle.pSharedMem = guarded.store(); }

    // Fills the store with `records` time records of `perRecord` values each, from time 0 in steps
    // of 10, without going through the capacity limits.
    void fill(std::int64_t records, int perRecord) {
        ASSERT_TRUE(corvanta::beginStoreCapture(&handle, 10.0, true));
        for (std::int64_t t = 0; t < records; ++t) {
            ASSERT_EQ(corvanta::storeAppendTime(&handle, t * 10), 1) << t;
            for (int k = 0; k < perRecord; ++k)
                ASSERT_EQ(corvanta::storeAppendValue(&handle, k, '0' + (t & 1)), 1) << t;
        }
    }
};

} // namespace

TEST_F(StoreFixture, AFreshStoreHasNoRecords) {
    EXPECT_EQ(s.TimeWriteCount, 0);
    EXPECT_EQ(s.ValueWriteCount, 0);
    EXPECT_EQ(s.TimeCount, 0);
    EXPECT_EQ(s.FirstValueIndex[0], 0);
    EXPECT_EQ(s.readableTimeCount(), 0);
    EXPECT_TRUE(storeInvariantsHold(s));
}

TEST_F(StoreFixture, DeviceTimeAppendPrefillsTheNextSlotAndEndTime) {
    ASSERT_EQ(AddDeviceValueChangTime(&handle, 100), 1);
    EXPECT_EQ(s.TimeCount, 1);
    EXPECT_EQ(s.ChangeTime[0], 100);
    EXPECT_EQ(s.ChangeTime[1], 100);
    EXPECT_EQ(s.EndTime, 100);
    EXPECT_EQ(s.FirstValueIndex[0], 0);
    EXPECT_TRUE(storeInvariantsHold(s));
}

// A time record written without values must still be closed, or a reader would take stale memory
// as its value range.
TEST_F(StoreFixture, TimeRecordWithoutValuesIsClosed) {
    s.FirstValueIndex[1] = 12345; // what an earlier capture could have left there
    ASSERT_EQ(corvanta::storeAppendTime(&handle, 5), 1);
    EXPECT_EQ(s.FirstValueIndex[1], 0);
    ASSERT_EQ(corvanta::storeAppendValue(&handle, 3, '1'), 1);
    s.FirstValueIndex[2] = 999;
    ASSERT_EQ(corvanta::storeAppendTime(&handle, 6), 1);
    EXPECT_TRUE(storeInvariantsHold(s));
}

// A random capture written through the appends reads back, level by level, as it was written.
TEST_F(StoreFixture, RandomCaptureReadsBackAsWritten) {
    constexpr int Sources = 6;
    std::mt19937 rng(7);
    std::vector<std::vector<std::pair<std::int64_t, std::uint8_t>>> history(Sources);
    ASSERT_TRUE(corvanta::beginStoreCapture(&handle, 4.0, true));
    std::int64_t time = -400;
    for (int step = 0; step < 2000; ++step) {
        time += 1 + rng() % 50;
        bool recorded = false;
        for (int src = 0; src < Sources; ++src) {
            if (rng() % 3)
                continue;
            if (!recorded) {
                ASSERT_EQ(corvanta::storeAppendTime(&handle, time), 1);
                recorded = true;
            }
            const std::uint8_t level = "01xz"[rng() % 4];
            ASSERT_EQ(corvanta::storeAppendValue(&handle, src, level), 1);
            history[src].push_back({time, level});
        }
        ASSERT_TRUE(storeInvariantsHold(s));
    }
    ASSERT_TRUE(corvanta::endStoreCapture(&handle, time + 10));
    EXPECT_EQ(s.EndTime, time + 10);
    EXPECT_EQ(s.ChangeTime[s.TimeWriteCount], time + 10);
    EXPECT_EQ(s.TimeBase, 4.0);
    EXPECT_FALSE(corvanta::storeCaptureCut(&handle));
    for (int src = 0; src < Sources; ++src)
        for (auto [t, level] : history[src]) {
            EXPECT_EQ(levelAt(s, src, t), level) << "source " << src << " at " << t;
        }
}

TEST_F(StoreFixture, TimeRecordsFillToCapacityThenTheCaptureIsCut) {
    fill(ValueChangeStore::MaxTimeRecords, 0);
    EXPECT_FALSE(corvanta::storeCaptureCut(&handle));
    EXPECT_EQ(s.TimeWriteCount, ValueChangeStore::MaxTimeRecords);

    const std::int64_t refused = ValueChangeStore::MaxTimeRecords * 10;
    EXPECT_EQ(corvanta::storeAppendTime(&handle, refused), 0);
    EXPECT_EQ(corvanta::storeAppendValue(&handle, 1, '1'), 0); // would belong to the refused instant
    EXPECT_TRUE(corvanta::storeCaptureCut(&handle));
    EXPECT_EQ(handle.CaptureCutTime, refused);
    EXPECT_EQ(s.TimeWriteCount, ValueChangeStore::MaxTimeRecords);
    EXPECT_EQ(s.ValueWriteCount, 0);
    EXPECT_TRUE(storeInvariantsHold(s));

    // The end of a cut capture is the cut, not the end the writer meant.
    ASSERT_TRUE(corvanta::endStoreCapture(&handle, refused + 1000));
    EXPECT_EQ(s.EndTime, refused);
    EXPECT_TRUE(guarded.guardIntact());
}

TEST_F(StoreFixture, ValuesFillToCapacityThenTheUnfinishedRecordIsTakenOut) {
    // 10 values per record: 262,144 records use all 2,621,440 value slots exactly.
    fill(ValueChangeStore::ValueSlots / 10, 10);
    EXPECT_EQ(s.ValueWriteCount, ValueChangeStore::ValueSlots);
    EXPECT_FALSE(corvanta::storeCaptureCut(&handle));
    const std::int64_t full = s.TimeWriteCount;

    // One more instant: its time record fits, its first value does not.
    ASSERT_EQ(corvanta::storeAppendTime(&handle, 5'000'000), 1);
    EXPECT_EQ(corvanta::storeAppendValue(&handle, 0, '1'), 0);
    EXPECT_TRUE(corvanta::storeCaptureCut(&handle));
    EXPECT_EQ(handle.CaptureCutTime, 5'000'000);
    EXPECT_EQ(s.TimeWriteCount, full);
    EXPECT_EQ(s.ValueWriteCount, ValueChangeStore::ValueSlots);
    EXPECT_TRUE(storeInvariantsHold(s));
    // Refused from now on, even where there would be room.
    EXPECT_EQ(corvanta::storeAppendTime(&handle, 6'000'000), 0);
    EXPECT_EQ(s.TimeWriteCount, full);
    EXPECT_TRUE(guarded.guardIntact());
}

TEST_F(StoreFixture, AnInstantCutHalfwayLeavesTheEarlierRecordsWhole) {
    // 262,143 records of 10 values and one of 7 leave room for 3 values.
    fill(262'143, 10);
    const std::int64_t lastTime = 262'143 * 10;
    ASSERT_EQ(corvanta::storeAppendTime(&handle, lastTime), 1);
    for (int k = 0; k < 7; ++k)
        ASSERT_EQ(corvanta::storeAppendValue(&handle, k, 'z'), 1);
    ASSERT_EQ(s.ValueWriteCount, ValueChangeStore::ValueSlots - 3);
    const std::int64_t records = s.TimeWriteCount;

    // An instant of five changes: three fit, the fourth does not, and the instant goes whole.
    ASSERT_EQ(corvanta::storeAppendTime(&handle, lastTime + 10), 1);
    int written = 0;
    for (int k = 0; k < 5; ++k)
        written += corvanta::storeAppendValue(&handle, k, '1');
    EXPECT_EQ(written, 3);
    EXPECT_TRUE(corvanta::storeCaptureCut(&handle));
    EXPECT_EQ(handle.CaptureCutTime, lastTime + 10);
    EXPECT_EQ(s.TimeWriteCount, records);
    EXPECT_EQ(s.ValueWriteCount, ValueChangeStore::ValueSlots - 3);
    EXPECT_TRUE(storeInvariantsHold(s));
    // The last whole instant still reads as written; the cut one left no trace.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(levelAt(s, k, lastTime + 10), 'z') << k;
    EXPECT_TRUE(guarded.guardIntact());
}

TEST_F(StoreFixture, ANewCaptureAfterACutStartsClean) {
    ASSERT_TRUE(corvanta::beginStoreCapture(&handle, 1.0, true));
    handle.CaptureCut = 1;
    handle.CaptureCutTime = 50;
    EXPECT_EQ(corvanta::storeAppendTime(&handle, 0), 0);

    s.ReadTimeIndex = 17;
    ASSERT_TRUE(corvanta::beginStoreCapture(&handle, 2.5, false));
    EXPECT_FALSE(corvanta::storeCaptureCut(&handle));
    EXPECT_EQ(s.ReadTimeIndex, 0);
    EXPECT_EQ(s.TimeBase, 2.5);
    EXPECT_EQ(corvanta::storeAppendTime(&handle, 0), 1);
    EXPECT_EQ(corvanta::storeAppendValue(&handle, 2, '1'), 1);
    EXPECT_TRUE(storeInvariantsHold(s));
}

TEST(StoreWithoutMapping, AppendsAreRefused) {
    SharedMemControlHandle handle;
    EXPECT_EQ(corvanta::storeAppendTime(&handle, 0), 0);
    EXPECT_EQ(corvanta::storeAppendValue(&handle, 0, '1'), 0);
    EXPECT_EQ(AddDeviceValueChangTime(&handle, 0), 0);
    EXPECT_EQ(AddDeviceValueChangTime(nullptr, 0), 0);
    EXPECT_FALSE(corvanta::beginStoreCapture(&handle, 1.0, true));
    EXPECT_FALSE(corvanta::endStoreCapture(&handle, 1));
}

// Counters damaged in a mapping (another writer's fault) must not send an append out of range.
TEST_F(StoreFixture, DamagedCountersAreRefusedNotFollowed) {
    s.TimeWriteCount = ValueChangeStore::TimeSlots + 5;
    EXPECT_EQ(corvanta::storeAppendTime(&handle, 1), 0);
    handle.CaptureCut = 0;
    EXPECT_EQ(corvanta::storeAppendValue(&handle, 1, '1'), 0);
    handle.CaptureCut = 0;
    s.TimeWriteCount = 0;
    s.ValueWriteCount = -3;
    EXPECT_EQ(corvanta::storeAppendTime(&handle, 1), 0);
    s.TimeCount = ValueChangeStore::TimeSlots * 4;
    EXPECT_EQ(s.readableTimeCount(), ValueChangeStore::MaxTimeRecords);
    EXPECT_TRUE(guarded.guardIntact());
}
