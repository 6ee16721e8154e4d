// The acquisition and Run-key threads, their start and stop, and suspend and resume of a device.
#include "Vemora_MApp.h"

#include "kit/AcquisitionLoop.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/PageCommand.h"
#include "kit/RunKeyWatch.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"

#include <cmath>
#include <limits>

namespace {

// How long a thread may take to report that it runs, and to end when it is stopped.
constexpr int kStartWaitMs = 10000;
constexpr int kStopWaitMs = 30000;
// Polls of a full pre-trigger memory without a trigger before auto mode forces one.
constexpr int kPollsBeforeForce = 6;
// The pause between two looks at an empty roll FIFO.
constexpr int kFifoPollMs = 1;

} // namespace

// The mixed-signal instrument's steps of the acquisition loop.
class MsoAcquisition final : public corvanta::AcquisitionSteps {
public:
    explicit MsoAcquisition(CVemora_MApp& app) : m(app) {}

    bool beginAcquisition(corvanta::DeviceWorker&) override { return m.Device_BeginCapture() != 0; }

    void prepareAcquisition(corvanta::DeviceWorker&) override {
        m.m_counterValid = 0;
        m.m_counterOverflow = 0;
        std::lock_guard settings(m.m_settingsMutex);
        m.m_pollIntervalMs = m.GetPollIntervalMs();
        // The stream's store reset and the cleared measurements wait for the store token.
        m.m_streamResetPending = rollRun();
    }

    void startPolling() override { m.m_forcePolls = 0; }

    Poll pollCapture(corvanta::DeviceWorker& worker) override {
        corvanta::Event* reconfig = m.hReConfigEvent.get();
        if (rollRun()) {
            if (reconfigSignalled(reconfig))
                return Poll::Reprogram;
            unsigned data = 0;
            if (!m.m_reg.Get_Device_FIFODataLength(&data))
                return fail();
            if (data)
                return Poll::Ready;
            worker.sleepMs(kFifoPollMs, reconfig);
            return Poll::Waiting;
        }

        if (!m.Get_Device_Status(1))
            return fail();
        answerRunKey(true);
        unsigned count = 0;
        int overflow = 0;
        if (m.m_reg.Get_Frequence_CounterValue(&count, &overflow)) {
            m.m_counterHz = count;
            m.m_counterValid = 1;
        }
        m.m_counterOverflow = overflow;
        if (!m.m_reg.Check_Device_Busy_Status())
            return Poll::Ready;
        if (reconfigSignalled(reconfig))
            return Poll::Reprogram;

        worker.sleepMs(m.m_pollIntervalMs, reconfig);
        int runType;
        {
            std::lock_guard settings(m.m_settingsMutex);
            runType = m.RunType;
        }
        if (runType == 0 && m.m_reg.Check_Device_OverRAMSize() && !m.ForcedTrigger &&
            ++m.m_forcePolls >= kPollsBeforeForce) {
            m.ForcedTrigger = 1;
            m.m_counterValid = 0;
            if (!m.Set_Force_Trigger(1))
                return fail();
        }
        return Poll::Waiting;
    }

    bool readCapture(corvanta::DeviceWorker& worker) override {
        m.m_captureWorker = &worker;
        const int ok = m.Read_RAM_Data(0);
        m.m_captureWorker = nullptr;
        if (!ok)
            m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        return ok != 0;
    }

    void captureShown() override { m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK); }

    bool singleCapture() const override {
        std::lock_guard settings(m.m_settingsMutex);
        return m.RunType == 2;
    }

    void singleCaptureTaken() override { corvanta::systemBeep(); }

    bool afterCapture() override {
        if (!m.Get_Device_Status(1))
            return lost();
        answerRunKey(false);
        m.ForcedTrigger = 0;
        return true;
    }

    bool streamsOn() const override {
        std::lock_guard settings(m.m_settingsMutex);
        return rollRun() && m.RunType == 0;
    }

    bool restartCapture(corvanta::DeviceWorker&, bool reprogramMarked) override {
        if (!m.Reset_Device())
            return lost();
        corvanta::Event* reconfig = m.hReConfigEvent.get();
        const bool signalled = reconfig && reconfig->wait(0);
        const bool reprogram = reprogramMarked || signalled;
        std::lock_guard settings(m.m_settingsMutex);
        if (reprogram) {
            if (!m.Config_Device(0))
                return lost();
            m.m_pollIntervalMs = m.GetPollIntervalMs();
            m.ClearWorkStatusPipe();
            m.Clear_Device_Status();
        } else if (!m.m_reg.Set_DetailTrigger_Bar()) {
            return lost();
        }
        if (!m.Initial_Device() || !m.Start_Device())
            return lost();
        if (reprogram && rollRun())
            m.m_streamResetPending = true; // a new stream: its store reset waits for the token
        return true;
    }

    void endAcquisition(bool singleDone) override {
        if (m.m_USB->GetUSBHandleStatus()) {
            m.Stop_Device();
            m.Close_Device();
            m.CloseUSB();
        }
        if (!singleDone)
            return;
        // The page ends the run (Stop_Thread_Device(1)); without a page the run is over here.
        corvanta::MessageTarget page;
        {
            std::lock_guard settings(m.m_settingsMutex);
            page = m.NormalPageWindow;
        }
        if (!corvanta::ModuleHost::postTo(page, corvanta::WMU_SINGLE_CAPTURE_DONE, 0, 0))
            m.SetThisDeviceRunStatus(0);
    }

private:
    // The instrument runs its roll (FIFO) mode: the read-out and the polls go by the same test.
    bool rollRun() const { return m.m_reg.IsRunIn_LowSpeedMode() != 0; }

    // The instrument did not answer: the acquisition ends with connect status 0.
    bool lost() {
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
        if (!m.m_reg.Check_Device_RunKey_Status() || m.GetThisDeviceRunStatus() != 1)
            return;
        corvanta::MessageTarget page;
        int function;
        {
            std::lock_guard settings(m.m_settingsMutex);
            page = m.NormalPageWindow;
            function = m.ExtButtonFunction;
        }
        if (function == 1)
            corvanta::postPageCommand(page, CVemora_MApp::CommandRunStop);
        else if (function == 2 && polling)
            corvanta::postPageCommand(page, CVemora_MApp::CommandForceTrigger);
    }

    CVemora_MApp& m;
};

// The mixed-signal instrument's steps of the Run-key watch.
class MsoRunKeyWatch final : public corvanta::RunKeySteps {
public:
    explicit MsoRunKeyWatch(CVemora_MApp& app) : m(app) {}

    bool openForWatch() override {
        if (!m.GetDevice()) {
            if (m.GetThisDeviceConnectStatus() != CONNECT_STATUS_NOT_FOUND)
                m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
            return false;
        }
        m.Clear_Device_Status();
        m.ReadExtKeyRunStatus = 1;
        return true;
    }

    bool settleRound() override { return m.Reset_Device() != 0; }

    int readRunKey() override {
        if (!m.Get_Device_Status(0))
            return -1;
        return m.m_reg.Check_Device_RunKey_Status();
    }

    bool keyStartsRun() override {
        std::lock_guard settings(m.m_settingsMutex);
        return m.NormalPageWindow && m.ExtButtonFunction == 1;
    }

    void runKeyPressed() override {
        m.CloseUSB();
        if (m.AcquisitionThreadAlive())
            return;
        corvanta::MessageTarget page;
        {
            std::lock_guard settings(m.m_settingsMutex);
            page = m.NormalPageWindow;
        }
        corvanta::postPageCommand(page, CVemora_MApp::CommandRunStop);
    }

    void watchFailed() override { m.SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT); }
    void closeWatch() override { m.CloseUSB(); }

private:
    CVemora_MApp& m;
};

// ---- Poll interval ------------------------------------------------------------------------------

int CVemora_MApp::GetPollIntervalMs() const {
    const std::int64_t samples = CaptureSamples > 0 ? CaptureSamples : Convert_Memory_Number_To_Size(MemoryNumber);
    const double rate = SampleRateOfIndex(FrequencyIndex, ExtClockPeriodNs);
    const double periodSec = rate > 0.0 ? 1.0 / rate : 0.0;
    const double ms = std::trunc(static_cast<double>(samples) * periodSec * 1000.0);
    const double interval = std::floor(ms / 5.0);
    if (!(interval >= 1.0))
        return 1;
    return interval > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(interval);
}

// ---- Acquisition thread -----------------------------------------------------------------------

int CVemora_MApp::Run_Thread_Device() {
    Stop_Thread_ReadExtKey();
    bStopThread = 0;
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED)
        return 0;
    if (m_acquisition.alive())
        return 1;
    CloseUSB();
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_RUN_STARTED, 0,
                                           pSharedMemCtrl ? pSharedMemCtrl->DeviceIndex.load() : 0);
    if (hReConfigEvent)
        hReConfigEvent->reset();
    // The store token is left as it is: its owner gives it back (a late reader of the last run
    // may still hold it).
    const corvanta::HandOverTimeouts timeouts = m_timeouts;
    const bool started = m_acquisition.start([this, timeouts](corvanta::DeviceWorker& worker) {
        MsoAcquisition steps(*this);
        corvanta::AcquisitionLoop loop(pSharedMemCtrl, steps, timeouts);
        loop.run(worker);
        m_lastCounts = loop.counts();
    });
    if (!started)
        return 0;
    return m_acquisition.waitRunning(kStartWaitMs) ? 1 : 0;
}

int CVemora_MApp::Stop_Thread_Device(int restartKey) {
    bStopThread = 1;
    if (m_acquisition.hasThread() && !m_acquisition.stop(kStopWaitMs))
        return 0;
    SetThisDeviceRunStatus(0);
    if (restartKey)
        Run_Thread_ReadExtKey();
    return 1;
}

void CVemora_MApp::StopThisDevice() {
    if (m_status.runStatus() != 1)
        return;
    corvanta::MessageTarget page;
    {
        std::lock_guard settings(m_settingsMutex);
        page = NormalPageWindow;
    }
    // The page's Run/Stop command stops the device and updates the page; without a page, stop here.
    if (!corvanta::sendPageCommand(page, CommandRunStop))
        Stop_Thread_Device(1);
}

int CVemora_MApp::GetThisDeviceRunStatus() {
    return m_status.runStatus();
}

void CVemora_MApp::Device_EndThread(int lost) {
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
}

int CVemora_MApp::WaitForEventObject(corvanta::Event* event, int timeoutMs) {
    return corvanta::WaitForEventObject(event, timeoutMs);
}

// ---- Run-key thread ---------------------------------------------------------------------------

int CVemora_MApp::Run_Thread_ReadExtKey() {
    bStopReadExtKey = 0;
    // A running acquisition uses the instrument: its handle stays open.
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED || m_acquisition.alive() || m_status.runStatus())
        return 0;
    if (m_runKeyWorker.alive())
        return 1;
    CloseUSB();
    const bool started = m_runKeyWorker.start([this](corvanta::DeviceWorker& worker) {
        MsoRunKeyWatch steps(*this);
        corvanta::RunKeyWatch(steps).run(worker);
    });
    if (!started)
        return 0;
    return m_runKeyWorker.waitRunning(kStartWaitMs) ? 1 : 0;
}

int CVemora_MApp::Stop_Thread_ReadExtKey() {
    bStopReadExtKey = 1;
    if (!m_runKeyWorker.hasThread()) {
        ReadExtKeyRunStatus = 0;
        return 0;
    }
    if (!m_runKeyWorker.stop(kStopWaitMs))
        return 0;
    ReadExtKeyRunStatus = 0;
    return 1;
}

// ---- Pause, suspend and resume ----------------------------------------------------------------

void CVemora_MApp::Suspend_This_Device_All_Thread() {
    m_acquisition.pause();
    m_runKeyWorker.pause();
}

void CVemora_MApp::Resume_This_Device_All_Thread() {
    m_acquisition.resume();
    m_runKeyWorker.resume();
}

int CVemora_MApp::Suspend_Device() {
    if (m_acquisition.alive() || m_status.runStatus()) {
        Stop_Thread_Device(0);
        SetThisDeviceRunStatus(1); // restart the acquisition on resume
    } else if (m_runKeyWorker.alive()) {
        Stop_Thread_ReadExtKey();
        ReadExtKeyRunStatus = 1; // restart the Run-key watch on resume
    }
    if (!m_USB->GetUSBHandleStatus() && !GetDevice())
        return 0;
    if (m_status.connectStatus() == CONNECT_STATUS_CONNECTED) {
        Set_OSCO_All_Relay_Status(0);
        SetThisDeviceConnectStatus(m_USB->USBDeviceSuspend() ? CONNECT_STATUS_SUSPEND : CONNECT_STATUS_CONNECTED);
    }
    return m_status.connectStatus() == CONNECT_STATUS_SUSPEND ? 1 : 0;
}

int CVemora_MApp::Resume_Device() {
    if (m_status.connectStatus() != CONNECT_STATUS_SUSPEND || !m_USB->GetUSBHandleStatus())
        return 0;
    deviceSleepMs(1000);
    SetThisDeviceConnectStatus(m_USB->USBDeviceResume() ? CONNECT_STATUS_CONNECTED : CONNECT_STATUS_SUSPEND);
    auto powerOn = [this] {
        const bool fpga = m_USB->Set_FPGA_Power_On() != 0;
        deviceSleepMs(200);
        const bool analog = fpga && m_USB->Set_Analog_Power_On() != 0;
        return fpga && analog;
    };
    if (m_status.runStatus()) {
        const bool powered = powerOn();
        SetThisDeviceRunStatus(0);
        CloseUSB();
        return Run_Thread_Device() && powered ? 1 : 0;
    }
    if (ReadExtKeyRunStatus) {
        const bool powered = powerOn();
        ReadExtKeyRunStatus = 0;
        CloseUSB();
        return Run_Thread_ReadExtKey() && powered ? 1 : 0;
    }
    return 1;
}
