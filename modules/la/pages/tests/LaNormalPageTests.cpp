// The analyzer's settings page on a simulated analyzer: what its controls show of the settings,
// what the user's clicks, keys and typing change, and what the instrument is programmed with at the
// next capture. The run control, the timers and the snapshot buttons are every Normal page's and
// are tested with the other instruments' pages.
#include "LaControlBarFixture.h"

#include "controls/FlatButton.h"
#include "kit/LogicThreshold.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "la/pages/LaPageStrings.h"
#include "messages/Messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using corvanta::test::settle;
namespace ids = LaPageStrings;
namespace threshold = corvanta::logicthreshold;
using Page = CTikoLA_Normal_Page;

namespace {

// The settings page of a connected analyzer whose bar is open, driven as a user drives it. Its
// acquisition hands over quickly (nobody shows its captures here).
class LaNormalPageTest : public LaControlBarTest, public corvanta::test::PageInput {
public:
    // The order matters: the analyzer must be connected before its bar opens, since opening the
    // bar through the installed factory is what gives the module its NormalPage.
    void SetUp() override {
        LaControlBarTest::SetUp();
        dev = &makeConnectedDevice();
        // Short hand-over timeouts let a stop return quickly here.
        dev->app->SetHandOverTimeouts({50, 50, 50});
        ASSERT_NE(openBar(*dev), nullptr);
        page = dev->app->NormalPage();
        ASSERT_NE(page, nullptr);
        // The PageInput helpers (click, choose, type, keys, item) find their controls by id on
        // this page.
        setInputPage(page);
        // Connecting and loading the page may already set the event; it is reset so that
        // reconfigured() reports only what a test does afterwards.
        dev->app->ReConfigEvent()->reset();
    }

    // wait(0) polls without blocking: true only if a reconfiguration was asked for since the last
    // reset.
    bool reconfigured() const { return dev->app->ReConfigEvent()->wait(0); }
    bool enabled(int id) const { return item(id)->isEnabled(); }

    Device* dev = nullptr;
    Page* page = nullptr;
};

// ---- What the instrument is programmed with ------------------------------------------------------

struct ProgramCase {
    const char* name;
    std::function<void(LaNormalPageTest&)> use;
    // Pairs of register number and the value the simulated instrument must hold once a capture has
    // started.
    std::vector<std::pair<int, int>> registers;
};

class LaProgramTest : public LaNormalPageTest, public ::testing::WithParamInterface<ProgramCase> {};

// Applies the case's input while stopped, starts a capture, waits up to 5 s for every expected
// register value, stops, then reports each register that differs and any message box shown.
TEST_P(LaProgramTest, WhatThePageSetIsWhatTheAnalyzerIsProgrammedWith) {
    const ProgramCase& c = GetParam();
    c.use(*this);
    EXPECT_TRUE(reconfigured());
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    auto holds = [&] {
        for (const auto& [reg, value] : c.registers)
            if (la->registerValue(static_cast<std::uint8_t>(reg)) != value)
                return false;
        return true;
    };
    click(Page::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    // Programming happens once the capture has started, so the registers are polled while events
    // are processed instead of read at once.
    const bool programmed = QTest::qWaitFor(holds, 5000);
    // The capture is stopped before the checks, whatever their outcome.
    click(Page::IDC_RUN_STOP);
    EXPECT_TRUE(programmed);
    for (const auto& [reg, value] : c.registers)
        EXPECT_EQ(la->registerValue(static_cast<std::uint8_t>(reg)), value) << "register " << reg;
    // The streamed message is only evaluated when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

const ProgramCase kProgramCases[] = {
    {"sampling_stepped_down_twice_with_the_minus_button",
     [](LaNormalPageTest& t) {
         t.click(Page::IDC_RATE_BACK); // 100 MHz to 50 MHz
         t.click(Page::IDC_RATE_BACK); // to 25 MHz
     },
     {{52, 0x82}, {55, 0}}},
    {"the_double_rate_with_the_plus_button",
     [](LaNormalPageTest& t) { t.click(Page::IDC_RATE_FORWARD); },
     {{52, 0x80}, {55, 1}}},
    {"external_clock_on_its_falling_edge",
     [](LaNormalPageTest& t) {
         // Index 0 of the sampling list is the external clock; choosing it first opens the edge
         // and period controls, which the internal clock leaves disabled.
         t.choose(Page::IDC_SAMPLE_RATE, 0);
         t.choose(Page::IDC_CLOCK_EDGE, 1); // picture 5: falling
         t.type(Page::IDC_CLOCK_PERIOD, QStringLiteral("20ns"));
     },
     {{52, 0x08}}},
    {"memory_four_k_and_the_trigger_at_the_start",
     [](LaNormalPageTest& t) {
         t.choose(Page::IDC_MEMORY, 1);                       // "4K"
         t.keys(Page::IDC_TRIGGER_POSITION, Qt::Key_Home, 1); // position 0
     },
     {{53, 1}, {99, 0}, {100, 0}, {101, 0}, {96, 0xFF}, {97, 0x0F}, {98, 0}}}, // delay 4095
    {"normal_run_ignoring_three_hundred_triggers",
     [](LaNormalPageTest& t) {
         // The run type button steps auto, normal, single, auto; in auto the trigger count edit is
         // disabled.
         t.click(Page::IDC_RUN_TYPE); // auto to normal
         t.type(Page::IDC_TRIGGER_COUNT, QStringLiteral("300"));
     },
     {{140, 300 & 0xFF}, {141, 300 >> 8}}},
    {"threshold_of_the_one_point_eight_volt_family",
     [](LaNormalPageTest& t) { t.choose(Page::IDC_THRESHOLD_PRESET, 5); }, // LVCMOS(1.8V)
     {{24, 93}}},
    {"threshold_typed_as_the_users_own",
     [](LaNormalPageTest& t) {
         // Only the user's own preset opens the threshold edit.
         t.choose(Page::IDC_THRESHOLD_PRESET, threshold::UserDefinePreset);
         t.type(Page::IDC_THRESHOLD_EDIT, QStringLiteral("4.0"));
     },
     {{24, 206}}},
    {"the_external_input_triggers_on_its_falling_edge",
     [](LaNormalPageTest& t) {
         // Only the external source enables the external trigger list.
         t.choose(Page::IDC_TRIGGER_SOURCE, 1); // EXT
         t.choose(Page::IDC_EXT_TRIGGER, 2);    // picture 5: falling
     },
     {{138, 0x02}, {137, 0x80}}},
    {"trigger_output_with_the_one_kilohertz_signal",
     [](LaNormalPageTest& t) {
         // The output is switched on first; while it is off its signal list stays disabled.
         t.click(Page::IDC_TRIGGER_OUT);
         t.choose(Page::IDC_TRIGGER_OUT_SIGNAL, 1);
     },
     {{143, 3}}},
};

INSTANTIATE_TEST_SUITE_P(LaNormalPage, LaProgramTest, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             // The case name becomes the test's suffix, so it must be a valid
                             // identifier (underscores, no spaces).
                             return std::string(info.param.name);
                         });

// ---- What the controls show ----------------------------------------------------------------------

TEST_F(LaNormalPageTest, TheControlsShowTheAnalyzersSettings) {
    EXPECT_EQ(page->caption(), text(ids::IdsNormalCaption));
    EXPECT_EQ(page->GetDeviceFrameText(),
              QString::fromStdString(dev->block->strSketchName + "=" + dev->block->strShowName));
    // 27 entries: the external clock at index 0 and internal rates at 1 to 26.
    EXPECT_EQ(item<QComboBox>(Page::IDC_SAMPLE_RATE)->count(), 27);
    EXPECT_EQ(comboText(Page::IDC_SAMPLE_RATE), QStringLiteral("100MHz 10nS"));
    EXPECT_EQ(comboText(Page::IDC_MEMORY), QStringLiteral("2K"));
    EXPECT_EQ(comboText(Page::IDC_TRIGGER_SOURCE), QStringLiteral("LA"));
    // The source button's caption is the current source followed by text 1205.
    EXPECT_EQ(buttonText(Page::IDC_TRIGGER_SOURCE_NEXT), QStringLiteral("LA") + text(1205));
    // Run type captions are texts 1191 plus the run type; here auto.
    EXPECT_EQ(buttonText(Page::IDC_RUN_TYPE), text(1191));
    EXPECT_FALSE(enabled(Page::IDC_TRIGGER_COUNT)) << "auto run";
    EXPECT_FALSE(enabled(Page::IDC_EXT_TRIGGER)) << "the channels trigger";
    EXPECT_FALSE(enabled(Page::IDC_CLOCK_EDGE)) << "the internal clock";
    EXPECT_FALSE(enabled(Page::IDC_CLOCK_PERIOD));
    EXPECT_EQ(comboText(Page::IDC_THRESHOLD_PRESET), QStringLiteral("TTL(5V)"));
    EXPECT_EQ(editText(Page::IDC_THRESHOLD_EDIT), QStringLiteral("5.00"));
    EXPECT_FALSE(enabled(Page::IDC_THRESHOLD_EDIT));

    // Settings changed elsewhere (a document, a settings text) show after a reload.
    change(*dev, [](LaDeviceSetting& s) {
        s.nSampleRateIndex = 0;
        s.usMemorySizeNumber = 1;
        s.llTriggerBar = 3000;
        s.nTriggerSource = 1;
        s.nRunType = corvanta::LA_RUN_SINGLE;
        s.usTriggerCount = 7;
        s.fTriggerVoltage = 3.3f;
        s.ucEXTTriggerSet = corvanta::LA_TRIGGER_EITHER;
        s.ucEXTClockEdge = corvanta::LA_TRIGGER_RISING;
        s.setExtClockPeriod("40ns");
        s.nExtButtonFunction = 2;
    });
    // The sample mode is derived from the index before the reload, so that the clock controls
    // follow index 0.
    dev->app->UpdateThisDeviceSampleMode();
    page->UpdateAllControls(1);
    EXPECT_EQ(comboText(Page::IDC_SAMPLE_RATE), QStringLiteral("EXT Clock"));
    EXPECT_EQ(comboText(Page::IDC_MEMORY), QStringLiteral("4K"));
    // Memory number 1 is 4K, so the trigger position spans 0..4095 and 3000 lies within it.
    EXPECT_EQ(item<CBitmapSlider>(Page::IDC_TRIGGER_POSITION)->maximum(), 4095);
    EXPECT_EQ(item<CBitmapSlider>(Page::IDC_TRIGGER_POSITION)->value(), 3000);
    EXPECT_EQ(buttonText(Page::IDC_TRIGGER_SOURCE_NEXT), QStringLiteral("EXT") + text(1205));
    EXPECT_EQ(buttonText(Page::IDC_RUN_TYPE), text(1193));
    EXPECT_EQ(editText(Page::IDC_TRIGGER_COUNT), QStringLiteral("7"));
    EXPECT_TRUE(enabled(Page::IDC_TRIGGER_COUNT));
    EXPECT_EQ(comboText(Page::IDC_THRESHOLD_PRESET), QStringLiteral("LVTTL(3.3V)"));
    // The knob holds the inverted converter code of 3.3 V, not the voltage.
    EXPECT_EQ(item<CKnobCtrl>(Page::IDC_THRESHOLD_KNOB)->GetPos(),
              Page::ThresholdCodeToKnob(threshold::VoltageToCode(3.3f)));
    EXPECT_TRUE(enabled(Page::IDC_EXT_TRIGGER));
    EXPECT_EQ(comboText(Page::IDC_EXT_TRIGGER), QStringLiteral("6"));
    EXPECT_FALSE(enabled(Page::IDC_TRIGGER_OUT)) << "no trigger output for the external source";
    EXPECT_TRUE(enabled(Page::IDC_CLOCK_EDGE));
    EXPECT_EQ(comboText(Page::IDC_CLOCK_EDGE), QStringLiteral("4"));
    EXPECT_EQ(editText(Page::IDC_CLOCK_PERIOD), QStringLiteral("40ns"));
    // Function 2 shows the third '|'-separated entry of the list.
    EXPECT_EQ(comboText(Page::IDC_KEY_FUNCTION), text(ids::IdsButtonFunctionList).section(QLatin1Char('|'), 2, 2));
}

TEST_F(LaNormalPageTest, TheKnobSpansTheThresholdsInvertedCodes) {
    auto* knob = item<CKnobCtrl>(Page::IDC_THRESHOLD_KNOB);
    EXPECT_EQ(knob->GetRangeMin(), 62);
    EXPECT_EQ(knob->GetRangeMax(), 255);
    // The codes of 1.2 V and 5.0 V: 62 and 255 (the converter's top), their positions swapped.
    EXPECT_EQ(Page::ThresholdCodeToKnob(62), 255);
    EXPECT_EQ(Page::ThresholdCodeToKnob(255), 62);
    // The asserted values fit position = 317 − code (62 + 255), both ways: 317 − 100 = 217.
    EXPECT_EQ(Page::KnobToThresholdCode(100), 217);
}

// ---- What the user changes -----------------------------------------------------------------------

TEST_F(LaNormalPageTest, TheSamplingButtonsStopAtTheEndsOfTheList) {
    struct Case {
        int from;
        int button;
        int index;
    };
    // The ends: at 26 forward stays at 26 and at 0 back stays at 0; from 1 back reaches 0, the
    // external clock; from 8 forward gives 9.
    for (const Case c : {Case{26, Page::IDC_RATE_FORWARD, 26}, Case{0, Page::IDC_RATE_BACK, 0},
                         Case{1, Page::IDC_RATE_BACK, 0}, Case{8, Page::IDC_RATE_FORWARD, 9}}) {
        SCOPED_TRACE(c.from);
        change(*dev, [&](LaDeviceSetting& s) { s.nSampleRateIndex = c.from; });
        dev->app->UpdateThisDeviceSampleMode();
        page->UpdateAllControls(1);
        click(c.button);
        EXPECT_EQ(settings(*dev).nSampleRateIndex, c.index);
        EXPECT_EQ(item<QComboBox>(Page::IDC_SAMPLE_RATE)->currentIndex(), c.index);
        // The clock's controls follow the sample mode.
        EXPECT_EQ(enabled(Page::IDC_CLOCK_PERIOD), c.index == 0);
        // Index 0 and only index 0 puts the analyzer into external clock mode.
        EXPECT_EQ(dev->app->ThisDeviceSampleModeIsEXTClockMode(), c.index == 0 ? 1 : 0);
    }
}

TEST_F(LaNormalPageTest, AnotherMemoryDepthKeepsTheTriggerPositionWithinIt) {
    choose(Page::IDC_MEMORY, 1); // 4K
    auto* slider = item<CBitmapSlider>(Page::IDC_TRIGGER_POSITION);
    // Setting the position alone does not write the setting; the release that follows commits it
    // and announces it once.
    slider->SetSliderPos(3000);
    slider->released(); // as the mouse lets it go
    ASSERT_EQ(settings(*dev).llTriggerBar, 3000);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    choose(Page::IDC_MEMORY, 0); // 2K
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 0);
    // Going back to 2K clamps 3000 to 2047, the last position of 2048 samples.
    EXPECT_EQ(settings(*dev).llTriggerBar, 2047);
    EXPECT_EQ(slider->maximum(), 2047);
    // The spin's arrow up takes the next larger depth, its arrow down the next smaller one; at 2K
    // the arrow down does nothing.
    auto* spin = item(Page::IDC_MEMORY_SPIN);
    // The spin's buttons are found by their object names.
    QTest::mouseClick(spin->findChild<QToolButton*>(QStringLiteral("Control1058Down")), Qt::LeftButton);
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 0);
    QTest::mouseClick(spin->findChild<QToolButton*>(QStringLiteral("Control1058Up")), Qt::LeftButton);
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 1);
    EXPECT_EQ(settings(*dev).llTriggerBar, 2047) << "kept: it lies within 4K";
    QTest::mouseClick(spin->findChild<QToolButton*>(QStringLiteral("Control1058Down")), Qt::LeftButton);
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 0);
    // A depth change asks for reprogramming.
    EXPECT_TRUE(reconfigured());
}

// The memory list holds every depth of the analyzer: 2K and 4K and those Property Setup offers. A
// depth set there shows, a refresh of the page (as the channel page's Apply asks) keeps it, and a
// number the list does not have is refused, never stored.
TEST_F(LaNormalPageTest, TheMemoryListShowsEveryDepthAndKeepsIt) {
    auto* memory = item<QComboBox>(Page::IDC_MEMORY);
    QStringList entries;
    for (int i = 0; i < memory->count(); ++i)
        entries << memory->itemText(i);
    // The list has no 8K, so its index is not the stored memory number: 64K is number 5 but entry
    // 4.
    EXPECT_EQ(entries, (QStringList{"2K", "4K", "16K", "32K", "64K", "128K"}));
    change(*dev, [](LaDeviceSetting& s) { s.usMemorySizeNumber = 5; }); // 64K
    page->UpdateAllControls(1);
    EXPECT_EQ(comboText(Page::IDC_MEMORY), QStringLiteral("64K"));
    // 64K samples give a trigger range of 0..65535.
    EXPECT_EQ(item<CBitmapSlider>(Page::IDC_TRIGGER_POSITION)->maximum(), 65535);
    // The refresh the channel page's Apply sends must not reset a depth that only the settings
    // changed.
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 5);
    EXPECT_EQ(comboText(Page::IDC_MEMORY), QStringLiteral("64K"));
    choose(Page::IDC_MEMORY, 1);
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 1);
    choose(Page::IDC_MEMORY, 5);
    // Entry 5, 128K, is stored as memory number 6.
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 6);
    // Number 2 has no entry and -1 is no number; both leave number 6 and its display as they are.
    page->ApplyMemoryNumber(2); // 8K
    page->ApplyMemoryNumber(-1);
    EXPECT_EQ(settings(*dev).usMemorySizeNumber, 6);
    EXPECT_EQ(comboText(Page::IDC_MEMORY), QStringLiteral("128K"));
}

// The threshold by its preset list, its edit and its knob: the list, the edit and the knob always
// show the same voltage, the knob's middle the edit's text; only the user's own preset opens the
// edit.
TEST_F(LaNormalPageTest, TheThresholdByPresetEditAndKnob) {
    struct Case {
        const char* name;
        std::function<void(LaNormalPageTest&)> use;
        // voltage: the expected trigger voltage; user: the expected user-defined voltage; preset:
        // the list's expected index; editable: whether the edit should be open.
        float voltage;
        float user;
        int preset;
        bool editable;
    };
    const Case cases[] = {
        {"a family's preset", [](LaNormalPageTest& t) { t.choose(Page::IDC_THRESHOLD_PRESET, 4); }, 2.5f, 5.0f, 4,
         false},
        {"TTL(5V) chosen after another family",
         [](LaNormalPageTest& t) {
             t.choose(Page::IDC_THRESHOLD_PRESET, 4);
             t.choose(Page::IDC_THRESHOLD_PRESET, 0);
         },
         5.0f, 5.0f, 0, false},
        {"2.5 typed is the LVCMOS(2.5V) family and the edit stays open",
         [](LaNormalPageTest& t) {
             t.choose(Page::IDC_THRESHOLD_PRESET, threshold::UserDefinePreset);
             t.type(Page::IDC_THRESHOLD_EDIT, QStringLiteral("2.5"));
         },
         2.5f, 2.5f, 4, true},
        {"3.3 V typed is the LVTTL family",
         [](LaNormalPageTest& t) {
             t.choose(Page::IDC_THRESHOLD_PRESET, threshold::UserDefinePreset);
             t.type(Page::IDC_THRESHOLD_EDIT, QStringLiteral("3.3"));
         },
         3.3f, 3.3f, 1, false},
        {"4.0 V typed is the user's own and stays editable",
         [](LaNormalPageTest& t) {
             t.choose(Page::IDC_THRESHOLD_PRESET, threshold::UserDefinePreset);
             t.type(Page::IDC_THRESHOLD_EDIT, QStringLiteral("4.0"));
         },
         4.0f, 4.0f, threshold::UserDefinePreset, true},
        {"the knob turned down ten codes from 5 V",
         [](LaNormalPageTest& t) { t.keys(Page::IDC_THRESHOLD_KNOB, Qt::Key_Down, 10); },
         static_cast<float>(threshold::CodeToVoltage(245)), static_cast<float>(threshold::CodeToVoltage(245)),
         threshold::UserDefinePreset, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from 5 V for both voltages, and the reconfigure event is reset after
        // the reload, so no case depends on another.
        change(*dev, [](LaDeviceSetting& s) { s.fTriggerVoltage = s.fUserDefineVoltage = 5.0f; });
        page->UpdateAllControls(1);
        dev->app->ReConfigEvent()->reset();
        c.use(*this);
        EXPECT_FLOAT_EQ(settings(*dev).fTriggerVoltage, c.voltage);
        EXPECT_FLOAT_EQ(settings(*dev).fUserDefineVoltage, c.user);
        EXPECT_EQ(item<QComboBox>(Page::IDC_THRESHOLD_PRESET)->currentIndex(), c.preset);
        // The edit shows two decimals; the tolerance covers that rounding.
        EXPECT_NEAR(editText(Page::IDC_THRESHOLD_EDIT).toDouble(), c.voltage, 0.005);
        EXPECT_EQ(item<CKnobCtrl>(Page::IDC_THRESHOLD_KNOB)->GetPos(),
                  Page::ThresholdCodeToKnob(threshold::VoltageToCode(c.voltage)));
        // The knob's own text and the edit's text must match exactly.
        EXPECT_EQ(item<CKnobCtrl>(Page::IDC_THRESHOLD_KNOB)->ValueText().toStdString(),
                  editText(Page::IDC_THRESHOLD_EDIT).toStdString());
        if (c.preset != 1) { // the edit of a value typed keeps its state until the next reload
            EXPECT_EQ(enabled(Page::IDC_THRESHOLD_EDIT), c.editable);
        }
        EXPECT_TRUE(reconfigured());
        EXPECT_TRUE(boxes.empty());
    }
}

// Typed values outside their range are refused with the range: the setting stays, the focus too.
TEST_F(LaNormalPageTest, TypedValuesOutsideTheirRangeAreRefused) {
    // The user's own threshold, a count to type (normal run) and the external clock: every edit open.
    change(*dev, [](LaDeviceSetting& s) { s.fTriggerVoltage = s.fUserDefineVoltage = 2.2f; });
    // The 2.2 V threshold opens the threshold edit, the run type click (auto to normal) the count,
    // and sampling index 0 the clock period.
    page->UpdateAllControls(1);
    click(Page::IDC_RUN_TYPE);
    choose(Page::IDC_SAMPLE_RATE, 0);
    const LaDeviceSetting before = settings(*dev);
    const QString clockRule = QStringLiteral("5nS~1S");
    struct Case {
        int edit;
        const char* typed;
        QString box;
    };
    const Case cases[] = {
        {Page::IDC_TRIGGER_COUNT, "0", text(1186) + QStringLiteral("1~65535")},
        {Page::IDC_TRIGGER_COUNT, "65536", text(1186) + QStringLiteral("1~65535")},
        {Page::IDC_THRESHOLD_EDIT, "5.5", text(1186) + QStringLiteral("1.200000~5.000000")},
        {Page::IDC_THRESHOLD_EDIT, "1.1", text(1186) + QStringLiteral("1.200000~5.000000")},
        {Page::IDC_CLOCK_PERIOD, "2ns", text(1221) + clockRule},
        {Page::IDC_CLOCK_PERIOD, "4ns", text(1221) + clockRule},
        {Page::IDC_CLOCK_PERIOD, "2s", text(1221) + clockRule},
        {Page::IDC_CLOCK_PERIOD, "1.5s", text(1221) + clockRule},
        {Page::IDC_CLOCK_PERIOD, "fast", text(1221) + clockRule},
        // Timed in whole nanoseconds: 10.5 ns would be taken as 10 ns and shown as 10.5.
        {Page::IDC_CLOCK_PERIOD, "10.5ns", text(1221) + clockRule},
        {Page::IDC_CLOCK_PERIOD, "20.0005us", text(1221) + clockRule},
        {Page::IDC_CLOCK_PERIOD, "10,5ns", text(1221) + clockRule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        type(c.edit, QString::fromLatin1(c.typed));
        // Exactly one box for each refused value.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.box);
        // The focus stays in the edit so the user can correct the value.
        EXPECT_TRUE(item(c.edit)->hasFocus());
        // Escape puts the shown value back.
        QTest::keyClick(item(c.edit), Qt::Key_Escape);
        // The click on the rate frame then takes the focus away from the edit with nothing refused
        // left in it; processEvents lets that change of focus be handled before the next case.
        click(Page::IDC_RATE_FRAME);
        QCoreApplication::processEvents();
    }
    const LaDeviceSetting after = settings(*dev);
    // After every refusal the stored values and the texts shown are still those from before.
    EXPECT_EQ(after.usTriggerCount, before.usTriggerCount);
    EXPECT_EQ(after.fTriggerVoltage, before.fTriggerVoltage);
    EXPECT_EQ(after.sEXTClockPeriod, before.sEXTClockPeriod);
    EXPECT_EQ(editText(Page::IDC_CLOCK_PERIOD), QString::fromStdString(before.sEXTClockPeriod));
    EXPECT_EQ(editText(Page::IDC_TRIGGER_COUNT), QString::number(before.usTriggerCount));
}

TEST_F(LaNormalPageTest, AfterARefusalTheNextValueTypedReplacesTheRefusedText) {
    using corvanta::test::RefusedThenTaken;
    // A refused value, then a value with a leading zero: "035" is stored as 35, and "04" is shown
    // as "4.00".
    const RefusedThenTaken cases[] = {
        {"trigger count", Page::IDC_TRIGGER_COUNT, "0", true, "035", "35",
         [&] { return settings(*dev).usTriggerCount == 35; }},
        {"threshold", Page::IDC_THRESHOLD_EDIT, "5.5", true, "04", "4.00",
         [&] { return settings(*dev).fTriggerVoltage == 4.0f; }},
        {"external clock period", Page::IDC_CLOCK_PERIOD, "2ns", true, "20ns", "20ns",
         [&] { return settings(*dev).sEXTClockPeriod == "20ns"; }},
    };
    // Every edit open: the user's own threshold, a count to type (normal run), the external clock.
    change(*dev, [](LaDeviceSetting& s) { s.fTriggerVoltage = s.fUserDefineVoltage = 2.2f; });
    page->UpdateAllControls(1);
    click(Page::IDC_RUN_TYPE);
    choose(Page::IDC_SAMPLE_RATE, 0);
    for (const RefusedThenTaken& c : cases)
        corvanta::test::expectRefusedTextReplaced(item<QLineEdit>(c.edit), c, boxes);
}

TEST_F(LaNormalPageTest, ARunTypeChangeIsReadAtTheNextCaptureWithoutReprogramming) {
    // The forced trigger is set first to show that returning to auto clears it.
    change(*dev, [](LaDeviceSetting& s) { s.bForcedTrigger = 1; });
    const int expected[] = {corvanta::LA_RUN_NORMAL, corvanta::LA_RUN_SINGLE, corvanta::LA_RUN_AUTO};
    for (int runType : expected) {
        SCOPED_TRACE(runType);
        click(Page::IDC_RUN_TYPE);
        EXPECT_EQ(settings(*dev).nRunType, runType);
        // Each click moves to the next run type, and the caption follows as text 1191 plus the
        // type.
        EXPECT_EQ(buttonText(Page::IDC_RUN_TYPE), text(1191 + static_cast<unsigned>(runType)));
        EXPECT_EQ(enabled(Page::IDC_TRIGGER_COUNT), runType != corvanta::LA_RUN_AUTO);
        // The run type is read at the next capture, so no reprogramming is asked for.
        EXPECT_FALSE(reconfigured());
    }
    EXPECT_EQ(settings(*dev).bForcedTrigger, 0) << "back to auto: the forced trigger is forgotten";
}

TEST_F(LaNormalPageTest, TheTriggerSourceEnablesItsInputs) {
    ASSERT_FALSE(enabled(Page::IDC_TRIGGER_COUNT));
    // Switching to the external source disables the trigger output and its signal list.
    click(Page::IDC_TRIGGER_SOURCE_NEXT); // LA to EXT
    EXPECT_EQ(settings(*dev).nTriggerSource, 1);
    EXPECT_TRUE(reconfigured());
    EXPECT_EQ(comboText(Page::IDC_TRIGGER_SOURCE), QStringLiteral("EXT"));
    EXPECT_TRUE(enabled(Page::IDC_EXT_TRIGGER));
    EXPECT_FALSE(enabled(Page::IDC_TRIGGER_OUT));
    EXPECT_FALSE(enabled(Page::IDC_TRIGGER_OUT_SIGNAL));
    EXPECT_TRUE(enabled(Page::IDC_TRIGGER_COUNT)) << "a source change opens the count, even in auto";
    // A refresh reloads the controls, and in auto the count is disabled again.
    page->windowMessage(corvanta::WMU_PAGE_REFRESH, 0, 0);
    EXPECT_FALSE(enabled(Page::IDC_TRIGGER_COUNT)) << "until the next reload";

    click(Page::IDC_TRIGGER_SOURCE_NEXT); // back to LA
    EXPECT_EQ(settings(*dev).nTriggerSource, 0);
    EXPECT_FALSE(enabled(Page::IDC_EXT_TRIGGER));
    EXPECT_TRUE(enabled(Page::IDC_TRIGGER_OUT));
    EXPECT_FALSE(enabled(Page::IDC_TRIGGER_OUT_SIGNAL)) << "the output is off";
    click(Page::IDC_TRIGGER_OUT);
    EXPECT_EQ(settings(*dev).bEnableTriggerOut, 1);
    EXPECT_TRUE(enabled(Page::IDC_TRIGGER_OUT_SIGNAL));
}

// The channel page's Apply reaches the settings page: it reloads its controls.
TEST_F(LaNormalPageTest, TheChannelPagesApplyReloadsTheSettingsPage) {
    CPropSheetBar* bar = dev->app->ControlBar();
    // Page 1 is the channel page, the second page given to the bar.
    ASSERT_TRUE(bar->sheet.SetActivePage(1));
    CTikoLA_Probe_Page* probe = dev->app->ProbePage();
    // With the send handler cleared, messages are only recorded, so the refresh is delivered by
    // hand below, after switching back to the settings page.
    sink.setSendHandler({});
    sink.clear();
    // A change of the channel page's trigger source list enables its Apply button.
    static_cast<QPushButton*>(probe->GetDlgItem(corvanta::CLogicProbePage::IDC_TRIGGER_SOURCE))->click();
    QCoreApplication::processEvents(); // the list's change reaches its buttons
    auto* apply = static_cast<QPushButton*>(probe->GetDlgItem(corvanta::CLogicProbePage::IDC_APPLY));
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_TRUE(reconfigured());
    const auto refresh = sink.messages(corvanta::WMU_PAGE_REFRESH);
    ASSERT_EQ(refresh.size(), 1u);
    ASSERT_EQ(refresh[0].target, page->target());
    ASSERT_TRUE(bar->sheet.SetActivePage(0));
    // Delivering the recorded refresh reloads the controls with the source the channel page set.
    page->windowMessage(refresh[0].message, refresh[0].wParam, refresh[0].lParam);
    EXPECT_EQ(comboText(Page::IDC_TRIGGER_SOURCE), QStringLiteral("EXT"));
    EXPECT_TRUE(enabled(Page::IDC_EXT_TRIGGER));
}

// ---- Procedures ------------------------------------------------------------------------------------

TEST_F(LaNormalPageTest, AutoSetOnAStoppedAnalyzerEndsWithTheCaptureRunning) {
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    // Auto set on a stopped analyzer leaves the capture running, with the run button's caption
    // being text 1084 and both buttons enabled.
    click(Page::IDC_AUTO_SET);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    EXPECT_EQ(buttonText(Page::IDC_RUN_STOP), text(1084));
    EXPECT_TRUE(enabled(Page::IDC_AUTO_SET) && enabled(Page::IDC_RUN_STOP));
    // One request to zoom everything to fit follows.
    EXPECT_EQ(sink.count(corvanta::WMU_ZOOM_ALL_TO_FIT), 1u);
    EXPECT_TRUE(boxes.empty());
    click(Page::IDC_RUN_STOP);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
}

TEST_F(LaNormalPageTest, CalibrationDoesNothingAndSaysItHasFinished) {
    const LaDeviceSetting before = settings(*dev);
    // The answerer presses OK instead of waiting for a user; the previous answerer is put back
    // right after the click so other tests keep theirs.
    const auto previous = CAdjustDlg::setAnswerer([](CAdjustDlg& d) {
        d.button(CAdjustDlg::IDOK)->click();
        return d.result();
    });
    click(Page::IDC_CALIBRATION);
    CAdjustDlg::setAnswerer(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], text(ids::IdsCalibrated));
    // Calibration changes no setting and leaves the analyzer stopped.
    EXPECT_EQ(settings(*dev), before);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    EXPECT_TRUE(dev->app->RunKeyThreadAlive()) << "a stopped analyzer is watched again";
}

TEST_F(LaNormalPageTest, SettingsPageScreenshot) {
    // A state that shows the count, the user's own threshold and a trigger position, for the
    // picture.
    change(*dev, [](LaDeviceSetting& s) {
        s.nRunType = corvanta::LA_RUN_NORMAL;
        s.usTriggerCount = 3;
        s.fTriggerVoltage = s.fUserDefineVoltage = 2.2f;
        s.llTriggerBar = 600;
    });
    page->UpdateAllControls(1);
    dev->app->ControlBar()->resize(720, 470);
    settle(80);
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const QString shown = w->property("text").toString() + w->property("title").toString();
        // A text that failed to load would start with this prefix.
        EXPECT_FALSE(shown.startsWith(QStringLiteral("Error Loading String"))) << w->objectName().toStdString();
    }
    for (auto* b : page->findChildren<QPushButton*>()) {
        // Multi-line captions are skipped: horizontalAdvance measures one line.
        if (!b->text().contains(QLatin1Char('\n'))) {
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << b->text().toStdString();
        }
    }
    ASSERT_TRUE(corvanta::test::saveScreen(dev->app->ControlBar()->grab().toImage(), "la-settings-page.png"));
}

} // namespace
