// The acquisition and Run-key threads on the simulated instrument: single shot, the Run key,
// reprogramming, forced triggers, losing the instrument, a main frame that does not answer,
// pause, suspend and resume.
#include "CaptureFixture.h"

#include "kit/DeviceWorker.h"
#include "usb/Clock.h"

#include <algorithm>
#include <atomic>

using capture::FakeUi;
using capture::storedChanges;
using corvanta::usbsim::Signal;
using corvanta::usbsim::UsbOp;
using namespace std::chrono_literals;

namespace {

Signal square(double hz) {
    return Signal::square(hz, 0.0, 3.3, 0.5, 0.0123456);
}

int countWrites(const std::vector<std::string>& writes, const std::string& line) {
    return static_cast<int>(std::count(writes.begin(), writes.end(), line));
}

int bulkReads(const corvanta::usbsim::Instrument& instrument) {
    const auto log = instrument.log();
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const corvanta::usbsim::LogEntry& e) { return e.op == UsbOp::BulkRead && e.ok; }));
}

TEST_F(MsoCaptureTest, SingleShotTakesOneCaptureBeepsAndEndsThroughThePage) {
    makeDevice(true);
    pageRunsTheDevice();
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 2);
    logicTrigger(2);
    ASSERT_TRUE(app->Run_Thread_Device());
    EXPECT_EQ(ui.count(corvanta::WMU_DEVICE_RUN_STARTED), 1u);
    // The page hears that the single capture is done and stops the device, which goes back to
    // watching its Run key.
    ASSERT_TRUE(ui.pumpUntil([&] { return app->GetThisDeviceRunStatus() == 0 && app->RunKeyThreadAlive(); }));
    EXPECT_FALSE(app->AcquisitionThreadAlive());
    EXPECT_EQ(ui.count(corvanta::WMU_DEVICE_NEW_DATA), 1u);
    EXPECT_EQ(ui.shown.load(), 1);
    EXPECT_EQ(beeps.load(), 1);
    EXPECT_EQ(ui.count(corvanta::WMU_SINGLE_CAPTURE_DONE), 1u);
    EXPECT_EQ(bulkReads(*mso), 1);
    EXPECT_EQ(ui.doneAlreadySet.load(), 0);
    // The instrument is left stopped and disabled.
    EXPECT_EQ(mso->registerValue(32) & 0x06, 0);
}

TEST_F(MsoCaptureTest, SingleShotWithoutAPageEndsTheRunByItself) {
    makeDevice(false);
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 2);
    logicTrigger(2);
    ASSERT_TRUE(singleCapture());
    EXPECT_EQ(app->GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(ui.shown.load(), 1);
    EXPECT_EQ(beeps.load(), 1);
    // A new run starts again.
    ASSERT_TRUE(singleCapture());
    EXPECT_EQ(ui.shown.load(), 2);
}

TEST_F(MsoCaptureTest, TheRunKeyStartsAndStopsTheRun) {
    makeDevice(true);
    pageRunsTheDevice();
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 0);
    logicTrigger(2);
    settings([](CVemora_MApp& a) { a.Setting().ExtButtonFunction = 1; });
    ASSERT_TRUE(app->Run_Thread_ReadExtKey());
    ASSERT_TRUE(app->RunKeyThreadAlive());

    mso->pressRunKey();
    ASSERT_TRUE(ui.pumpUntil([&] { return app->GetThisDeviceRunStatus() == 1; }));
    EXPECT_FALSE(app->RunKeyThreadAlive()); // one thread at a time
    ASSERT_TRUE(ui.waitShown(3));

    mso->pressRunKey(); // now seen by the acquisition's poll
    ASSERT_TRUE(ui.pumpUntil([&] { return app->GetThisDeviceRunStatus() == 0 && app->RunKeyThreadAlive(); }));
    EXPECT_FALSE(app->AcquisitionThreadAlive());
    const auto commands = ui.messages(corvanta::WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& m : commands) {
        EXPECT_EQ(m.target, kNormalPage);
        EXPECT_EQ(m.wParam, CVemora_MApp::CommandRunStop);
    }
}

TEST_F(MsoCaptureTest, TheRunKeyForcesATriggerWhenSetSo) {
    makeDevice(true);
    pageRunsTheDevice();
    acquisition(25, 0, 1); // normal run type: no trigger, nothing is forced by the device
    logicTrigger(3);       // an open input: never triggers
    settings([](CVemora_MApp& a) { a.Setting().ExtButtonFunction = 2; });
    ASSERT_TRUE(app->Run_Thread_Device());
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ui.shown.load(), 0);
    mso->pressRunKey();
    ASSERT_TRUE(ui.pumpUntil([&] { return ui.shown.load() >= 1; }));
    EXPECT_EQ(ui.messages(corvanta::WM_COMMAND).front().wParam, CVemora_MApp::CommandForceTrigger);
    EXPECT_EQ(app->GetThisDeviceRunStatus(), 1); // still running
}

TEST_F(MsoCaptureTest, AutoModeForcesAMissingTriggerOncePerCapture) {
    makeDevice();
    acquisition(25, 0, 0);
    logicTrigger(3); // never triggers
    dev->usb->clearWrites();
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.waitShown(4));
    ASSERT_TRUE(app->Stop_Thread_Device(0));
    const int forced = countWrites(dev->usb->writes(), "write 142 0x01");
    const int reads = bulkReads(*mso);
    EXPECT_GE(reads, 4);
    EXPECT_TRUE(forced == reads || forced == reads + 1) << forced << " forces, " << reads << " captures";
}

TEST_F(MsoCaptureTest, AReconfigurationTakesEffectInTheNextCapture) {
    makeDevice();
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 0);
    logicTrigger(2);
    struct Seen {
        double timeBase;
        std::int64_t span;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    ui.onCapture = [&](const ValueChangeStore& s) {
        std::lock_guard lock(mutex);
        seen.push_back({s.TimeBase, s.EndTime - s.ChangeTime[0]});
    };
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.waitShown(3));

    // The captures keep coming while the test changes the setting: those shown before the change
    // began are old, those begun after the device was told are new, and the one shown or under way
    // in between may be either (a busy machine may let the thread finish it any time).
    const auto shownSoFar = [&] {
        std::lock_guard lock(mutex);
        return seen.size();
    };
    const std::size_t before = shownSoFar();
    acquisition(24, 1, 0); // 50 MHz, 4096 samples
    app->ReConfigEvent()->set();
    const std::size_t told = shownSoFar();
    ASSERT_TRUE(ui.waitShown(int(told) + 4));
    ASSERT_TRUE(app->Stop_Thread_Device(0));

    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const bool old = seen[i].timeBase == 10.0 && seen[i].span == 10 * 2048;
        const bool now = seen[i].timeBase == 20.0 && seen[i].span == 20 * 4096;
        EXPECT_TRUE(old || now) << "capture " << i;
        if (i < before) {
            EXPECT_TRUE(old) << "capture " << i;
        }
        if (i > told) {
            EXPECT_TRUE(now) << "capture " << i;
        }
    }
}

TEST_F(MsoCaptureTest, AReconfigurationWhileWaitingForATriggerReprogramsWithoutAReadOut) {
    makeDevice();
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 1);
    logicTrigger(3); // never triggers, and normal mode forces nothing
    ASSERT_TRUE(app->Run_Thread_Device());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(bulkReads(*mso), 0);
    dev->usb->clearWrites();
    logicTrigger(2);
    app->ReConfigEvent()->set();
    ASSERT_TRUE(ui.waitShown(1));
    ASSERT_TRUE(app->Stop_Thread_Device(0));
    const auto writes = dev->usb->writes();
    // Reset, then programmed again with the new edge channel (2, rising), then the capture.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "write 32 0x01");
    EXPECT_EQ(countWrites(writes, "write 137 0x42"), 1);
    EXPECT_GE(bulkReads(*mso), 1);
}

TEST_F(MsoCaptureTest, LosingTheInstrumentEndsTheRunKeepsTheLastCaptureAndNeverHangsAStop) {
    struct Case {
        const char* name;
        bool unplug; // else: a bulk read that delivers too little
        UsbOp op;
        int reg;
        int workStatus; // the last one the page hears; 0 for none expected
    };
    const Case cases[] = {
        {"unplugged at the status read", true, UsbOp::ReadRegister, 33, WORK_STATUS_DISABLE},
        {"unplugged at the read-out", true, UsbOp::BulkRead, -1, 0},
        {"short read-out", false, UsbOp::BulkRead, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDevice();
        mso->setLogicInput(2, square(1e6));
        acquisition(25, 0, 0);
        logicTrigger(2);
        std::mutex mutex;
        std::vector<capture::Change> lastShown;
        ui.onCapture = [&](const ValueChangeStore& s) {
            std::lock_guard lock(mutex);
            lastShown = storedChanges(s);
        };
        const int base = ui.shown.load();
        ASSERT_TRUE(app->Run_Thread_Device());
        ASSERT_TRUE(ui.waitShown(base + 2));
        if (c.unplug)
            bus->faults().unplugOn(c.op, c.reg);
        else
            bus->faults().shortenNextBulkRead(1000);
        ASSERT_TRUE(ended());
        EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
        const auto reports = ui.messages(corvanta::WMU_DEVICE_CONNECT_STATUS);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().lParam, CONNECT_STATUS_DISCONNECT);
        app->CheckNotifyKivaroWorkStatusPipe();
        if (c.workStatus) {
            const auto work = ui.messages(corvanta::WMU_DEVICE_WORK_STATUS);
            ASSERT_FALSE(work.empty());
            EXPECT_EQ(work.back().lParam, c.workStatus);
        }
        // The store still holds the last capture that was shown, and it is free once the frame has
        // given it back (the run ended on the frame's Done, which comes before its Exec).
        ASSERT_TRUE(ui.frameIdle());
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(storedChanges(*block->pSharedMem), lastShown);
        }
        EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*block->pSharedMem));
        ASSERT_TRUE(corvanta::StoreHandOver::tryTakeForRead(block));
        corvanta::StoreHandOver::releaseAfterRead(block);
        const std::int64_t runOut = corvanta::DeviceWorker::waitsRunOut();
        EXPECT_TRUE(app->Stop_Thread_Device(0));
        EXPECT_EQ(corvanta::DeviceWorker::waitsRunOut(), runOut) << "the stop saw the thread end";
        EXPECT_EQ(app->GetThisDeviceRunStatus(), 0);
        // Next case: a fresh instrument and device.
        app->Stop_Thread_ReadExtKey();
        ui.stopFrame();
        ui.onCapture = nullptr;
        bus->faults().clear();
        if (mso->isPlugged())
            bus->unplug(*mso);
    }
}

TEST_F(MsoCaptureTest, AFrameThatNeverAnswersOrKeepsTheStoreDoesNotBlockTheThreadOrItsStop) {
    makeDevice();
    app->SetHandOverTimeouts({.takeStoreMs = 50, .shownMs = 50, .stopGraceMs = 50});
    const std::int64_t runOut = corvanta::DeviceWorker::waitsRunOut();
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 0);
    logicTrigger(2);

    ui.frameMode = FakeUi::Frame::Ignore;
    ASSERT_TRUE(app->Run_Thread_Device());
    const auto announcedBy = [&](std::size_t n) {
        return ui.pumpUntil([&] { return ui.count(corvanta::WMU_DEVICE_NEW_DATA) >= n; });
    };
    ASSERT_TRUE(announcedBy(4)); // captures go on
    EXPECT_TRUE(app->Stop_Thread_Device(0));
    EXPECT_EQ(app->LastRunCounts().shown, 0);

    ASSERT_TRUE(ui.frameIdle());
    ui.frameMode = FakeUi::Frame::Hold; // takes the next capture it can and keeps it
    ASSERT_TRUE(app->Run_Thread_Device());
    // A frame slower than the thread's 50 ms wait for a capture to be shown (a busy machine) finds
    // the store taken back for the next capture: it holds a later one.
    ASSERT_TRUE(ui.pumpUntil([&] { return ui.holding(); }));
    ASSERT_TRUE(ui.frameIdle());
    const std::size_t held = ui.count(corvanta::WMU_DEVICE_NEW_DATA);
    // The thread polls on, dropping what it cannot store: two restarts (each begins with a reset)
    // have a whole hand-over between them that found the store held.
    dev->usb->clearWrites();
    ASSERT_TRUE(ui.pumpUntil([&] { return countWrites(dev->usb->writes(), "write 32 0x01") >= 2; }));
    // Nothing is written while the store is held: at most the announcement of the capture the
    // frame took follows, when the frame took it between its publication and its announcement.
    EXPECT_LE(ui.count(corvanta::WMU_DEVICE_NEW_DATA), held + 1);
    EXPECT_TRUE(app->Stop_Thread_Device(0));
    EXPECT_GT(app->LastRunCounts().dropped, 0);
    EXPECT_EQ(corvanta::DeviceWorker::waitsRunOut(), runOut) << "each stop saw its thread end";
    ASSERT_TRUE(ui.frameIdle());
    ui.releaseHeld();
    // The store comes back to its owner: the next run captures normally.
    ui.frameMode = FakeUi::Frame::Show;
    const int shown = ui.shown.load();
    ASSERT_TRUE(app->Run_Thread_Device());
    EXPECT_TRUE(ui.waitShown(shown + 2));
}

TEST_F(MsoCaptureTest, PausedThreadsTakeNoCapturesUntilResumed) {
    makeDevice();
    mso->setLogicInput(2, square(1e6));
    acquisition(25, 0, 0);
    logicTrigger(2);
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.waitShown(2));
    app->Suspend_This_Device_All_Thread();
    // The capture under way is handed over; then the thread waits at its checkpoint, taking none.
    ASSERT_TRUE(ui.pumpUntil([&] { return app->DeviceThreadsHeld(); }));
    EXPECT_TRUE(app->AcquisitionThreadAlive());
    ASSERT_TRUE(ui.frameIdle());
    const int held = ui.shown.load();
    app->Resume_This_Device_All_Thread();
    EXPECT_TRUE(ui.waitShown(held + 3));
    app->Suspend_This_Device_All_Thread();
    EXPECT_TRUE(app->Stop_Thread_Device(0)); // a paused thread still stops
}

TEST_F(MsoCaptureTest, SuspendStopsTheRunAndResumeRestartsIt) {
    ASSERT_NO_FATAL_FAILURE(runOnALogicClock());
    EXPECT_TRUE(app->Suspend_Device());
    EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_SUSPEND);
    EXPECT_FALSE(app->AcquisitionThreadAlive());
    EXPECT_EQ(app->GetThisDeviceRunStatus(), 1); // to be restarted
    EXPECT_TRUE(mso->isSuspended());

    const int shown = ui.shown.load();
    EXPECT_TRUE(app->Resume_Device());
    EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_TRUE(app->AcquisitionThreadAlive());
    EXPECT_TRUE(ui.waitShown(shown + 2));
}

// A suspended device whose handle was closed meanwhile is opened again to resume.
TEST_F(MsoCaptureTest, ResumeOpensASuspendedDeviceWhoseHandleWasClosed) {
    ASSERT_NO_FATAL_FAILURE(runOnALogicClock());
    ASSERT_TRUE(app->Suspend_Device());
    app->CloseUSB();

    const int shown = ui.shown.load();
    EXPECT_TRUE(app->Resume_Device());
    EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_FALSE(mso->isSuspended());
    EXPECT_TRUE(ui.waitShown(shown + 2));
}

// The roll stream pauses after each redraw for half a sample period (at 100 Hz: 5 ms). It takes
// the pause after giving the store back: a capture reaches the frame as soon as it was read, not a
// pause later. (While the thread waits for the frame the virtual time stands still.)
TEST_F(MsoCaptureTest, TheRollStreamPausesWithTheStoreGivenBack) {
    makeDevice();
    mso->setLogicInput(2, square(5.0));
    acquisition(7, 0, 0); // 100 Hz: roll
    std::atomic<std::int64_t> longestWait{0};
    ui.onCapture = [&](const ValueChangeStore&) {
        const std::int64_t sinceRead = corvanta::deviceClock()->nowNs() - mso->log().back().timeNs;
        if (sinceRead > longestWait.load())
            longestWait = sinceRead;
    };
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ui.waitShown(80));
    ASSERT_TRUE(app->Stop_Thread_Device(0));
    ASSERT_TRUE(ui.frameIdle());
    ui.onCapture = nullptr;
    EXPECT_GT(app->Capture().ringCount(), 5 * 50); // the stream was redrawn (and paused) by then
    EXPECT_LT(longestWait.load(), 5'000'000);
}

TEST_F(MsoCaptureTest, ARollStreamWhoseFirstReadFailsKeepsTheLastCapture) {
    makeDevice();
    mso->setLogicInput(2, square(1e6));
    logicTrigger(2);
    std::vector<capture::Change> lastShown;
    ui.onCapture = [&](const ValueChangeStore& s) { lastShown = storedChanges(s); };
    acquisition(25, 0, 0);
    ASSERT_TRUE(singleCapture());
    ASSERT_TRUE(ui.frameIdle());
    ASSERT_FALSE(lastShown.empty());

    // The stream's first read of its FIFO fails: the instrument is lost, the capture stays.
    acquisition(7, 0, 0); // 100 Hz: roll
    bus->faults().failNext(UsbOp::ReadStream);
    ASSERT_TRUE(app->Run_Thread_Device());
    ASSERT_TRUE(ended());
    EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    ASSERT_TRUE(ui.frameIdle());
    EXPECT_EQ(storedChanges(*block->pSharedMem), lastShown);
    EXPECT_TRUE(corvanta::testing::storeInvariantsHold(*block->pSharedMem));
    EXPECT_TRUE(corvanta::StoreHandOver::tryTakeForRead(block));
    corvanta::StoreHandOver::releaseAfterRead(block);
}

TEST_F(MsoCaptureTest, ARunThatCannotStartReportsFailureAndIsNotLeftRunning) {
    makeDevice();
    acquisition(25, 0, 0);
    bus->faults().failNext(UsbOp::WriteRegister, 52); // programming the sample rate fails
    EXPECT_FALSE(app->Run_Thread_Device());
    EXPECT_EQ(app->GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_FALSE(app->Run_Thread_Device()); // not connected: refused
}

} // namespace
