// The generator's section of a document: its bytes against a section built by hand, a device saved
// and read into a new one, and the sections it must refuse or cut.
#include "FgSectionFixtures.h"
#include "FgTestFixture.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "kit/WaveSection.h"
#include "kit/testing/LabelBlockBytes.h"
#include "kit/testing/SectionBytes.h"
#include "kit/testing/SectionReopen.h"
#include "kit/testing/StoredClockPeriods.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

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

class FgDocumentSectionTest : public FgDeviceTest {
protected:
    Device& generator(int instance) {
        Device& d = addDevice(identityOf(*plugFg(instance)));
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        return d;
    }

    // Two FC0 readings in the store, one second apart: 0x000001 then 0x800000.
    static void twoReadings(Device& d) { fgsection::readingsAtOneHertz(d.block.get(), {0x000001, 0x800000}); }

    // The "#TDEVICE" block of the settings below, written out by hand.
    static SectionBytes& deviceBlock(SectionBytes& b) {
        b.line("#TDEVICE").line("{");
        b.line("#DID").u16(0).line("#DVersion").u16(0).line("#MEM").u16(1).line("#TRIS").i32(1);
        b.line("#EXTT").u8(4).line("#EXTCE").u8(3).tagText("#EXTCP", "20ns");
        b.line("#TRIB").i64(100).line("#TRID").i64(3995).line("#TRIC").u16(3);
        b.tagInt("#ETO", 1).tagInt("#TOS", 1).tagInt("#EXBT", 2).tagInt("#DCTB", 0).tagInt("#SDSO", 1);
        return b.line("}");
    }
};

} // namespace

TEST_F(FgDocumentSectionTest, TheSectionsBytesAreTheAnalyzersFormWithoutFreq) {
    Device& d = generator(1);
    fgsection::setAwayFromDefaults(d.app->Setting());
    twoReadings(d);
    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(d.app->SaveThisDeviceToFile(w, d.block.get(), 3), 1);

    SectionBytes b;
    b.tagInt("#DEVICE", 3).line("{");
    deviceBlock(b);
    b.tagInt("#LA", 1).line("{").tagInt("#LASR", 5).tagText("#TVL0", "3.300000").tagText("#TVLUD0", "2.500000");
    b.tagInt("#PTR", 24).line("{");
    for (int i = 0; i < 24; ++i)
        b.line("{").line("#LV").u8(i == 0 ? 3 : i == 23 ? 5 : 0).line("}");
    b.line("}").line("}");
    sectionbytes::labels(b, d.block->SignalLabelArray);
    // Two time records: all 24 channels at 0, then channels 0 and 23 one second later.
    b.line("#Wave").i64(2).line("#WaveT").text("1000000000.000000").u8(0).line("{");
    b.i64(0);
    for (int c = 0; c < 24; ++c) {
        if (c > 0)
            b.u8(';');
        b.i32(c).u8(c == 0 ? '1' : '0');
    }
    b.u8(',');
    b.i64(1000000000).i32(0).u8('0').u8(';').i32(23).u8('1').u8(',');
    b.i64(2000000000).u8(0).line("}");
    b.line("}");
    EXPECT_EQ(bytesOf(w), b.s);
}

TEST_F(FgDocumentSectionTest, ADeviceSavedAndReadIntoANewOneComesBack) {
    Device& saved = generator(1);
    fgsection::setAwayFromDefaults(saved.app->Setting());
    twoReadings(saved);
    // The user's labels: the bus renamed and drawn taller, a bit off its channel, a colour.
    std::vector<SignalLabel*>& labels = saved.block->SignalLabelArray;
    labels[0]->Name = "Counter";
    labels[0]->RowHeight[1] = 48;
    labels[7]->Enable = 0;
    labels[7]->Source = -1;
    labels[24]->LowColor = 0x0000C0;
    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(saved.app->SaveThisDeviceToFile(w, saved.block.get(), 0), 1);

    Device& read = addDevice(identityOf(*plugFg(2)));
    auto r = readerOf(bytesOf(w));
    ASSERT_EQ(read.app->ReadThisDeviceFromFile(r, read.block.get()), 1);
    const FgDeviceSetting& s = read.app->Setting();
    EXPECT_EQ(s.usMemorySizeNumber, 1);
    EXPECT_EQ(s.nTriggerSource, 1);
    EXPECT_EQ(s.ucEXTTriggerSet, 4);
    EXPECT_EQ(s.ucEXTClockEdge, 3);
    EXPECT_EQ(s.sEXTClockPeriod, "20ns");
    EXPECT_EQ(s.llEXTClockPeriodNs, 20);
    EXPECT_EQ(s.llTriggerBar, 100);
    EXPECT_EQ(s.llTriggerDelay, 3995);
    EXPECT_EQ(s.usTriggerCount, 3);
    EXPECT_EQ(s.nExtButtonFunction, 2);
    EXPECT_EQ(s.bTimeFrequenceMode, 1);
    EXPECT_EQ(s.nFC0GateIndex, 5);
    EXPECT_FLOAT_EQ(s.fTriggerVoltage, 3.3f);
    EXPECT_FLOAT_EQ(s.fUserDefineVoltage, 2.5f);
    EXPECT_EQ(s.pTriggerStatus[0], 3);
    EXPECT_EQ(s.pTriggerStatus[23], 5);
    EXPECT_EQ(s.nTriggerStatusCount, 24);
    EXPECT_EQ(s.ulStartWord, 0u) << "the generator's settings start afresh";
    EXPECT_EQ(read.app->Stream().memorySamples(), 4096);
    // The labels and the bus readings are the saved ones.
    const std::vector<SignalLabel*>& back = read.block->SignalLabelArray;
    ASSERT_EQ(back.size(), 25u);
    EXPECT_EQ(back[0]->Name, "Counter");
    EXPECT_EQ(back[0]->RowHeight[1], 48);
    EXPECT_EQ(back[7]->Enable, 0);
    EXPECT_EQ(back[7]->Source, -1);
    EXPECT_EQ(back[7]->pBus, back[0]);
    EXPECT_EQ(back[24]->LowColor, 0x0000C0u);
    EXPECT_EQ(back[23]->Name, labels[23]->Name);
    const auto bus = decodeBus(*read.block->pSharedMem);
    ASSERT_EQ(bus.size(), 2u);
    EXPECT_EQ(bus[0].value, 1);
    EXPECT_EQ(bus[1].value, 0x800000);
    EXPECT_EQ(bus[1].time, 1000000000);
    EXPECT_EQ(read.block->pSharedMem->EndTime, 2000000000);
    EXPECT_EQ(read.app->DocumentSection().rejectedValues(), 0);
}

// A "#FREQ" line changes nothing; a gate index or threshold out of range is refused; a count of more
// trigger states than the 24 is refused and the states past the 24th are read over, each counted;
// a cut section keeps what it read.
TEST_F(FgDocumentSectionTest, OutsideValuesAreRefusedOrCut) {
    Device& d = generator(1);
    auto r = readerOf(fgsection::valuesOutOfRangeAndSurplusStates());
    EXPECT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    const FgDeviceSetting& s = d.app->Setting();
    EXPECT_EQ(s.usMemorySizeNumber, 1);
    EXPECT_EQ(s.nFC0GateIndex, 2) << "12 is no gate";
    EXPECT_FLOAT_EQ(s.fTriggerVoltage, 5.0f) << "9.5 V is no threshold";
    EXPECT_FLOAT_EQ(s.fUserDefineVoltage, 1.8f);
    EXPECT_EQ(s.nTriggerStatusCount, 24);
    EXPECT_EQ(s.pTriggerStatus.size(), 24u);
    EXPECT_EQ(s.pTriggerStatus[23], 23 % 6);
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 2 + 1 + 6) << "gate, threshold, count, six states";

    // Cut short inside "#LA": the values before the cut are taken.
    Device& cut = generator(2);
    auto rc = readerOf(fgsection::cutBeforeTheTriggerStates());
    EXPECT_EQ(cut.app->ReadThisDeviceFromFile(rc, cut.block.get()), 0);
    EXPECT_EQ(cut.app->Setting().usMemorySizeNumber, 1);
    EXPECT_FLOAT_EQ(cut.app->Setting().fUserDefineVoltage, 1.8f);
}

// The template's clock period is taken as the analyzer's: a stored "12.5ns" as the 12 ns it was
// timed at, one of no time or outside the range as the default period, counted as refused.
TEST_F(FgDocumentSectionTest, AStoredClockPeriodIsTakenOnlyInWholeNanosecondsFrom5nsTo1s) {
    int instance = 10;
    corvanta::testing::expectStoredClockPeriodsRead([&](const std::string& section) {
        Device& d = generator(instance++);
        EXPECT_TRUE(d.app->Setting().setEXTClockPeriod("40ns"));
        auto r = readerOf(section);
        EXPECT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
        const FgDeviceSetting& s = d.app->Setting();
        const corvanta::testing::ClockPeriodRead read{s.sEXTClockPeriod, s.llEXTClockPeriodNs,
                                                      d.app->DocumentSection().rejectedValues()};
        release(d);
        return read;
    });
}

// An oscilloscope's section (an analog block) is not the generator's: nothing of it is taken.
TEST_F(FgDocumentSectionTest, AnotherDevicesSectionTakesNothing) {
    Device& d = generator(1);
    auto r = readerOf(fgsection::anOscilloscopesSection());
    d.app->ReadThisDeviceFromFile(r, d.block.get());
    EXPECT_TRUE(d.app->DocumentSection().lastReport().foreign);
    EXPECT_EQ(d.app->Setting().usMemorySizeNumber, 0);
}

// A generator's stream at its largest memory, saved as a document holds it and read into a device
// made afresh for the document: each reading lies at the time it was read, so a stream left running
// spans far more than any capture of its record period; every record comes back and the reader has
// nothing to tell.
TEST_F(FgDocumentSectionTest, AStreamOfReadingsReopensWholeFromADocument) {
    Device& saved = generator(1);
    FgStream& stream = saved.app->Stream();
    ASSERT_TRUE(stream.Set_Device_RAM_Size(10));
    constexpr std::int64_t kOrigin = 5'000'000'000;
    constexpr std::int64_t kPeriodNs = 10'000'000; // 100 records a second
    stream.InitialFIFOReadSetData(saved.block.get(), 1, static_cast<double>(kPeriodNs), kOrigin);
    std::int64_t at = kOrigin;
    for (int i = 0; i < 3000; ++i) {
        at += 1'000'000'000LL * (1 + (i * 7919) % 60); // read one to sixty seconds apart
        stream.appendReading(saved.block.get(), (i * 2654435761LL) & 0xFFFFFF, at, 100.0, kPeriodNs);
    }
    const ValueChangeStore& s = *saved.block->pSharedMem;
    ASSERT_GT(s.TimeCount, 2000);
    ASSERT_GT(static_cast<double>(s.EndTime - s.ChangeTime[0]),
              static_cast<double>(corvanta::MaxCaptureSpanSteps) * s.TimeBase);
    corvanta::StoreHandOver::makeFree(saved.block.get());
    Device& read = addDevice(identityOf(*plugFg(2)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(*saved.app, saved.block.get(), *read.app, read.block.get()));
}
