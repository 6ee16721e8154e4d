// The wait and calibration dialogs, the auto-set and calibration buttons' sequences on a page
// that records what it is asked to do, and the snapshot buttons over a real control block.
#include "TestSupport.h"

#include "kit/InstrumentProcedureDevice.h"
#include "kit/ModuleHost.h"
#include "kit/WaitDispatch.h"
#include "kit/pages/AdjustDlg.h"
#include "kit/pages/DeviceWaitDlg.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/ProcedureTexts.h"
#include "kit/pages/ScopeProcedures.h"
#include "kit/pages/SnapshotButtons.h"
#include "kit/pages/UiWaitPump.h"

#include "controls/FlatButton.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"
#include "resources/LanguageBundle.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

using corvanta::ProcedureOutcome;
using corvanta::test::settle;
namespace texts = corvanta::proceduretexts;

namespace {

std::shared_ptr<const corvanta::LanguageBundle> testBundle() {
    return corvanta::LanguageBundle::fromText("ProcedureTest", "1197\tHide Snapshot\n"
                                                               "1198\tShow Snapshot\n"
                                                               "1218\tCalibrated.\n"
                                                               "5040\tPlease Wait\n"
                                                               "5041\tWorking...\n"
                                                               "5042\tCalibration\n"
                                                               "5043\tCalibrate now?\n"
                                                               "5044\tCalibrate\n"
                                                               "5045\tRestore Factory\n"
                                                               "5046\tCancel\n"
                                                               "5060\tAuto-set: no answer.\n"
                                                               "5062\tCalibration: no answer.\n"
                                                               "5065\tNo factory calibration.\n");
}

// Answers the calibration question by clicking one of its buttons.
struct AnswerWith {
    explicit AnswerWith(int id) {
        previous = CAdjustDlg::setAnswerer([id, this](CAdjustDlg& d) {
            ++asked;
            d.button(id)->click();
            return d.result();
        });
    }
    ~AnswerWith() { CAdjustDlg::setAnswerer(previous); }
    CAdjustDlg::Answerer previous;
    int asked = 0;
};

// Records the message boxes instead of showing them.
struct Told {
    Told() {
        previous = corvanta::pagebox::setRunner([this](QWidget*, const QString& text, bool) {
            texts.push_back(text);
            return true;
        });
    }
    ~Told() { corvanta::pagebox::setRunner(previous); }
    corvanta::pagebox::Runner previous;
    std::vector<QString> texts;
};

// A page that records the steps asked of it, and what the buttons and the wait window looked like
// while the procedure ran.
class RecordingPage : public ProcedurePageHooks {
public:
    RecordingPage() {
        for (QPushButton** b : {&runStop, &autoSet, &calibrate})
            *b = new QPushButton(&widget);
    }
    std::shared_ptr<const corvanta::LanguageBundle> procedureBundle() const override { return bundle; }
    bool acquisitionRunning() const override { return running; }
    void StopAllDeviceThreads() override {
        steps.push_back("stop");
        running = false;
    }
    void OnRunStop() override {
        steps.push_back(running ? "runstop:stop" : "runstop:start");
        running = !running;
    }
    void startKeyWatch() override { steps.push_back("keywatch"); }
    void UpdateAllControls(int) override { steps.push_back("update"); }
    ProcedureOutcome runAutoSet() override { return during("autoset"); }
    ProcedureOutcome runSelfCalibration() override { return during("calibrate"); }
    ProcedureOutcome runFactoryRestore() override { return during("restore"); }

    ProcedureOutcome during(const char* step) {
        steps.push_back(step);
        if (work)
            work();
        runStopEnabled = runStop->isEnabled();
        autoSetEnabled = autoSet->isEnabled();
        calibrateEnabled = calibrate->isEnabled();
        waitShown = procedures && procedures->waitDialog() && procedures->waitDialog()->isVisible();
        return outcome;
    }

    QWidget widget;
    QPushButton* runStop = nullptr;
    QPushButton* autoSet = nullptr;
    QPushButton* calibrate = nullptr;
    std::shared_ptr<const corvanta::LanguageBundle> bundle = testBundle();
    CScopeProcedures* procedures = nullptr;
    bool running = false;
    ProcedureOutcome outcome = ProcedureOutcome::Done;
    std::function<void()> work; // the procedure itself
    std::vector<std::string> steps;
    bool runStopEnabled = true, autoSetEnabled = true, calibrateEnabled = true, waitShown = false;
};

class ProcedureButtonsTest : public ::testing::Test {
protected:
    ProcedureButtonsTest() : procedures(&page.widget, page, {page.runStop, page.autoSet, page.calibrate}, 1218) {
        page.procedures = &procedures;
        corvanta::ModuleHost::setMessageSink(&sink, kMain);
    }
    ~ProcedureButtonsTest() override { corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{}); }

    static inline const corvanta::MessageTarget kMain{reinterpret_cast<const void*>(0x1000)};
    corvanta::RecordingMessageSink sink;
    RecordingPage page;
    CScopeProcedures procedures;
    Told told;
};

} // namespace

TEST(ProcedureDialogs, TheirTextsComeFromTheDevicesBundleAndTheButtonsGiveTheirResults) {
    CDeviceWaitDlg wait(testBundle());
    EXPECT_EQ(wait.windowTitle(), "Please Wait");
    EXPECT_EQ(wait.text(), "Working...");
    EXPECT_EQ(wait.parent(), nullptr);

    CAdjustDlg adjust(testBundle());
    EXPECT_EQ(adjust.windowTitle(), "Calibration");
    EXPECT_EQ(adjust.button(CAdjustDlg::IDOK)->text(), "Calibrate");
    EXPECT_EQ(adjust.button(CAdjustDlg::IDC_RESTORE_FACTORY)->text(), "Restore Factory");
    EXPECT_EQ(adjust.button(CAdjustDlg::IDCANCEL)->text(), "Cancel");
    for (int id : {CAdjustDlg::IDOK, CAdjustDlg::IDC_RESTORE_FACTORY, CAdjustDlg::IDCANCEL}) {
        AnswerWith answer(id);
        EXPECT_EQ(adjust.DoModal(), id);
    }
    adjust.resize(adjust.sizeHint());
    EXPECT_TRUE(corvanta::test::saveScreen(adjust.grab().toImage(), "calibration-question.png"));

    CDeviceWaitDlg missing(nullptr);
    EXPECT_EQ(missing.text(), "Error Loading String: 5041");
}

// Auto-set on a stopped device: threads stopped first, the buttons off and the wait window up
// while it runs, the controls reloaded, the acquisition started, the panes fitted.
TEST_F(ProcedureButtonsTest, AutoSetRunsBetweenAFullStopAndARestart) {
    procedures.OnAutoSet();
    EXPECT_EQ(page.steps, (std::vector<std::string>{"stop", "autoset", "update", "runstop:start"}));
    EXPECT_FALSE(page.runStopEnabled || page.autoSetEnabled);
    EXPECT_TRUE(page.calibrateEnabled);
    EXPECT_TRUE(page.waitShown);
    EXPECT_EQ(procedures.waitDialog(), nullptr);
    EXPECT_TRUE(page.runStop->isEnabled() && page.autoSet->isEnabled());
    EXPECT_TRUE(page.running);
    EXPECT_EQ(sink.count(corvanta::WMU_ZOOM_ALL_TO_FIT), 1u);
    EXPECT_TRUE(told.texts.empty()) << "a successful auto-set tells nothing";

    page.outcome = ProcedureOutcome::NoAnswer;
    procedures.OnAutoSet();
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_EQ(told.texts[0], "Auto-set: no answer.");
}

// The wait window paints once before the procedure begins. The messages it lets through then find
// the procedure under way, as they do in its own pauses: a request that would take the page or its
// device away (the installer's close, a device's removal) sees the wait and waits its turn.
TEST_F(ProcedureButtonsTest, WhatTheWaitWindowsFirstPaintLetsThroughSeesTheWait) {
    corvanta::UiWaitPump pump;
    for (const bool autoSet : {true, false}) {
        page.steps.clear();
        bool delivered = false, beforeTheWork = false, insideTheWait = false;
        QMetaObject::invokeMethod(
            &page.widget,
            [&] {
                delivered = true;
                beforeTheWork = page.steps.empty();
                insideTheWait = corvanta::insideDispatchingWait();
            },
            Qt::QueuedConnection);
        AnswerWith calibrate(CAdjustDlg::IDOK);
        if (autoSet)
            procedures.OnAutoSet();
        else
            procedures.OnCalibration();
        EXPECT_TRUE(delivered && beforeTheWork) << (autoSet ? "auto-set" : "calibration");
        EXPECT_TRUE(insideTheWait) << (autoSet ? "auto-set" : "calibration");
    }
}

TEST_F(ProcedureButtonsTest, CalibrationFollowsTheAnswerAndRestartsWhatRanBefore) {
    {
        AnswerWith cancel(CAdjustDlg::IDCANCEL);
        procedures.OnCalibration();
        EXPECT_TRUE(page.steps.empty()) << "cancel leaves the device untouched";
        EXPECT_TRUE(told.texts.empty());
    }
    {
        AnswerWith calibrate(CAdjustDlg::IDOK);
        procedures.OnCalibration(); // stopped: only the Run-key watch comes back
        EXPECT_EQ(page.steps, (std::vector<std::string>{"stop", "calibrate", "update", "keywatch"}));
        EXPECT_FALSE(page.runStopEnabled || page.calibrateEnabled);
        EXPECT_TRUE(page.waitShown);
        ASSERT_EQ(told.texts.size(), 1u);
        EXPECT_EQ(told.texts[0], "Calibrated.");
    }
    {
        AnswerWith restore(CAdjustDlg::IDC_RESTORE_FACTORY);
        page.steps.clear();
        page.running = true;
        page.outcome = ProcedureOutcome::NoFactoryBlock;
        procedures.OnCalibration(); // running: the acquisition starts again
        EXPECT_EQ(page.steps, (std::vector<std::string>{"stop", "restore", "update", "runstop:start"}));
        EXPECT_EQ(told.texts.back(), "No factory calibration.") << "a failure is told as such";
    }
    EXPECT_EQ(sink.count(corvanta::WMU_ZOOM_ALL_TO_FIT), 2u);
}

TEST_F(ProcedureButtonsTest, ASecondCalibrationFreesTheFirstQuestion) {
    AnswerWith cancel(CAdjustDlg::IDCANCEL);
    procedures.OnCalibration();
    QPointer<CAdjustDlg> first = procedures.adjustDialog();
    ASSERT_FALSE(first.isNull());
    procedures.OnCalibration();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(procedures.adjustDialog(), nullptr);
    EXPECT_EQ(cancel.asked, 2);
}

TEST(ProcedureOutcomeTexts, EveryFailureHasItsOwnText) {
    using Kind = CScopeProcedures::Kind;
    EXPECT_EQ(CScopeProcedures::outcomeText(Kind::AutoSet, ProcedureOutcome::Done), 0u);
    EXPECT_EQ(CScopeProcedures::outcomeText(Kind::AutoSet, ProcedureOutcome::NoAnswer), texts::AutoSetNoAnswer);
    EXPECT_EQ(CScopeProcedures::outcomeText(Kind::Calibration, ProcedureOutcome::NoAnswer), texts::CalibrationNoAnswer);
    EXPECT_EQ(CScopeProcedures::outcomeText(Kind::Restore, ProcedureOutcome::NoAnswer), texts::RestoreNoAnswer);
    EXPECT_EQ(CScopeProcedures::outcomeText(Kind::AutoSet, ProcedureOutcome::NoFit), texts::AutoSetNoFit);
    EXPECT_EQ(CScopeProcedures::outcomeText(Kind::Calibration, ProcedureOutcome::WriteFailed),
              texts::CalibrationNotStored);
}

// Save disables both buttons and hides the snapshot until the copy is done; Show then switches the
// grey reference and asks the panes to redraw.
TEST(SnapshotButtons, SaveCopiesAWholeCaptureAndShowSwitchesTheReference) {
    corvanta::RecordingMessageSink sink;
    const corvanta::MessageTarget main{reinterpret_cast<const void*>(0x1000)};
    const corvanta::MessageTarget page{reinterpret_cast<const void*>(0x4000)};
    corvanta::ModuleHost::setMessageSink(&sink, main);
    SharedMemControlHandle block;
    ASSERT_EQ(InitialSharedMemCtrlHandle(&block, "TestSnapButtons0_", "snap", "Snap0", 0), 1);
    ASSERT_EQ(CreateDeviceFileMapping(&block), 1);
    QWidget host;
    QPushButton save(&host), show(&host);
    {
        CSnapshotButtons buttons(&block, page, &save, &show, "Hide Snapshot", "Show Snapshot");
        EXPECT_FALSE(show.isEnabled()) << "nothing to show yet";
        EXPECT_EQ(show.text(), "Show Snapshot");

        block.bShowSnapshot = 1;
        buttons.OnSaveSnapshot();
        EXPECT_EQ(block.bShowSnapshot, 0);
        EXPECT_NE(block.pSharedSaveMem, nullptr);
        EXPECT_FALSE(save.isEnabled() || show.isEnabled());

        corvanta::StoreHandOver::makeFree(&block); // a capture written and drawn
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_SNAPSHOT_SAVED));
        EXPECT_EQ(sink.messages(corvanta::WMU_SNAPSHOT_SAVED)[0].target, page);
        buttons.OnSnapshotSaved();
        EXPECT_EQ(block.bSnapshotValid, 1);
        EXPECT_TRUE(save.isEnabled() && show.isEnabled());

        buttons.OnShowSnapshot();
        EXPECT_EQ(block.bShowSnapshot, 1);
        EXPECT_EQ(show.text(), "Hide Snapshot");
        ASSERT_EQ(sink.count(corvanta::WMU_DEVICE_SETTING_CHANGED), 1u);
        EXPECT_EQ(sink.messages(corvanta::WMU_DEVICE_SETTING_CHANGED)[0].target, main);

        // A capture being written: the store is held, so the copy cannot end before the buttons are
        // read (a free store lets it end at once on a busy machine too).
        ASSERT_TRUE(corvanta::StoreHandOver::takeForWrite(&block, 5000));
        buttons.OnSaveSnapshot(); // a new snapshot hides the old one at once
        EXPECT_EQ(block.bShowSnapshot, 0);
        EXPECT_EQ(show.text(), "Show Snapshot");
        EXPECT_FALSE(show.isEnabled());
        // The capture written and drawn (a pane that finds the store taken skips its redraw): the
        // copy, which waited for that, goes on.
        corvanta::StoreHandOver::publish(&block);
        if (corvanta::StoreHandOver::tryTakeForRead(&block))
            corvanta::StoreHandOver::releaseAfterRead(&block);
        ASSERT_TRUE(sink.waitFor(corvanta::WMU_SNAPSHOT_SAVED, 2));
    }
    CloseSharedMemCtrlHandle(&block);
    corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
}

namespace {

// An instrument that answers every step at once: the procedure's own sleeps are all it waits.
struct InstantInstrument {
    int GetDevice() { return 1; }
    void Stop_Device() {}
    void Close_Device() {}
    void CloseUSB() {}
    std::recursive_mutex& SettingsMutex() { return mutex; }
    bool Reset_Device() { return true; }
    bool Config_Device(int) { return true; }
    bool Initial_Device() { return true; }
    int Start_Device() { return 1; }
    int Get_Device_Status(int) { return 1; }
    struct StatusRegister {
        std::uint8_t StatusReg = 1; // the capture is complete
    };
    StatusRegister& Registers() { return registers; }
    int Set_Force_Trigger(int) { return 1; }
    std::recursive_mutex mutex;
    StatusRegister registers;
};

} // namespace

// A calibration polls its instrument on the window's thread for seconds: the wait window is on the
// screen with its text meanwhile (what a grab of it holds, taken on that thread in the middle of
// the work, is the window drawn afresh), and no timer runs, so the page's timers do not drive the
// instrument in between.
TEST_F(ProcedureButtonsTest, TheWaitWindowShowsItsTextWhileTheProcedurePolls) {
    corvanta::UiWaitPump pump;
    InstantInstrument instrument;
    bool working = false;
    int ticksWhileWorking = 0;
    QTimer pageTimer;
    QObject::connect(&pageTimer, &QTimer::timeout, [&] { ticksWhileWorking += working ? 1 : 0; });
    pageTimer.start(5);
    bool looked = false, lookedWhileWorking = false, textOnScreen = false;
    const auto look = [&] {
        looked = true;
        lookedWhileWorking = working;
        CDeviceWaitDlg* wait = procedures.waitDialog();
        const QLabel* label = wait ? wait->findChild<QLabel*>() : nullptr;
        if (!label)
            return;
        const auto rgb = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage onScreen = rgb(wait->screen()->grabWindow(wait->winId()));
        const QImage drawn = rgb(wait->grab());
        textOnScreen =
            onScreen.size() == drawn.size() && onScreen.copy(label->geometry()) == drawn.copy(label->geometry());
        corvanta::test::saveScreen(onScreen, "wait-window-while-polling.png");
    };
    page.work = [&] {
        corvanta::InstrumentProcedureDevice<corvanta::ProcedureDevice, InstantInstrument> device(instrument);
        working = true;
        // A look posted now is taken only if the procedure's sleeps let the window's messages through.
        QMetaObject::invokeMethod(&page.widget, look, Qt::QueuedConnection);
        // The procedure polls until the look was taken and the page's timer has fallen due (it would
        // have ticked had the sleeps let timers through); the guard ends one whose sleeps never do.
        QElapsedTimer polling;
        polling.start();
        while (!(looked && (ticksWhileWorking > 0 || pageTimer.remainingTime() == 0)) && polling.elapsed() < 60'000)
            device.sleepMs(1);
        working = false;
    };
    AnswerWith calibrate(CAdjustDlg::IDOK);
    procedures.OnCalibration();
    settle(50); // a look not taken during the procedure is taken now
    EXPECT_TRUE(looked && lookedWhileWorking) << "the window's thread handled its messages during the procedure";
    EXPECT_TRUE(textOnScreen);
    EXPECT_EQ(ticksWhileWorking, 0);
}
