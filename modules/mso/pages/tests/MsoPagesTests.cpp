#include "MsoControlBarFixture.h"

#include "kit/PageCommand.h"
#include "pages/MsoPageStrings.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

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
    void SetUp() override {
        MsoControlBarTest::SetUp();
        dev = &makeDevice(1);
        connect(*dev);
        dev->app->SetHandOverTimeouts({50, 50, 50});
        ASSERT_NE(openBar(*dev, 0, 0), nullptr);
        page = dev->app->NormalPage();
        runStop = static_cast<QPushButton*>(page->GetDlgItem(CCMSO_NORMAL::IDC_RUN_STOP));
    }

    void command(unsigned int id) { page->windowMessage(corvanta::WM_COMMAND, id, 0); }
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

    command(CCMSO_NORMAL::IDC_RUN_STOP);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    EXPECT_TRUE(dev->app->AcquisitionThreadAlive());
    EXPECT_EQ(runStop->text(), text(ids::IdsRunRunning));

    command(CCMSO_NORMAL::IDC_RUN_STOP);
    EXPECT_EQ(dev->app->GetThisDeviceRunStatus(), 0);
    EXPECT_FALSE(dev->app->AcquisitionThreadAlive());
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
    sink.setSendHandler({});
}

TEST_F(NormalPageTest, ForceTriggerActsOnlyWhileRunning) {
    dev->usb->clearWrites();
    command(CCMSO_NORMAL::IDC_FORCE_TRIGGER);
    EXPECT_FALSE(forced());
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
    command(CCMSO_NORMAL::IDC_FORCE_TRIGGER);
    EXPECT_TRUE(forced());
    command(CCMSO_NORMAL::IDC_RUN_STOP);
}

TEST_F(NormalPageTest, ASingleCaptureDoneEndsTheRunAndTheRunKeyIsWatchedAgain) {
    command(CCMSO_NORMAL::IDC_RUN_STOP);
    ASSERT_EQ(dev->app->GetThisDeviceRunStatus(), 1);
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
        page->OnStatusTimer();
        EXPECT_EQ(runStop->text(), text(c.caption));
        EXPECT_EQ(runStop->isEnabled(), c.enabled);
    }
    // The timer itself runs.
    dev->app->Status().storeConnectStatus(CONNECT_STATUS_SUSPEND);
    settle(CCMSO_NORMAL::StatusTimerMs + 200);
    EXPECT_EQ(runStop->text(), text(ids::IdsRunSuspended));
    dev->app->Status().storeConnectStatus(CONNECT_STATUS_CONNECTED);
}

TEST_F(NormalPageTest, WorkStatusTimerHandsTheQueuedCodesToTheDeviceManager) {
    sink.clear();
    dev->app->NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_TRIGGERED);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sink.count(corvanta::WMU_DEVICE_WORK_STATUS) == 1; }, 2000));
    auto reports = sink.messages(corvanta::WMU_DEVICE_WORK_STATUS);
    EXPECT_EQ(reports[0].target, kKivaroPage);
    EXPECT_EQ(reports[0].lParam, WORK_STATUS_TRIGGERED);

    // Several codes within one tick arrive as one: running.
    for (int code : {WORK_STATUS_WAIT_TRIGGER, WORK_STATUS_TRIGGERED, WORK_STATUS_READ_SHOW_WAVE})
        dev->app->NotifyKivaroThisDeviceWorkStatusChange(code);
    ASSERT_TRUE(QTest::qWaitFor([this] { return sink.count(corvanta::WMU_DEVICE_WORK_STATUS) == 2; }, 2000));
    reports = sink.messages(corvanta::WMU_DEVICE_WORK_STATUS);
    EXPECT_EQ(reports[1].lParam, WORK_STATUS_RUNNING);
    EXPECT_EQ(dev->app->Status().queuedWorkStatusCount(), 0);
}

TEST_F(NormalPageTest, CursorsDraggedInAViewMakeTheAcquisitionReprogram) {
    for (unsigned int message : {corvanta::WMU_LEVEL_CURSOR_MOVED, corvanta::WMU_OFFSET_CURSOR_MOVED}) {
        SCOPED_TRACE(message);
        ASSERT_TRUE(dev->app->ReConfigEvent());
        dev->app->ReConfigEvent()->reset();
        page->windowMessage(message, 0, 0);
        EXPECT_TRUE(dev->app->ReConfigEvent()->wait(0));
    }
}

TEST_F(MsoControlBarTest, PagesTakeTheirTextsFromTheDevicesBundle) {
    Device& d = makeDevice(1);
    d.block->hinstHardWareLibrary = corvanta::LanguageBundle::loadFrom(MSO_PAGES_LANG_SOURCE_DIR, "MSO37128_CHT");
    ASSERT_TRUE(d.block->hinstHardWareLibrary);
    CPropSheetBar* bar = openBar(d, 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(d.app->NormalPage()->caption(), QStringLiteral("一般"));
    EXPECT_EQ(static_cast<QPushButton*>(d.app->NormalPage()->GetDlgItem(CCMSO_NORMAL::IDC_FORCE_TRIGGER))->text(),
              QStringLiteral("強制觸發"));
    EXPECT_EQ(d.app->ProbePage()->caption(), QStringLiteral("探棒"));
}

// ---- The probe page ------------------------------------------------------------------------------

class ProbePageTest : public MsoControlBarTest {
protected:
    void SetUp() override {
        MsoControlBarTest::SetUp();
        dev = &makeDevice(1);
        probe.SetThisDeviceApp(dev->app.get());
        probe.resize(700, 400);
    }

    void fill() {
        probe.list()->clear();
        probe.FillProbeList(1);
    }
    QTreeWidgetItem* row(const QString& name) const {
        const auto found = probe.list()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? nullptr : found.front();
    }
    QString sketched(const char* name) const {
        return QString::fromStdString(dev->block->strSketchName) + QLatin1Char('\\') + QString::fromLatin1(name);
    }
    SignalLabel* label(const std::string& name) const {
        for (SignalLabel* l : dev->block->SignalLabelArray)
            if (l->Name == name)
                return l;
        return nullptr;
    }

    Device* dev = nullptr;
    MSOPROBE_Page probe;
};

TEST_F(ProbePageTest, ListsBusesWithTheirBitsTheAnalogChannelAndTheTriggerInputs) {
    label(dev->app->ProbeDefault().sLAName + "_A1")->SketchName = 0; // shown under the device's short name
    fill();
    QTreeWidget* list = probe.list();
    ASSERT_EQ(list->columnCount(), 21);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("8")); // pod B's channel 17
    EXPECT_EQ(list->headerItem()->text(11), QStringLiteral("0"));
    EXPECT_EQ(list->headerItem()->text(20), QStringLiteral("0")); // pod A's channel 0

    ASSERT_EQ(list->topLevelItemCount(), 5);
    const char* attributes[] = {"Bus", "Bus", "DSO", "Trigger In", "Ext Clock In"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(1), QString::fromLatin1(attributes[i])) << i;
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("EXT Trigger In"));
    EXPECT_EQ(list->topLevelItem(4)->text(0), QStringLiteral("EXT Clock"));

    // Pod A: bits 0..8 on channels 0..8; the top bit is numbered highest; every channel any level.
    QTreeWidgetItem* podA = list->topLevelItem(0);
    ASSERT_EQ(podA->childCount(), 9);
    EXPECT_TRUE(podA->isExpanded());
    QTreeWidgetItem* a0 = podA->child(0);
    EXPECT_EQ(a0->data(0, MSOPROBE_Page::RoleChannel).toInt(), 0);
    EXPECT_EQ(a0->text(0), QString::fromStdString(dev->app->ProbeDefault().sLAName + "_A0"));
    EXPECT_EQ(podA->child(1)->text(0),
              QString::fromStdString(dev->block->strSketchName + "\\" + dev->app->ProbeDefault().sLAName + "_A1"));
    EXPECT_EQ(a0->text(1), QStringLiteral("Bus Bit 8"));
    EXPECT_EQ(podA->child(8)->text(1), QStringLiteral("Bus Bit 0"));
    EXPECT_EQ(a0->text(20), QStringLiteral("x"));
    EXPECT_EQ(podA->text(2), QStringLiteral("xxxxxxxxx"));
    EXPECT_EQ(podA->text(20), QStringLiteral("x"));
    // Pod B's bit 0 is channel 9, in column 11.
    EXPECT_EQ(list->topLevelItem(1)->child(0)->data(0, MSOPROBE_Page::RoleChannel).toInt(), 9);
    EXPECT_EQ(list->topLevelItem(1)->child(0)->text(11), QStringLiteral("x"));
    // The analog bus has no bit rows.
    EXPECT_EQ(list->topLevelItem(2)->childCount(), 0);
}

TEST_F(ProbePageTest, TriggerConditionsShowAsTheInstrumentTreatsThem) {
    // Codes as the register protocol programs them: 1 high, 2 low, 3 rising, 4 falling, 5 either.
    const char* shown[] = {"x", "1", "0", "R", "L", "M"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(MSOPROBE_Page::TriggerCodeText(code), QString::fromLatin1(shown[code])) << code;
    EXPECT_EQ(MSOPROBE_Page::TriggerCodeText(0xFF), QString()); // off

    dev->app->Setting().pTriggerConditions[0] = 1;
    dev->app->Setting().pTriggerConditions[1] = 2;
    dev->app->Setting().DSOTriggerCondition = 3;
    dev->app->Setting().ExtTriggerCondition = 0xFF;
    fill();
    QTreeWidgetItem* podA = probe.list()->topLevelItem(0);
    EXPECT_EQ(podA->child(0)->text(2), QStringLiteral("1"));
    EXPECT_EQ(podA->child(1)->text(2), QStringLiteral("0"));
    EXPECT_EQ(podA->text(2), QStringLiteral("10xxxxxxx"));
    EXPECT_EQ(probe.list()->topLevelItem(2)->text(2), QStringLiteral("R"));
    EXPECT_EQ(probe.list()->topLevelItem(3)->text(2), QString());
}

TEST_F(ProbePageTest, ADisabledBitHasNoChannelAndAGapEndsTheBus) {
    ASSERT_TRUE(dev->block->hFreeMutex->lock(1000));
    label(dev->app->ProbeDefault().sLAName + "_A1")->Enable = 0;
    label(dev->app->ProbeDefault().sLAName + "_B3")->BitIndex = 30; // pod B: bits 0, 1, 2 and then none at 3
    dev->block->hFreeMutex->unlock();
    fill();

    QTreeWidgetItem* podA = probe.list()->topLevelItem(0);
    ASSERT_EQ(podA->childCount(), 9);
    QTreeWidgetItem* a1 = podA->child(1);
    EXPECT_EQ(a1->data(0, MSOPROBE_Page::RoleChannel).toInt(), -1);
    EXPECT_EQ(a1->text(1), QStringLiteral("Bus Bit --"));
    EXPECT_EQ(a1->text(19), QString());
    EXPECT_EQ(podA->child(0)->text(1), QStringLiteral("Bus Bit 7")); // eight bits have channels
    EXPECT_EQ(podA->text(2).size(), 8);
    EXPECT_EQ(probe.list()->topLevelItem(1)->childCount(), 3);
}

TEST_F(ProbePageTest, DoubleModeLeavesTheAnalogChannelOut) {
    dev->app->Setting().SampleMode = 3;
    fill();
    for (int i = 0; i < probe.list()->topLevelItemCount(); ++i)
        EXPECT_NE(probe.list()->topLevelItem(i)->text(1), QStringLiteral("DSO"));
    EXPECT_EQ(probe.list()->topLevelItemCount(), 4);
}

TEST_F(ProbePageTest, AFillWaitsWhileAnotherThreadHoldsTheSignalList) {
    std::atomic<bool> held{false};
    std::thread holder([&] {
        dev->block->hFreeMutex->lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dev->block->hFreeMutex->unlock();
    });
    while (!held)
        std::this_thread::yield();
    const auto started = std::chrono::steady_clock::now();
    fill();
    const auto waited = std::chrono::steady_clock::now() - started;
    holder.join();
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(probe.list()->topLevelItemCount(), 5);
    EXPECT_TRUE(probe.list()->updatesEnabled());
}

} // namespace
