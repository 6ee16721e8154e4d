// The project file against fixtures written by hand from its layout (data/make_fixtures.py): a
// known state is saved byte for byte as its fixture, and every fixture reads back into that state,
// or (broken ones) into a clear report with nothing lost.
#include "DocumentTestSupport.h"

#include "core/DeviceSetSection.h"
#include "device/Vemora_MApp.h"
#include "dso/DSO5300App.h"
#include "io/ByteWriter.h"
#include "io/FileSizeSignal.h"
#include "io/testing/FailingDiskFlush.h"
#include "io/testing/FileSizeLimit.h"
#include "kit/VoltageCursorData.h"
#include "store/DeviceCodes.h"

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/resource.h>

using namespace doctest;
using corvanta::DocumentReport;

namespace {

// Every entry of a folder, hidden ones included, with its bytes.
std::map<std::string, std::string> listing(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries[entry.path().filename().string()] = readBytes(entry.path().string());
    return entries;
}

std::string saved(CY_WriterDoc& doc) {
    auto writer = corvanta::io::ByteWriter::toMemory();
    EXPECT_TRUE(doc.Serialize(writer));
    auto bytes = writer.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void expectFixtureSettings(CViewSettings& s) {
    EXPECT_EQ(s.viewBkColor, 0x303030u);
    EXPECT_EQ(s.showGrid, 0);
    EXPECT_EQ(s.timeBarBkColor, 0x404040u);
    EXPECT_EQ(s.timeBarScaleColor, 0x6464FFu);
    EXPECT_EQ(s.timeBarTextColor, 0xFFFFFFu);
    EXPECT_EQ(s.viewLogFont.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(s.viewLogFont.lfHeight, 12);
    EXPECT_EQ(s.viewLogFont.lfWeight, 700);
    EXPECT_EQ(s.viewLogFont.lfCharSet, 136);
    EXPECT_EQ(s.viewLogFont.lfPitchAndFamily, 0x22);
    ASSERT_TRUE(s.viewFont.has_value());
    EXPECT_EQ(*s.viewFont, s.viewLogFont);
    ASSERT_EQ(s.GetTimeBarCount(), 3);
    EXPECT_EQ(s.GetTimeBarTime(1), 1000);
    EXPECT_EQ(s.GetTimeBarTime(2), 2500);
    ASSERT_EQ(s.GetMeasurementCount(), 2);
    EXPECT_EQ(s.GetMeasurement(1)->type, 7);
    EXPECT_EQ(s.GetMeasurement(1)->firstBar, 1);
    EXPECT_EQ(s.GetMeasurement(1)->secondBar, 2);
    ASSERT_EQ(s.GetAutoCalCount(), 2);
    EXPECT_EQ(s.GetAutoCalItem(0)->type, 4);
    EXPECT_EQ(s.GetAutoCalItem(1)->type, 9);
}

// The fixtures' file device, field by field (the values of make_fixtures.py, not of the writer).
void expectFixtureFileDevice(const SharedMemControlHandle* h, const std::string& name) {
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->strShowName, name);
    EXPECT_EQ(h->DeviceTypeCode, DEVICE_TYPE_FILE);
    const auto& labels = h->SignalLabelArray;
    ASSERT_EQ(labels.size(), 3u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        const LabelSpec& spec = fixtureLabels()[i];
        const SignalLabel& l = *labels[i];
        EXPECT_EQ(l.Name, spec.name);
        EXPECT_EQ(l.Source, spec.source);
        EXPECT_EQ(l.IsBus, spec.bus);
        EXPECT_EQ(l.IsBusMember, spec.member);
        EXPECT_EQ(l.BitIndex, spec.bit);
        EXPECT_EQ(l.pBus, spec.parent >= 0 ? labels[static_cast<std::size_t>(spec.parent)] : nullptr);
        EXPECT_EQ(l.DeviceIndex, h->DeviceIndex);
        EXPECT_EQ(l.RowHeight[0], 27);
        EXPECT_EQ(l.RowParam[0], 19);
        EXPECT_EQ(l.ImageIndex, spec.bus ? 4 : 1);
        EXPECT_EQ(l.HighPenWidth, 3);
        EXPECT_EQ(l.HighColor, 0x0000FFu);
        EXPECT_EQ(l.SelectColor, 0xD77800u);
        EXPECT_EQ(l.BusFillColor, 0xFF8080u);
        EXPECT_EQ(l.HighPen.Width, 3); // the pens are made from what was read
    }
    EXPECT_EQ(recordsOf(h), fixtureRecords());
    EXPECT_EQ(h->pSharedMem->EndTime, kFixtureEndTime);
    EXPECT_EQ(h->pSharedMem->ChangeTime[h->pSharedMem->TimeCount], kFixtureEndTime);
}

} // namespace

TEST_F(DocumentTest, AKnownStateIsSavedByteForByteAsItsFixture) {
    struct Case {
        const char* fixture;
        bool view;
        std::vector<const char*> files;
    } cases[] = {
        {"no-devices.ywv", false, {}},
        {"file-device.ywv", true, {"trace.vcd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        setFixtureSettings(settings);
        host.view = c.view ? std::optional(fixtureViewScale()) : std::nullopt;
        for (const char* name : c.files)
            ASSERT_NE(addFileDevice(name), nullptr);
        EXPECT_EQ(saved(doc), readBytes(fixturePath(c.fixture)));
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
    }
}

TEST_F(DocumentTest, FixturesReadBackIntoTheStateTheyWereWrittenFrom) {
    // A program with a device and settings of its own: opening replaces them.
    ASSERT_NE(addFileDevice("before.vcd", {{"x", 0}}, {{1, {{0, '1'}}}}, 2), nullptr);
    settings.ClearTimeBars();
    settings.AddTimeBar(77);

    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("file-device.ywv")));
    EXPECT_TRUE(host.reports.empty());
    expectFixtureSettings(settings);
    EXPECT_EQ(host.view, fixtureViewScale());
    EXPECT_EQ(doc.ViewBlockApplied(), 1);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    expectFixtureFileDevice(GetDevicePtr(0), "trace.vcd");
    EXPECT_EQ(doc.GetPathName(), fixturePath("file-device.ywv"));
    EXPECT_EQ(doc.GetTitle(), "file-device.ywv");
    EXPECT_FALSE(doc.IsModified());

    // Two devices, each with its own section, in the file's order.
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("two-file-devices.ywv")));
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    expectFixtureFileDevice(GetDevicePtr(0), "first");
    const SharedMemControlHandle* second = GetDevicePtr(1);
    EXPECT_EQ(second->strShowName, "second");
    ASSERT_EQ(second->SignalLabelArray.size(), 1u);
    EXPECT_EQ(second->SignalLabelArray[0]->Name, "solo");
    EXPECT_EQ(recordsOf(second), (std::vector<RecordSpec>{{5, {{0, '1'}}}}));
    EXPECT_EQ(second->pSharedMem->EndTime, 9);
    EXPECT_EQ(GetDevicePtr(0)->strSketchName, "File0");
    EXPECT_EQ(second->strSketchName, "File1");

    // A document saved without a view leaves the view's scale alone.
    host.view = corvanta::DocumentViewScale{};
    host.view->timePerDiv = 5;
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("no-devices.ywv")));
    EXPECT_EQ(host.view->timePerDiv, 5);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
}

TEST_F(DocumentTest, SavedAndReopenedInAFreshStateGivesTheSameDocument) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("round.ywv").toStdString();
    setFixtureSettings(settings);
    host.view = fixtureViewScale();
    ASSERT_NE(addFileDevice("one"), nullptr);
    ASSERT_NE(addFileDevice("two", {{"solo", 0}}, {{5, {{0, '1'}}}, {7, {{0, '0'}}}}, 9), nullptr);
    modified = 1;
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(listing(dir.path().toStdString()).size(), 1u) << "nothing beside it";

    // A fresh state: no devices, the settings of a new program, another scale.
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    CViewSettings fresh(quietServices());
    TestHost freshHost;
    int freshModified = 0;
    CY_WriterDoc reopened(fresh, freshHost, freshModified);
    ASSERT_EQ(GetTotalDeviceSize(), 0);
    ASSERT_NE(fresh.viewBkColor, 0x303030u);
    ASSERT_NE(freshHost.view, fixtureViewScale());

    ASSERT_TRUE(reopened.OnOpenDocument(path));
    expectFixtureSettings(fresh);
    EXPECT_EQ(freshHost.view, fixtureViewScale());
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    expectFixtureFileDevice(GetDevicePtr(0), "one");
    EXPECT_EQ(recordsOf(GetDevicePtr(1)), (std::vector<RecordSpec>{{5, {{0, '1'}}}, {7, {{0, '0'}}}}));
}

// Broken files: each is reported (which file, what was wrong); a file whose own part cannot be read
// changes nothing, and one whose device sections are damaged keeps what could be read.
TEST_F(DocumentTest, BrokenFilesAreReportedAndLoseNothing) {
    using R = DocumentReport::Result;
    using B = DocumentReport::Block;
    using D = DeviceLoadOutcome;
    struct Case {
        const char* fixture;
        R result;
        B block = B::Display;
        std::vector<D::Status> devices = {};
    } cases[] = {
        {"empty-file.ywv", R::NotProject},
        {"garbage.ywv", R::NotProject},
        {"vcd-named-ywv.ywv", R::NotProject},
        {"cut-display.ywv", R::Damaged, B::Display},
        {"cut-view.ywv", R::Damaged, B::View},
        {"cut-timebars.ywv", R::Damaged, B::TimeBars},
        {"cut-measurements.ywv", R::Damaged, B::Measurements},
        {"cut-autocal.ywv", R::Damaged, B::AutoCal},
        {"cut-deviceset.ywv", R::Damaged, B::DeviceSet},
        {"cut-labels.ywv", R::Done, B::Display, {D::Partial}},
        {"cut-capture.ywv", R::Done, B::Display, {D::Partial}},
        {"other-type-section.ywv", R::Done, B::Display, {D::OtherType, D::Loaded}},
        {"unknown-type.ywv", R::Done, B::Display, {D::NotCreated, D::Loaded}},
        // Counts beyond the labels and records that follow them: every one that is there is read,
        // nothing is missing, and the counts are told as damaged.
        {"counts-past-end.ywv", R::Done, B::Display, {D::Loaded}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        host.reports.clear();
        SharedMemControlHandle* mine = addFileDevice("mine", {{"x", 0}}, {{1, {{0, '1'}}}}, 2);
        settings.ClearTimeBars();
        settings.AddTimeBar(77);
        settings.viewBkColor = 0x112233;
        doc.SetTitle("mine.ywv");

        const BOOL opened = doc.OnOpenDocument(fixturePath(c.fixture));
        EXPECT_EQ(opened != 0, c.result == R::Done);
        ASSERT_EQ(host.reports.size(), 1u);
        const DocumentReport& report = doc.lastReport();
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.path, fixturePath(c.fixture));
        if (c.result == R::Damaged) {
            EXPECT_EQ(report.damagedBlock, c.block);
        }
        if (c.result != R::Done) {
            // Nothing changed: the device, its capture, the settings, the document's name.
            ASSERT_EQ(GetTotalDeviceSize(), 1);
            EXPECT_EQ(GetDevicePtr(0), mine);
            EXPECT_EQ(recordsOf(mine), (std::vector<RecordSpec>{{1, {{0, '1'}}}}));
            EXPECT_EQ(settings.GetTimeBarCount(), 1);
            EXPECT_EQ(settings.viewBkColor, 0x112233u);
            EXPECT_EQ(doc.GetTitle(), "mine.ywv");
            continue;
        }
        std::vector<D::Status> statuses;
        for (const D& d : report.devices.devices)
            statuses.push_back(d.status);
        EXPECT_EQ(statuses, c.devices);
        expectFixtureSettings(settings);
    }
}

TEST_F(DocumentTest, WhatCouldBeReadOfADamagedDeviceSectionIsKept) {
    // Cut inside the third record: the first two records and the labels are there.
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("cut-capture.ywv")));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    const SharedMemControlHandle* h = GetDevicePtr(0);
    EXPECT_EQ(h->SignalLabelArray.size(), 3u);
    const std::vector<RecordSpec> firstTwo(fixtureRecords().begin(), fixtureRecords().begin() + 2);
    EXPECT_EQ(recordsOf(h), firstTwo);

    // A section of another type loads nothing into the device it was paired with; the device after
    // it still meets its own section.
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("other-type-section.ywv")));
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_TRUE(GetDevicePtr(0)->SignalLabelArray.empty());
    EXPECT_EQ(GetDevicePtr(0)->pSharedMem->TimeCount, 0);
    expectFixtureFileDevice(GetDevicePtr(1), "trace.vcd");

    // A device of an unknown type is left out; the next is paired with its own section.
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("unknown-type.ywv")));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    expectFixtureFileDevice(GetDevicePtr(0), "trace.vcd");

    // Counts far past the end: the records that are there, and nothing more.
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("counts-past-end.ywv")));
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    expectFixtureFileDevice(GetDevicePtr(0), "trace.vcd");
}

// A disk that fills as the document is written (writes past a file-size limit fail as a full
// disk's do): the file that was there, and the user's file named as it plus ".saving", keep their
// bytes; the folder lists what it listed before; the document stays modified and unnamed.
TEST_F(DocumentTest, AFailedSaveKeepsTheFileThatWasThere) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("kept.ywv").toStdString();
    std::ofstream(path) << "the old document";
    std::ofstream(path + ".saving") << "notes of the user's";
    const auto before = listing(dir.path().toStdString());
    modified = 1;
    {
        corvanta::io::testing::FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(doc.OnSaveDocument(path));
    }
    EXPECT_EQ(listing(dir.path().toStdString()), before);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].result, DocumentReport::Result::WriteFailed);
    const std::string message = corvanta::describeDocumentReport(host.reports[0], englishText);
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_NE(message.find(englishText(corvanta::docids::FileKept)), std::string::npos) << message;
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), "");
}

// The user's shell limits the size of the files it writes (`ulimit -f 40`) and the document is
// larger: in a process started as the program starts (the limit lowered, the start-up call made),
// File > Save fails as on a full disk ("File too large"), keeps the old file byte for byte and
// leaves nothing beside it, and the process goes on to end normally. Without that call the same
// save ends the process by the file-size signal, with the unsaved work.
TEST_F(DocumentTest, ASaveLargerThanTheFileSizeLimitIsAFailedWriteNotTheEndOfTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child is the test program started again
    // One folder for the test and for its children, which find it in their environment.
    static const char* const kFolderVariable = "CORVANTA_TEST_SIZE_LIMIT_FOLDER";
    const bool child = std::getenv(kFolderVariable) != nullptr;
    std::string folder;
    if (child) {
        folder = std::getenv(kFolderVariable);
    } else {
        char pattern[] = "/tmp/corvanta-size-limit-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ::setenv(kFolderVariable, folder.c_str(), 1);
    }
    const std::string path = folder + "/big.ywv";
    const std::string old("//Title:\r\n\0the old document\xff", 28);
    if (!child)
        std::ofstream(path, std::ios::binary) << old;

    std::vector<RecordSpec> longCapture;
    for (std::int64_t t = 0; t < 3700; ++t)
        longCapture.push_back({t * 10, {{0, t % 2 ? '1' : '0'}}});
    ASSERT_NE(addFileDevice("Bench recorder", fixtureLabels(), longCapture, longCapture.back().time + 10), nullptr);
    ASSERT_GE(saved(doc).size(), 50000u) << "a document larger than the limit";
    const auto before = listing(folder);

    const auto saveUnderTheLimit = [&](bool startUpCall) {
        std::signal(SIGXFSZ, SIG_DFL); // as any program starts
        if (startUpCall)
            corvanta::io::failWritesPastFileSizeLimit();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 40960;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::fputs("the limit could not be lowered", stderr);
            std::_Exit(2);
        }
        host.reports.clear();
        modified = 1;
        std::string wrong;
        if (doc.OnSaveDocument(path))
            wrong += "told saved; ";
        if (host.reports.size() != 1) {
            wrong += "told " + std::to_string(host.reports.size()) + " times; ";
        } else {
            const std::string message = corvanta::describeDocumentReport(host.reports[0], englishText);
            if (message.find(std::strerror(EFBIG)) == std::string::npos ||
                message.find(englishText(corvanta::docids::FileKept)) == std::string::npos)
                wrong += "told: " + message + "; ";
        }
        if (readBytes(path) != old)
            wrong += "the old file changed; ";
        if (listing(folder) != before)
            wrong += "something beside it; ";
        if (!doc.IsModified())
            wrong += "the document no longer modified; ";
        std::fputs(wrong.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(wrong.empty() ? 0 : 1);
    };
    EXPECT_EXIT(saveUnderTheLimit(true), ::testing::ExitedWithCode(0), "");
    if (!child) {
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(listing(folder), before);
    }
    // Without the call: ended by the signal (the cut file beside the document stays).
    EXPECT_EXIT(saveUnderTheLimit(false), ::testing::KilledBySignal(SIGXFSZ), "");
    if (!child) {
        ::unsetenv(kFolderVariable);
        std::filesystem::remove_all(folder);
    }
}

// The disk fails to take the written document (the flush to the disk fails): the save is told
// failed, naming the flush, the old file keeps its bytes and nothing is left beside it.
TEST_F(DocumentTest, ASaveWhoseFlushToTheDiskFailsIsToldAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("kept.ywv").toStdString();
    const std::string old("//Title:\r\n\0the old document\xff", 28);
    std::ofstream(path, std::ios::binary) << old;
    ASSERT_NE(addFileDevice("Bench recorder"), nullptr);
    const auto before = listing(dir.path().toStdString());
    modified = 1;
    {
        corvanta::io::testing::FailingDiskFlush failing;
        EXPECT_FALSE(doc.OnSaveDocument(path));
    }
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(listing(dir.path().toStdString()), before);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(host.reports.size(), 1u);
    const std::string message = corvanta::describeDocumentReport(host.reports[0], englishText);
    EXPECT_NE(message.find(std::string("flush to disk error: ") + std::strerror(EIO)), std::string::npos) << message;
    EXPECT_NE(message.find(englishText(corvanta::docids::FileKept)), std::string::npos) << message;
}

// A disk that fills while the document is written (a stand-in file whose writes fail as a full
// disk's do): the message gives the system's reason and blames no device, which handed over its
// store; the old file stays byte for byte. The disk fills when the file is closed (a small
// document) or inside a device's section (a capture larger than what the writer holds back).
TEST_F(DocumentTest, ASaveOntoAFullDiskToldWithTheSystemsReasonNamesNoDeviceAndKeepsTheOldFile) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "/dev/full is not there";
    QTemporaryDir dir;
    const std::string path = dir.filePath("kept.ywv").toStdString();
    const std::string old("//Title:\r\n\0the old document\xff", 28);
    std::ofstream(path, std::ios::binary) << old;
    doc.setSaveFileMaker([](const std::string&) { return corvanta::io::ByteWriter::createFile("/dev/full"); });

    std::vector<RecordSpec> longCapture;
    for (std::int64_t t = 0; t < 20000; ++t)
        longCapture.push_back({t * 10, {{0, t % 2 ? '1' : '0'}}});
    const std::vector<RecordSpec>* captures[] = {&fixtureRecords(), &longCapture};
    for (const std::vector<RecordSpec>* records : captures) {
        SCOPED_TRACE(records->size());
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        ASSERT_NE(addFileDevice("Bench recorder", fixtureLabels(), *records, records->back().time + 10), nullptr);
        host.reports.clear();
        modified = 1;
        EXPECT_FALSE(doc.OnSaveDocument(path));
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(listing(dir.path().toStdString()).size(), 1u) << "nothing beside it";
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(host.reports.size(), 1u);
        const std::string message = corvanta::describeDocumentReport(host.reports[0], englishText);
        EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
        EXPECT_EQ(message.find("Bench recorder"), std::string::npos) << message;
        EXPECT_NE(message.find(englishText(corvanta::docids::FileKept)), std::string::npos) << message;
    }
}

TEST_F(DocumentTest, SaveModifiedAsksOnlyForAModifiedDocumentAndHonoursTheAnswer) {
    QTemporaryDir dir;
    EXPECT_TRUE(doc.SaveModified()); // unmodified: no question
    modified = 1;
    host.answer = -1;
    EXPECT_FALSE(doc.SaveModified()); // cancel
    host.answer = 0;
    EXPECT_TRUE(doc.SaveModified()); // don't save
    EXPECT_TRUE(doc.IsModified());
    host.answer = 1;
    host.savePath = ""; // yes, then cancel where to save
    EXPECT_FALSE(doc.SaveModified());
    host.savePath = dir.filePath("asked.ywv").toStdString();
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(std::filesystem::exists(host.savePath));
    // Saved again to its own file, without asking where.
    host.savePath.clear();
    modified = 1;
    EXPECT_TRUE(doc.DoFileSave());
}

TEST_F(DocumentTest, NewDocumentRemovesTheDevicesAndForgetsThePath) {
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("file-device.ywv")));
    settings.SetTimeUnit(10, 2);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_EQ(doc.GetPathName(), "");
    EXPECT_EQ(doc.GetTitle(), "");
    EXPECT_EQ(doc.ViewBlockApplied(), 0);
    EXPECT_EQ(settings.GetTimeUnitValue(), 1);
    EXPECT_EQ(settings.GetTimeUnitPrefix(), 1);
}

// The instruments' fixtures: every device of the file re-created (no instrument is connected) and
// filled from its own section, in the file's order.
TEST_F(DocumentTest, InstrumentFixturesReadBackIntoTheirDevices) {
    ASSERT_TRUE(doc.OnOpenDocument(fixturePath("several-devices.ywv")));
    EXPECT_TRUE(host.reports.empty());
    ASSERT_EQ(GetTotalDeviceSize(), 3);

    SharedMemControlHandle* msoBlock = GetDevicePtr(0);
    auto* mso = dynamic_cast<CVemora_MApp*>(msoBlock->pDeviceApp);
    ASSERT_NE(mso, nullptr);
    EXPECT_EQ(msoBlock->strShowName, "Bench MSO");
    EXPECT_EQ(msoBlock->USB_ALL_ID.SerialNumber[7], 0x21);
    const MsoDeviceSetting& m = mso->Setting();
    EXPECT_EQ(m.MemoryNumber, 1);
    EXPECT_EQ(m.TriggerSource, 1);
    EXPECT_EQ(m.ExtClockPeriodText, "20ns");
    EXPECT_EQ(m.ExtClockPeriodNs, 20);
    EXPECT_EQ(m.TriggerBarPos, 409);
    EXPECT_EQ(m.TriggerDelay, 3687);
    EXPECT_EQ(m.LASampleRateIndex, 20);
    EXPECT_FLOAT_EQ(m.Threshold[1], -0.75f);
    EXPECT_FLOAT_EQ(m.UserThreshold[1], 2.25f);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(m.pTriggerConditions[static_cast<std::size_t>(i)], i % 6);
    EXPECT_EQ(m.ProbeIndex, 1);
    EXPECT_EQ(m.InputMode, 1);
    EXPECT_EQ(m.VoltPerDivIndex, 5);
    EXPECT_EQ(m.TimePerDivIndex, 10);
    EXPECT_EQ(m.DSOTriggerCondition, 3);
    EXPECT_EQ(m.DrawLineMode, 1);
    EXPECT_NEAR(mso->GetThisDeviceVoltageCursorSptr(2)->Voltage, -0.2, 1e-9);
    EXPECT_EQ(mso->GetThisDeviceVoltageCursorSptr(2)->Show, 0);
    EXPECT_NEAR(mso->Cursors().heldVoltPerDiv(), 0.5, 1e-9);
    EXPECT_EQ(mso->Cursors().heldOffsetCode(), 512u);
    ASSERT_EQ(msoBlock->SignalLabelArray.size(), 2u);
    const SignalLabel* analog = msoBlock->SignalLabelArray[0];
    EXPECT_EQ(analog->Name, "DSO ");
    EXPECT_EQ(analog->pBus, analog);
    EXPECT_EQ(mso->GetThisDeviceVoltageCursorSptr(0)->pSignal, analog);
    EXPECT_EQ(msoBlock->SignalLabelArray[1]->Name, "A0");
    ASSERT_EQ(msoBlock->pSharedMem->TimeCount, 3);
    EXPECT_EQ(msoBlock->pSharedMem->ChangeTime[2], 80);
    EXPECT_EQ(msoBlock->pSharedMem->EndTime, 120);
    EXPECT_EQ(msoBlock->pSharedMem->ValueWriteCount, 11 + 1 + 4 + 3); // 512, 600 and 700 as bits, and A0

    // The file device between them met its own section.
    expectFixtureFileDevice(GetDevicePtr(1), "trace.vcd");

    SharedMemControlHandle* dsoBlock = GetDevicePtr(2);
    auto* dso = dynamic_cast<CDSO5300App*>(dsoBlock->pDeviceApp);
    ASSERT_NE(dso, nullptr);
    EXPECT_EQ(dsoBlock->strShowName, "Bench DSO");
    const DsoDeviceSetting& d = dso->Setting();
    EXPECT_EQ(d.usMemory_Size_Number, 2);
    EXPECT_EQ(d.llTriggerDelay, 8092);
    EXPECT_EQ(d.nTime_Per_DIV_Index, 20);
    EXPECT_EQ(d.nDSORunType, 1);
    EXPECT_EQ(d.nDSO_BW_Limit, 2);
    EXPECT_EQ(d.CH[0].nDSOCHnProbe_Mux, 1);
    EXPECT_EQ(d.CH[0].nDSOCHnVoltage_Per_DIV, 6);
    EXPECT_EQ(d.CH[1].nDSOCHnInputMode, 2);
    EXPECT_NEAR(dso->GetThisDeviceVoltageCursorSptr(6)->Voltage, 0.25, 1e-9);
    EXPECT_EQ(dso->GetThisDeviceVoltageCursorSptr(7)->Show, 0);
    EXPECT_NEAR(dso->Cursors().lastVoltPerDiv(1), 1.0, 1e-9);
    ASSERT_EQ(dsoBlock->SignalLabelArray.size(), 2u);
    EXPECT_EQ(dso->GetThisDeviceVoltageCursorSptr(4)->pSignal, dsoBlock->SignalLabelArray[1]);
    EXPECT_EQ(dsoBlock->SignalLabelArray[1]->ClassIndex, 1);
    ASSERT_EQ(dsoBlock->pSharedMem->TimeCount, 2);
    EXPECT_EQ(dsoBlock->pSharedMem->EndTime, 8);
}

TEST_F(DocumentTest, EachDeviceTypesFixtureOpensIntoOneDeviceOfItsType) {
    const std::pair<const char*, int> fixtures[] = {
        {"mso.ywv", DEVICE_TYPE_MSO}, {"dso.ywv", DEVICE_TYPE_DSO}, {"file-device.ywv", DEVICE_TYPE_FILE}};
    for (const auto& [fixture, type] : fixtures) {
        SCOPED_TRACE(fixture);
        host.reports.clear();
        ASSERT_TRUE(doc.OnOpenDocument(fixturePath(fixture)));
        EXPECT_TRUE(host.reports.empty());
        ASSERT_EQ(GetTotalDeviceSize(), 1);
        EXPECT_EQ(GetDevicePtr(0)->DeviceTypeCode, type);
        EXPECT_GT(GetDevicePtr(0)->pSharedMem->TimeCount, 0);
        ASSERT_EQ(doc.lastReport().devices.devices.size(), 1u);
        EXPECT_EQ(doc.lastReport().devices.devices[0].status, DeviceLoadOutcome::Loaded);
    }
}

// A save writes the file the user's path names: through a symbolic link the document it links to
// (the link stays), with the permissions the document had. The user's files beside it, one named as
// the document plus ".saving" among them, keep their bytes; so does a hidden file named as a save
// that crashed would have left one. A name of 254 bytes, which the file system takes, is saved too.
TEST_F(DocumentTest, ASaveReplacesTheDocumentAPathNamesAndKeepsItsLinkAndPermissions) {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    const fs::path real = folder / "real.ywv";
    const fs::path link = folder / "link.ywv";
    std::ofstream(real) << "the old document";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.ywv", link);
    std::ofstream(real.string() + ".saving") << "the user's notes";
    std::ofstream(folder / ".real.ywv.saving-Ab12Cd34") << "left by a save that was killed";
    ASSERT_NE(addFileDevice("one"), nullptr);
    auto expected = listing(folder.string());

    modified = 1;
    ASSERT_TRUE(doc.OnSaveDocument(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real.ywv");
    EXPECT_EQ(readBytes(real.string()), readBytes(link.string()));
    EXPECT_EQ(readBytes(real.string()).rfind("//Title:", 0), 0u);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(doc.GetPathName(), link.string());
    expected["real.ywv"] = expected["link.ywv"] = readBytes(real.string());
    EXPECT_EQ(listing(folder.string()), expected);

    // Saved again over the document itself: its permissions stay.
    modified = 1;
    ASSERT_TRUE(doc.OnSaveDocument(real.string()));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(listing(folder.string()), expected);

    const fs::path longName = folder / (std::string(250, 'L') + ".ywv");
    modified = 1;
    host.reports.clear();
    ASSERT_TRUE(doc.OnSaveDocument(longName.string()));
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(doc.GetTitle(), longName.filename().string());
    expected[longName.filename().string()] = readBytes(real.string());
    EXPECT_EQ(listing(folder.string()), expected);
}

// Where no file was: a file in a folder that does not exist, or a folder itself (Save As onto a
// folder's name). The failure neither promises a kept file nor shows the file written beside.
TEST_F(DocumentTest, AFailedSaveOfANewFileNeitherPromisesAKeptFileNorShowsTheFileWrittenBeside) {
    QTemporaryDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("folder.ywv").toStdString()));
    for (const char* name : {"no-such-folder/new.ywv", "folder.ywv"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.filePath(name).toStdString();
        host.reports.clear();
        modified = 1;
        EXPECT_FALSE(doc.OnSaveDocument(path));
        ASSERT_EQ(host.reports.size(), 1u);
        const auto text = englishText;
        const std::string message = corvanta::describeDocumentReport(host.reports[0], text);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_EQ(message.find(".saving"), std::string::npos) << message;
        EXPECT_EQ(message.find(text(corvanta::docids::FileKept)), std::string::npos) << message;
        EXPECT_NE(message.find(text(corvanta::docids::NoFileWritten)), std::string::npos) << message;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.filePath("folder.ywv").toStdString()));
}
