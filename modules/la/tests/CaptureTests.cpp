// Read-out and conversion: captures of known signals decode to exactly the edges put in, with the
// trigger at time 0, at each clock, memory depth and in double mode; the converters worked out by hand.
#include "LaTestFixture.h"

#include "kit/LevelChangeWriter.h"
#include "kit/testing/SectionReopen.h"
#include "usb/sim/Signal.h"

#include <vector>

using corvanta::usbsim::LaInstrument;
using corvanta::usbsim::Signal;

namespace {

class LaCaptureTest : public LaDeviceTest {
protected:
    // A square wave whose level changes every `half` samples of periodNs, its edges a quarter of a
    // sample off every instant a capture can start on.
    static Signal edgesEvery(int half, double periodNs) {
        return Signal::square(1e9 / (2.0 * half * periodNs), 0.0, 3.3, 0.5, 0.2469134 / (2.0 * half));
    }

    std::shared_ptr<LaInstrument> la;
};

struct CaptureCase {
    int index;
    double periodNs;
    int memoryNumber;
    std::int64_t position;
};

class LaCaptureTableTest : public LaCaptureTest, public ::testing::WithParamInterface<CaptureCase> {};

// Hand-made records through the converters.
std::vector<std::uint8_t> recordBytes(std::initializer_list<std::array<std::uint8_t, 5>> records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

} // namespace

// Channel 3 changes every 10 samples and triggers on its rising edge; channel 6 is held high, the
// others are open. The store holds channel 3's first sample and every edge after it, the rising edge
// at time 0, the others their one level from the first sample, and the end one sample past the last.
TEST_P(LaCaptureTableTest, KnownEdgesDecodeExactlyWithTheTriggerAtZero) {
    const CaptureCase c = GetParam();
    Device& d = addLa(la);
    la->setLogicInput(3, edgesEvery(10, c.periodNs));
    la->setLogicInput(6, Signal::dc(3.3));
    LaDeviceSetting& s = d.app->Setting();
    s.nSampleRateIndex = c.index;
    s.usMemorySizeNumber = static_cast<std::uint16_t>(c.memoryNumber);
    s.llTriggerBar = c.position;
    s.pTriggerStatus[3] = corvanta::LA_TRIGGER_RISING;
    s.fTriggerVoltage = 3.3f;
    ASSERT_TRUE(captureOnce(*d.app));

    const std::int64_t L = std::int64_t(2048) << c.memoryNumber, P = c.position;
    const auto T = static_cast<std::int64_t>(c.periodNs);
    const ChannelChanges got = decodeChannels(*d.block->pSharedMem);
    EXPECT_EQ(got.channel[3], expectedChanges(L, -(P + 1) * T, T,
                                              [&](std::int64_t j) { return (((j - (P + 1)) % 20 + 20) % 20) < 10; }));
    if (P + 1 < L) { // a trigger at the last sample puts time 0 at the end of the capture
        EXPECT_NE(std::find(got.channel[3].begin(), got.channel[3].end(), LevelChange{0, '1'}), got.channel[3].end());
    }
    EXPECT_EQ(got.channel[6], (std::vector<LevelChange>{{-(P + 1) * T, '1'}}));
    for (int ch : {0, 1, 2, 4, 5, 7, 8})
        EXPECT_EQ(got.channel[static_cast<std::size_t>(ch)], (std::vector<LevelChange>{{-(P + 1) * T, '0'}})) << ch;
    EXPECT_EQ(got.foreign, 0);
    EXPECT_EQ(d.block->pSharedMem->EndTime, (L - P - 1) * T);
    EXPECT_EQ(d.block->pSharedMem->TimeBase, static_cast<double>(T));
}

INSTANTIATE_TEST_SUITE_P(ClocksAndDepths, LaCaptureTableTest,
                         ::testing::Values(CaptureCase{25, 10, 0, 1023}, CaptureCase{22, 100, 1, 100},
                                           CaptureCase{19, 1000, 2, 0}, CaptureCase{10, 1e6, 0, 2047},
                                           CaptureCase{23, 40, 3, 6000}));

// Double mode (200 MHz): two samples a record; the first sample after the triggering edge lands at 0
// whether the edge fell inside the trigger record or just after it.
TEST_F(LaCaptureTest, DoubleModePutsTheFirstSampleAfterTheEdgeAtZero) {
    Device& d = addLa(la);
    la->setLogicInput(0, edgesEvery(10, 5.0));
    LaDeviceSetting& s = d.app->Setting();
    s.nSampleRateIndex = 26;
    s.llTriggerBar = 1023;
    s.pTriggerStatus[0] = corvanta::LA_TRIGGER_RISING;
    s.fTriggerVoltage = 3.3f;
    for (int round = 0; round < 4; ++round) { // the edge falls on either sample of a record
        corvanta::deviceSleepMs(1 + round);
        ASSERT_TRUE(captureOnce(*d.app));
        const ChannelChanges got = decodeChannels(*d.block->pSharedMem);
        ASSERT_FALSE(got.channel[0].empty());
        const std::int64_t t0 = got.channel[0].front().time;
        EXPECT_TRUE(t0 == -(2 * 1023 + 1) * 5 || t0 == -(2 * 1023 + 2) * 5) << t0;
        EXPECT_EQ(got.channel[0], expectedChanges(2 * 2048, t0, 5,
                                                  [&](std::int64_t j) {
                                                      const std::int64_t t = t0 + 5 * j;
                                                      return ((t % 100) + 100) % 100 <
                                                             50; // high from the rising edge at 0 for 50 ns
                                                  }))
            << "round " << round;
    }
}

// A capture in which nothing changes stores one time record (nine values) and the end time; 400 MHz
// reads the memory but converts nothing, so the store keeps the capture before.
TEST_F(LaCaptureTest, QuietCaptureAndUnconvertedRate) {
    Device& d = addLa(la);
    ASSERT_TRUE(captureOnce(*d.app));
    const ValueChangeStore& st = *d.block->pSharedMem;
    EXPECT_EQ(st.TimeCount, 1);
    EXPECT_EQ(st.ValueCount, 9);
    EXPECT_EQ(st.ChangeTime[0], -1024 * 10);
    EXPECT_EQ(st.EndTime, 1024 * 10);

    la->setLogicInput(2, Signal::dc(3.3));
    d.app->Setting().nSampleRateIndex = 27;
    ASSERT_TRUE(captureOnce(*d.app));
    EXPECT_EQ(st.TimeCount, 1);
    EXPECT_EQ(decodeChannels(st).channel[2], (std::vector<LevelChange>{{-1024 * 10, '0'}}));
}

// The converters by hand: the first sample stores every channel, later ones only changes, two
// channels changing together share a time record, and bits that carry no channel are never stored.
TEST_F(LaCaptureTest, ConvertersWriteOnlyChangesAndNothingOutsideTheChannels) {
    Device& d = addLa(la);
    LaCapture& capture = d.app->Capture();
    SharedMemControlHandle* block = d.block.get();
    const ValueChangeStore& st = *block->pSharedMem;

    const auto normal = recordBytes({{0x01, 0xFE, 0xFF, 0xFF, 0xFF},
                                     {0x03, 0x00, 0x00, 0x00, 0x00},
                                     {0x00, 0x01, 0x00, 0x00, 0x00},
                                     {0x00, 0x01, 0x80, 0x00, 0x00}});
    capture.RealDataToVCD_Format_Normal(block, normal.data(), 4, -10, 10);
    ChannelChanges got = decodeChannels(st);
    EXPECT_EQ(got.timeRecords, 3);
    EXPECT_EQ(got.foreign, 0);
    EXPECT_EQ(got.channel[0], (std::vector<LevelChange>{{-10, '1'}, {10, '0'}}));
    EXPECT_EQ(got.channel[1], (std::vector<LevelChange>{{-10, '0'}, {0, '1'}, {10, '0'}}));
    EXPECT_EQ(got.channel[8], (std::vector<LevelChange>{{-10, '0'}, {10, '1'}}));
    EXPECT_EQ(st.ValueCount, 9 + 1 + 3);
    EXPECT_EQ(st.ChangeTime[3], 30);
    EXPECT_EQ(st.EndTime, 30);
    EXPECT_EQ(capture.lastLevels()[8], '1');

    // Double mode: a record's first sample in bits 0-8, its second in bits 9-17.
    const auto pairs = recordBytes({{0x01, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x02, 0x02, 0x00, 0x00}});
    capture.RealDataToVCD_Format_200MHz(block, pairs.data(), 2, -5, 5);
    got = decodeChannels(st);
    EXPECT_EQ(got.channel[0], (std::vector<LevelChange>{{-5, '1'}, {0, '0'}, {10, '1'}}));
    EXPECT_EQ(got.channel[8], (std::vector<LevelChange>{{-5, '0'}, {10, '1'}}));
    EXPECT_EQ(st.EndTime, 15);
}

// A short bulk read converts nothing: the store keeps the last good capture.
TEST_F(LaCaptureTest, ShortReadKeepsTheLastGoodCapture) {
    Device& d = addLa(la);
    la->setLogicInput(4, Signal::dc(3.3));
    ASSERT_TRUE(captureOnce(*d.app));
    const ChannelChanges before = decodeChannels(*d.block->pSharedMem);
    la->setLogicInput(4, Signal());
    bus->faults().shortenNextBulkRead(100);
    EXPECT_FALSE(captureOnce(*d.app));
    const ChannelChanges after = decodeChannels(*d.block->pSharedMem);
    EXPECT_EQ(after.channel[4], before.channel[4]);
    EXPECT_EQ(after.channel[4].front().level, '1');
}

// The widest layout (200 MHz, two samples a record) at the largest memory, saved as a document holds
// it and read into a device made afresh for the document: every record comes back and the reader has
// nothing to tell, also after the memory and the rate were changed once the capture was taken (the
// capture keeps its own sample step).
TEST_F(LaCaptureTest, TheWidestCaptureAtTheLargestMemoryReopensWholeFromADocument) {
    Device& d = addLa(la);
    la->setLogicInput(0, edgesEvery(1000, 5.0));
    la->setLogicInput(5, edgesEvery(3000, 5.0));
    LaDeviceSetting& s = d.app->Setting();
    s.nSampleRateIndex = 26;
    s.usMemorySizeNumber = 10;
    s.llTriggerBar = 1023;
    s.pTriggerStatus[0] = corvanta::LA_TRIGGER_RISING;
    s.fTriggerVoltage = 3.3f;
    ASSERT_TRUE(captureOnce(*d.app));
    const ValueChangeStore& store = *d.block->pSharedMem;
    ASSERT_GT(store.TimeCount, 1000);
    EXPECT_EQ(store.EndTime - store.ChangeTime[0], 2 * (std::int64_t(2048) << 10) * 5); // the whole memory
    corvanta::StoreHandOver::makeFree(d.block.get());
    Device& fresh = addDevice(identityOf(*plugLa(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(*d.app, d.block.get(), *fresh.app, fresh.block.get()));

    // The memory and the rate changed after the capture was taken.
    s.nSampleRateIndex = 10;
    s.usMemorySizeNumber = 0;
    Device& later = addDevice(identityOf(*plugLa(10)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(*d.app, d.block.get(), *later.app, later.block.get()));
}
