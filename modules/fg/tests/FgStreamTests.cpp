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

// The stream started at a time of the device clock that is not 0: each reading lies at its time
// from there.
constexpr std::int64_t kOrigin = 7'000'000'000;
constexpr std::int64_t kSecond = 1'000'000'000;

class FgStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.pSharedMem = guarded.store();
        ASSERT_TRUE(stream.Set_Device_RAM_Size(0));
        stream.InitialFIFOReadSetData(&h, 1, 1e9, kOrigin);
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

// At 1 Hz every reading converts the ring at once; the bus holds each reading from the time it was
// read on, however irregular the readings came, and the store ends a record period after the last
// reading, which so has its width like every other.
TEST_F(FgStreamTest, EachReadingLiesAtTheTimeItWasRead) {
    const struct {
        std::int64_t value;
        std::int64_t atNs; // from the stream's start
    } readings[] = {{0x123456, 1 * kSecond},
                    {0x123456, 2 * kSecond},
                    {0xFFFFFF, 2'300'000'000},
                    {0, 2'350'000'000},
                    {1000, 7'500'000'000}};
    int pause = 0;
    for (const auto& r : readings)
        pause = stream.appendReading(&h, r.value, kOrigin + r.atNs, 1.0, kSecond);
    EXPECT_EQ(pause, 500) << "half a record period";
    const auto bus = busValues(*h.pSharedMem);
    ASSERT_EQ(bus.size(), 4u) << "the repeated reading writes nothing";
    EXPECT_EQ(bus[0].time, 1 * kSecond);
    EXPECT_EQ(bus[0].value, 0x123456);
    EXPECT_EQ(bus[1].time, 2'300'000'000);
    EXPECT_EQ(bus[1].value, 0xFFFFFF);
    EXPECT_EQ(bus[2].time, 2'350'000'000);
    EXPECT_EQ(bus[2].value, 0);
    EXPECT_EQ(bus[3].time, 7'500'000'000);
    EXPECT_EQ(bus[3].value, 1000);
    EXPECT_EQ(h.pSharedMem->EndTime, 8'500'000'000);
    EXPECT_TRUE(storeInvariantsHold(*h.pSharedMem));

    // A reading from before the stream's start (the last one of a former run) is not streamed.
    stream.InitialFIFOReadSetData(&h, 1, 1e9, kOrigin + 10 * kSecond);
    EXPECT_EQ(stream.appendReading(&h, 5, kOrigin + 9 * kSecond, 1.0, kSecond), 0);
    EXPECT_EQ(stream.ring().ringCount(), 0u);
}

// A full ring keeps the last 2048 readings, each at its own time.
TEST_F(FgStreamTest, AFullRingKeepsTheLastReadings) {
    for (int i = 0; i < 2048 + 100; ++i)
        stream.appendReading(&h, i, kOrigin + i * kSecond / 2, 1.0, kSecond);
    const auto bus = busValues(*h.pSharedMem);
    ASSERT_EQ(bus.size(), 2048u);
    EXPECT_EQ(bus.front().time, 100 * kSecond / 2);
    EXPECT_EQ(bus.front().value, 100);
    EXPECT_EQ(bus.back().time, 2147 * kSecond / 2);
    EXPECT_EQ(bus.back().value, 2147);
    EXPECT_EQ(h.pSharedMem->EndTime, 2147 * kSecond / 2 + kSecond);
    EXPECT_TRUE(storeInvariantsHold(*h.pSharedMem));
}

// The instrument counts nothing after the stop: the last reading ends at the stop when the run
// stopped inside its gate, a gate after it when the run stopped later, and never before it. The
// readings stay as they were.
TEST_F(FgStreamTest, TheLastReadingEndsAtTheStopOrAGateAfterIt) {
    constexpr std::int64_t kGate = 10 * kSecond;
    const struct {
        const char* name;
        std::int64_t stopNs; // from the stream's start
        std::int64_t endNs;
    } cases[] = {
        {"stopped inside the gate", 18 * kSecond, 18 * kSecond},
        {"stopped after a whole gate", 21 * kSecond, 20 * kSecond},
        {"stopped as the gate ended", 20 * kSecond, 20 * kSecond},
        {"stopped before the reading's time (clock steps)", 9 * kSecond, 10 * kSecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stream.InitialFIFOReadSetData(&h, 1, 1e10, kOrigin);
        stream.appendReading(&h, 0x0F0F0F, kOrigin + 10 * kSecond, 0.1, kGate);
        ASSERT_EQ(h.pSharedMem->EndTime, 20 * kSecond);
        stream.stopAt(&h, kOrigin + c.stopNs);
        EXPECT_EQ(h.pSharedMem->EndTime, c.endNs);
        EXPECT_EQ(h.pSharedMem->ChangeTime[h.pSharedMem->TimeCount], c.endNs) << "the closing record";
        const auto bus = busValues(*h.pSharedMem);
        ASSERT_EQ(bus.size(), 1u);
        EXPECT_EQ(bus[0].time, 10 * kSecond);
        EXPECT_EQ(bus[0].value, 0x0F0F0F);
        EXPECT_TRUE(storeInvariantsHold(*h.pSharedMem));
    }
    // A stream that wrote nothing into the store leaves it as it is.
    stream.InitialFIFOReadSetData(&h, 1, 1e10, kOrigin);
    const std::int64_t emptyEnd = h.pSharedMem->EndTime;
    stream.stopAt(&h, kOrigin + 5 * kSecond);
    EXPECT_EQ(h.pSharedMem->EndTime, emptyEnd);
    EXPECT_EQ(h.pSharedMem->readableTimeCount(), 0);
}

// The ring is converted only once it holds trunc(rate) / 2 bytes: at 100 Hz ten records; in period
// modes (rates of a megahertz and more) never with the page's ring sizes.
TEST_F(FgStreamTest, FastRatesWaitForEnoughRecords) {
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(stream.appendReading(&h, 7, kOrigin + i * 10'000'000, 100.0, 10000000), 0) << i;
    EXPECT_EQ(h.pSharedMem->readableTimeCount(), 0);
    EXPECT_EQ(stream.appendReading(&h, 7, kOrigin + 90'000'000, 100.0, 10000000), 5);
    EXPECT_EQ(busValues(*h.pSharedMem).size(), 1u);

    stream.InitialFIFOReadSetData(&h, 1, 1000.0, kOrigin);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(stream.appendReading(&h, i, kOrigin + i * 1000, 1e6, 1000), 0);
    EXPECT_EQ(h.pSharedMem->readableTimeCount(), 0) << "the store is not written";
}

} // namespace
