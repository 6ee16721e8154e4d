// The streaming instruments' record ring and its conversion into the store.
#include "kit/RecordRing.h"
#include "store/SharedMemControlHandle.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using corvanta::RecordRing;
using corvanta::WriteRingRecords;
using corvanta::testing::GuardedStore;
using corvanta::testing::storeInvariantsHold;

namespace {

using Change = std::tuple<std::int64_t, std::int32_t, std::uint8_t>; // time, source, level

std::vector<Change> storedChanges(const ValueChangeStore& s) {
    std::vector<Change> out;
    for (std::int64_t t = 0; t < s.readableTimeCount(); ++t)
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            out.emplace_back(s.ChangeTime[t], s.ValueSourceId[v], s.ValueLevel[v]);
    return out;
}

void appendRecord(RecordRing& ring, std::uint32_t value) {
    const std::uint8_t r[5] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), 0, 0};
    ring.append(r, 5);
}

TEST(RecordRing, KeepsTheLastWholeRecordsOldestFirst) {
    RecordRing ring;
    ASSERT_TRUE(ring.resize(15)); // three records
    for (std::uint32_t v = 1; v <= 5; ++v)
        appendRecord(ring, v);
    EXPECT_EQ(ring.count(), 15u);
    EXPECT_EQ(ring.start(), 10u) << "two records overwritten: the start moved on by 10 bytes";
    EXPECT_EQ(ring.at(0), 3) << "the oldest kept record";
    EXPECT_EQ(ring.at(5), 4);
    EXPECT_EQ(ring.at(10), 5);
    ring.clear();
    EXPECT_TRUE(ring.empty());
    appendRecord(ring, 9);
    EXPECT_EQ(ring.at(0), 9);

    RecordRing none;
    none.append(reinterpret_cast<const std::uint8_t*>("abc"), 3);
    EXPECT_EQ(none.count(), 0u) << "a ring without room takes nothing";
}

// Readings of a 24-bit counter as a bus: the first record sets every channel, later records only
// the channels that changed; times 0, T, 2T from the oldest kept record; the end one step after.
TEST(RecordRing, ConvertsRecordsIntoChannelChanges) {
    GuardedStore guarded;
    SharedMemControlHandle h;
    h.pSharedMem = guarded.store();
    RecordRing ring;
    ASSERT_TRUE(ring.resize(3 * 5));
    appendRecord(ring, 0xFFFFFF); // overwritten
    appendRecord(ring, 0x800001);
    appendRecord(ring, 0x800001); // no change
    appendRecord(ring, 0x000003);
    EXPECT_EQ(WriteRingRecords(&h, ring, 5, 24, 0, 1000), 3);
    const ValueChangeStore& s = *h.pSharedMem;
    std::vector<Change> expected;
    for (int c = 0; c < 24; ++c)
        expected.emplace_back(0, c, c == 0 || c == 23 ? '1' : '0');
    expected.emplace_back(2000, 1, '1');
    expected.emplace_back(2000, 23, '0');
    EXPECT_EQ(storedChanges(s), expected);
    EXPECT_EQ(s.EndTime, 3000);
    EXPECT_DOUBLE_EQ(s.TimeBase, 1000.0);
    EXPECT_TRUE(storeInvariantsHold(s));

    // Nine channels: bit 8 is bit 0 of the second byte.
    RecordRing nine;
    ASSERT_TRUE(nine.resize(10));
    appendRecord(nine, 0x100);
    EXPECT_EQ(WriteRingRecords(&h, nine, 5, 9, 0, 10), 1);
    EXPECT_EQ(storedChanges(s).back(), Change(0, 8, '1'));
    EXPECT_EQ(storedChanges(s).size(), 9u);

    // An empty ring leaves an empty store at its start time.
    nine.clear();
    EXPECT_EQ(WriteRingRecords(&h, nine, 5, 9, 0, 10), 0);
    EXPECT_EQ(s.readableTimeCount(), 0);
}

} // namespace
