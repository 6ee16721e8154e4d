#include "FennickDLLApp.h"
#include "FinderStrings.h"
#include "FinderTestDevices.h"
#include "FinderUi.h"

#include "core/ConditionFile.h"
#include "core/ConditionText.h"
#include "io/ByteWriter.h"
#include "resources/Resources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr std::int64_t kStart = std::numeric_limits<std::int64_t>::min();

// Watches the finder's message boxes instead of showing them.
class FennickAppTest : public ::testing::Test {
protected:
    FennickAppTest() {
        setMessageBoxHandler([this](QWidget*, const FinderMessage& m) {
            boxes.push_back(m);
            return m.defaultButton;
        });
    }
    ~FennickAppTest() override {
        setMessageBoxHandler({});
        setModalRunner({});
        corvanta::resources::setCurrent(nullptr);
    }
    // The counter recordings the golden files name: "Counter A" with CLK and the bus DATA, "Counter
    // B" with EN. CLK rises at 10, 30, 50; EN is high from 20 to 40.
    void makeCounters() {
        a = std::make_unique<Recording>("Counter A");
        b = std::make_unique<Recording>("Counter B");
        ASSERT_TRUE(a->ok() && b->ok());
        a->signal("CLK", 0);
        a->bus("DATA", {{"D1", 1}, {"D0", 2}});
        b->signal("EN", 0);
        a->write({{0, {{0, '0'}, {1, '0'}, {2, '0'}}},
                  {10, {{0, '1'}}},
                  {15, {{0, '0'}}},
                  {25, {{1, '1'}, {2, '1'}}},
                  {30, {{0, '1'}}},
                  {35, {{0, '0'}}},
                  {45, {{1, '0'}}},
                  {50, {{0, '1'}}},
                  {55, {{0, '0'}}}});
        b->write({{0, {{0, '0'}}}, {20, {{0, '1'}}}, {40, {{0, '0'}}}});
    }

    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
    std::unique_ptr<Recording> a, b;
    std::vector<FinderMessage> boxes;
};

} // namespace

TEST_F(FennickAppTest, LanguageBundlesAndTheResourceHandle) {
    const std::pair<int, const char*> cases[] = {
        {0, "Fennick_CHT"}, {1, "Fennick_ENU"}, {2, "Fennick_CHS"}, {7, "Fennick_ENU"}, {-1, "Fennick_ENU"}};
    for (const auto& [index, name] : cases) {
        CFennickDLLApp app;
        app.SetLanguageIndex(index);
        const auto bundle = app.LoadLanguageDLL();
        ASSERT_TRUE(bundle) << name;
        EXPECT_EQ(bundle->name(), name);
    }

    // The dialog runs with the finder's bundle current; the caller's is current again afterwards,
    // also when the object goes.
    const auto own = corvanta::LanguageBundle::fromText("Caller", "1\tcaller's text\n");
    corvanta::resources::setCurrent(own);
    std::string seen;
    setModalRunner([&](QDialog&) {
        seen = corvanta::resources::current() ? corvanta::resources::current()->name() : "";
        return 0;
    });
    {
        CFennickDLLApp app;
        app.DoFennickDlg(1);
        EXPECT_EQ(app.GetLanguageIndex(), 1);
    }
    EXPECT_EQ(seen, "Fennick_ENU");
    EXPECT_EQ(corvanta::resources::current(), own);

    // Without its bundle nothing is shown and nothing switched.
    corvanta::resources::setLanguageDirectory("/nonexistent");
    seen = "not run";
    {
        CFennickDLLApp app;
        app.DoFennickDlg(1);
        app.ErrorAfxMessageBox(1, " more");
    }
    EXPECT_EQ(seen, "not run");
    EXPECT_EQ(corvanta::resources::current(), own);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error Loading String: 1"); // without the addition
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(FennickAppTest, LoadAndFindWithTheMessagesOfAFileRead) {
    makeCounters();
    CFennickDLLApp app;
    app.SetLanguageIndex(1);
    std::int64_t from = kStart, to = 0;
    EXPECT_EQ(app.FindPatent(1, &from, &to), 0); // nothing loaded
    // A file that is not there is named as missing (the view's "Nothing was found." follows).
    EXPECT_EQ(app.LoadPatentFindFile("/nonexistent/x.yfd"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The condition file /nonexistent/x.yfd cannot be found or opened.");
    EXPECT_EQ(corvanta::resources::current(), nullptr); // switched back after the message
    boxes.clear();
    EXPECT_EQ(CFennickDLLApp::CheckFindFileActive(corvanta::findertest::goldenPath("good.yfd")), 1);
    EXPECT_EQ(CFennickDLLApp::CheckFindFileActive("/nonexistent/x.yfd"), 0);

    // good.yfd: rise CLK, group (high EN, DATA = 3), time > 100ns, fall CLK. EN is high 20-40 and
    // DATA is 3 from 25 to 45: the group holds at 25; the next fall of CLK is at 35, 10 ns after
    // the group... so the time condition fails; from 20 on there is no rise before a group.
    ASSERT_EQ(app.LoadPatentFindFile(corvanta::findertest::goldenPath("good.yfd")), 1);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(app.conditionList()->size(), 6);
    from = kStart;
    EXPECT_EQ(app.FindPatent(1, &from, &to), 0);
    app.GetFinderSetValueAt(4)->llTimeValue1 = 5; // "> 5ns"
    from = kStart;
    ASSERT_EQ(app.FindPatent(1, &from, &to), 1);
    EXPECT_EQ(to, 35);
    EXPECT_EQ(app.GetFinderSetValueAt(1)->llMatchStart, 25);
    std::int64_t bFrom = 0, bTo = 0;
    EXPECT_EQ(app.FindPatentBefore(35, &bFrom, &bTo), 0); // the only result is not before 35
    ASSERT_EQ(app.FindPatentBefore(36, &bFrom, &bTo), 1);
    EXPECT_EQ(bTo, 35);

    // A file with unknown device positions and missing signals: two boxes, once per read.
    boxes.clear();
    ASSERT_EQ(app.LoadPatentFindFile(corvanta::findertest::goldenPath("missing-device.yfd")), 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.toStdString(), corvanta::LanguageBundle::load("Fennick_ENU")->loadString(16));
    EXPECT_EQ(boxes[1].text.toStdString(), corvanta::LanguageBundle::load("Fennick_ENU")->loadString(17));
    EXPECT_EQ(corvanta::resources::current(), nullptr); // switched back after the messages

    // Searching it reaches a condition without a signal: the error box of string 1.
    boxes.clear();
    from = kStart;
    EXPECT_EQ(app.FindPatent(1, &from, &to), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text.toStdString(), corvanta::LanguageBundle::load("Fennick_ENU")->loadString(1));

    // Broken files name the file and what is wrong; a file that is no condition file loads nothing.
    struct Case {
        const char* file;
        const char* says;
        int records;
    };
    const Case cases[] = {{"truncated.yfd", "ends early", 1},
                          {"not-condition.yfd", "not a condition file", 0},
                          {"count-past-end.yfd", "lists 7 devices but names 1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        ASSERT_EQ(app.LoadPatentFindFile(corvanta::findertest::goldenPath(c.file)), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(corvanta::findertest::goldenPath(c.file))));
        EXPECT_TRUE(boxes[0].text.contains(c.says)) << boxes[0].text.toStdString();
        EXPECT_EQ(app.conditionList()->size(), c.records);
    }
}

TEST_F(FennickAppTest, CopiesShareTheLoadedList) {
    makeCounters();
    auto* copy = new CFennickDLLApp;
    ASSERT_EQ(copy->LoadPatentFindFile(corvanta::findertest::goldenPath("good.yfd")), 1);
    CFennickDLLApp kept(*copy);
    delete copy; // the list lives on in the copy
    ASSERT_NE(kept.conditionList(), nullptr);
    EXPECT_EQ(kept.conditionList()->size(), 6);

    CFennickDLLApp app;
    EXPECT_EQ(app.NewPatentFindArray(), 1);
    auto* record = new FinderSetValue;
    CFennickDLLApp::InitialFinderSetValueStruct(record);
    EXPECT_EQ(app.AddNewDataToArray(record), 0);
    EXPECT_EQ(app.GetFinderSetValueAt(0), record);
    EXPECT_EQ(app.GetFinderSetValueAt(1), nullptr);
    app.FreePatentFindArray();
    EXPECT_EQ(app.conditionList(), nullptr);
}

// A condition file whose values cannot be read loads, and its report names each of them; a
// search of it then finds nothing, as its conditions cannot match.
TEST_F(FennickAppTest, TheFileReportNamesEachValueItCannotRead) {
    makeCounters();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("unreadable.yfd").toStdString();
    {
        // DATA = zz (step 1); a group (step 2) of high EN and DATA = q; time < banana (step 3); a
        // loop (step 4).
        std::vector<ConditionFileItem> items(6);
        items[0].item.nDeviceIndex = a->index();
        items[0].item.pSignal = ChannelNameToChannelStructPtr(a->index(), "DATA");
        items[0].item.nFindType = TypeBusValue;
        items[0].item.strValue = " = zz";
        items[1].item.nFindType = TypeGroup;
        items[2].depth = 1;
        items[2].item.nDeviceIndex = b->index();
        items[2].item.pSignal = ChannelNameToChannelStructPtr(b->index(), "EN");
        items[2].item.nFindType = TypeHigh;
        items[3] = items[0];
        items[3].depth = 1;
        items[3].item.strValue = " = q";
        items[4].item.nFindType = TypeTime;
        items[4].item.strValue = " < banana";
        items[5].item.nFindType = TypeLoop;
        items[5].item.strValue = "Loop-Step: 0 Time: 99999999999";
        auto writer = corvanta::io::ByteWriter::createFile(path);
        ASSERT_TRUE(writeConditionFile(writer, items));
        ASSERT_TRUE(writer.close());
    }
    CFennickDLLApp app;
    app.SetLanguageIndex(1);
    ASSERT_EQ(app.LoadPatentFindFile(path), 1);
    ASSERT_EQ(boxes.size(), 1u);
    const QString report = boxes[0].text;
    EXPECT_TRUE(report.contains(QString::fromStdString(path))) << report.toStdString();
    for (const char* line : {"- the value \" = zz\" of step 1 cannot be read",
                             "- the value \" = q\" of step 2, condition 2 of its group, cannot be read",
                             "- the value \" < banana\" of step 3 cannot be read",
                             "- the value \"Loop-Step: 0 Time: 99999999999\" of step 4 cannot be read"})
        EXPECT_TRUE(report.contains(QString::fromLatin1(line))) << line << "\n" << report.toStdString();
}

// Counted report lines in the words for one and for more.
TEST_F(FennickAppTest, CountedReportLinesSayOneConditionAndTwoConditions) {
    corvanta::resources::setCurrent(corvanta::LanguageBundle::load("Fennick_ENU"));
    struct Case {
        int badTypes, badDepths, stated;
        const char* says;
    };
    const Case cases[] = {
        {1, 0, 0, "- 1 condition has an unknown type and was loaded without one."},
        {2, 0, 0, "- 2 conditions have an unknown type and were loaded without one."},
        {0, 1, 0, "- 1 condition stood deeper than one group (or had no group) and was moved up."},
        {0, 2, 0, "- 2 conditions stood deeper than one group (or had no group) and were moved up."},
        {0, 0, 1, "- it says it lists 1 device but names 3."},
        {0, 0, 2, "- it says it lists 2 devices but names 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ConditionFileReport report;
        report.badTypes = c.badTypes;
        report.badDepths = c.badDepths;
        report.deviceCountMismatch = c.stated > 0;
        report.deviceCount = c.stated;
        report.deviceNames = 3;
        const QString text = fileProblemsText(report, "f.yfd");
        EXPECT_EQ(text, "The condition file f.yfd could not be read as it stands:\n" + QString::fromLatin1(c.says));
    }
}

// Devices of one name that a file cannot tell apart are named in its report, once each.
TEST_F(FennickAppTest, TheReportNamesDevicesThatCannotBeToldApart) {
    corvanta::resources::setCurrent(corvanta::LanguageBundle::load("Fennick_ENU"));
    ConditionFileReport report;
    report.ambiguousDevices = {"t6.vcd", "solo.vcd"};
    EXPECT_EQ(fileProblemsText(report, "f.yfd"),
              "The condition file f.yfd could not be read as it stands:\n"
              "- the device t6.vcd cannot be told apart: the file names it a different number of times than there "
              "are devices of that name now. Its conditions are searched on the devices of that name in list "
              "order.\n"
              "- the device solo.vcd cannot be told apart: the file names it a different number of times than there "
              "are devices of that name now. Its conditions are searched on the devices of that name in list "
              "order.");
}

// A set that cannot be searched says why, whether or not its first steps occur, and never ends as
// one that found nothing. CLK rises at 10, 30 and 50.
TEST_F(FennickAppTest, ASearchThatCannotRunSaysWhy) {
    makeCounters();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ConditionFileItem rise;
    rise.item.nDeviceIndex = a->index();
    rise.item.pSignal = ChannelNameToChannelStructPtr(a->index(), "CLK");
    rise.item.nFindType = TypeRise;
    const auto loop = [](int step) {
        ConditionFileItem e;
        e.item.nFindType = TypeLoop;
        e.item.strValue = composeLoopText(std::to_string(step), "1");
        return e;
    };
    ConditionFileItem time;
    time.item.nFindType = TypeTime;
    time.item.strValue = " > 5ns";
    struct Case {
        std::vector<ConditionFileItem> items;
        std::int64_t from;
        const char* says;
    };
    const Case cases[] = {
        {{rise, loop(2)}, kStart, "the loop at step 2 goes back to step 2, which is not a step before it."},
        {{rise, loop(3), rise}, kStart, "the loop at step 2 goes back to step 3, which is not a step before it."},
        {{rise, loop(0)}, kStart, "the loop at step 2 names no step to go back to."},
        {{rise, time}, kStart, "the time condition at step 2 is the last step."},
        {{rise, time}, 1000, "the time condition at step 2 is the last step."}, // no rise after 1000 either
        {{time, rise}, kStart, "the time condition at step 1 is the first step."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string path = folder.filePath(QString("set%1.yfd").arg(n++)).toStdString();
        {
            auto writer = corvanta::io::ByteWriter::createFile(path);
            ASSERT_TRUE(writeConditionFile(writer, c.items));
            ASSERT_TRUE(writer.close());
        }
        CFennickDLLApp app;
        app.SetLanguageIndex(1);
        ASSERT_EQ(app.LoadPatentFindFile(path), 1);
        boxes.clear();
        std::int64_t from = c.from, to = 0;
        EXPECT_EQ(app.FindPatent(1, &from, &to), 0);
        EXPECT_TRUE(app.LastSearchCouldNotRun());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QString("The search cannot run: ") + c.says))
            << boxes[0].text.toStdString();
        // Backwards the same.
        boxes.clear();
        EXPECT_EQ(app.FindPatentBefore(1000, &from, &to), 0);
        EXPECT_TRUE(app.LastSearchCouldNotRun());
        EXPECT_EQ(boxes.size(), 1u);
    }
}
