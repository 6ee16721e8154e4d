/*
 * Drives the mixed-signal device's Normal page, and a little of its probe page, the way the device
 * manager and a user do: window messages and commands sent straight to the page, clicks, keys and
 * typing through PageInput. Checks then look at the device's settings, the simulated instrument's
 * registers, relays, converter outputs and EEPROM, the shared capture store and the messages the
 * recording sink caught. NormalPageTest opens a connected device's bar with short hand-over
 * timeouts. NormalControlsTest adds user input and the message boxes raised. ProgramTest runs each
 * ProgramCase: use the page, press Run, wait until the instrument holds the expected values. Other
 * tests cover language bundles, settings carried to the next device and whether texts fit.
 */
#include "MsoControlBarFixture.h"

#include "controls/FlatButton.h"
#include "kit/CalibrationEeprom.h"
#include "kit/ModuleScales.h"
#include "kit/PageCommand.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ChannelListCtrl.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/testing/NextCapture.h"
#include "pages/MsoPageStrings.h"
#include "store/StoreHandOver.h"
#include "text/UnitText.h"
#include "usb/sim/Signal.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using corvanta::test::settle;
namespace ids = MsoPageStrings;

namespace {

// The Normal page of a device whose bar is open, with the device connected and its acquisition
// handing over quickly (nobody shows its captures here).
class NormalPageTest : public MsoControlBarTest {
protected:
    // Order matters: the device is made and connected before its bar opens, and the page pointer
    // can only be taken after openBar, since NormalPage is null until createBar hands the pages
    // over.
    void SetUp() override {
        MsoControlBarTest::SetUp();
        dev = &makeDevice(1);
        connect(*dev);
        dev->app->SetHandOverTimeouts({50, 50, 50});
        ASSERT_NE(openBar(*dev, 0, 0), nullptr);
        page = dev->app->NormalPage();
        // An unchecked cast: the tests assume the run/stop control is a QPushButton and read its
        // caption and enabled state directly.
        runStop = static_cast<QPushButton*>(page->GetDlgItem(CCMSO_NORMAL::IDC_RUN_STOP));
    }

    // Sends WM_COMMAND with the control id as wParam, as a menu or accelerator would, so the
    // handler runs without the button being clicked.
    void command(unsigned int id) { page->windowMessage(corvanta::WM_COMMAND, id, 0); }
    // True once that exact write string appears anywhere in the simulated USB log, so a test must
    // clearWrites before the step it checks.
    bool forced() const {
        const auto writes = dev->usb->writes();
        return std::find(writes.begin(), writes.end(), "write 142 0x01") != writes.end();
    }

    Device* dev = nullptr;
    CCMSO_NORMAL* page = nullptr;
    QPushButton* runStop = nullptr;
};

TEST_F(NormalPageTest, RunStopCommandStartsAndStopsTheAcquisitionWithItsCaptions) {
    EXPECT_EQ(runStop->text(), text(ids::IdsRunStopped));
    EXPECT_TRUE(runStop->isEnabled());

    // The first command starts a run: the acquisition thread lives and the caption changes to the
    // running text.
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    EXPECT_TRUE(dev->app->AcquisitionThreadAlive());
    EXPECT_EQ(runStop->text(), text(ids::IdsRunRunning));

    command(CCMSO_NORMAL::IDC_RUN_STOP);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    EXPECT_FALSE(dev->app->AcquisitionThreadAlive());
    // Stopping ends the acquisition thread and brings the Run-key watch back.
    EXPECT_TRUE(dev->app->RunKeyThreadAlive()) << "the Run key is watched again";
    EXPECT_EQ(runStop->text(), text(ids::IdsRunStopped));

    // The button does the same as the command.
    runStop->click();
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    // The device manager's Stop All reaches a running device through its page.
    sink.setSendHandler([this](const corvanta::RecordingMessageSink::Message& m) -> std::intptr_t {
        if (m.target == page->target())
            return page->windowMessage(m.message, m.wParam, m.lParam);
        return 0;
    });
    dev->app->StopThisDevice();
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(runStop->text(), text(ids::IdsRunStopped));
    // Cleared before the test ends, so the lambda capturing this does not outlive the fixture.
    sink.setSendHandler({});
}

TEST_F(NormalPageTest, ForceTriggerActsOnlyWhileRunning) {
    dev->usb->clearWrites();
    // While stopped, a forced trigger writes nothing to the instrument.
    command(CCMSO_NORMAL::IDC_FORCE_TRIGGER);
    EXPECT_FALSE(forced());
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    command(CCMSO_NORMAL::IDC_FORCE_TRIGGER);
    EXPECT_TRUE(forced());
    // Stopped again so the acquisition thread does not outlive the test.
    command(CCMSO_NORMAL::IDC_RUN_STOP);
}

TEST_F(NormalPageTest, ASingleCaptureDoneEndsTheRunAndTheRunKeyIsWatchedAgain) {
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    // A single capture's completion ends the run the same way a second Run/Stop does.
    page->windowMessage(corvanta::WMU_SINGLE_CAPTURE_DONE, 0, 0);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    EXPECT_FALSE(dev->app->AcquisitionThreadAlive());
    EXPECT_TRUE(dev->app->RunKeyThreadAlive());
}

TEST_F(NormalPageTest, StatusTimerCaptionFollowsTheConnectStatus) {
    struct Case {
        int status;
        unsigned int caption;
        bool enabled;
    };
    // The order matters: the unknown status -3 comes right after DISCONNECT, so "left as it was"
    // means still the no-device caption and disabled; the following CONNECTED then shows that the
    // caption does change again.
    const Case cases[] = {
        {CONNECT_STATUS_SUSPEND, ids::IdsRunSuspended, false},
        {CONNECT_STATUS_CONNECTED, ids::IdsRunStopped, true},
        {CONNECT_STATUS_DISCONNECT, ids::IdsRunNoDevice, false},
        {-3, ids::IdsRunNoDevice, false}, // unknown: left as it was
        {CONNECT_STATUS_CONNECTED, ids::IdsRunStopped, true},
        {CONNECT_STATUS_INACTIVE, ids::IdsRunNoDevice, false},
        {CONNECT_STATUS_POWER_NO_GOOD, ids::IdsRunNoDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        dev->app->Status().storeConnectStatus(c.status);
        // Called directly so each case is checked at once, without waiting for the timer.
        page->OnStatusTimer();
        EXPECT_EQ(runStop->text(), text(c.caption));
        EXPECT_EQ(runStop->isEnabled(), c.enabled);
    }
    // The timer itself runs.
    dev->app->Status().storeConnectStatus(CONNECT_STATUS_SUSPEND);
    // Waits one timer period plus 200 ms, long enough for the page's own timer to pick up the
    // suspended status.
    settle(CCMSO_NORMAL::StatusTimerMs + 200);
    EXPECT_EQ(runStop->text(), text(ids::IdsRunSuspended));
    // Put back to connected so the fixture's teardown meets a connected device.
    dev->app->Status().storeConnectStatus(CONNECT_STATUS_CONNECTED);
}

TEST_F(NormalPageTest, WorkStatusTimerHandsTheQueuedCodesToTheDeviceManager) {
    sink.clear();
    dev->app->NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_TRIGGERED);
    // The code reaches the sink only on the page's work-status timer, not at the notify call, so
    // the test polls for up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sink.count(corvanta::WMU_DEVICE_WORK_STATUS) == 1; }, 2000));
    auto reports = sink.messages(corvanta::WMU_DEVICE_WORK_STATUS);
    EXPECT_EQ(reports[0].target, kKivaroPage);
    EXPECT_EQ(reports[0].lParam, WORK_STATUS_TRIGGERED);

    // Several codes within one tick arrive as one: running.
    for (int code : {WORK_STATUS_WAIT_TRIGGER, WORK_STATUS_TRIGGERED, WORK_STATUS_READ_SHOW_WAVE})
        dev->app->NotifyKivaroThisDeviceWorkStatusChange(code);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sink.count(corvanta::WMU_DEVICE_WORK_STATUS) == 2; }, 2000));
    reports = sink.messages(corvanta::WMU_DEVICE_WORK_STATUS);
    // Three codes queued in one tick are reported as WORK_STATUS_RUNNING, not as the last code
    // queued.
    EXPECT_EQ(reports[1].lParam, WORK_STATUS_RUNNING);
    // Delivery empties the queue.
    EXPECT_EQ(dev->app->Status().queuedWorkStatusCount(), 0);
}

TEST_F(NormalPageTest, CursorsDraggedInAViewMakeTheAcquisitionReprogram) {
    for (unsigned int message : {corvanta::WMU_LEVEL_CURSOR_MOVED, corvanta::WMU_OFFSET_CURSOR_MOVED}) {
        SCOPED_TRACE(message);
        ASSERT_TRUE(dev->app->ReConfigEvent());
        // Reset first, then wait(0) polls without blocking: each cursor message on its own must
        // set the reconfigure event.
        dev->app->ReConfigEvent()->reset();
        page->windowMessage(message, 0, 0);
        EXPECT_TRUE(dev->app->ReConfigEvent()->wait(0));
    }
}

TEST_F(MsoControlBarTest, PagesTakeTheirTextsFromTheDevicesBundle) {
    Device& d = makeDevice(1);
    // Replaced before openBar because the pages take their texts from the bundle when they are
    // built.
    d.block->hinstHardWareLibrary = corvanta::LanguageBundle::loadFrom(MSO_PAGES_LANG_SOURCE_DIR, "MSO37128_CHT");
    ASSERT_TRUE(d.block->hinstHardWareLibrary);
    CPropSheetBar* bar = openBar(d, 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(d.app->NormalPage()->caption(), QStringLiteral("一般"));
    EXPECT_EQ(static_cast<QPushButton*>(d.app->NormalPage()->GetDlgItem(CCMSO_NORMAL::IDC_FORCE_TRIGGER))->text(),
              QStringLiteral("強制觸發"));
    EXPECT_EQ(d.app->ProbePage()->caption(), QStringLiteral("探棒"));
}

// ---- The Normal page's controls ----------------------------------------------------------------

// The page of a connected device, driven as a user drives it: clicks, keys and typing.
class NormalControlsTest : public NormalPageTest, public corvanta::test::PageInput {
public:
    void SetUp() override {
        NormalPageTest::SetUp();
        // Binds PageInput's click, choose, keys and type helpers to this page.
        setInputPage(page);
    }
    // Polls the event without waiting; tests reset it before the step they check.
    bool reconfigured() const { return dev->app->ReConfigEvent()->wait(0); }
};

// What the instrument holds after the page was used and Run pressed: registers (number, value),
// relays and converter words (mask, 10-bit code).
struct ProgramCase {
    const char* name;
    std::function<void(NormalControlsTest&)> use;
    // (register number, value) pairs that must all read back from the instrument.
    std::vector<std::pair<int, int>> registers;
    // -1 means the relays are not checked.
    int relays = -1;
    // (mask, code) pairs; the instrument's converter output is compared with the code shifted left
    // by two, so code 512 must read 2048.
    std::vector<std::pair<int, int>> converters;
};

class ProgramTest : public NormalControlsTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, WhatThePageSetIsWhatTheInstrumentIsProgrammedWith) {
    const ProgramCase& c = GetParam();
    c.use(*this);
    // Each case's use must leave the device stopped, so the Run press below is what programs the
    // instrument.
    ASSERT_FALSE(dev->app->GetThisDeviceRunStatus());
    auto mso = instruments.back();
    auto holds = [&] {
        for (const auto& [reg, value] : c.registers)
            if (mso->registerValue(static_cast<std::uint8_t>(reg)) != value)
                return false;
        for (const auto& [mask, code] : c.converters)
            if (mso->converterOutput(mask) != code << 2)
                return false;
        return c.relays < 0 || mso->relays() == c.relays;
    };
    click(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    // Programming happens on the acquisition thread, so the predicate is polled for up to 5 s.
    const bool programmed = QTest::qWaitFor(holds, 5000);
    // Stopped before any expectation, so a failing case does not leave the acquisition running.
    click(CCMSO_NORMAL::IDC_RUN_STOP);
    EXPECT_TRUE(programmed);
    for (const auto& [reg, value] : c.registers)
        EXPECT_EQ(mso->registerValue(static_cast<std::uint8_t>(reg)), value) << "register " << reg;
    for (const auto& [mask, code] : c.converters)
        EXPECT_EQ(mso->converterOutput(mask), code << 2) << "converter " << mask;
    if (c.relays >= 0) {
        EXPECT_EQ(mso->relays(), c.relays);
    }
    // gtest streams the message only on failure, so boxes.front() is read only when boxes is not
    // empty.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

// The converter codes Config_Device programs for levels and thresholds.
int offsetCodeOf(double level) {
    // Round-tripping a knob code through IntToOSCO_OffsetVoltage and back gives an expected code
    // that carries whatever rounding the conversion does.
    return CVemora_MApp::OSCO_OffsetVoltageToInt(level);
}

int podACode(float threshold) { // no calibration: V = -threshold + 0.5
    // Example: threshold 2.5 becomes -2.0 V before conversion.
    return CVemora_MApp::LA_TriggerVoltageToInt(-threshold + 0.5f);
}

int podBCode(float threshold) {
    // Positive thresholds become -0.7 t, others -1.1 t: -1.25 gives 1.375 V, and 0 takes the
    // second branch and gives 0 V.
    const float v = threshold > 0 ? -threshold + 0.3f * threshold : -threshold - 0.1f * threshold;
    return CVemora_MApp::LA_TriggerVoltageToInt(v);
}

const ProgramCase kProgramCases[] = {
    {"time_per_division_stepped_back_ten_times",
     [](NormalControlsTest& t) {
         for (int i = 0; i < 10; ++i)
             t.click(CCMSO_NORMAL::IDC_TIME_BACK); // 5 ns/div back to 10 us/div
     },
     {{52, 0x82}, {55, 0}},
     -1,
     {}}, // 25 MHz
    {"volts_per_division_chosen_with_the_keys_and_input_dc",
     [](NormalControlsTest& t) {
         t.choose(CCMSO_NORMAL::IDC_VOLT_PER_DIV, 5); // probe x10: "1 V"
         t.click(CCMSO_NORMAL::IDC_INPUT_MODE);       // ground to DC
     },
     {},
     0x20,
     {}},
    {"analog_rising_edge_with_the_level_raised",
     [](NormalControlsTest& t) {
         t.click(CCMSO_NORMAL::IDC_ANALOG_KIND_NEXT);            // any level to rising
         t.keys(CCMSO_NORMAL::IDC_TRIGGER_LEVEL, Qt::Key_Up, 5); // five codes up
     },
     {{138, 0x15}, {132, 0xFF}, {137, 0}},
     -1,
     {{1, offsetCodeOf(CVemora_MApp::IntToOSCO_OffsetVoltage(512 + 5))}}},
    {"dc_offset_turned_down_drags_the_trigger_along",
     [](NormalControlsTest& t) { t.keys(CCMSO_NORMAL::IDC_DC_OFFSET, Qt::Key_Down, 10); },
     {},
     -1,
     {{2, offsetCodeOf(CVemora_MApp::IntToOSCO_OffsetVoltage(512 - 10))},
      {1, offsetCodeOf(CVemora_MApp::IntToOSCO_OffsetVoltage(512 - 10))}}},
    {"memory_sixteen_k_and_the_trigger_at_the_start",
     [](NormalControlsTest& t) {
         t.choose(CCMSO_NORMAL::IDC_MEMORY, 1);                       // "16K"
         t.keys(CCMSO_NORMAL::IDC_TRIGGER_POSITION, Qt::Key_Home, 1); // position 0
     },
     {{53, 1}, {99, 0}, {100, 0}, {101, 0}, {96, 0x00}, {97, 0x40}, {98, 0}},
     -1,
     {}}, // delay 16384
    {"normal_run_with_a_count_of_three_hundred",
     [](NormalControlsTest& t) {
         t.click(CCMSO_NORMAL::IDC_RUN_TYPE); // auto to normal
         t.type(CCMSO_NORMAL::IDC_TRIGGER_COUNT, QStringLiteral("300"));
     },
     {{140, 300 & 0xFF}, {141, 300 >> 8}, {138, 0x54}},
     -1,
     {}},
    {"pod_thresholds_by_family_and_typed",
     [](NormalControlsTest& t) {
         t.choose(CCMSO_NORMAL::IDC_POD_A_FAMILY, 1); // CMOS(5V): 2.5 V
         t.choose(CCMSO_NORMAL::IDC_POD_B_FAMILY, 13);
         t.type(CCMSO_NORMAL::IDC_POD_B_EDIT, QStringLiteral("-1.25"));
     },
     {},
     -1,
     {{4, podACode(2.5f)}, {8, podBCode(-1.25f)}}},
    {"external_clock_on_the_falling_edge",
     [](NormalControlsTest& t) {
         t.click(CCMSO_NORMAL::IDC_TIME_RATE_MODE);
         t.choose(CCMSO_NORMAL::IDC_SAMPLE_RATE, 0);
         t.choose(CCMSO_NORMAL::IDC_CLOCK_EDGE, 0); // picture 4: code 3
         t.type(CCMSO_NORMAL::IDC_CLOCK_PERIOD, QStringLiteral("20ns"));
     },
     {{52, 9}},
     -1,
     {}},
    {"trigger_output_with_its_second_signal",
     [](NormalControlsTest& t) {
         t.click(CCMSO_NORMAL::IDC_TRIGGER_OUT);
         t.choose(CCMSO_NORMAL::IDC_TRIGGER_OUT_SIGNAL, 1);
     },
     {{143, 3}},
     -1,
     {}},
};

INSTANTIATE_TEST_SUITE_P(NormalPage, ProgramTest, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                             // Each case's name becomes its test name, so names must be unique and
                             // made only of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(NormalControlsTest, ChangesWhileRunningReachTheNextCapture) {
    // A capture's time base and the place of its trigger follow the page: the first sample lies
    // (trigger position + 1) sample periods before the trigger at time 0.
    struct Case {
        int timePerDiv;   // combo entry
        int memoryEntry;  // combo entry
        Qt::Key position; // key on the trigger-position slider
        std::int64_t periodNs;
    };
    const Case cases[] = {
        {17, 0, Qt::Key_Home, 40},   // 10 us/div: 25 MHz; 2K, the trigger at the start
        {15, 1, Qt::Key_End, 200},   // 50 us/div: 5 MHz; 16K, the trigger at the end
        {20, 0, Qt::Key_PageUp, 10}, // 1 us/div and faster: 100 MHz; 2K, a page on
    };
    // The run starts once; every case changes the page while captures keep coming.
    click(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    SharedMemControlHandle* block = dev->block.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timePerDiv);
        choose(CCMSO_NORMAL::IDC_TIME_PER_DIV, c.timePerDiv);
        choose(CCMSO_NORMAL::IDC_MEMORY, c.memoryEntry);
        keys(CCMSO_NORMAL::IDC_TRIGGER_POSITION, c.position, 1);
        const auto* slider = item<CBitmapSlider>(CCMSO_NORMAL::IDC_TRIGGER_POSITION);
        // The slider's actual value is read after the key, so the expectation follows where it
        // really went rather than a predicted position.
        const std::int64_t p = slider->value();
        // Captures go on; one taken after the change shows it.
        bool seen = false;
        // Until a capture taken after the change has come, however slowly the machine runs.
        for (QDeadlineTimer deadline(20'000); !seen && !deadline.hasExpired();) {
            QTest::qWait(5);
            // Taking the store fails while the acquisition holds it; the loop just tries again,
            // and every successful take is released below whatever was found.
            if (!corvanta::StoreHandOver::tryTakeForRead(block))
                continue;
            const ValueChangeStore& store = *block->pSharedMem;
            // Captures with the old period are skipped. Example: period 40 ns and position p = 0
            // need the first change at -40 ns.
            if (store.TimeCount > 0 && store.TimeBase == static_cast<double>(c.periodNs))
                seen = store.ChangeTime[0] == -(p + 1) * c.periodNs;
            corvanta::StoreHandOver::releaseAfterRead(block);
        }
        EXPECT_TRUE(seen) << "no capture with period " << c.periodNs << " and trigger position " << p;
    }
    click(CCMSO_NORMAL::IDC_RUN_STOP);
}

TEST_F(NormalControlsTest, TypedValuesOutsideTheirRangeAreRefusedAndTheOldValueKept) {
    struct Case {
        int edit;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {CCMSO_NORMAL::IDC_TRIGGER_COUNT, "0", "Please enter a number in the range: 1~65535"},
        {CCMSO_NORMAL::IDC_TRIGGER_COUNT, "65536", "Please enter a number in the range: 1~65535"},
        {CCMSO_NORMAL::IDC_TRIGGER_COUNT, "-5", "Please enter a number in the range: 1~65535"},
        {CCMSO_NORMAL::IDC_POD_A_EDIT, "6.5", "Please enter a number in the range: -6.000000~6.000000"},
        {CCMSO_NORMAL::IDC_POD_A_EDIT, "1e3", "Please enter a number in the range: -6.000000~6.000000"},
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "4ns", "Please enter a time within 5nS~1S"},
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "2s", "Please enter a time within 5nS~1S"},
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "1.5s", "Please enter a time within 5nS~1S"},
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "fast", "Please enter a time within 5nS~1S"},
        // Timed in whole nanoseconds: 10.5 ns would be taken as 10 ns and shown as 10.5.
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "10.5ns", "Please enter a time within 5nS~1S"},
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "5.5 ns", "Please enter a time within 5nS~1S"},
        {CCMSO_NORMAL::IDC_CLOCK_PERIOD, "10,5ns", "Please enter a time within 5nS~1S"},
    };
    // The edits are open for typing: normal run, user-defined threshold, external clock.
    click(CCMSO_NORMAL::IDC_RUN_TYPE);
    choose(CCMSO_NORMAL::IDC_POD_A_FAMILY, 13);
    type(CCMSO_NORMAL::IDC_POD_A_EDIT, QStringLiteral("2.2")); // no family's level
    click(CCMSO_NORMAL::IDC_TIME_RATE_MODE);
    choose(CCMSO_NORMAL::IDC_SAMPLE_RATE, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        dev->app->ReConfigEvent()->reset();
        // Each refused entry must raise exactly one box with the range text, keep the focus in the
        // edit and program nothing.
        type(c.edit, QString::fromLatin1(c.typed));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], QString::fromLatin1(c.message));
        EXPECT_TRUE(item(c.edit)->hasFocus()) << "the edit takes the focus back";
        EXPECT_FALSE(reconfigured());
        // Escape after the refusal puts the shown value back without raising another box.
        QTest::keyClick(item(c.edit), Qt::Key_Escape); // puts the shown value back
        EXPECT_EQ(boxes.size(), 1u);
    }
    // After every refusal the settings are still the ones set before the loop: count 1, pod A at
    // 2.2 V and the default clock text.
    EXPECT_EQ(dev->app->Setting().TriggerCount, 1);
    EXPECT_EQ(dev->app->Setting().Threshold[0], 2.2f);
    EXPECT_EQ(dev->app->Setting().ExtClockPeriodText, "10ns");
    EXPECT_EQ(editText(CCMSO_NORMAL::IDC_TRIGGER_COUNT), QStringLiteral("1"));
    EXPECT_EQ(editText(CCMSO_NORMAL::IDC_CLOCK_PERIOD), QStringLiteral("10ns"));

    // The ends of the ranges are taken; an unchanged value programs nothing.
    boxes.clear();
    type(CCMSO_NORMAL::IDC_TRIGGER_COUNT, QStringLiteral("65535"));
    EXPECT_EQ(dev->app->Setting().TriggerCount, 65535);
    EXPECT_TRUE(reconfigured());
    type(CCMSO_NORMAL::IDC_TRIGGER_COUNT, QStringLiteral("65535"));
    // Typing the value already held leaves the event unset, so only real changes reprogram.
    EXPECT_FALSE(reconfigured());
    type(CCMSO_NORMAL::IDC_POD_A_EDIT, QStringLiteral("-6"));
    EXPECT_EQ(dev->app->Setting().Threshold[0], -6.0f);
    EXPECT_EQ(dev->app->Setting().UserThreshold[0], -6.0f) << "a typed threshold is the user's own";
    EXPECT_TRUE(reconfigured());
    // Compared by value, not text: "-6.00" equals the held -6 and changes nothing.
    type(CCMSO_NORMAL::IDC_POD_A_EDIT, QStringLiteral("-6.00"));
    EXPECT_FALSE(reconfigured()) << "the same level changes nothing";
    // "5 ns" with a space is taken while "5.5 ns" was refused above: only whole nanoseconds pass.
    type(CCMSO_NORMAL::IDC_CLOCK_PERIOD, QStringLiteral("5 ns"));
    EXPECT_EQ(dev->app->Setting().ExtClockPeriodNs, 5);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NormalControlsTest, AfterARefusalTheNextValueTypedReplacesTheRefusedText) {
    using corvanta::test::RefusedThenTaken;
    // A reference, so each row's predicate reads the settings at the moment it is called.
    const auto& s = dev->app->Setting();
    // Each row: a refused entry, then a valid one typed over it, its expected shown text and a
    // check of the setting; "035" must show as "35", "02.5" as "2.50".
    const RefusedThenTaken cases[] = {
        {"trigger count", CCMSO_NORMAL::IDC_TRIGGER_COUNT, "0", true, "035", "35",
         [&] { return s.TriggerCount == 35; }},
        {"pod A threshold", CCMSO_NORMAL::IDC_POD_A_EDIT, "6.5", true, "02.5", "2.50",
         [&] { return s.Threshold[0] == 2.5f; }},
        {"pod B threshold", CCMSO_NORMAL::IDC_POD_B_EDIT, "1e3", true, "-1.25", "-1.25",
         [&] { return s.Threshold[1] == -1.25f; }},
        {"external clock period", CCMSO_NORMAL::IDC_CLOCK_PERIOD, "2ns", true, "20ns", "20ns",
         [&] { return s.ExtClockPeriodText == "20ns"; }},
    };
    // Every edit open for typing: normal run, user-defined thresholds, external clock.
    click(CCMSO_NORMAL::IDC_RUN_TYPE);
    choose(CCMSO_NORMAL::IDC_POD_A_FAMILY, 13);
    choose(CCMSO_NORMAL::IDC_POD_B_FAMILY, 13);
    click(CCMSO_NORMAL::IDC_TIME_RATE_MODE);
    choose(CCMSO_NORMAL::IDC_SAMPLE_RATE, 0);
    for (const RefusedThenTaken& c : cases)
        corvanta::test::expectRefusedTextReplaced(item<QLineEdit>(c.edit), c, boxes);
}

TEST_F(NormalControlsTest, EscapePutsTheShownValueBack) {
    click(CCMSO_NORMAL::IDC_RUN_TYPE);
    // Escape ends the typing instead of Enter, so nothing is committed.
    type(CCMSO_NORMAL::IDC_TRIGGER_COUNT, QStringLiteral("77"), Qt::Key_Escape);
    EXPECT_EQ(editText(CCMSO_NORMAL::IDC_TRIGGER_COUNT), QStringLiteral("1"));
    EXPECT_EQ(dev->app->Setting().TriggerCount, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NormalControlsTest, ButtonsStepTheirSettingsAndCaptions) {
    struct Case {
        int button;
        const char* captions[4]; // after each click
    };
    const Case cases[] = {
        {CCMSO_NORMAL::IDC_PROBE, {"x100", "x1000", "x1", "x10"}},
        {CCMSO_NORMAL::IDC_INPUT_MODE, {"DC", "AC", "GND", "DC"}},
        {CCMSO_NORMAL::IDC_RUN_TYPE, {"Normal", "Single", "Auto", "Normal"}},
        {CCMSO_NORMAL::IDC_PERSISTENCE, {"Persist Infinite", "Persist Off", "Persist On", "Persist Infinite"}},
        {CCMSO_NORMAL::IDC_LINE_MODE, {"Dots", "Lines", "Dots", "Lines"}},
        {CCMSO_NORMAL::IDC_TIME_RATE_MODE, {"By Sample Rate", "By Time/Div", "By Sample Rate", "By Time/Div"}},
    };
    // The captions list the state after each click; the probe starts at x10, so the first click
    // shows x100 and the fourth comes back to x10.
    for (const Case& c : cases)
        for (const char* caption : c.captions) {
            click(c.button);
            EXPECT_EQ(buttonText(c.button), QString::fromLatin1(caption)) << c.button;
        }
    // Probe x1000: the list of that factor, the entry kept.
    EXPECT_EQ(dev->app->Setting().ProbeIndex, 1);
    click(CCMSO_NORMAL::IDC_PROBE);
    click(CCMSO_NORMAL::IDC_PROBE);
    EXPECT_EQ(item<QComboBox>(CCMSO_NORMAL::IDC_VOLT_PER_DIV)->itemText(3), QStringLiteral("500V"));
    // The volts-per-division list changes to the x1000 entries while the chosen index stays the
    // same.
    EXPECT_EQ(item<QComboBox>(CCMSO_NORMAL::IDC_VOLT_PER_DIV)->currentIndex(), 0);
}

TEST_F(NormalControlsTest, RunTypeBackToAutoClearsTheForcedTrigger) {
    // Three clicks step Auto to Normal to Single to Auto; only the third, back to Auto, clears
    // ForcedTrigger and disables the count edit.
    for (int step = 0; step < 3; ++step) {
        {
            // Written under the settings mutex, the lock the device threads also take.
            std::lock_guard lock(dev->app->SettingsMutex());
            dev->app->Setting().ForcedTrigger = 1;
        }
        click(CCMSO_NORMAL::IDC_RUN_TYPE);
        EXPECT_EQ(dev->app->Setting().ForcedTrigger, step == 2 ? 0 : 1) << step;
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_TRIGGER_COUNT)->isEnabled(), step != 2);
    }
}

TEST_F(NormalControlsTest, InterpolationForcesTheShortestMemoryAndLocksIt) {
    choose(CCMSO_NORMAL::IDC_MEMORY, 4);
    // The combo entry and MemoryNumber are different numbers: entry 4 holds MemoryNumber 6.
    EXPECT_EQ(dev->app->Setting().MemoryNumber, 6);
    click(CCMSO_NORMAL::IDC_INTERPOLATION);
    EXPECT_EQ(buttonText(CCMSO_NORMAL::IDC_INTERPOLATION), QStringLiteral("Interpolation On"));
    EXPECT_EQ(dev->app->Setting().MemoryNumber, 0);
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_MEMORY)->isEnabled());
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_MEMORY_SPIN)->isEnabled());
    click(CCMSO_NORMAL::IDC_INTERPOLATION);
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_MEMORY)->isEnabled());
    EXPECT_EQ(dev->app->Setting().MemoryNumber, 0) << "the former depth is not brought back";
    // The spin steps the list: up to the next larger depth, down to the next smaller one, nothing
    // beyond the ends.
    auto* down = page->findChild<QToolButton*>(QStringLiteral("Control1058Down"));
    auto* up = page->findChild<QToolButton*>(QStringLiteral("Control1058Up"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(dev->app->Setting().MemoryNumber, 3);
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(dev->app->Setting().MemoryNumber, 0);
}

TEST_F(NormalControlsTest, MemoryDepthKeepsTheTriggerPositionInProportion) {
    auto* slider = item<CBitmapSlider>(CCMSO_NORMAL::IDC_TRIGGER_POSITION);
    // The slider's maximum is the depth less one, 2047 for 2K, and 1023 is its middle.
    EXPECT_EQ(slider->maximum(), 2047);
    EXPECT_EQ(slider->value(), 1023); // 50 %
    choose(CCMSO_NORMAL::IDC_MEMORY, 1);
    EXPECT_EQ(slider->maximum(), 16383);
    // Changing depth keeps the proportion: 1023 × 16384 / 2048 = 8184.
    EXPECT_EQ(slider->value(), 1023 * 16384 / 2048);
    EXPECT_EQ(dev->app->Setting().TriggerBarPos, slider->value());
    // The slider dragged by its thumb: the position is the device's when the mouse lets go.
    sink.clear();
    const QPoint grip = slider->ThumbRect().center();
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(slider, grip - QPoint(60, 0));
    // While the mouse is held the setting stays at 8184; only the release commits the new
    // position, sends one setting-changed message and sets the reconfigure event.
    EXPECT_EQ(dev->app->Setting().TriggerBarPos, 1023 * 8);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, grip - QPoint(60, 0));
    EXPECT_LT(dev->app->Setting().TriggerBarPos, 1023 * 8);
    EXPECT_EQ(dev->app->Setting().TriggerBarPos, slider->value());
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    EXPECT_TRUE(reconfigured());
}

TEST_F(NormalControlsTest, VoltsPerDivisionAppliesAtOnceWhenStoppedAndKeepsTheTriggerVoltage) {
    keys(CCMSO_NORMAL::IDC_TRIGGER_LEVEL, Qt::Key_Up, 20);
    const QString before = editText(CCMSO_NORMAL::IDC_LEVEL_EDIT);
    // Voltage of the trigger cursor before the scale changes, to compare with after.
    const double volts = dev->app->GetThisDeviceVoltageCursorSptr(1)->RealVoltage;
    sink.clear();
    dev->app->ReConfigEvent()->reset();
    click(CCMSO_NORMAL::IDC_VOLT_FORWARD); // 50 V to 20 V per division
    EXPECT_EQ(dev->app->Setting().VoltPerDivIndex, 1);
    // Stopped: the held capture is rescaled and redrawn, the instrument is not touched.
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    EXPECT_FALSE(reconfigured());
    // Stopped: the held capture is rescaled, the instrument untouched, and the trigger voltage
    // moves by at most 5 %.
    EXPECT_NEAR(dev->app->GetThisDeviceVoltageCursorSptr(1)->RealVoltage, volts, 0.05 * std::abs(volts));
    EXPECT_EQ(editText(CCMSO_NORMAL::IDC_LEVEL_EDIT), before);
    // The volts per division as the list shows them, with the steps at the ends ignored.
    click(CCMSO_NORMAL::IDC_VOLT_BACK);
    // The second step back from index 1 hits the end of the list and is ignored.
    click(CCMSO_NORMAL::IDC_VOLT_BACK);
    EXPECT_EQ(dev->app->Setting().VoltPerDivIndex, 0);
    EXPECT_EQ(comboText(CCMSO_NORMAL::IDC_VOLT_PER_DIV), QStringLiteral("50 V"));

    // Running: the acquisition reprograms instead.
    click(CCMSO_NORMAL::IDC_RUN_STOP);
    dev->app->ReConfigEvent()->reset();
    sink.clear();
    // While running the acquisition reprograms, so no setting-changed message is sent for the
    // redraw.
    click(CCMSO_NORMAL::IDC_VOLT_FORWARD);
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 0u) << "the next capture shows it";
    click(CCMSO_NORMAL::IDC_RUN_STOP);
}

TEST_F(NormalControlsTest, TriggerSourceEnablesTheControlsOfItsInputs) {
    struct Case {
        int source;
        bool analogKind, externalKind, output;
        const char* caption;
    };
    // Only the analog source enables the analog trigger kinds, only the external source enables
    // the external kind, and the trigger output is disabled for the external source.
    const Case cases[] = {
        {0, false, false, true, "Logic Trigger"},
        {1, true, false, true, "Analog Trigger"},
        {2, false, true, false, "External Trigger"},
    };
    for (const Case& c : cases) {
        choose(CCMSO_NORMAL::IDC_TRIGGER_SOURCE, c.source);
        EXPECT_EQ(dev->app->Setting().TriggerSource, c.source);
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_ANALOG_KIND)->isEnabled(), c.analogKind) << c.source;
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_ANALOG_KIND_NEXT)->isEnabled(), c.analogKind) << c.source;
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_EXT_KIND)->isEnabled(), c.externalKind) << c.source;
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_TRIGGER_OUT)->isEnabled(), c.output) << c.source;
        EXPECT_EQ(buttonText(CCMSO_NORMAL::IDC_TRIGGER_SOURCE_NEXT), QString::fromLatin1(c.caption));
    }
    // The button steps to the next source, after the last back to the first.
    click(CCMSO_NORMAL::IDC_TRIGGER_SOURCE_NEXT);
    EXPECT_EQ(dev->app->Setting().TriggerSource, 0);
}

TEST_F(NormalControlsTest, RateModeTakesTheTimeControlsPlaces) {
    // Taken before the switch: the sample-rate combo must then sit in exactly this rectangle.
    const QRect timeCombo = item(CCMSO_NORMAL::IDC_TIME_PER_DIV)->geometry();
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_TIME_FRAME)->isVisible());
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_RATE_FRAME)->isVisible());
    click(CCMSO_NORMAL::IDC_TIME_RATE_MODE);
    EXPECT_EQ(dev->app->Setting().TimeBaseMode, 0);
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_TIME_FRAME)->isVisible());
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_SAMPLE_RATE)->isVisible());
    EXPECT_EQ(item(CCMSO_NORMAL::IDC_SAMPLE_RATE)->geometry(), timeCombo);
    EXPECT_EQ(comboText(CCMSO_NORMAL::IDC_SAMPLE_RATE), QStringLiteral("100 MHz"));
    click(CCMSO_NORMAL::IDC_RATE_FORWARD);
    EXPECT_EQ(dev->app->Setting().LASampleRateIndex, 26);
    // The clock controls open in external-clock mode only.
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_CLOCK_PERIOD)->isEnabled());
    // Entry 0 is the external-clock rate, which opens the clock period and edge controls.
    choose(CCMSO_NORMAL::IDC_SAMPLE_RATE, 0);
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_CLOCK_PERIOD)->isEnabled());
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_CLOCK_EDGE)->isEnabled());
    click(CCMSO_NORMAL::IDC_TIME_RATE_MODE);
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_SAMPLE_RATE)->isVisible());
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_CLOCK_PERIOD)->isEnabled());
}

TEST_F(NormalControlsTest, PodKnobSetsAUserDefinedThresholdAndTheFamilyComboFollows) {
    keys(CCMSO_NORMAL::IDC_POD_A_KNOB, Qt::Key_Up, 3); // three codes higher
    // Turning the knob three codes from the TTL level of 1.5 V; the expected level goes through
    // both conversions so it carries their rounding.
    const float level =
        static_cast<float>(CVemora_MApp::IntToLA_TriggerVoltage(CVemora_MApp::LA_TriggerVoltageToInt(1.5f) + 3));
    EXPECT_FLOAT_EQ(dev->app->Setting().Threshold[0], level);
    EXPECT_FLOAT_EQ(dev->app->Setting().UserThreshold[0], level);
    // Entry 13 is the user-defined family, which opens the edit.
    EXPECT_EQ(item<QComboBox>(CCMSO_NORMAL::IDC_POD_A_FAMILY)->currentIndex(), 13);
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_POD_A_EDIT)->isEnabled());
    EXPECT_EQ(editText(CCMSO_NORMAL::IDC_POD_A_EDIT), QString::number(level, 'f', 2));
    choose(CCMSO_NORMAL::IDC_POD_A_FAMILY, 0); // TTL: 1.5 V, the edit closed
    EXPECT_FLOAT_EQ(dev->app->Setting().Threshold[0], 1.5f);
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_POD_A_EDIT)->isEnabled());
    choose(CCMSO_NORMAL::IDC_POD_A_FAMILY, 13); // back to the user's own
    // The user's own level is kept in UserThreshold and comes back when entry 13 is chosen again.
    EXPECT_FLOAT_EQ(dev->app->Setting().Threshold[0], level);
}

TEST_F(NormalControlsTest, TheWholePageIsReachedWhenTheBarIsSmall) {
    // Smaller than the page's content, so both scroll bars must appear.
    page->resize(300, 200);
    settle();
    QScrollArea* scroll = page->scrollArea();
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // Tabbing to a control at the far end brings it into view.
    QWidget* last = item(CCMSO_NORMAL::IDC_KEY_FUNCTION);
    last->setFocus(Qt::TabFocusReason);
    // Asked explicitly as well, then the control must lie wholly inside the viewport.
    scroll->ensureWidgetVisible(last);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    const QRect shown = QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

// Auto Set on a stopped device: the settings the rules give for the signal show in the controls,
// and the acquisition runs afterwards.
TEST_F(NormalControlsTest, AutoSetShowsTheSettingsItFoundAndLeavesTheAcquisitionRunning) {
    dev->app->InitialThisDeviceAutoCalResult(); // as the device manager has it: the set-up measures there
    instruments.back()->setAnalogInput(corvanta::usbsim::Signal::sine(1e3, 1.5));
    ASSERT_TRUE(item(CCMSO_NORMAL::IDC_AUTO_SET)->isEnabled());
    click(CCMSO_NORMAL::IDC_AUTO_SET);
    EXPECT_EQ(dev->app->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    // The entries Auto Set chose for a 1 kHz sine of amplitude 1.5.
    EXPECT_EQ(item<QComboBox>(CCMSO_NORMAL::IDC_VOLT_PER_DIV)->currentIndex(), 3);
    EXPECT_EQ(item<QComboBox>(CCMSO_NORMAL::IDC_TIME_PER_DIV)->currentIndex(), 11);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    EXPECT_EQ(runStop->text(), text(ids::IdsRunRunning));
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_AUTO_SET)->isEnabled() && runStop->isEnabled());
    // Auto Set asks the views once to zoom everything to fit.
    EXPECT_EQ(sink.count(corvanta::WMU_ZOOM_ALL_TO_FIT), 1u);
    EXPECT_TRUE(boxes.empty());

    // A device that went away in between: the user is told.
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    // Stopped, then the instrument taken off the bus, so Auto Set finds no device and raises one
    // box.
    bus->unplug(*instruments.back());
    click(CCMSO_NORMAL::IDC_AUTO_SET);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], text(5066));
}

// Each knob's middle shows the text of its edit, the value the device holds: from the start, after
// thresholds typed, after Auto Set, after the trigger cursor was dragged in a view and after the
// knobs turned. (The offset and trigger edits only show; the pods' take typing.)
TEST_F(NormalControlsTest, EveryKnobShowsTheValueItsEditShows) {
    const auto expectAgreement = [&](const char* after) {
        expectKnobsShowTheirEdits({{CCMSO_NORMAL::IDC_DC_OFFSET, CCMSO_NORMAL::IDC_OFFSET_EDIT},
                                   {CCMSO_NORMAL::IDC_TRIGGER_LEVEL, CCMSO_NORMAL::IDC_LEVEL_EDIT},
                                   {CCMSO_NORMAL::IDC_POD_A_KNOB, CCMSO_NORMAL::IDC_POD_A_EDIT},
                                   {CCMSO_NORMAL::IDC_POD_B_KNOB, CCMSO_NORMAL::IDC_POD_B_EDIT}},
                                  after);
    };
    expectAgreement("from the start");

    choose(CCMSO_NORMAL::IDC_POD_A_FAMILY, 13); // the user's own threshold: the edit opens
    choose(CCMSO_NORMAL::IDC_POD_B_FAMILY, 13);
    type(CCMSO_NORMAL::IDC_POD_A_EDIT, QStringLiteral("2.37"));
    type(CCMSO_NORMAL::IDC_POD_B_EDIT, QStringLiteral("-1.2"));
    EXPECT_FLOAT_EQ(dev->app->Setting().Threshold[0], 2.37f);
    EXPECT_FLOAT_EQ(dev->app->Setting().Threshold[1], -1.2f);
    expectAgreement("after typing");

    dev->app->InitialThisDeviceAutoCalResult();
    instruments.back()->setAnalogInput(corvanta::usbsim::Signal::sine(1e3, 1.5));
    click(CCMSO_NORMAL::IDC_AUTO_SET);
    ASSERT_EQ(dev->app->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    expectAgreement("after Auto Set");

    VoltageCursorData_Struct* trigger = dev->app->GetThisDeviceVoltageCursorSptr(1);
    ASSERT_TRUE(trigger && trigger->pSignal);
    trigger->pSignal->RowEdge[0] = 500; // as the view keeps it: the row's low line and its height
    trigger->pSignal->RowParam[0] = 200;
    sink.clear();
    // Turns pixel 633 into a voltage from the row values set above; the sink only records the
    // cursor-moved message, so the test hands it to the page itself.
    ASSERT_EQ(dev->app->SetThisDeviceVoltageCursorPixelToVoltage(0, trigger, 633), 1);
    const auto moved = sink.messages(corvanta::WMU_LEVEL_CURSOR_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    page->windowMessage(moved[0].message, moved[0].wParam, moved[0].lParam);
    std::string shown;
    corvanta::FormatVoltsText(trigger->RealVoltage, shown);
    // The level edit shows the cursor's voltage in FormatVoltsText's format.
    EXPECT_EQ(editText(CCMSO_NORMAL::IDC_LEVEL_EDIT), QString::fromStdString(shown));
    expectAgreement("after a drag");

    keys(CCMSO_NORMAL::IDC_TRIGGER_LEVEL, Qt::Key_Up, 2);
    keys(CCMSO_NORMAL::IDC_DC_OFFSET, Qt::Key_Down, 3);
    expectAgreement("after the knobs turned");
}

// Auto Set from the deepest memory the user chose, with the trigger at its end: the page and the
// captures that follow keep the 2K memory and the centred trigger the set-up chose.
TEST_F(NormalControlsTest, AutoSetFromSixteenKKeepsTheMemoryAndTriggerItChose) {
    dev->app->InitialThisDeviceAutoCalResult();
    instruments.back()->setAnalogInput(corvanta::usbsim::Signal::sine(1e3, 1.5));
    choose(CCMSO_NORMAL::IDC_MEMORY, 1); // "16K"
    keys(CCMSO_NORMAL::IDC_TRIGGER_POSITION, Qt::Key_End, 1);
    auto* slider = item<CBitmapSlider>(CCMSO_NORMAL::IDC_TRIGGER_POSITION);
    // The trigger sits at the very end of the 16K memory before Auto Set.
    ASSERT_EQ(slider->value(), 16383);
    click(CCMSO_NORMAL::IDC_AUTO_SET);
    ASSERT_EQ(dev->app->LastProcedureOutcome(), corvanta::ProcedureOutcome::Done);
    EXPECT_EQ(item<QComboBox>(CCMSO_NORMAL::IDC_MEMORY)->currentText(), QStringLiteral("2K"));
    EXPECT_EQ(slider->maximum(), 2047);
    EXPECT_EQ(slider->value(), 1023);
    {
        std::lock_guard lock(dev->app->SettingsMutex());
        EXPECT_EQ(dev->app->Setting().MemoryNumber, 0);
        EXPECT_EQ(dev->app->Setting().TriggerBarPos, 1023);
    }
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    // A capture the acquisition takes now (the store is marked first, so the set-up's own last
    // capture does not count): 2K samples, 1023 of them before the trigger.
    SharedMemControlHandle* block = dev->block.get();
    std::int64_t first = 0, end = 0;
    double period = 0.0;
    // Reads the next capture the acquisition takes, not one already in the store.
    const bool captured = corvanta::testing::readNextCapture(block, [&](const ValueChangeStore& store) {
        period = store.TimeBase;
        first = store.ChangeTime[0];
        end = store.EndTime;
    });
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_TRUE(captured);
    // The trigger lies between two samples, and the comparator's hysteresis band switches it up to
    // a sample after the level's crossing: within two sample periods of its place.
    EXPECT_NEAR(static_cast<double>(first), -1024 * period, 2 * period);
    // 2048 samples starting near -1024 periods end near +1024; 1026 allows the same two-period
    // slack, while a 16K capture would end far beyond it.
    EXPECT_LE(static_cast<double>(end), 1026 * period) << "at most 2K samples";
}

// Calibrate: Cancel leaves everything; calibrating a stopped device leaves only the Run-key watch
// running and says it has finished; the factory restore of a fresh instrument says there is none.
TEST_F(NormalControlsTest, CalibrationRunsWhatTheQuestionAnswersAndSaysHowItEnded) {
    // Installs an answerer that clicks the given button and returns the dialog's result;
    // setAnswerer returns the one it replaced.
    auto answer = [](int id) {
        return CAdjustDlg::setAnswerer([id](CAdjustDlg& d) {
            d.button(id)->click();
            return d.result();
        });
    };
    const auto instrument = instruments.back();
    // The first call's return is kept so the former answerer can be put back at the end.
    const CAdjustDlg::Answerer previous = answer(CAdjustDlg::IDC_RESTORE_FACTORY);
    click(CCMSO_NORMAL::IDC_CALIBRATION);
    ASSERT_EQ(boxes.size(), 1u);
    // A fresh instrument has no factory calibration to restore, and the user is told with text
    // 5065.
    EXPECT_EQ(boxes[0], text(5065)) << "no factory calibration yet";

    answer(CAdjustDlg::IDCANCEL);
    click(CCMSO_NORMAL::IDC_CALIBRATION);
    EXPECT_EQ(boxes.size(), 1u);
    // Cancel writes nothing: block 2 still lacks the calibration mark.
    EXPECT_FALSE(corvanta::calibrationeeprom::hasMagic(instrument->eepromBlock(2).data()));

    answer(CAdjustDlg::IDOK);
    instrument->setLogicInput(0, corvanta::usbsim::Signal::open());
    instrument->setLogicInput(9, corvanta::usbsim::Signal::open());
    click(CCMSO_NORMAL::IDC_CALIBRATION);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], text(ids::IdsCalibrated));
    EXPECT_TRUE(corvanta::calibrationeeprom::hasMagic(instrument->eepromBlock(1).data()));
    // A finished calibration writes block 1 and the same contents to block 2.
    EXPECT_EQ(instrument->eepromBlock(2), instrument->eepromBlock(1));
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    EXPECT_TRUE(dev->app->RunKeyThreadAlive());
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_CALIBRATION)->isEnabled() && runStop->isEnabled());
    // Put back so later tests meet dialogs answered the usual way.
    CAdjustDlg::setAnswerer(previous);
}

TEST_F(NormalControlsTest, AutoSetAndCalibrationFollowTheConnectStatus) {
    // Baseline while connected: both buttons open.
    page->OnStatusTimer();
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_AUTO_SET)->isEnabled());
    EXPECT_TRUE(item(CCMSO_NORMAL::IDC_CALIBRATION)->isEnabled());
    const struct {
        int status;
        bool enabled;
    } cases[] = {{CONNECT_STATUS_SUSPEND, false},
                 {-3, false},
                 {CONNECT_STATUS_CONNECTED, true},
                 {CONNECT_STATUS_DISCONNECT, false},
                 {-3, false}};
    for (const auto& c : cases) {
        dev->app->SetThisDeviceConnectStatus(c.status);
        page->OnStatusTimer(); // -3 leaves the buttons as they were
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_AUTO_SET)->isEnabled(), c.enabled) << c.status;
        EXPECT_EQ(item(CCMSO_NORMAL::IDC_CALIBRATION)->isEnabled(), c.enabled) << c.status;
    }
}

// Save Snapshot copies the next whole capture; Show Snapshot then switches the grey reference and
// its caption says what the next press does.
TEST_F(NormalControlsTest, TheSnapshotButtonsSaveAndShowTheReference) {
    SharedMemControlHandle* block = dev->block.get();
    auto* show = item<QPushButton>(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT);
    EXPECT_FALSE(show->isEnabled());
    EXPECT_EQ(show->text(), text(1198));
    click(CCMSO_NORMAL::IDC_SAVE_SNAPSHOT);
    EXPECT_FALSE(item(CCMSO_NORMAL::IDC_SAVE_SNAPSHOT)->isEnabled());
    // The saved message is only recorded by the sink; the test delivers it to the page below.
    ASSERT_TRUE(sink.waitFor(corvanta::WMU_SNAPSHOT_SAVED));
    const auto saved = sink.messages(corvanta::WMU_SNAPSHOT_SAVED);
    EXPECT_EQ(saved[0].target, page->target());
    page->windowMessage(corvanta::WMU_SNAPSHOT_SAVED, 0, 0);
    // Once the page hears the save, the snapshot is valid and both buttons open again.
    EXPECT_EQ(block->bSnapshotValid, 1);
    EXPECT_TRUE(show->isEnabled() && item(CCMSO_NORMAL::IDC_SAVE_SNAPSHOT)->isEnabled());

    click(CCMSO_NORMAL::IDC_SHOW_SNAPSHOT);
    EXPECT_EQ(block->bShowSnapshot, 1);
    EXPECT_EQ(show->text(), text(1197));
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
    // A full refresh keeps the show state and its caption.
    page->UpdateAllControls(0);
    EXPECT_TRUE(show->isEnabled());
    EXPECT_EQ(show->text(), text(1197));
}

TEST_F(MsoControlBarTest, TheNextDeviceStartsFromWhatTheLastOneWasSetTo) {
    Device& first = makeDevice(1);
    connect(first);
    ASSERT_NE(openBar(first, 0, 0), nullptr);
    CCMSO_NORMAL* page = first.app->NormalPage();
    // Steps the combo with arrow keys until the index is reached, as a user would, so the page's
    // own change handling runs.
    auto choose = [](QWidget* w, int index) {
        auto* combo = static_cast<QComboBox*>(w);
        combo->setFocus();
        while (combo->currentIndex() != index)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    };
    choose(page->GetDlgItem(CCMSO_NORMAL::IDC_TIME_PER_DIV), 12);
    choose(page->GetDlgItem(CCMSO_NORMAL::IDC_VOLT_PER_DIV), 4);
    choose(page->GetDlgItem(CCMSO_NORMAL::IDC_KEY_FUNCTION), 2);
    // The device goes (its settings go to the profile) and another one comes.
    first.app->WriteCurrentSetToProfile();
    first.app->CloseThisDeviceBar();
    Device& second = makeDevice(2);
    connect(second);
    ASSERT_NE(openBar(second, 1, 0), nullptr);
    CCMSO_NORMAL* next = second.app->NormalPage();
    EXPECT_EQ(static_cast<QComboBox*>(next->GetDlgItem(CCMSO_NORMAL::IDC_TIME_PER_DIV))->currentIndex(), 12);
    // Entry 4 of the volts list shows "2 V" at the default probe factor.
    EXPECT_EQ(static_cast<QComboBox*>(next->GetDlgItem(CCMSO_NORMAL::IDC_VOLT_PER_DIV))->currentText(),
              QStringLiteral("2 V"));
    EXPECT_EQ(static_cast<QComboBox*>(next->GetDlgItem(CCMSO_NORMAL::IDC_KEY_FUNCTION))->currentIndex(), 2);
}

// The page in each language: every text there and nothing cut. Written side by side into one
// picture, English on the left.
TEST_F(MsoControlBarTest, NormalPageScreenshotInEnglishAndTraditionalChinese) {
    QImage shots[2];
    const char* bundles[] = {"MSO37128_ENU", "MSO37128_CHT"};
    for (int i = 0; i < 2; ++i) {
        Device& d = makeDevice(1 + i);
        d.block->hinstHardWareLibrary = corvanta::LanguageBundle::loadFrom(MSO_PAGES_LANG_SOURCE_DIR, bundles[i]);
        connect(d);
        CPropSheetBar* bar = openBar(d, i, 1); // floating
        ASSERT_NE(bar, nullptr);
        CCMSO_NORMAL* page = d.app->NormalPage();
        // The page's full size, so nothing is cut by the bar before the texts are measured.
        const QSize full = page->GetPageSize();
        page->resize(full);
        settle(60);
        // Every label, frame and button shows its whole text.
        for (auto* label : page->findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << bundles[i] << " " << label->text().toStdString();
        }
        for (auto* button : page->findChildren<QPushButton*>()) {
            // Buttons without text and the one named Control1057 are not measured.
            if (button->text().isEmpty() || button->objectName() == QStringLiteral("Control1057"))
                continue;
            // Every button keeps 8 px of margin; gradient buttons keep 24 px more for their check
            // mark.
            const int mark = qobject_cast<CGradientButton*>(button) ? 24 : 0; // the check box's mark
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8 - mark)
                << bundles[i] << " " << button->text().toStdString();
        }
        for (auto* group : page->findChildren<QGroupBox*>()) {
            EXPECT_FALSE(group->title().isEmpty()) << group->objectName().toStdString();
            EXPECT_FALSE(group->title().startsWith(QStringLiteral("Error Loading String")));
            // The title plus two spaces must fit the group's width.
            EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title() + QStringLiteral("  ")), group->width());
        }
        for (auto* combo : page->findChildren<QComboBox*>())
            for (int k = 0; k < combo->count(); ++k)
                EXPECT_FALSE(combo->itemText(k).startsWith(QStringLiteral("Error Loading String")));
        shots[i] = page->grab().toImage();
        d.app->CloseThisDeviceBar();
    }
    // The two pictures side by side with a 10 px white gap, as tall as the taller one.
    QImage both(shots[0].width() + shots[1].width() + 10, std::max(shots[0].height(), shots[1].height()),
                QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter p(&both);
        p.drawImage(0, 0, shots[0]);
        p.drawImage(shots[0].width() + 10, 0, shots[1]);
    }
    ASSERT_TRUE(corvanta::test::saveScreen(both, "mso-normal-page.png"));
}

} // namespace
