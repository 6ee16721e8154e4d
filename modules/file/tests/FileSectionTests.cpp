#include "FileDeviceFixture.h"
#include "FileSectionFixtures.h"
#include "StoreDump.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/StoreWriter.h"
#include "kit/testing/LabelBlockBytes.h"
#include "kit/testing/SectionBytes.h"
#include "store/StoreHandOver.h"
#include "text/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

using namespace corvanta;

namespace {

using Bytes = SectionBytes;

std::string save(FileDevice& device, int index) {
    io::ByteWriter w = io::ByteWriter::toMemory();
    EXPECT_EQ(device.app.SaveThisDeviceToFile(w, &device.block, index), 1);
    const auto bytes = w.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int load(FileDevice& device, const std::string& bytes) {
    io::ByteReader r = io::ByteReader::fromMemory(bytes.data(), bytes.size());
    return device.app.ReadThisDeviceFromFile(r, &device.block);
}

// A bus with two members and a plain signal, and three time records.
void fillSmallDevice(FileDevice& d) {
    d.block.DeviceIndex = 1;
    SignalLabel* bus = d.app.AddBus(&d.block, 1, 0, 4, "bus");
    d.app.AddSignalUnderBus(&d.block, 1, 0, 1, bus, 0, "bus0", 0);
    d.app.AddSignalUnderBus(&d.block, 1, 0, 1, bus, 1, "bus1", 1);
    d.app.AddSignal(&d.block, 1, 0, 1, "clk", 2);
    d.block.SignalLabelArray[3]->Selected = 1;
    d.block.SignalLabelArray[3]->RowParam[1] = 9;
    beginStoreCapture(&d.block, 2.5, true);
    AddValueChangTime(&d.block, 0);
    AddWaveChangeValue(&d.block, 0, '1');
    AddWaveChangeValue(&d.block, 2, '0');
    AddValueChangTime(&d.block, 40);
    AddWaveChangeValue(&d.block, 1, 'z');
    AddValueChangTime(&d.block, 90);
    AddWaveChangeValue(&d.block, 2, 'x');
    endStoreCapture(&d.block, 120);
    StoreHandOver::makeFree(&d.block);
}

} // namespace

TEST(FileSection, WriterLaysOutTheSectionByteForByte) {
    FileDevice d;
    fillSmallDevice(d);
    const auto& labels = d.block.SignalLabelArray;

    Bytes e;
    e.text("#DEVICE\n").i32(5).text("{\n");
    e.text("#PROBE\n").i32(4).text("{\n");
    sectionbytes::label(e, *labels[0], 0); // a bus is its own parent
    sectionbytes::label(e, *labels[1], 0);
    sectionbytes::label(e, *labels[2], 0);
    sectionbytes::label(e, *labels[3], -1);
    e.text("}\n");
    e.text("#Wave\n").i64(3);
    e.text("#WaveT\n").text("2.500000").u8(0);
    e.text("{\n");
    e.i64(0).i32(0).u8('1').u8(';').i32(2).u8('0').u8(',');
    e.i64(40).i32(1).u8('z').u8(',');
    e.i64(90).i32(2).u8('x').u8(',');
    e.i64(120).u8(0);
    e.text("}\n}\n");

    EXPECT_EQ(save(d, 5), e.s);
    // The store token was given back.
    EXPECT_TRUE(StoreHandOver::tryTakeForRead(&d.block));
}

TEST(FileSection, EmptyStoreWritesTheWaveBlockWithOnlyTheEndEntry) {
    FileDevice d;
    StoreHandOver::makeFree(&d.block);
    Bytes e;
    e.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(0).text("{\n}\n");
    e.text("#Wave\n").i64(0).text("#WaveT\n0.000000").u8(0).text("{\n").i64(0).u8(0).text("}\n}\n");
    EXPECT_EQ(save(d, 0), e.s);

    FileDevice back;
    EXPECT_EQ(load(back, e.s), 1);
    EXPECT_EQ(back.store().TimeCount, 0);
}

TEST(FileSection, SavedAndReadBackGivesTheSameLabelsStoreAndParents) {
    FileDevice d;
    fillSmallDevice(d);
    const std::string bytes = save(d, 1);

    FileDevice back;
    back.block.DeviceIndex = 1;
    back.app.AddSignal(&back.block, 1, 0, 1, "left over", 7); // replaced by the section's labels
    EXPECT_EQ(load(back, bytes), 1);
    EXPECT_EQ(dumpDevice(back.block), dumpDevice(d.block));
    EXPECT_DOUBLE_EQ(back.store().TimeBase, 2.5);
    EXPECT_EQ(back.app.currentHandle(), &back.block);

    const auto& a = d.block.SignalLabelArray;
    const auto& b = back.block.SignalLabelArray;
    ASSERT_EQ(b.size(), a.size());
    EXPECT_EQ(b[0]->pBus, b[0]);
    EXPECT_EQ(b[1]->pBus, b[0]);
    EXPECT_EQ(b[2]->pBus, b[0]);
    EXPECT_EQ(b[3]->pBus, nullptr);
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i]->Name, a[i]->Name);
        EXPECT_EQ(b[i]->Source, a[i]->Source);
        EXPECT_EQ(b[i]->IsBus, a[i]->IsBus);
        EXPECT_EQ(b[i]->IsBusMember, a[i]->IsBusMember);
        EXPECT_EQ(b[i]->BitIndex, a[i]->BitIndex);
        EXPECT_EQ(b[i]->ImageIndex, a[i]->ImageIndex);
        EXPECT_EQ(b[i]->Selected, a[i]->Selected);
        EXPECT_EQ(b[i]->RowParam[1], a[i]->RowParam[1]);
        EXPECT_EQ(b[i]->HighPen, a[i]->HighPen);
        EXPECT_EQ(b[i]->BusFillBrush, a[i]->BusFillBrush);
        EXPECT_EQ(b[i]->TextColor, a[i]->TextColor);
    }
    // The store is handed to the readers.
    EXPECT_TRUE(StoreHandOver::tryTakeBoth(&back.block));
}

TEST(FileSection, ImportedVcdSurvivesASaveAndRead) {
    // Buses with their members and places, and aliases on the same sources, included.
    for (const char* name : {"scopes", "vectors", "dumps", "reals", "buses/alias_three_scopes", "buses/vector_ranges",
                             "buses/value_widths"}) {
        SCOPED_TRACE(name);
        FileDevice d;
        d.importText(readFile(dataPath(std::string(name) + ".vcd")));
        FileDevice back;
        EXPECT_EQ(load(back, save(d, 0)), 1);
        EXPECT_EQ(back.app.lastSectionReport().rejectedValues, 0);
        EXPECT_EQ(dumpDevice(back.block, false), dumpDevice(d.block, false));
        EXPECT_EQ(back.store().EndTime, d.store().EndTime);
    }
}

TEST(FileSection, RecordsWithoutChangesReadBackEvenWhenASourceIdStartsWithTheCommaByte) {
    FileDevice d;
    for (int i = 0; i < 400; ++i)
        d.app.AddSignal(&d.block, 1, 0, 1, "s" + std::to_string(i), i);
    beginStoreCapture(&d.block, 0.0, true);
    AddValueChangTime(&d.block, 0);
    AddWaveChangeValue(&d.block, 44, '1'); // 44 is the byte of ","
    AddValueChangTime(&d.block, 5);        // no changes
    AddValueChangTime(&d.block, 6);
    AddWaveChangeValue(&d.block, 300, '0'); // low byte 44 again
    AddWaveChangeValue(&d.block, 44, 'x');
    AddValueChangTime(&d.block, 7); // no changes, last
    endStoreCapture(&d.block, 7);
    StoreHandOver::makeFree(&d.block);

    FileDevice back;
    EXPECT_EQ(load(back, save(d, 0)), 1);
    EXPECT_EQ(dumpDevice(back.block), dumpDevice(d.block));
}

TEST(FileSection, ReaderKeepsEveryRecordThatFitsAndCutsTheRest) {
    // More records than the old half-store limit, and more than the store holds.
    for (std::int64_t count : {std::int64_t(200000), ValueChangeStore::MaxTimeRecords + 10}) {
        SCOPED_TRACE(count);
        Bytes b;
        b.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(1).text("{\n{\n#SRC\n").i32(0).text("}\n}\n");
        b.text("#Wave\n").i64(count).text("#WaveT\n0.000000").u8(0).text("{\n");
        for (std::int64_t k = 0; k < count; ++k)
            b.i64(k * 2).i32(0).u8(k % 2 ? '1' : '0').u8(',');
        b.i64(count * 2).u8(0).text("}\n}\n");

        FileDevice back;
        std::vector<std::string> notices;
        CYFileApp::setNoticeHandler([&](const std::string& t) { notices.push_back(t); });
        EXPECT_EQ(load(back, b.s), 1);
        CYFileApp::setNoticeHandler(nullptr);
        const ValueChangeStore& s = back.store();
        const bool over = count > ValueChangeStore::MaxTimeRecords;
        EXPECT_EQ(s.TimeCount, std::min(count, ValueChangeStore::MaxTimeRecords));
        EXPECT_EQ(s.ValueWriteCount, s.TimeCount);
        EXPECT_EQ(s.EndTime, over ? ValueChangeStore::MaxTimeRecords * 2 : count * 2);
        EXPECT_EQ(back.app.lastSectionReport().cut, over);
        // A cut recording is told by the document's report, with every device's problems.
        EXPECT_EQ(back.app.LastSectionProblems().captureCut, over);
        EXPECT_TRUE(notices.empty());
    }
}

TEST(FileSection, ReaderSkipsCommentsTakesColoursWithoutTheirFourthByteAndNamesUpToZeroOrLineFeed) {
    FileDevice back;
    back.block.DeviceIndex = 4;
    EXPECT_EQ(load(back, filesection::commentsAndOddNames()), 1);
    const auto& labels = back.block.SignalLabelArray;
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->Name, "first");
    EXPECT_EQ(labels[0]->HighColor, 0x123456u);
    EXPECT_EQ(labels[0]->HighPen.Color, 0x123456u);
    EXPECT_EQ(labels[1]->Name, "second");
    EXPECT_EQ(labels[1]->DeviceIndex, 4);
    EXPECT_EQ(labels[1]->pBus, nullptr);
    EXPECT_DOUBLE_EQ(back.store().TimeBase, 12.5);
    EXPECT_EQ(dumpDevice(back.block), "labels 2\n  0 first\n  1 second\nrecords 1 written 1 values 1\n#3 1=1\nend 8\n");
}

TEST(FileSection, NameWithAZeroByteOrLineFeedIsWrittenUpToItAndTheSectionStaysReadable) {
    FileDevice d;
    d.app.AddSignal(&d.block, 1, 0, 1, std::string("ab\0cd", 5), 0);
    d.app.AddSignal(&d.block, 1, 0, 1, "ef\ngh", 1);
    StoreHandOver::makeFree(&d.block);
    const std::string bytes = save(d, 0);
    EXPECT_NE(bytes.find(std::string("#NAM\nab\0#SRC\n", 13)), std::string::npos);
    FileDevice back;
    EXPECT_EQ(load(back, bytes), 1);
    EXPECT_EQ(dumpDevice(back.block), "labels 2\n  0 ab\n  1 ef\nrecords 0 written 0 values 0\nend 0\n");
}

TEST(FileSection, OutOfRangeValuesAreSkippedAndReported) {
    FileDevice back;
    EXPECT_EQ(load(back, filesection::valuesOutOfRange()), 1);
    const SignalLabel& l = *back.block.SignalLabelArray.at(0);
    EXPECT_EQ(l.Type, 1);
    EXPECT_EQ(l.Class, 0);
    EXPECT_EQ(l.TextMode, 1);
    EXPECT_EQ(l.ImageIndex, 1);
    EXPECT_EQ(l.pBus, nullptr); // parent position outside the list
    EXPECT_EQ(back.app.lastSectionReport().rejectedValues, 6);
    // The records read 10, 5, 20: the second lies before the first, which is not after the third, so
    // the order cannot tell which moved; without a fourth record to set the pace the second is
    // taken out alone (and told as such, not as a value).
    EXPECT_EQ(dumpDevice(back.block), "labels 1\n  0 \nrecords 2 written 2 values 2\n#10 0=1\n#20 0=1\nend 30\n");
    EXPECT_FALSE(back.app.LastSectionProblems().losses.firstRecordDropped);
    EXPECT_EQ(back.app.LastSectionProblems().losses.droppedRecords, 1);
    EXPECT_DOUBLE_EQ(back.store().TimeBase, 0.0);
}

TEST(FileSection, RowHeightsNoViewCanLayOutKeepTheDefaultAndAreReported) {
    FileDevice fresh;
    fresh.app.AddSignal(&fresh.block, 1, 0, 1, "default", 0);
    const int defaultHeight = fresh.block.SignalLabelArray.at(0)->RowHeight[0];

    FileDevice back;
    EXPECT_EQ(load(back, filesection::rowHeightsOutOfRange()), 1);
    const auto& labels = back.block.SignalLabelArray;
    ASSERT_EQ(labels.size(), 3u);
    struct Row {
        int height[2];
        int param[2];
    };
    const Row expected[] = {{{defaultHeight, 30}, {5, 6}}, {{40, defaultHeight}, {7, 8}}, {{0, 10000}, {9, 1}}};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->Name);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(labels[i]->RowHeight[r], expected[i].height[r]);
            EXPECT_EQ(labels[i]->RowParam[r], expected[i].param[r]); // the row's second value is still read
        }
    }
    EXPECT_EQ(back.app.lastSectionReport().rejectedValues, 2);
}

TEST(FileSection, OnlyABusIsTakenAsAParent) {
    // Label 1 names the plain signal 0 as its bus, label 2 the bus 3, which comes after it. Without
    // a bus, and without a place among a bus's bits that would name its bus, label 1 is no bus's bit:
    // it is told as taken out of its bus.
    FileDevice back;
    EXPECT_EQ(load(back, filesection::parentsThatAreNoBus()), 1);
    EXPECT_EQ(dumpDevice(back.block, false), "labels 4\n"
                                             "  0 plain\n"
                                             "  1 orphan\n"
                                             "    2 bit bit 0 parent 3\n"
                                             "  bus bus\n"
                                             "records 0 values 0\n"
                                             "end 0\n");
    EXPECT_EQ(back.app.lastSectionReport().rejectedValues, 0);
    const auto& told = back.app.LastSectionProblems().losses.damagedLabels;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].loss, corvanta::DamagedLabel::OutOfBus);
    EXPECT_EQ(told[0].name, "orphan");
}

// Every writer writes the count of the labels that follow it: a list holding more labels than its
// count has a damaged count, and every label of the list, up to its "}", is kept (the count is told
// as damaged, with the labels the list holds).
TEST(FileSection, LabelsBeyondTheCountAreReadAndTheCountToldAsDamaged) {
    FileDevice back;
    EXPECT_EQ(load(back, filesection::labelsBeyondTheCount()), 1);
    ASSERT_EQ(back.block.SignalLabelArray.size(), 2u);
    EXPECT_EQ(back.block.SignalLabelArray[0]->Name, "a");
    EXPECT_EQ(back.block.SignalLabelArray[1]->Name, "b");
    EXPECT_EQ(back.app.lastSectionReport().skippedLabels, 0);
    const corvanta::SectionLosses& losses = back.app.LastSectionProblems().losses;
    EXPECT_TRUE(losses.labelCountDamaged);
    EXPECT_EQ(losses.labelsInBlock, 2);
}

TEST(FileSection, SectionOfAnotherDeviceIsNotLoaded) {
    FileDevice back;
    back.app.AddSignal(&back.block, 1, 0, 1, "kept", 0);
    EXPECT_EQ(load(back, filesection::anotherDevicesSection()), 0);
    EXPECT_TRUE(back.app.lastSectionReport().foreignSection);
    ASSERT_EQ(back.block.SignalLabelArray.size(), 1u);
    EXPECT_EQ(back.block.SignalLabelArray[0]->Name, "kept");
    EXPECT_TRUE(StoreHandOver::tryTakeBoth(&back.block));
}

TEST(FileSection, TruncatedSectionKeepsWhatWasReadAndStillFreesTheStore) {
    FileDevice d;
    fillSmallDevice(d);
    const std::string full = save(d, 0);
    // Cut inside the wave block, after the first record and a half.
    const std::size_t at = full.find("#WaveT");
    const std::string cut = full.substr(0, at + 8 + 9 + 3 + 8 + 4 + 1 + 1 + 4);
    FileDevice back;
    EXPECT_EQ(load(back, cut), 0);
    EXPECT_TRUE(back.app.lastSectionReport().truncated);
    EXPECT_EQ(back.block.SignalLabelArray.size(), 4u);
    EXPECT_EQ(back.store().TimeCount, 1);
    EXPECT_TRUE(StoreHandOver::tryTakeBoth(&back.block));

    // Every shorter cut of the section reads without harm.
    for (std::size_t n = 0; n < full.size(); n += 7) {
        FileDevice partial;
        EXPECT_EQ(load(partial, full.substr(0, n)), 0);
        EXPECT_LE(partial.store().TimeCount, 3);
    }
}

TEST(FileSection, TimeBaseTextIgnoresADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const corvanta::text::CommaLocale comma;
    ASSERT_FALSE(comma.name().empty());
    ASSERT_TRUE(comma.apply());
    FileDevice d;
    fillSmallDevice(d); // time base 2.5
    const std::string bytes = save(d, 0);
    FileDevice back;
    const int read = load(back, bytes);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_NE(bytes.find(std::string("#WaveT\n2.500000\0", 16)), std::string::npos);
    EXPECT_EQ(read, 1);
    EXPECT_DOUBLE_EQ(back.store().TimeBase, 2.5);
}

// A "#Wave" count larger than the records the block holds (a damaged count) ends at the block's end
// entry: nothing was cut, and the user is not told that the recording did not fit, also when the
// records fill the store to its last time slot (the end entry then finds no room as a record).
TEST(FileSection, ACountLargerThanTheRecordsIsNoCut) {
    for (std::int64_t records : {std::int64_t(3), ValueChangeStore::MaxTimeRecords}) {
        SCOPED_TRACE(records);
        Bytes b;
        b.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(1).text("{\n{\n#SRC\n").i32(0).text("}\n}\n");
        b.text("#Wave\n").i64(records + 100).text("#WaveT\n0.000000").u8(0).text("{\n");
        for (std::int64_t k = 0; k < records; ++k)
            b.i64(k * 2).i32(0).u8(k % 2 ? '1' : '0').u8(',');
        b.i64(records * 2).u8(0).text("}\n}\n");

        FileDevice back;
        std::vector<std::string> notices;
        CYFileApp::setNoticeHandler([&](const std::string& t) { notices.push_back(t); });
        EXPECT_EQ(load(back, b.s), 1);
        CYFileApp::setNoticeHandler(nullptr);
        const ValueChangeStore& s = back.store();
        EXPECT_EQ(s.TimeCount, records);
        EXPECT_EQ(s.EndTime, records * 2);
        EXPECT_FALSE(back.app.lastSectionReport().cut);
        EXPECT_EQ(back.app.lastSectionReport().rejectedValues, 0);
        const corvanta::SectionLosses& losses = back.app.LastSectionProblems().losses;
        EXPECT_TRUE(losses.captureCountDamaged); // the count, told as such: no record was lost
        EXPECT_EQ(losses.recordsInBlock, records);
        for (const std::string& notice : notices)
            EXPECT_EQ(notice.find("more than the device can keep"), std::string::npos) << notice;
    }
}
