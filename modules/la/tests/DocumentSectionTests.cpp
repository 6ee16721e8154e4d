// The logic analyzer's section of a document: the bytes written for known settings and a known
// capture, worked out by hand; a section read into a device made for the document; sections of other
// devices, out-of-range values, extra trigger states and truncated sections (the mutation test starts
// from these).
#include "LaTestFixture.h"

#include "LaSectionFixtures.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kernel/Mutex.h"
#include "kit/DeviceSectionReader.h"
#include "kit/SignalLabel.h"
#include "kit/StoreWriter.h"
#include "kit/testing/LabelBlockBytes.h"
#include "kit/testing/StoredClockPeriods.h"
#include "la/LaDocumentSection.h"

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string bytesOf(corvanta::io::ByteWriter& w) {
    auto b = w.bytes();
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

corvanta::io::ByteReader readerOf(const std::string& s) {
    return corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(s.begin(), s.end()));
}

using lasection::captureBlock;
using lasection::kStates;
using lasection::settingsBlocks;

class LaDocumentSectionTest : public LaDeviceTest {
protected:
    // An analyzer with the settings of settingsBlocks and the capture of captureBlock.
    Device& savedDevice() {
        auto instrument = plugLa(1);
        Device& d = addDevice(identityOf(*instrument));
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        lasection::setAwayFromDefaults(d.app->Setting());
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
    expected.text(settingsBlocks(21, 21, kStates).s);
    sectionbytes::labels(expected, d.block->SignalLabelArray);
    expected.text(captureBlock().s).line("}");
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
    Device& d = documentDevice(3);
    auto r = readerOf(lasection::wholeSection(25));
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

// What the user made of the labels comes back in a device made for the document: the bus renamed, a
// bit taken off its channel, a colour and a height. The bits are the new bus's.
TEST_F(LaDocumentSectionTest, TheUsersLabelsComeBackInANewDevice) {
    Device& saved = savedDevice();
    std::vector<SignalLabel*>& labels = saved.block->SignalLabelArray;
    ASSERT_EQ(labels.size(), 10u);
    labels[0]->Name = "DataBus";
    labels[0]->RowHeight[0] = 64;
    labels[4]->Enable = 0;
    labels[4]->Source = -1;
    labels[2]->HighColor = 0x12AB34;
    ReSetAllSignalLabelPen_Brush(labels[2]);
    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(saved.app->SaveThisDeviceToFile(w, saved.block.get(), 0), 1);

    Device& d = documentDevice(2);
    auto r = readerOf(bytesOf(w));
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 0);
    const std::vector<SignalLabel*>& read = d.block->SignalLabelArray;
    ASSERT_EQ(read.size(), labels.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(labels[i]->Name);
        EXPECT_EQ(read[i]->Name, labels[i]->Name);
        EXPECT_EQ(read[i]->Enable, labels[i]->Enable);
        EXPECT_EQ(read[i]->Source, labels[i]->Source);
        EXPECT_EQ(read[i]->RowHeight[0], labels[i]->RowHeight[0]);
        EXPECT_EQ(read[i]->HighColor, labels[i]->HighColor);
        EXPECT_EQ(read[i]->HighPen, labels[i]->HighPen);
        EXPECT_EQ(read[i]->BitIndex, labels[i]->BitIndex);
        EXPECT_EQ(read[i]->pBus, labels[i]->pBus ? read[0] : nullptr);
    }
    EXPECT_EQ(read[0]->Name, "DataBus");
    EXPECT_EQ(read[4]->Source, -1);
}

// Values out of range keep the device's own; more than nine trigger states, or a count above nine,
// never reach past the table; comment lines are read over.
TEST_F(LaDocumentSectionTest, OutOfRangeValuesAndExtraStatesAreRefused) {
    Device& d = documentDevice(1);
    const LaDeviceSetting before = d.app->Setting();
    auto r = readerOf(lasection::valuesOutOfRangeAndExtraStates());
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    const LaDeviceSetting& s = d.app->Setting();
    EXPECT_EQ(s.nSampleRateIndex, before.nSampleRateIndex) << "index 40 is none";
    EXPECT_EQ(s.nTriggerStatusCount, 9) << "a count of 12 is refused";
    EXPECT_EQ(s.pTriggerStatus, (std::array<std::uint8_t, 9>{1, 2, 3, 4, 5, 1, 2, 3, 4}));
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 2 + 3) << "index, count and the three states past nine";
    EXPECT_EQ(s.usTriggerCount, 7) << "the good values are taken";
}

// A trigger position the section's memory cannot hold is refused and limited to the memory's last
// sample; the delay always follows the position and the memory, as the instrument is programmed.
TEST_F(LaDocumentSectionTest, ATriggerPositionPastTheMemoryIsLimitedToIt) {
    int instance = 1;
    for (const std::int64_t position : {std::int64_t{2048}, std::int64_t{5000}, std::int64_t{0x7FFFFFFFFFFFFFFF}}) {
        Device& d = documentDevice(instance++);
        auto r = readerOf(lasection::aTriggerPositionPastTheMemory(position));
        ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1) << position;
        const LaDeviceSetting& s = d.app->Setting();
        EXPECT_EQ(s.usMemorySizeNumber, 0) << position;
        EXPECT_EQ(s.llTriggerBar, 2047) << position;
        EXPECT_EQ(s.llTriggerDelay, 0) << position;
        EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 1) << position;
        release(d);
    }
    // A position within the memory keeps it, and the delay follows it.
    Device& d = documentDevice(instance);
    auto r = readerOf(lasection::aTriggerPositionPastTheMemory(1500));
    ASSERT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
    EXPECT_EQ(d.app->Setting().llTriggerBar, 1500);
    EXPECT_EQ(d.app->Setting().llTriggerDelay, 547);
    EXPECT_EQ(d.app->DocumentSection().rejectedValues(), 0);
}

// A stored clock period keeps the timing an earlier program gave it: "12.5ns" is taken as the 12 ns
// it was timed at and shown "12ns", nothing told; one that is no time or lies outside 5 ns to 1 s is
// the default period and counted as refused. The device reading it holds another period, so that
// the default shows.
TEST_F(LaDocumentSectionTest, AStoredClockPeriodIsTakenOnlyInWholeNanosecondsFrom5nsTo1s) {
    int instance = 10;
    corvanta::testing::expectStoredClockPeriodsRead([&](const std::string& section) {
        Device& d = documentDevice(instance++);
        EXPECT_TRUE(d.app->Setting().setExtClockPeriod("40ns"));
        auto r = readerOf(section);
        EXPECT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 1);
        const LaDeviceSetting& s = d.app->Setting();
        const corvanta::testing::ClockPeriodRead read{s.sEXTClockPeriod, s.llEXTClockPeriodNs,
                                                      d.app->DocumentSection().rejectedValues()};
        release(d);
        return read;
    });
}

// An oscilloscope's section gives the analyzer nothing; a truncated one keeps what was read.
TEST_F(LaDocumentSectionTest, ForeignAndTruncatedSections) {
    Device& d = documentDevice(1);
    const LaDeviceSetting before = d.app->Setting();
    auto r = readerOf(lasection::anOscilloscopesSection());
    EXPECT_EQ(d.app->ReadThisDeviceFromFile(r, d.block.get()), 0);
    EXPECT_TRUE(d.app->DocumentSection().lastReport().foreign);
    EXPECT_EQ(d.app->Setting(), before);

    Device& e = documentDevice(2);
    auto rc = readerOf(lasection::cutBeforeTheThresholds());
    EXPECT_EQ(e.app->ReadThisDeviceFromFile(rc, e.block.get()), 0);
    EXPECT_TRUE(e.app->DocumentSection().lastReport().truncated);
    EXPECT_EQ(e.app->Setting().usTriggerCount, 7) << "read before the cut";
    EXPECT_EQ(e.app->Setting().nSampleRateIndex, 21);
    EXPECT_FLOAT_EQ(e.app->Setting().fTriggerVoltage, 5.0f) << "after the cut: the device's own";
}

// The labels are replaced only with the device's Free mutex held. While another thread holds it
// past the reader's wait, the section is left unread: the labels, the capture and the file's
// position stay as they were, and the report says why. Once the mutex is free the same section
// reads.
TEST_F(LaDocumentSectionTest, TheLabelsStayWhileAnotherReaderHoldsTheirMutex) {
    Device& d = documentDevice(1);
    SharedMemControlHandle* h = d.block.get();
    d.app->InitialThisDeviceSignalAndWave(h);
    const std::vector<SignalLabel*> labels = h->SignalLabelArray;
    const std::int64_t records = h->pSharedMem->TimeCount;
    // One label renamed and the capture: the blocks every section shares (read as a file device's
    // section reads them, without settings blocks).
    SectionBytes bytes;
    bytes.tagInt("#DEVICE", 0).line("{");
    bytes.tagInt("#PROBE", 1).line("{").line("{").tagText("#NAM", "renamed").tagInt("#SRC", 0).line("}").line("}");
    bytes.text(captureBlock().s).line("}");
    const std::string section = bytes.s;

    std::promise<void> held;
    std::promise<void> letGo;
    std::thread holder([&] {
        corvanta::MutexLocker lock(*h->hFreeMutex);
        held.set_value();
        letGo.get_future().wait();
    });
    held.get_future().wait();
    auto r = readerOf(section);
    std::vector<std::int32_t> parents;
    corvanta::DeviceSectionReport report;
    std::int64_t rejected = 0;
    EXPECT_EQ(corvanta::readInstrumentSection(
                  r, h, DEVICE_TYPE_FILE, {}, [](SignalLabel*) {}, 50, parents, report, rejected),
              0);
    EXPECT_TRUE(report.busy);
    EXPECT_FALSE(report.labelsRead);
    EXPECT_EQ(h->SignalLabelArray, labels) << "the labels were replaced without their mutex";
    EXPECT_EQ(h->pSharedMem->TimeCount, records);
    EXPECT_EQ(r.position(), 0u) << "nothing of the section was read";
    letGo.set_value();
    holder.join();

    auto again = readerOf(section);
    EXPECT_EQ(corvanta::readInstrumentSection(
                  again, h, DEVICE_TYPE_FILE, {}, [](SignalLabel*) {}, 50, parents, report, rejected),
              1);
    EXPECT_FALSE(report.busy);
    EXPECT_TRUE(report.labelsRead);
    ASSERT_FALSE(h->SignalLabelArray.empty());
    EXPECT_EQ(h->SignalLabelArray[0]->Name, "renamed");
}
