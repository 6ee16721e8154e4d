// The logic analyzer's section of a document: the bytes written for known settings and a known
// capture, worked out by hand; a section read into a device made for the document; sections of other
// devices, out-of-range values, extra trigger states, truncated and mutated sections.
#include "LaTestFixture.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/StoreWriter.h"
#include "kit/testing/SectionBytes.h"
#include "la/LaDocumentSection.h"

#include <random>
#include <string>
#include <vector>

namespace {

std::string bytesOf(corvanta::io::ByteWriter& w) {
    auto b = w.bytes();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

corvanta::io::ByteReader readerOf(const std::string& s) {
    return corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(s.begin(), s.end()));
}

// The "#TDEVICE" and "#LA" blocks of the settings below, by hand.
SectionBytes settingsBlocks(int frequency, int sampleRate, std::initializer_list<int> states, int count = 9) {
    SectionBytes b;
    b.line("#TDEVICE").line("{");
    b.line("#DID").u16(0).line("#DVersion").u16(0).tagInt("#FREQ", frequency).line("#MEM").u16(1);
    b.tagInt("#TRIS", 1).line("#EXTT").u8(4).line("#EXTCE").u8(3).tagText("#EXTCP", "20ns");
    b.line("#TRIB").i64(100).line("#TRID").i64(3995).line("#TRIC").u16(7);
    b.tagInt("#ETO", 1).tagInt("#TOS", 1).tagInt("#EXBT", 2).tagInt("#DCTB", 0).tagInt("#SDSO", 0).line("}");
    b.tagInt("#LA", 1).line("{").tagInt("#LASR", sampleRate);
    b.tagText("#TVL0", "3.300000").tagText("#TVLUD0", "4.200000").tagInt("#PTR", count).line("{");
    for (int s : states)
        b.line("{").line("#LV").u8(static_cast<std::uint8_t>(s)).line("}");
    b.line("}").line("}");
    return b;
}

// The capture: channel 0 high and channel 1 low from -10 ns, channel 1 high from 0, the end at 10.
SectionBytes captureBlock() {
    SectionBytes b;
    b.line("#Wave").i64(2).tagText("#WaveT", "10.000000").line("{");
    b.i64(-10).i32(0).u8('1').u8(';').i32(1).u8('0').u8(',');
    b.i64(0).i32(1).u8('1').u8(',');
    b.i64(10).u8(0).line("}");
    return b;
}

constexpr std::initializer_list<int> kStates = {1, 0, 0, 3, 0, 0, 0, 0, 2};

class LaDocumentSectionTest : public LaDeviceTest {
protected:
    // An analyzer with the settings of settingsBlocks and the capture of captureBlock.
    Device& savedDevice() {
        auto instrument = plugLa(1);
        Device& d = addDevice(identityOf(*instrument));
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        LaDeviceSetting& s = d.app->Setting();
        s.nSampleRateIndex = 21;
        s.usMemorySizeNumber = 1;
        s.nTriggerSource = 1;
        s.ucEXTTriggerSet = 4;
        s.ucEXTClockEdge = 3;
        s.setExtClockPeriod("20ns");
        s.llTriggerBar = 100;
        s.llTriggerDelay = 3995;
        s.usTriggerCount = 7;
        s.bEnableTriggerOut = 1;
        s.nTriggerOutSignal = 1;
        s.nExtButtonFunction = 2;
        s.fTriggerVoltage = 3.3f;
        s.fUserDefineVoltage = 4.2f;
        s.pTriggerStatus = {1, 0, 0, 3, 0, 0, 0, 0, 2};
        d.app->UpdateThisDeviceSampleMode();
        SharedMemControlHandle* h = d.block.get();
        EXPECT_TRUE(corvanta::StoreHandOver::tryTakeForRead(h));
        corvanta::beginStoreCapture(h, 10.0, true);
        AddValueChangTime(h, -10);
        AddWaveChangeValue(h, 0, '1');
        AddWaveChangeValue(h, 1, '0');
        AddValueChangTime(h, 0);
        AddWaveChangeValue(h, 1, '1');
        corvanta::endStoreCapture(h, 10);
        h->hExecEvent->set();
        return d;
    }
    // A device as the device manager makes one for a document: bound, without signals.
    Device& documentDevice(int instance) { return addDevice(identityOf(*plugLa(instance))); }
};

} // namespace

TEST_F(LaDocumentSectionTest, TheSectionIsWrittenByteForByte) {
    Device& d = savedDevice();
    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(d.app->SaveThisDeviceToFile(w, d.block.get(), 2), 1);
    SectionBytes expected;
    expected.tagInt("#DEVICE", 2).line("{");
    expected.text(settingsBlocks(21, 21, kStates).s).text(captureBlock().s).line("}");
    EXPECT_EQ(bytesOf(w), expected.s);
}

TEST_F(LaDocumentSectionTest, AnEmptyStoreWritesOnlyTheClosingEntry) {
    Device& d = documentDevice(1);
    d.app->InitialThisDeviceSignalAndWave(d.block.get());
    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(d.app->SaveThisDeviceToFile(w, d.block.get(), 0), 1);
    const std::string bytes = bytesOf(w);
    SectionBytes tail;
    tail.line("#Wave").i64(0).tagText("#WaveT", "0.000000").line("{").i64(0).u8(0).line("}").line("}");
    ASSERT_GE(bytes.size(), tail.s.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.s.size()), tail.s);
}

// A section read into a device made for the document restores the settings (the nine trigger states
// channel 0 first; "#LASR" decides the sampling index where "#FREQ" disagrees), the capture, and gives
// the device the labels of a new one.
TEST_F(LaDocumentSectionTest, AReadSectionRestoresSettingsAndCapture) {
    SectionBytes section;
    section.tagInt("#DEVICE", 0).line("{").text(settingsBlocks(25, 21, kStates).s).text(captureBlock().s).line("}");
    Device& d = documentDevice(3);
    auto r = readerOf(section.s);
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 0);
    const LaDeviceSetting& s = d.app->Setting();
    EXPECT_EQ(s.nSampleRateIndex, 21);
    EXPECT_EQ(s.nFrequence, 21);
    EXPECT_EQ(s.usMemorySizeNumber, 1);
    EXPECT_EQ(s.nTriggerSource, 1);
    EXPECT_EQ(s.ucEXTTriggerSet, 4);
    EXPECT_EQ(s.ucEXTClockEdge, 3);
    EXPECT_EQ(s.sEXTClockPeriod, "20ns");
    EXPECT_EQ(s.llEXTClockPeriodNs, 20);
    EXPECT_EQ(s.llTriggerBar, 100);
    EXPECT_EQ(s.llTriggerDelay, 3995);
    EXPECT_EQ(s.usTriggerCount, 7);
    EXPECT_EQ(s.nExtButtonFunction, 2);
    EXPECT_FLOAT_EQ(s.fTriggerVoltage, 3.3f);
    EXPECT_FLOAT_EQ(s.fUserDefineVoltage, 4.2f);
    EXPECT_EQ(s.pTriggerStatus, (std::array<std::uint8_t, 9>{1, 0, 0, 3, 0, 0, 0, 0, 2}));
    const ChannelChanges c = decodeChannels(*d.block->pSharedMem);
    EXPECT_EQ(c.channel[0], (std::vector<LevelChange>{{-10, '1'}}));
    EXPECT_EQ(c.channel[1], (std::vector<LevelChange>{{-10, '0'}, {0, '1'}}));
    EXPECT_EQ(d.block->pSharedMem->EndTime, 10);
    EXPECT_EQ(d.block->SignalLabelArray.size(), 10u);
    EXPECT_EQ(d.app->Capture().memorySamples(), 4096);
    EXPECT_TRUE(corvanta::StoreHandOver::tryTakeForRead(d.block.get())) << "the store is free";
    corvanta::StoreHandOver::releaseAfterRead(d.block.get());
}

TEST_F(LaDocumentSectionTest, SavedAndReadBackIntoAnotherDeviceIsTheSame) {
    Device& saved = savedDevice();
    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(saved.app->SaveThisDeviceToFile(w, saved.block.get(), 0), 1);
    Device& d = documentDevice(2);
    auto r = readerOf(bytesOf(w));
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    LaDeviceSetting expected = saved.app->Setting();
    EXPECT_EQ(d.app->Setting(), expected);
    EXPECT_EQ(decodeChannels(*d.block->pSharedMem).channel[1], decodeChannels(*saved.block->pSharedMem).channel[1]);
}

// Values out of range keep the device's own; more than nine trigger states, or a count above nine,
// never reach past the table; comment lines are read over.
TEST_F(LaDocumentSectionTest, OutOfRangeValuesAndExtraStatesAreRefused) {
    SectionBytes section;
    section.tagInt("#DEVICE", 0).line("{").line("// saved by hand");
    SectionBytes blocks = settingsBlocks(25, 40, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 9}, 12);
    section.text(blocks.s).text(captureBlock().s).line("}");
    Device& d = documentDevice(1);
    const LaDeviceSetting before = d.app->Setting();
    auto r = readerOf(section.s);
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    const LaDeviceSetting& s = d.app->Setting();
    EXPECT_EQ(s.nSampleRateIndex, before.nSampleRateIndex) << "index 40 is none";
    EXPECT_EQ(s.nTriggerStatusCount, 9) << "a count of 12 is refused";
    EXPECT_EQ(s.pTriggerStatus, (std::array<std::uint8_t, 9>{1, 2, 3, 4, 5, 1, 2, 3, 4}));
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 2 + 3) << "index, count and the three states past nine";
    EXPECT_EQ(s.usTriggerCount, 7) << "the good values are taken";
}

// An oscilloscope's section gives the analyzer nothing; a truncated one keeps what was read.
TEST_F(LaDocumentSectionTest, ForeignAndTruncatedSections) {
    SectionBytes foreign;
    foreign.tagInt("#DEVICE", 0).line("{").text(settingsBlocks(25, 21, kStates).s);
    foreign.tagInt("#DSO", 1).line("{").tagInt("#Time_PDIV", 3).line("}").text(captureBlock().s).line("}");
    Device& d = documentDevice(1);
    const LaDeviceSetting before = d.app->Setting();
    auto r = readerOf(foreign.s);
    EXPECT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 0);
    EXPECT_TRUE(d.app->DocumentSection().lastReport().foreign);
    EXPECT_EQ(d.app->Setting(), before);

    SectionBytes full;
    full.tagInt("#DEVICE", 0).line("{").text(settingsBlocks(25, 21, kStates).s).text(captureBlock().s).line("}");
    const std::string cut = full.s.substr(0, full.s.find("#TVL0"));
    Device& e = documentDevice(2);
    auto rc = readerOf(cut);
    EXPECT_EQ(e.app->ReadThisDeviceFromFile(rc, e.block.get()), 0);
    EXPECT_TRUE(e.app->DocumentSection().lastReport().truncated);
    EXPECT_EQ(e.app->Setting().usTriggerCount, 7) << "read before the cut";
    EXPECT_EQ(e.app->Setting().nSampleRateIndex, 21);
    EXPECT_FLOAT_EQ(e.app->Setting().fTriggerVoltage, 5.0f) << "after the cut: the device's own";
}

// Seeded mutations of a saved section: reading never fails hard, and whatever is taken stays within
// what the device can use.
TEST_F(LaDocumentSectionTest, MutatedSectionsNeverLeaveUnusableSettings) {
    SectionBytes full;
    full.tagInt("#DEVICE", 0).line("{").text(settingsBlocks(21, 21, kStates).s).text(captureBlock().s).line("}");
    std::mt19937 random(808);
    Device& d = documentDevice(1);
    for (int i = 0; i < 300; ++i) {
        std::string bytes = full.s;
        for (int e = 0; e < 1 + static_cast<int>(random() % 4); ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 6);
                break;
            default:
                bytes.resize(at);
                break;
            }
            if (bytes.empty())
                break;
        }
        auto r = readerOf(bytes);
        d.app->ReadThisDeviceFromFile(r, d.block.get());
        const LaDeviceSetting& s = d.app->Setting();
        ASSERT_TRUE(s.nSampleRateIndex >= 0 && s.nSampleRateIndex <= 27) << i;
        ASSERT_TRUE(s.usMemorySizeNumber <= 10) << i;
        ASSERT_TRUE(s.nTriggerStatusCount >= 0 && s.nTriggerStatusCount <= 9) << i;
        for (std::uint8_t state : s.pTriggerStatus)
            ASSERT_LE(state, 5) << i;
        ASSERT_TRUE(s.ucEXTTriggerSet <= 5) << i;
        ASSERT_TRUE(s.ucEXTClockEdge == 3 || s.ucEXTClockEdge == 4) << i;
        ASSERT_GT(s.llEXTClockPeriodNs, 0) << i;
    }
}
