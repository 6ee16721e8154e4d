// The acquisition and Run-key threads, their start and stop, and suspend and resume of a device.
#include "Vemora_MApp.h"

#include "kit/AcquisitionLoop.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/PageCommand.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

#include <cmath>
#include <limits>

namespace {

// Polls of a full pre-trigger memory without a trigger before auto mode forces one.
constexpr int kPollsBeforeForce = 6;

} // namespace

// The mixed-signal instrument's steps of the acquisition loop.
class MsoAcquisition final : public corvanta::AcquisitionSteps {
public:
    // Keeps a reference to the app, so the app must outlive these steps; every step reads and
    // drives the instrument through it.
    explicit MsoAcquisition(CVemora_MApp& app) : m(app) {}

    bool beginAcquisition(corvanta::DeviceWorker&) override { return m.Device_BeginCapture() != 0; }

    // The roll-mode flag is read and the capture is started while the settings lock is held, so
    // the capture starts from one consistent set of settings.
    void prepareAcquisition(corvanta::DeviceWorker&) override {
        std::lock_guard settings(m.SettingsMutex());
        m.Capture().startAcquisition(rollRun());
    }

    void startPolling() override { m.Capture().resetForcePolls(); }

    // In roll mode the FIFO stream decides the result. Otherwise the steps run in a fixed order:
    // check status, answer the Run key, read the counter, then return Ready if the device is no
    // longer busy or Reprogram if reconfiguration was signalled. If neither, it sleeps and may
    // force a trigger before returning Waiting.
    Poll pollCapture(corvanta::DeviceWorker& worker) override {
        corvanta::Event* reconfig = m.ReConfigEvent();
        if (rollRun()) {
            const Poll poll = pollFifoStream(worker, m.Registers(), reconfig);
            // Only Failed marks the device disconnected; Ready, Waiting and Reprogram from the
            // stream pass through unchanged.
            return poll == Poll::Failed ? fail() : poll;
        }

        if (!m.Get_Device_Status(1))
            return fail();
        answerRunKey(true);
        unsigned count = 0;
        int overflow = 0;
        const bool got = m.Registers().Get_Frequence_CounterValue(&count, &overflow) != 0;
        // The counter read is passed on even when it failed, with got false, so the capture
        // decides what to do with an unread count.
        m.Capture().counterRead(got, count, overflow);
        // A finished capture is reported before the reconfig event is checked, so a completed
        // capture is read rather than discarded by a reprogram.
        if (!m.Registers().Check_Device_Busy_Status())
            return Poll::Ready;
        if (reconfigSignalled(reconfig))
            return Poll::Reprogram;

        worker.sleepMs(m.Capture().pollIntervalMs(), reconfig);
        int runType;
        bool forced;
        {
            std::lock_guard settings(m.SettingsMutex());
            runType = m.Setting().RunType;
            forced = m.Setting().ForcedTrigger != 0;
        }
        // Only in run type 0, with the pre-trigger memory full and no trigger already forced. For
        // example, with kPollsBeforeForce at 6, the trigger is forced once countForcePoll()
        // returns 6 or more.
        if (runType == 0 && m.Registers().Check_Device_OverRAMSize() && !forced &&
            m.Capture().countForcePoll() >= kPollsBeforeForce) {
            {
                // The mark lies in the settings, which a document saved meanwhile copies under the lock.
                std::lock_guard settings(m.SettingsMutex());
                // The mark is set before the trigger is sent, so the next poll sees forced set and
                // does not force again.
                m.Setting().ForcedTrigger = 1;
            }
            m.Capture().dropCounterReading();
            if (!m.Set_Force_Trigger(1))
                return fail();
        }
        return Poll::Waiting;
    }

    bool readCapture(corvanta::DeviceWorker&) override {
        // A failed RAM read marks the device disconnected as well as ending the step with false.
        const int ok = m.Read_RAM_Data(0);
        if (!ok)
            m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        return ok != 0;
    }

    void captureShown() override { m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK); }

    bool singleCapture() const override {
        std::lock_guard settings(m.SettingsMutex());
        // Run type 2 is the single-capture mode; the loop uses this to stop after one shown
        // capture.
        return m.Setting().RunType == 2;
    }

    void singleCaptureTaken() override { corvanta::systemBeep(); }

    bool afterCapture() override {
        if (!m.Get_Device_Status(1))
            return lost();
        // After a capture the Run key is answered with polling false, so function 2 (force
        // trigger) is ignored here and only run/stop applies.
        answerRunKey(false);
        std::lock_guard settings(m.SettingsMutex());
        // Clearing the mark lets auto mode force a trigger again on the next capture.
        m.Setting().ForcedTrigger = 0;
        return true;
    }

    bool streamsOn() const override {
        std::lock_guard settings(m.SettingsMutex());
        // Streaming counts only in roll mode together with run type 0.
        return rollRun() && m.Setting().RunType == 0;
    }

    bool restartCapture(corvanta::DeviceWorker&, bool reprogramMarked) override {
        if (!m.Reset_Device())
            return lost();
        corvanta::Event* reconfig = m.ReConfigEvent();
        // wait(0) checks the event without blocking; a null event counts as not signalled.
        const bool signalled = reconfig && reconfig->wait(0);
        const bool reprogram = reprogramMarked || signalled;
        // The lock covers the whole reconfiguration and restart, so the settings cannot change
        // partway through programming.
        std::lock_guard settings(m.SettingsMutex());
        if (reprogram) {
            if (!m.Config_Device(0))
                return lost();
            m.ClearWorkStatusPipe();
            m.Clear_Device_Status();
        } else if (!m.Registers().Set_DetailTrigger_Bar()) {
            return lost();
        }
        if (!m.Initial_Device() || !m.Start_Device())
            return lost();
        // The capture is told of the reprogram only after the device has started successfully.
        if (reprogram)
            m.Capture().reprogrammed(rollRun());
        return true;
    }

    void endAcquisition(bool singleDone) override {
        // The device is stopped and closed only while a USB handle is open.
        if (m.Transport().GetUSBHandleStatus()) {
            m.Stop_Device();
            m.Close_Device();
            m.CloseUSB();
        }
        if (!singleDone)
            return;
        // The page ends the run (Stop_Thread_Device(1)); without a page the run is over here.
        corvanta::MessageTarget page;
        {
            std::lock_guard settings(m.SettingsMutex());
            page = m.NormalPageWindow();
        }
        // If the message cannot be posted, there is no page to end the run, so the run status is
        // cleared here.
        if (!corvanta::ModuleHost::postTo(page, corvanta::WMU_SINGLE_CAPTURE_DONE, 0, 0))
            m.SetThisDeviceRunStatus(0);
    }

private:
    // The instrument runs its roll (FIFO) mode: the read-out and the polls go by the same test.
    bool rollRun() const { return m.Registers().IsRunIn_LowSpeedMode() != 0; }

    // The instrument did not answer: the acquisition ends with connect status 0.
    bool lost() {
        // Returns false so a step can end with return lost();.
        m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        return false;
    }
    Poll fail() {
        lost();
        return Poll::Failed;
    }

    // The hardware Run key pressed while running: run/stop (and, while polling, force trigger)
    // through the Normal page.
    void answerRunKey(bool polling) {
        // Acts only when the key is pressed and the run status is 1.
        if (!m.Registers().Check_Device_RunKey_Status() || m.GetThisDeviceRunStatus() != 1)
            return;
        corvanta::MessageTarget page;
        int function;
        {
            std::lock_guard settings(m.SettingsMutex());
            page = m.NormalPageWindow();
            function = m.Setting().ExtButtonFunction;
        }
        // Function 1 toggles run/stop; function 2 forces a trigger, but only while polling.
        if (function == 1)
            corvanta::postPageCommand(page, CVemora_MApp::CommandRunStop);
        else if (function == 2 && polling)
            corvanta::postPageCommand(page, CVemora_MApp::CommandForceTrigger);
    }

    CVemora_MApp& m;
};

// The mixed-signal instrument's steps of the Run-key watch.
class MsoRunKeyWatch final : public corvanta::InstrumentRunKeySteps {
public:
    explicit MsoRunKeyWatch(CVemora_MApp& app) : InstrumentRunKeySteps(app), m(app) {}

    bool openForWatch() override {
        if (!m.GetDevice()) {
            // A NOT_FOUND status is kept; any other failed open becomes DISCONNECT.
            if (m.GetThisDeviceConnectStatus() != CONNECT_STATUS_NOT_FOUND)
                m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
            return false;
        }
        m.Clear_Device_Status();
        // Marks the device as being watched for the external Run key.
        m.SetThisDeviceReadExtKeyRunStatus(1);
        return true;
    }

    // The device is reset each round; a failed reset ends the round with false.
    bool settleRound() override { return m.Reset_Device() != 0; }

    void runKeyPressed() override {
        // USB is released first. While the acquisition thread is alive, its own answerRunKey
        // handles the key, so nothing is posted here.
        m.CloseUSB();
        if (m.AcquisitionThreadAlive())
            return;
        corvanta::MessageTarget page;
        {
            std::lock_guard settings(m.SettingsMutex());
            page = m.NormalPageWindow();
        }
        corvanta::postPageCommand(page, CVemora_MApp::CommandRunStop);
    }

    void watchFailed() override { m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT); }
    void closeWatch() override { m.CloseUSB(); }

private:
    int keyFunction() const override { return m.Setting().ExtButtonFunction; }

    CVemora_MApp& m;
};

// ---- The threads' lifecycle (the kit's DeviceThreads) ------------------------------------------

std::unique_ptr<corvanta::AcquisitionSteps> CVemora_MApp::makeAcquisitionSteps(corvanta::DeviceWorker&) {
    return std::make_unique<MsoAcquisition>(*this);
}

std::unique_ptr<corvanta::RunKeySteps> CVemora_MApp::makeRunKeySteps() {
    return std::make_unique<MsoRunKeyWatch>(*this);
}

bool CVemora_MApp::openIfClosed() {
    // Only to switch the instrument off (or suspend it): powering it up first would only add the
    // power-up's pauses to every close.
    return openForResume();
}

bool CVemora_MApp::openForResume() {
    // Fails when there is no shared-memory control; otherwise opens the USB device by its stored
    // id without powering it.
    return GetSharedMemCtrl() && Transport().GetUSBDevice(&GetSharedMemCtrl()->USB_ALL_ID);
}

void CVemora_MApp::switchRelaysOff() {
    Set_OSCO_All_Relay_Status(0);
}

bool CVemora_MApp::powerOnAfterResume() {
    // The FPGA is powered first, then a 200 ms pause; analog power is tried only if the FPGA came
    // up. The pause is taken even when the FPGA step fails.
    const bool fpga = Transport().Set_FPGA_Power_On() != 0;
    deviceSleepMs(200);
    const bool analog = fpga && Transport().Set_Analog_Power_On() != 0;
    return fpga && analog;
}

void CVemora_MApp::Device_EndThread(int lost) {
    // Only a nonzero lost changes the connect status; a normal end leaves it unchanged.
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
}

int CVemora_MApp::WaitForEventObject(corvanta::Event* event, int timeoutMs) {
    return corvanta::WaitForEventObject(event, timeoutMs);
}
