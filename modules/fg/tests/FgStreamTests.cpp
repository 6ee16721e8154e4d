// FC0's readings streamed into the store as a 24-bit bus.
#include "fg/FgStream.h"

#include "store/SharedMemControlHandle.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <vector>

using corvanta::testing::GuardedStore;
using corvanta::testing::storeInvariantsHold;

namespace {

struct Reading {
    std::int64_t time;
    std::int64_t value; // -1 until all 24 channels had a level
};

// The bus value from each time record on, replayed from the store's changes.
std::vector<Reading> busValues(const ValueChangeStore& s) {
    std::vector<Reading> out;
    std::int64_t value = 0;
    unsigned known = 0;
    for (std::int64_t t = 0; t < s.readableTimeCount(); ++t) {
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v) {
            const int c = s.ValueSourceId[v];
            known |= 1u << c;
            if (s.ValueLevel[v] == '1')
                value |= std::int64_t{1} << c;
            else
                value &= ~(std::int64_t{1} << c);
        }
        out.push_back({s.ChangeTime[t], known == 0xFFFFFF ? value : -1});
    }
    return out;
}

class FgStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.pSharedMem = guarded.store();
        ASSERT_TRUE(stream.Set_Device_RAM_Size(0));
        stream.InitialFIFOReadSetData(&h, 1, 1e9);
    }
    GuardedStore guarded;
    SharedMemControlHandle h;
    FgStream stream;
};

TEST_F(FgStreamTest, MemoryNumbersSizeTheRing) {
    const std::pair<int, int> cases[] = {{0, 2048}, {1, 4096}, {2, 8192}, {10, 2097152}, {11, 2048}, {-1, 2048}};
    for (const auto& [number, records] : cases)
        EXPECT_EQ(FgStream::Convert_Memory_Number_To_Size(number), records) << number;
    ASSERT_TRUE(stream.Set_Device_RAM_Size(1));
    EXPECT_EQ(stream.memorySamples(), 4096);
    EXPECT_EQ(stream.bufferBytes(), 4096 * 5);
    stream.release();
    EXPECT_EQ(stream.bufferBytes(), 0);
}

// At 1 Hz every reading converts the ring at once; the bus holds each reading from its time on.
TEST_F(FgStreamTest, EveryReadingAtOneHertzAppearsOnTheBus) {
    const std::int64_t readings[] = {0x123456, 0x123456, 0xFFFFFF, 0, 1000};
    int pause = 0;
    for (std::int64_t r : readings)
        pause = stream.appendReading(&h, r, 1.0, 1000000000);
    EXPECT_EQ(pause, 500) << "half a record period";
    const auto bus = busValues(*h.pSharedMem);
    ASSERT_EQ(bus.size(), 4u) << "the repeated reading writes nothing";
    EXPECT_EQ(bus[0].time, 0);
    EXPECT_EQ(bus[0].value, 0x123456);
    EXPECT_EQ(bus[1].time, 2000000000);
    EXPECT_EQ(bus[1].value, 0xFFFFFF);
    EXPECT_EQ(bus[2].value, 0);
    EXPECT_EQ(bus[3].time, 4000000000);
    EXPECT_EQ(bus[3].value, 1000);
    EXPECT_EQ(h.pSharedMem->EndTime, 5000000000);
    EXPECT_TRUE(storeInvariantsHold(*h.pSharedMem));
}

// A full ring keeps the last 2048 readings, the oldest at time 0.
TEST_F(FgStreamTest, AFullRingKeepsTheLastReadings) {
    for (int i = 0; i < 2048 + 100; ++i)
        stream.appendReading(&h, i, 1.0, 1000000000);
    const auto bus = busValues(*h.pSharedMem);
    ASSERT_EQ(bus.size(), 2048u);
    EXPECT_EQ(bus.front().time, 0);
    EXPECT_EQ(bus.front().value, 100);
    EXPECT_EQ(bus.back().value, 2147);
    EXPECT_EQ(h.pSharedMem->EndTime, 2048LL * 1000000000);
}

// The ring is converted only once it holds trunc(rate) / 2 bytes: at 100 Hz ten records; in period
// modes (rates of a megahertz and more) never with the page's ring sizes.
TEST_F(FgStreamTest, FastRatesWaitForEnoughRecords) {
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(stream.appendReading(&h, 7, 100.0, 10000000), 0) << i;
    EXPECT_EQ(h.pSharedMem->readableTimeCount(), 0);
    EXPECT_EQ(stream.appendReading(&h, 7, 100.0, 10000000), 5);
    EXPECT_EQ(busValues(*h.pSharedMem).size(), 1u);

    stream.InitialFIFOReadSetData(&h, 1, 1000.0);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(stream.appendReading(&h, i, 1e6, 1000), 0);
    EXPECT_EQ(h.pSharedMem->readableTimeCount(), 0) << "the store is not written";
}

} // namespace
