#include "DsoNormalPageFixture.h"

#include "kit/PageCommand.h"
#include "kit/VoltageCursorData.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/ProcedureTexts.h"
#include "kit/testing/NextCapture.h"
#include "messages/Messages.h"
#include "pages/DsoPageStrings.h"
#include "store/StoreHandOver.h"
#include "text/UnitText.h"

#include <QDeadlineTimer>
#include <QToolButton>

#include <optional>

using corvanta::test::settle;
namespace ids = DsoPageStrings;
namespace texts = corvanta::proceduretexts;
using corvanta::usbsim::DsoInstrument;

namespace {

// What the instrument holds after the page was used and Run pressed: registers (number, value),
// the relay bytes as the instrument decodes them, converter words (mask, 12-bit code).
struct ProgramCase {
    const char* name;
    std::function<void(DsoNormalPageTest&)> use;
    std::vector<std::pair<int, int>> registers;
    int relayInput = -1;
    int relayMode = -1;
    // The converter words, worked out once the page was used (they follow the knobs).
    std::function<std::vector<std::pair<int, int>>(DsoNormalPageTest&)> converters = {};
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramTest : public DsoNormalPageTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, WhatThePageSetIsWhatTheInstrumentIsProgrammedWith) {
    const ProgramCase& c = GetParam();
    c.use(*this);
    ASSERT_FALSE(dev->app->GetThisDeviceRunStatus());
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    const auto dso = instruments.back();
    std::vector<std::pair<int, int>> converters;
    if (c.converters)
        converters = c.converters(*this);
    auto holds = [&] {
        for (const auto& [reg, value] : c.registers)
            if (dso->registerValue(static_cast<std::uint8_t>(reg)) != value)
                return false;
        for (const auto& [mask, code] : converters)
            if (dso->converterOutput(mask) != code)
                return false;
        return (c.relayInput < 0 || dso->relayInputByte() == c.relayInput) &&
               (c.relayMode < 0 || dso->relayModeByte() == c.relayMode);
    };
    click(CDSO5300_Normal::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    const bool programmed = QTest::qWaitFor(holds, 5000);
    click(CDSO5300_Normal::IDC_RUN_STOP);
    EXPECT_TRUE(programmed);
    for (const auto& [reg, value] : c.registers)
        EXPECT_EQ(dso->registerValue(static_cast<std::uint8_t>(reg)), value) << "register " << reg;
    for (const auto& [mask, code] : converters)
        EXPECT_EQ(dso->converterOutput(mask), code) << "converter " << mask;
    if (c.relayInput >= 0) {
        EXPECT_EQ(dso->relayInputByte(), c.relayInput);
    }
    if (c.relayMode >= 0) {
        EXPECT_EQ(dso->relayModeByte(), c.relayMode);
    }
}

// The converter word of a level, as the instrument's converters take it.
int code(double level) {
    return CDSO5300App::DSO_DCOffsetVoltageToInt(level);
}

// The level a knob stands for.
double knobLevel(const DsoNormalPageTest& t, int knob) {
    return CDSO5300App::IntToOSCO_TriggerVoltage(4095 - t.item<CKnobCtrl>(knob)->GetPos());
}

const ProgramCase kProgramCases[] = {
    // Time base: 5 ns per division back to 10 us: 25 MHz, one converter per channel.
    {"time_per_division_stepped_ten_times_slower",
     [](DsoNormalPageTest& t) {
         for (int i = 0; i < 10; ++i)
             t.click(CDSO5300_Normal::IDC_TIME_BACK);
         EXPECT_EQ(t.comboText(CDSO5300_Normal::IDC_TIME_PER_DIV), QStringLiteral("10 uSec"));
     },
     {{52, 0x82}, {55, 0}}},
    // Rate mode at 200 MHz: both converters interleave on CH1.
    {"interleaved_two_hundred_megahertz",
     [](DsoNormalPageTest& t) {
         t.click(CDSO5300_Normal::IDC_TIME_RATE_MODE);
         t.choose(CDSO5300_Normal::IDC_SAMPLE_RATE, 25);
     },
     {{52, 0x80}, {55, 1}},
     -1,
     0x34},
    // CH1 at "1 V" (x10: index 5) coupled DC: its attenuator and gain.
    {"ch1_volts_per_division_with_the_keys_and_input_dc",
     [](DsoNormalPageTest& t) {
         t.choose(CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV, 5);
         t.click(CDSO5300_Normal::IDC_CH1_INPUT_MODE); // GND to DC
     },
     {{20, 0x10}},
     0x04},
    // CH2 one step larger than 50 V is nothing; AC coupling at 50 V.
    {"ch2_input_ac",
     [](DsoNormalPageTest& t) {
         t.click(CDSO5300_Normal::IDC_CH2_VOLT_LARGER); // at the end of the list: nothing
         t.click(CDSO5300_Normal::IDC_CH2_INPUT_MODE);
         t.click(CDSO5300_Normal::IDC_CH2_INPUT_MODE);
     },
     {{21, 0x21}},
     0x70},
    {"bandwidth_limit_on_both_channels",
     [](DsoNormalPageTest& t) { t.choose(CDSO5300_Normal::IDC_BANDWIDTH, 3); },
     {},
     -1,
     0x23},
    // CH2 as the source, on its rising edge.
    {"ch2_rising_edge",
     [](DsoNormalPageTest& t) {
         t.choose(CDSO5300_Normal::IDC_TRIGGER_SOURCE, 1);
         t.click(CDSO5300_Normal::IDC_ANALOG_KIND_NEXT); // any level to rising
     },
     {{143, 0x04}, {137, 0x01}}},
    // The external input on its falling edge.
    {"external_falling_edge",
     [](DsoNormalPageTest& t) {
         t.choose(CDSO5300_Normal::IDC_TRIGGER_SOURCE, 2);
         t.choose(CDSO5300_Normal::IDC_EXT_KIND, 2); // picture 5
     },
     {{143, 0x08}, {137, 0x02}}},
    {"trigger_output_with_the_one_kilohertz_signal",
     [](DsoNormalPageTest& t) {
         t.click(CDSO5300_Normal::IDC_TRIGGER_OUT);
         t.choose(CDSO5300_Normal::IDC_TRIGGER_OUT_SIGNAL, 1);
     },
     {{143, 0x03}},
     0x01},
    // A count in normal mode; the rising edge counts (bit 2 of the trigger type).
    {"normal_run_counting_three_hundred_rising_edges",
     [](DsoNormalPageTest& t) {
         t.click(CDSO5300_Normal::IDC_RUN_TYPE);
         t.type(CDSO5300_Normal::IDC_TRIGGER_COUNT, QStringLiteral("300"));
         t.click(CDSO5300_Normal::IDC_ANALOG_KIND_NEXT);
     },
     {{140, 300 & 0xFF}, {141, 300 >> 8}, {137, 0x05}}},
    // A positive pulse between 1 us and 2 us: the two times in 10 ns steps, inside the range.
    {"positive_pulse_inside_a_range",
     [](DsoNormalPageTest& t) {
         t.choose(CDSO5300_Normal::IDC_ANALOG_KIND, 4); // picture 7: condition 6
         EXPECT_TRUE(t.withConditionDialog(CDSO5300_Normal::IDC_TRIGGER_CONDITION, [](CTriggerConditionDlg& d) {
             d.comparison()->setCurrentIndex(6);
             d.time1()->setText(QStringLiteral("1us"));
             d.time2()->setText(QStringLiteral("2 uS"));
             QTest::mouseClick(d.okButton(), Qt::LeftButton);
         }));
     },
     {{128, 100}, {129, 0}, {130, 0}, {131, 200}, {132, 0}, {133, 0}, {137, 0x3A}}},
    // 16K and the trigger at the first sample: 16383 samples after it.
    {"memory_sixteen_k_and_the_trigger_at_the_start",
     [](DsoNormalPageTest& t) {
         t.choose(CDSO5300_Normal::IDC_MEMORY, 3);
         t.keys(CDSO5300_Normal::IDC_TRIGGER_POSITION, Qt::Key_Home, 1);
     },
     {{53, 3}, {99, 0}, {100, 0}, {101, 0}, {96, 0xFF}, {97, 0x3F}, {98, 0}}},
    // Sin(x)/x takes the shortest memory.
    {"interpolation_takes_two_k",
     [](DsoNormalPageTest& t) {
         t.choose(CDSO5300_Normal::IDC_MEMORY, 4);
         t.click(CDSO5300_Normal::IDC_INTERPOLATION);
     },
     {{53, 0}}},
    {"ch1_trigger_level_raised_with_the_knob",
     [](DsoNormalPageTest& t) { t.keys(CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB, Qt::Key_Up, 40); },
     {},
     -1,
     -1,
     [](DsoNormalPageTest& t) {
         const double level = knobLevel(t, CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB);
         EXPECT_GT(level, 0.0);
         return std::vector<std::pair<int, int>>{{1, code(level)}};
     }},
    // The CH2 DC offset lowered drags its trigger along; the converter takes the offset before
    // the channel's gain (x2 at 50 V per division).
    {"ch2_dc_offset_lowered_drags_its_trigger",
     [](DsoNormalPageTest& t) { t.keys(CDSO5300_Normal::IDC_CH2_OFFSET_KNOB, Qt::Key_Down, 60); },
     {},
     -1,
     -1,
     [](DsoNormalPageTest& t) {
         const double level = knobLevel(t, CDSO5300_Normal::IDC_CH2_OFFSET_KNOB);
         EXPECT_LT(level, 0.0);
         return std::vector<std::pair<int, int>>{{4, code(level / 2.0)}, {8, code(level)}};
     }},
};

INSTANTIATE_TEST_SUITE_P(DsoNormalPage, ProgramTest, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             return std::string(info.param.name);
                         });

// A capture taken after a change, while the acquisition runs, shows it: its sample period, where
// its first sample lies before the trigger at time 0, and the level of a grounded channel (its DC
// offset).
TEST_F(DsoNormalPageTest, ChangesWhileRunningReachTheNextCapture) {
    struct Case {
        int timePerDiv;   // combo entry
        int memory;       // combo entry
        Qt::Key position; // key on the trigger-position slider
        int offsetTurns;  // key presses down on CH1's DC-offset knob
        std::int64_t periodNs;
    };
    const Case cases[] = {
        {17, 0, Qt::Key_Home, 0, 40},     // 10 us/div: 25 MHz; 2K, the trigger at the start
        {15, 3, Qt::Key_End, 100, 200},   // 50 us/div: 5 MHz; 16K, the trigger at the end
        {20, 0, Qt::Key_PageUp, 250, 10}, // 1 us/div: 100 MHz; 2K, a page on
    };
    click(CDSO5300_Normal::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    SharedMemControlHandle* block = dev->block.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timePerDiv);
        choose(CDSO5300_Normal::IDC_TIME_PER_DIV, c.timePerDiv);
        choose(CDSO5300_Normal::IDC_MEMORY, c.memory);
        keys(CDSO5300_Normal::IDC_TRIGGER_POSITION, c.position, 1);
        keys(CDSO5300_Normal::IDC_CH1_OFFSET_KNOB, Qt::Key_Down, c.offsetTurns);
        const std::int64_t p = item<CBitmapSlider>(CDSO5300_Normal::IDC_TRIGGER_POSITION)->value();
        const double offset = knobLevel(*this, CDSO5300_Normal::IDC_CH1_OFFSET_KNOB);
        const int grounded = std::clamp(CDSO5300App::AD_VoltageToInt(offset), 0, 255);
        bool seen = false;
        std::optional<StoreInstant> last;
        // Until a capture taken after the change has come, however slowly the machine runs.
        for (QDeadlineTimer deadline(20'000); !seen && !deadline.hasExpired();) {
            QTest::qWait(5);
            if (!corvanta::StoreHandOver::tryTakeForRead(block))
                continue;
            const ValueChangeStore& store = *block->pSharedMem;
            if (store.TimeCount > 0 && store.TimeBase == static_cast<double>(c.periodNs)) {
                const std::vector<StoreInstant> instants = decodeStore(store);
                last = instants.front();
                seen = instants.front().time == -(p + 1) * c.periodNs && instants.front().ch1 == grounded;
            }
            corvanta::StoreHandOver::releaseAfterRead(block);
        }
        EXPECT_TRUE(seen) << "no capture with period " << c.periodNs << ", trigger position " << p << " and CH1 at "
                          << grounded << "; last first instant "
                          << (last ? std::to_string(last->time) + " " + std::to_string(last->ch1) : "none");
    }
    click(CDSO5300_Normal::IDC_RUN_STOP);
}

TEST_F(DsoNormalPageTest, TriggerCountsOutsideTheirRangeAreRefusedAndTheOldCountKept) {
    click(CDSO5300_Normal::IDC_RUN_TYPE); // the count is open in normal mode
    const std::string range = "1~65535";
    for (const char* typed : {"0", "65536", "-5", "abc"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        dev->app->ReConfigEvent()->reset();
        type(CDSO5300_Normal::IDC_TRIGGER_COUNT, QString::fromLatin1(typed));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], text(texts::ValueRange) + QString::fromStdString(range));
        EXPECT_TRUE(item(CDSO5300_Normal::IDC_TRIGGER_COUNT)->hasFocus()) << "the edit takes the focus back";
        EXPECT_FALSE(reconfigured());
        QTest::keyClick(item(CDSO5300_Normal::IDC_TRIGGER_COUNT), Qt::Key_Escape); // shows the count again
        EXPECT_EQ(editText(CDSO5300_Normal::IDC_TRIGGER_COUNT), QStringLiteral("1"));
    }
    EXPECT_EQ(dev->app->Setting().usTrigger_Count, 1);
    boxes.clear();
    type(CDSO5300_Normal::IDC_TRIGGER_COUNT, QStringLiteral("300"));
    EXPECT_EQ(dev->app->Setting().usTrigger_Count, 300);
    EXPECT_TRUE(reconfigured());
    type(CDSO5300_Normal::IDC_TRIGGER_COUNT, QStringLiteral("300"));
    EXPECT_FALSE(reconfigured()) << "the same count changes nothing";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DsoNormalPageTest, AfterARefusalTheNextValueTypedReplacesTheRefusedText) {
    using corvanta::test::RefusedThenTaken;
    const auto& s = dev->app->Setting();
    const RefusedThenTaken cases[] = {
        {"a count below the range", CDSO5300_Normal::IDC_TRIGGER_COUNT, "0", true, "035", "35",
         [&] { return s.usTrigger_Count == 35; }},
        {"no number", CDSO5300_Normal::IDC_TRIGGER_COUNT, "abc", true, "300", "300",
         [&] { return s.usTrigger_Count == 300; }},
    };
    click(CDSO5300_Normal::IDC_RUN_TYPE); // the count is open in normal mode
    for (const RefusedThenTaken& c : cases)
        corvanta::test::expectRefusedTextReplaced(item<QLineEdit>(c.edit), c, boxes);
}

TEST_F(DsoNormalPageTest, ButtonsStepTheirSettingsAndCaptions) {
    struct Case {
        int button;
        const char* captions[4]; // after each click
    };
    const Case cases[] = {
        {CDSO5300_Normal::IDC_CH1_PROBE, {"x100", "x1000", "x1", "x10"}},
        {CDSO5300_Normal::IDC_CH2_INPUT_MODE, {"直流(DC)", "交流(AC)", "接地(GND)", "直流(DC)"}},
        {CDSO5300_Normal::IDC_RUN_TYPE, {"一般模式", "單次觸發\n模式", "自動模式", "一般模式"}},
        {CDSO5300_Normal::IDC_PERSISTENCE,
         {"餘輝模式:\n無限", "餘輝模式:\n關閉", "餘輝模式:\n啟用", "餘輝模式:\n無限"}},
        {CDSO5300_Normal::IDC_LINE_MODE, {"畫點", "畫線", "畫點", "畫線"}},
        {CDSO5300_Normal::IDC_TIME_RATE_MODE, {"取樣率", "時間/格", "取樣率", "時間/格"}},
        {CDSO5300_Normal::IDC_INTERPOLATION, {"Sin(x)/x 開啟", "Sin(x)/x 關閉", "Sin(x)/x 開啟", "Sin(x)/x 關閉"}},
    };
    dev->app->ReConfigEvent()->reset();
    for (const Case& c : cases)
        for (const char* caption : c.captions) {
            click(c.button);
            EXPECT_EQ(buttonText(c.button), QString::fromUtf8(caption)) << c.button;
        }
    // Persistence, run type and line mode are the display's: they do not reprogram. The others do.
    EXPECT_TRUE(reconfigured());
    for (int button :
         {CDSO5300_Normal::IDC_PERSISTENCE, CDSO5300_Normal::IDC_RUN_TYPE, CDSO5300_Normal::IDC_LINE_MODE}) {
        click(button);
        EXPECT_FALSE(reconfigured()) << button;
    }
    // Probe x1000: the list of that factor, the entry kept.
    click(CDSO5300_Normal::IDC_CH1_PROBE);
    click(CDSO5300_Normal::IDC_CH1_PROBE);
    EXPECT_EQ(dev->app->Setting().CH[0].nDSOCHnProbe_Mux, 3);
    EXPECT_EQ(item<QComboBox>(CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV)->itemText(3), QStringLiteral("500V"));
    EXPECT_EQ(item<QComboBox>(CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV)->currentIndex(), 0);
    EXPECT_EQ(comboText(CDSO5300_Normal::IDC_CH2_VOLT_PER_DIV), QStringLiteral("50 V")) << "CH2 keeps x10";
}

TEST_F(DsoNormalPageTest, RunTypeBackToAutoClearsTheForcedTriggerAndClosesTheCount) {
    for (int step = 0; step < 3; ++step) {
        {
            std::lock_guard lock(dev->app->SettingsMutex());
            dev->app->Setting().bForcedTrigger = 1;
        }
        click(CDSO5300_Normal::IDC_RUN_TYPE);
        EXPECT_EQ(dev->app->Setting().bForcedTrigger, step == 2 ? 0 : 1) << step;
        EXPECT_EQ(item(CDSO5300_Normal::IDC_TRIGGER_COUNT)->isEnabled(), step != 2);
    }
}

TEST_F(DsoNormalPageTest, TheTriggerSourceOpensTheConditionsOfItsInput) {
    struct Case {
        int source;
        bool channelCondition, externalCondition, output;
        const char* caption;
    };
    const Case cases[] = {
        {2, false, true, false, "EXT\n觸發"},
        {0, true, false, true, "DSO CH1\n觸發"},
        {1, true, false, true, "DSO CH2\n觸發"},
    };
    click(CDSO5300_Normal::IDC_TRIGGER_OUT); // the output on: its signal opens with it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        choose(CDSO5300_Normal::IDC_TRIGGER_SOURCE, c.source);
        EXPECT_EQ(dev->app->Setting().nSel_Trigger_Source, c.source);
        EXPECT_EQ(item(CDSO5300_Normal::IDC_ANALOG_KIND)->isEnabled(), c.channelCondition);
        EXPECT_EQ(item(CDSO5300_Normal::IDC_ANALOG_KIND_NEXT)->isEnabled(), c.channelCondition);
        EXPECT_EQ(item(CDSO5300_Normal::IDC_EXT_KIND)->isEnabled(), c.externalCondition);
        EXPECT_EQ(item(CDSO5300_Normal::IDC_TRIGGER_OUT)->isEnabled(), c.output);
        EXPECT_EQ(item(CDSO5300_Normal::IDC_TRIGGER_OUT_SIGNAL)->isEnabled(), c.output);
        EXPECT_EQ(buttonText(CDSO5300_Normal::IDC_TRIGGER_SOURCE_NEXT), QString::fromUtf8(c.caption));
    }
    // The button steps to the next source, after the last back to the first.
    click(CDSO5300_Normal::IDC_TRIGGER_SOURCE_NEXT);
    EXPECT_EQ(dev->app->Setting().nSel_Trigger_Source, 2);
    click(CDSO5300_Normal::IDC_TRIGGER_SOURCE_NEXT);
    EXPECT_EQ(dev->app->Setting().nSel_Trigger_Source, 0);

    // The conditions of the channels: the pulse-width dialog opens for the two pulses only.
    const struct {
        int entry;
        int condition;
        bool dialog;
    } conditions[] = {{4, 6, true}, {1, 3, false}, {5, 7, true}, {0, 0, false}};
    for (const auto& c : conditions) {
        choose(CDSO5300_Normal::IDC_ANALOG_KIND, c.entry);
        EXPECT_EQ(dev->app->Setting().ucOSCO_Trigger_Set, c.condition);
        EXPECT_EQ(item(CDSO5300_Normal::IDC_TRIGGER_CONDITION)->isEnabled(), c.dialog) << c.condition;
        EXPECT_EQ(buttonText(CDSO5300_Normal::IDC_ANALOG_KIND_NEXT), QString::number(c.condition + 1));
    }
    // The button steps through the six conditions and round.
    for (int expected : {3, 4, 5, 6, 7, 0}) {
        click(CDSO5300_Normal::IDC_ANALOG_KIND_NEXT);
        EXPECT_EQ(dev->app->Setting().ucOSCO_Trigger_Set, expected);
    }
}

TEST_F(DsoNormalPageTest, MemoryDepthKeepsTheTriggerPositionInProportionAndInterpolationLocksIt) {
    auto* slider = item<CBitmapSlider>(CDSO5300_Normal::IDC_TRIGGER_POSITION);
    const int before = slider->value();
    choose(CDSO5300_Normal::IDC_MEMORY, 2); // 8K
    EXPECT_EQ(dev->app->Setting().usMemory_Size_Number, 2);
    EXPECT_EQ(slider->maximum(), 8191);
    EXPECT_EQ(slider->value(), before * 4);
    EXPECT_EQ(dev->app->Setting().llTriggerBarPos, before * 4);
    // The spin steps the list: up to the next larger depth, down to the next smaller one, nothing
    // beyond the ends.
    auto* up = page->findChild<QToolButton*>(QStringLiteral("Control1058Up"));
    auto* down = page->findChild<QToolButton*>(QStringLiteral("Control1058Down"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(dev->app->Setting().usMemory_Size_Number, 3);
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(dev->app->Setting().usMemory_Size_Number, 0);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(dev->app->Setting().usMemory_Size_Number, 1);

    choose(CDSO5300_Normal::IDC_MEMORY, 6);
    const int relative = slider->value() * 2048 / 131072;
    click(CDSO5300_Normal::IDC_INTERPOLATION);
    EXPECT_EQ(dev->app->Setting().usMemory_Size_Number, 0);
    EXPECT_EQ(comboText(CDSO5300_Normal::IDC_MEMORY), QStringLiteral("2K"));
    EXPECT_EQ(slider->value(), relative) << "the trigger keeps its place in the capture";
    EXPECT_FALSE(item(CDSO5300_Normal::IDC_MEMORY)->isEnabled());
    EXPECT_FALSE(item(CDSO5300_Normal::IDC_MEMORY_SPIN)->isEnabled());
    click(CDSO5300_Normal::IDC_INTERPOLATION);
    EXPECT_TRUE(item(CDSO5300_Normal::IDC_MEMORY)->isEnabled());

    // Releasing the slider places the trigger and redraws.
    sink.clear();
    dev->app->ReConfigEvent()->reset();
    keys(CDSO5300_Normal::IDC_TRIGGER_POSITION, Qt::Key_End, 1);
    EXPECT_EQ(dev->app->Setting().llTriggerBarPos, 2047);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    EXPECT_TRUE(reconfigured());
}

TEST_F(DsoNormalPageTest, RateModeTakesTheTimeControlsPlacesAndTwoHundredMegahertzDisablesCh2) {
    const QRect timeCombo = item(CDSO5300_Normal::IDC_TIME_PER_DIV)->geometry();
    EXPECT_TRUE(item(CDSO5300_Normal::IDC_TIME_FRAME)->isVisible());
    EXPECT_FALSE(item(CDSO5300_Normal::IDC_RATE_FRAME)->isVisible());
    click(CDSO5300_Normal::IDC_TIME_RATE_MODE);
    EXPECT_EQ(dev->app->Setting().bTime_FrequenceModeSel, 0);
    EXPECT_FALSE(item(CDSO5300_Normal::IDC_TIME_FRAME)->isVisible());
    EXPECT_TRUE(item(CDSO5300_Normal::IDC_SAMPLE_RATE)->isVisible());
    EXPECT_EQ(item(CDSO5300_Normal::IDC_SAMPLE_RATE)->geometry(), timeCombo);
    EXPECT_EQ(item(CDSO5300_Normal::IDC_RATE_FORWARD)->geometry(), item(CDSO5300_Normal::IDC_TIME_BACK)->geometry());

    // The fastest rate interleaves both converters on CH1: CH2's bits go dark, the trees are told.
    sink.clear();
    click(CDSO5300_Normal::IDC_RATE_FORWARD);
    EXPECT_EQ(dev->app->Setting().nSampleRate, 25);
    EXPECT_EQ(comboText(CDSO5300_Normal::IDC_SAMPLE_RATE), QStringLiteral("200MHz 5nS"));
    click(CDSO5300_Normal::IDC_RATE_FORWARD); // the end of the list
    EXPECT_EQ(dev->app->Setting().nSampleRate, 25);
    for (const SignalLabel* label : dev->block->SignalLabelArray) {
        if (label->Source >= 8) {
            EXPECT_FALSE(label->Enable) << label->Name;
        }
    }
    ASSERT_EQ(sink.count(corvanta::WMU_SIGNAL_TREES_REFRESH), 1u);
    EXPECT_EQ(sink.messages(corvanta::WMU_SIGNAL_TREES_REFRESH)[0].wParam, 0u) << "the trees repainted only";
    click(CDSO5300_Normal::IDC_RATE_BACK);
    for (const SignalLabel* label : dev->block->SignalLabelArray)
        EXPECT_TRUE(label->Enable) << label->Name;
    click(CDSO5300_Normal::IDC_TIME_RATE_MODE);
    EXPECT_FALSE(item(CDSO5300_Normal::IDC_SAMPLE_RATE)->isVisible());
    EXPECT_TRUE(item(CDSO5300_Normal::IDC_TIME_PER_DIV)->isVisible());
}

TEST_F(DsoNormalPageTest, VoltsPerDivisionAppliesAtOnceWhenStoppedAndKeepsTheTriggerVoltage) {
    keys(CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB, Qt::Key_Up, 30);
    const QString before = editText(CDSO5300_Normal::IDC_CH1_LEVEL_EDIT);
    const double volts = dev->app->GetThisDeviceVoltageCursorSptr(1)->RealVoltage;
    ASSERT_NE(volts, 0.0);
    sink.clear();
    dev->app->ReConfigEvent()->reset();
    click(CDSO5300_Normal::IDC_CH1_VOLT_SMALLER); // 50 V to 20 V per division
    EXPECT_EQ(dev->app->Setting().CH[0].nDSOCHnVoltage_Per_DIV, 1);
    // Stopped: the held capture is rescaled and redrawn, the instrument is not touched.
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    EXPECT_FALSE(reconfigured());
    EXPECT_NEAR(dev->app->GetThisDeviceVoltageCursorSptr(1)->RealVoltage, volts, 0.02 * std::abs(volts));
    EXPECT_EQ(editText(CDSO5300_Normal::IDC_CH1_LEVEL_EDIT), before);
    EXPECT_EQ(comboText(CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV), QStringLiteral("20 V"));

    // Running: the acquisition reprograms instead.
    click(CDSO5300_Normal::IDC_RUN_STOP);
    dev->app->ReConfigEvent()->reset();
    sink.clear();
    click(CDSO5300_Normal::IDC_CH1_VOLT_LARGER);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 0u) << "the next capture shows it";
    click(CDSO5300_Normal::IDC_RUN_STOP);
}

// A cursor dragged in a view (as the device manager hands the drag on): its level follows the
// row, the page's knob and text show it, and the acquisition is told to reprogram.
TEST_F(DsoNormalPageTest, ACursorDraggedInAViewMovesItsKnob) {
    SignalLabel* ch2 = dev->block->SignalLabelArray[1];
    ch2->RowEdge[0] = 500; // as the view keeps it: the row's low line and its height
    ch2->RowParam[0] = 200;
    VoltageCursorData_Struct* trigger = dev->app->GetThisDeviceVoltageCursorSptr(5);
    sink.clear();
    dev->app->ReConfigEvent()->reset();
    ASSERT_EQ(dev->app->SetThisDeviceVoltageCursorPixelToVoltage(0, trigger, 650), 1);
    EXPECT_DOUBLE_EQ(trigger->Voltage, 0.2); // 150 from the low line of a 200 row: a quarter above the centre
    const auto moved = sink.messages(corvanta::WMU_LEVEL_CURSOR_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].target, page->target());
    EXPECT_EQ(moved[0].lParam, 1);
    page->windowMessage(moved[0].message, moved[0].wParam, moved[0].lParam);
    EXPECT_EQ(item<CKnobCtrl>(CDSO5300_Normal::IDC_CH2_TRIGGER_KNOB)->GetPos(), 4095 - code(0.2));
    std::string shown;
    corvanta::FormatVoltsText(trigger->RealVoltage, shown);
    EXPECT_EQ(editText(CDSO5300_Normal::IDC_CH2_LEVEL_EDIT), QString::fromStdString(shown));
    EXPECT_DOUBLE_EQ(trigger->RealVoltage, 0.2 * 50.0 * 10.0);
    EXPECT_TRUE(reconfigured());
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
}

TEST_F(DsoNormalPageTest, TheStatusTimerShowsStandbyAndNoDevice) {
    const struct {
        int status;
        const char* caption;
        bool enabled;
    } cases[] = {
        {CONNECT_STATUS_SUSPEND, "待命", false},
        {CONNECT_STATUS_CONNECTED, "已停止\n按下開始執行", true},
        {CONNECT_STATUS_DISCONNECT, "無裝置", false},
    };
    for (const auto& c : cases) {
        dev->app->Status().storeConnectStatus(c.status);
        settle(CDSO5300_Normal::StatusTimerMs + 100);
        EXPECT_EQ(buttonText(CDSO5300_Normal::IDC_RUN_STOP), QString::fromUtf8(c.caption));
        for (int id : {CDSO5300_Normal::IDC_RUN_STOP, CDSO5300_Normal::IDC_AUTO_SET, CDSO5300_Normal::IDC_CALIBRATION})
            EXPECT_EQ(item(id)->isEnabled(), c.enabled) << id;
    }
    dev->app->Status().storeConnectStatus(CONNECT_STATUS_CONNECTED);
}

// Auto Set on a stopped device: the settings it found for the signal show in the controls, and
// the acquisition runs afterwards.
TEST_F(DsoNormalPageTest, AutoSetShowsWhatItFoundAndLeavesTheAcquisitionRunning) {
    instruments.back()->setChannelInput(0, corvanta::usbsim::Signal::sine(1e3, 1.5));
    click(CDSO5300_Normal::IDC_AUTO_SET);
    EXPECT_EQ(dev->app->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(item<QComboBox>(CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV)->currentIndex(),
              dev->app->Setting().CH[0].nDSOCHnVoltage_Per_DIV);
    EXPECT_EQ(item<QComboBox>(CDSO5300_Normal::IDC_TIME_PER_DIV)->currentIndex(),
              dev->app->Setting().nTime_Per_DIV_Index);
    EXPECT_NE(dev->app->Setting().nTime_Per_DIV_Index, 27) << "a 1 kHz sine is not set up at 5 ns per division";
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    EXPECT_EQ(buttonText(CDSO5300_Normal::IDC_RUN_STOP), text(texts::RunRunning));
    EXPECT_EQ(sink.count(corvanta::WMU_ZOOM_ALL_TO_FIT), 1u);
    EXPECT_TRUE(boxes.empty());
    click(CDSO5300_Normal::IDC_RUN_STOP);
}

// Each knob's middle shows the text of its edit, the value the device holds: from the start, after
// Auto Set, after the trigger cursor was dragged in a view and after the knobs turned. (The
// offset and trigger edits only show: typing there changes nothing.)
TEST_F(DsoNormalPageTest, EveryKnobShowsTheValueItsEditShows) {
    const auto expectAgreement = [&](const char* after) {
        expectKnobsShowTheirEdits({{CDSO5300_Normal::IDC_CH1_OFFSET_KNOB, CDSO5300_Normal::IDC_CH1_OFFSET_EDIT},
                                   {CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB, CDSO5300_Normal::IDC_CH1_LEVEL_EDIT},
                                   {CDSO5300_Normal::IDC_CH2_OFFSET_KNOB, CDSO5300_Normal::IDC_CH2_OFFSET_EDIT},
                                   {CDSO5300_Normal::IDC_CH2_TRIGGER_KNOB, CDSO5300_Normal::IDC_CH2_LEVEL_EDIT}},
                                  after);
    };
    expectAgreement("from the start");

    instruments.back()->setChannelInput(0, corvanta::usbsim::Signal::sine(1e3, 1.5));
    click(CDSO5300_Normal::IDC_AUTO_SET);
    ASSERT_EQ(dev->app->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    click(CDSO5300_Normal::IDC_RUN_STOP);
    expectAgreement("after Auto Set");

    SignalLabel* ch2 = dev->block->SignalLabelArray[1];
    ch2->RowEdge[0] = 500; // as the view keeps it: the row's low line and its height
    ch2->RowParam[0] = 200;
    VoltageCursorData_Struct* trigger = dev->app->GetThisDeviceVoltageCursorSptr(5);
    sink.clear();
    ASSERT_EQ(dev->app->SetThisDeviceVoltageCursorPixelToVoltage(0, trigger, 633), 1);
    const auto moved = sink.messages(corvanta::WMU_LEVEL_CURSOR_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    page->windowMessage(moved[0].message, moved[0].wParam, moved[0].lParam);
    expectAgreement("after a drag");

    keys(CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB, Qt::Key_Up, 2);
    keys(CDSO5300_Normal::IDC_CH2_OFFSET_KNOB, Qt::Key_Down, 3);
    expectAgreement("after the knobs turned");

    type(CDSO5300_Normal::IDC_CH1_LEVEL_EDIT, QStringLiteral("1.5"));
    type(CDSO5300_Normal::IDC_CH2_OFFSET_EDIT, QStringLiteral("-0.2"));
    expectAgreement("after typing");
}

// Auto Set from the deepest memory the user chose, with the trigger at its end: the page and the
// captures that follow keep the 2K memory and the centred trigger the set-up chose.
TEST_F(DsoNormalPageTest, AutoSetFromSixteenKKeepsTheMemoryAndTriggerItChose) {
    instruments.back()->setChannelInput(0, corvanta::usbsim::Signal::sine(1e3, 1.5));
    choose(CDSO5300_Normal::IDC_MEMORY, 3); // "16K"
    keys(CDSO5300_Normal::IDC_TRIGGER_POSITION, Qt::Key_End, 1);
    auto* slider = item<CBitmapSlider>(CDSO5300_Normal::IDC_TRIGGER_POSITION);
    ASSERT_EQ(slider->value(), 16383);
    click(CDSO5300_Normal::IDC_AUTO_SET);
    ASSERT_EQ(dev->app->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(item<QComboBox>(CDSO5300_Normal::IDC_MEMORY)->currentText(), QStringLiteral("2K"));
    EXPECT_EQ(slider->maximum(), 2047);
    EXPECT_EQ(slider->value(), 1023);
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        EXPECT_EQ(dev->app->Setting().usMemory_Size_Number, 0);
        EXPECT_EQ(dev->app->Setting().llTriggerBarPos, 1023);
    }
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    // A capture the acquisition takes now (the store is marked first, so the set-up's own last
    // capture does not count): 2K samples, 1023 of them before the trigger.
    SharedMemControlHandle* block = dev->block.get();
    std::optional<StoreInstant> first, last;
    double period = 0.0;
    const bool captured = corvanta::testing::readNextCapture(block, [&](const ValueChangeStore& store) {
        period = store.TimeBase;
        const std::vector<StoreInstant> instants = decodeStore(store);
        first = instants.front();
        last = instants.back();
    });
    click(CDSO5300_Normal::IDC_RUN_STOP);
    ASSERT_TRUE(captured);
    // The trigger lies between two samples (the read-out places it where the signal crosses the
    // level), and the comparator's hysteresis band switches it up to a sample after that crossing:
    // the first sample is 1024 periods before it, give or take two.
    EXPECT_NEAR(static_cast<double>(first->time), -1024 * period, 2 * period);
    EXPECT_LE(last->time, static_cast<std::int64_t>(1025 * period)) << "at most 2K samples";
}

} // namespace

namespace {

// What the page was set to goes to the model's profile section when the device goes, and the next
// oscilloscope starts from it.
TEST_F(DsoControlBarTest, TheNextOscilloscopeStartsFromWhatTheLastOneWasSetTo) {
    Device& first = makeDevice(1);
    connect(first);
    ASSERT_NE(openBar(first, 0, 0), nullptr);
    const corvanta::test::PageInput firstPage(first.app->NormalPage());
    firstPage.choose(CDSO5300_Normal::IDC_TIME_PER_DIV, 12);
    firstPage.choose(CDSO5300_Normal::IDC_CH2_VOLT_PER_DIV, 4);
    firstPage.click(CDSO5300_Normal::IDC_CH1_PROBE);
    firstPage.choose(CDSO5300_Normal::IDC_KEY_FUNCTION, 2);
    first.app->WriteCurrentSetToProfile();
    first.app->CloseThisDeviceBar();
    EXPECT_EQ(profile->getInt("DSO5300PROBEDEFAULT", "nTime_Per_DIV_Index", -1), 12);

    Device& second = makeDevice(2);
    connect(second);
    ASSERT_NE(openBar(second, 1, 0), nullptr);
    const corvanta::test::PageInput next(second.app->NormalPage());
    EXPECT_EQ(next.comboText(CDSO5300_Normal::IDC_TIME_PER_DIV), QStringLiteral("500 uSec"));
    EXPECT_EQ(next.comboText(CDSO5300_Normal::IDC_CH2_VOLT_PER_DIV), QStringLiteral("2 V"));
    EXPECT_EQ(next.buttonText(CDSO5300_Normal::IDC_CH1_PROBE), QStringLiteral("x100"));
    EXPECT_EQ(next.comboText(CDSO5300_Normal::IDC_CH1_VOLT_PER_DIV), QStringLiteral("500 V"));
    EXPECT_EQ(next.item<QComboBox>(CDSO5300_Normal::IDC_KEY_FUNCTION)->currentIndex(), 2);
}

} // namespace
