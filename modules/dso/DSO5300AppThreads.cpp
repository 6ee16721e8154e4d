// The two workers of a device, the acquisition thread and the Run-key thread, on the module
// kit's worker, acquisition loop and Run-key watch; and suspend and resume.
#include "DSO5300App.h"

#include "kit/AcquisitionLoop.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/PageCommand.h"
#include "kit/RunKeyWatch.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <cmath>
#include <limits>

namespace {

// How long a worker may take to report that it runs, and to end when it is stopped.
constexpr int kStartWaitMs = 2000;
constexpr int kStopWaitMs = 30000;
// Automatic mode forces a trigger on this poll after the pre-trigger memory is full.
constexpr int kForcePoll = 6;
// The pause between two looks at an empty FIFO stream.
constexpr int kFifoPollMs = 1;

} // namespace

// The oscilloscope's steps of the acquisition loop.
class DsoAcquisition final : public corvanta::AcquisitionSteps {
public:
    explicit DsoAcquisition(CDSO5300App& app) : m(app) {}

    bool beginAcquisition(corvanta::DeviceWorker&) override {
        m.Setting.bForcedTrigger = 0;
        if (!m.GetDevice() || !m.Reset_Device())
            return lost();
        m.SetThisDeviceRunStatus(1);
        if (!m.Config_Device(0) || !m.Initial_Device())
            return lost();
        m.ClearWorkStatusPipe();
        m.Clear_Device_Status();
        return m.Start_Device() ? true : lost();
    }

    void prepareAcquisition(corvanta::DeviceWorker&) override {
        m_pollMs = m.pollIntervalMs();
        // A stream begins with an empty store, which waits for the store token.
        m_streamResetPending = streaming();
    }

    void startPolling() override { m_forcePolls = 0; }

    Poll pollCapture(corvanta::DeviceWorker& worker) override {
        corvanta::Event* reconfig = m.hReConfigEvent.get();
        if (streaming()) {
            if (reconfigSignalled(reconfig))
                return Poll::Reprogram;
            unsigned data = 0;
            if (!m.Registers().Get_Device_FIFODataLength(&data))
                return fail();
            if (data)
                return Poll::Ready;
            worker.sleepMs(kFifoPollMs, reconfig);
            return Poll::Waiting;
        }

        if (!m.Get_Device_Status(1))
            return fail();
        answerRunKey(true);
        readCounter();
        if (!m.Registers().Check_Device_Busy_Status())
            return Poll::Ready;
        if (reconfigSignalled(reconfig))
            return Poll::Reprogram;
        worker.sleepMs(m_pollMs, reconfig);
        if (runType() == 0 && m.Registers().Check_Device_OverRAMSize() && !m.Setting.bForcedTrigger &&
            ++m_forcePolls >= kForcePoll) {
            m.Setting.bForcedTrigger = 1;
            if (!m.Set_Force_Trigger(1))
                return fail();
            const int source = triggerSource();
            if (source == 0 || source == 1)
                if (AutoCalResultStatus* r = m.Setting.CH[source].pAutoCalResult)
                    r->Frequency.Valid = 0;
        }
        return Poll::Waiting;
    }

    bool readCapture(corvanta::DeviceWorker&) override {
        if (m_streamResetPending) {
            std::lock_guard settings(m.SettingsMutex());
            m.InitialFIFOReadSetData(m.pSharedMemCtrl, 1, static_cast<double>(m.GetThisDeviceTimeBase()));
            m.Clear_All_AutoCal_Value();
            m_streamResetPending = false;
        }
        return m.Read_RAM_Data(0) ? true : lost();
    }

    void captureShown() override { m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK); }

    bool singleCapture() const override { return runType() == 2; }

    void singleCaptureTaken() override { corvanta::systemBeep(); }

    bool afterCapture() override {
        // A stream's redraw asks for a pause, taken here with the store given back.
        if (const int pause = m.m_streamPauseMs.exchange(0); pause > 0 && m_worker)
            m_worker->sleepMs(pause);
        if (!m.Get_Device_Status(1))
            return lost();
        answerRunKey(false);
        m.Setting.bForcedTrigger = 0;
        return true;
    }

    bool streamsOn() const override { return streaming(); }

    bool restartCapture(corvanta::DeviceWorker&, bool) override {
        if (!m.Reset_Device())
            return lost();
        corvanta::Event* reconfig = m.hReConfigEvent.get();
        if (reconfig && reconfig->wait(0)) {
            if (!m.Config_Device(0))
                return lost();
            m_pollMs = m.pollIntervalMs();
            m_streamResetPending = streamingMode();
            m.ClearWorkStatusPipe();
            m.Clear_Device_Status();
        }
        return m.Initial_Device() && m.Start_Device() ? true : lost();
    }

    void endAcquisition(bool singleDone) override {
        m.Stop_Device();
        m.Close_Device();
        m.CloseUSB();
        m.Device_EndThread(0);
        if (singleDone)
            m.postToPage(corvanta::WMU_SINGLE_CAPTURE_DONE, 0, 0);
    }

    void setWorker(corvanta::DeviceWorker* worker) { m_worker = worker; }

private:
    // The instrument streams through its FIFO (started with bit 6).
    bool streaming() const { return m.IsRunIn_LowSpeedMode() != 0; }
    // The settings ask for a stream: low speed with the automatic run type.
    bool streamingMode() const {
        std::lock_guard settings(m.SettingsMutex());
        return m.lowSpeedAutomatic() != 0;
    }
    int runType() const {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting.nDSORunType;
    }
    int triggerSource() const {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting.nSel_Trigger_Source;
    }

    // The frequency counter follows the trigger source's channel; the other channel has none.
    void readCounter() {
        const int source = triggerSource();
        for (int c = 0; c < 2; ++c)
            if (AutoCalResultStatus* r = m.Setting.CH[c].pAutoCalResult; r && c != source)
                r->Frequency.Valid = 0;
        if (source != 0 && source != 1)
            return;
        AutoCalResultStatus* r = m.Setting.CH[source].pAutoCalResult;
        unsigned count = 0;
        int overflow = r ? r->CounterOverflow : 0;
        const int got = m.Registers().Get_Frequence_CounterValue(&count, &overflow);
        if (r) {
            r->CounterOverflow = overflow;
            if (got) {
                r->Frequency.Value = static_cast<double>(count);
                r->Frequency.Valid = 1;
            }
        }
    }

    // The hardware key while running: run/stop, and while waiting for a trigger also force
    // trigger, through the control page.
    void answerRunKey(bool polling) {
        if (!m.Registers().Check_Device_RunKey_Status() || m.GetThisDeviceRunStatus() != 1)
            return;
        int function;
        {
            std::lock_guard settings(m.SettingsMutex());
            function = m.Setting.nExt_ButtonFunSEL;
        }
        if (function == 1)
            corvanta::postPageCommand(m.NormalPageWindow(), CDSO5300App::IdRunStop);
        else if (function == 2 && polling)
            corvanta::postPageCommand(m.NormalPageWindow(), CDSO5300App::IdForceTrigger);
    }

    // The instrument did not answer: the acquisition ends with connect status 0.
    bool lost() {
        m.Device_EndThread(1);
        return false;
    }
    Poll fail() {
        lost();
        return Poll::Failed;
    }

    CDSO5300App& m;
    corvanta::DeviceWorker* m_worker = nullptr;
    std::int64_t m_pollMs = 1;
    int m_forcePolls = 0;
    bool m_streamResetPending = false;
};

// The oscilloscope's steps of the Run-key watch: one reset when the watch opens the instrument,
// then the key is read.
class DsoRunKeyWatch final : public corvanta::RunKeySteps {
public:
    explicit DsoRunKeyWatch(CDSO5300App& app) : m(app) {}

    bool openForWatch() override {
        if (!m.GetDevice() || !m.Reset_Device()) {
            m.ReadExtKey_EndThread(1);
            return false;
        }
        m.Clear_Device_Status();
        m.ReadExtKeyRunStatus = 1;
        return true;
    }

    bool settleRound() override { return true; }

    int readRunKey() override {
        if (!m.Get_Device_Status(0))
            return -1;
        return m.Registers().Check_Device_RunKey_Status();
    }

    bool keyStartsRun() override {
        std::lock_guard settings(m.SettingsMutex());
        return m.NormalPageWindow() && m.Setting.nExt_ButtonFunSEL == 1;
    }

    void runKeyPressed() override {
        m.CloseUSB();
        m.ReadExtKey_EndThread(0);
        if (m.GetThisDeviceRunStatus() == 0)
            corvanta::postPageCommand(m.NormalPageWindow(), CDSO5300App::IdRunStop);
    }

    void watchFailed() override { m.ReadExtKey_EndThread(1); }

    void closeWatch() override {
        m.CloseUSB();
        m.ReadExtKey_EndThread(0);
    }

private:
    CDSO5300App& m;
};

// ---- Helpers ------------------------------------------------------------------------------------

std::int64_t CDSO5300App::pollIntervalMs() {
    std::lock_guard settings(m_settingsMutex);
    const double rate = GetThisDeviceSampleRate();
    const double ms = std::trunc(static_cast<double>(Get_Device_RAM_Size_Set()) * (1.0 / rate) * 1000.0);
    const double interval = std::floor(ms / 5.0);
    if (!(interval >= 1.0))
        return 1;
    return interval > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                      : static_cast<std::int64_t>(interval);
}

void CDSO5300App::stopAllThreads() {
    bStopThread = 1;
    bStopReadExtKey = 1;
    m_acquisition.stop(kStopWaitMs);
    m_runKeyWorker.stop(kStopWaitMs);
}

void CDSO5300App::Suspend_This_Device_All_Thread() {
    m_acquisition.pause();
    m_runKeyWorker.pause();
}

void CDSO5300App::Resume_This_Device_All_Thread() {
    m_acquisition.resume();
    m_runKeyWorker.resume();
}

// ---- Run-key thread -----------------------------------------------------------------------------

void CDSO5300App::ReadExtKey_EndThread(int lost) {
    bStopReadExtKey = 1;
    ReadExtKeyRunStatus = 0;
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
}

int CDSO5300App::Run_Thread_ReadExtKey() {
    bStopReadExtKey = 0;
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED || m_status.runStatus() != 0 || m_acquisition.alive())
        return 0;
    if (m_runKeyWorker.alive())
        return 1;
    const bool started = m_runKeyWorker.start([this](corvanta::DeviceWorker& worker) {
        DsoRunKeyWatch steps(*this);
        corvanta::RunKeyWatch(steps).run(worker);
    });
    return started && m_runKeyWorker.waitRunning(kStartWaitMs) ? 1 : 0;
}

int CDSO5300App::Stop_Thread_ReadExtKey() {
    bStopReadExtKey = 1;
    const bool running = m_status.connectStatus() == CONNECT_STATUS_CONNECTED && ReadExtKeyRunStatus == 1;
    if (!m_runKeyWorker.hasThread() || !m_runKeyWorker.stop(kStopWaitMs))
        return 0;
    ReadExtKeyRunStatus = 0;
    return running ? 1 : 0;
}

// ---- Acquisition thread -----------------------------------------------------------------------

void CDSO5300App::Device_EndThread(int lost) {
    bStopThread = 1;
    SetThisDeviceRunStatus(0);
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
}

int CDSO5300App::Run_Thread_Device() {
    Stop_Thread_ReadExtKey();
    bStopThread = 0;
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED)
        return 0;
    if (m_status.runStatus() == 1 && m_acquisition.alive())
        return 1;
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_RUN_STARTED, 0,
                                           pSharedMemCtrl ? pSharedMemCtrl->DeviceIndex.load() : 0);
    if (hReConfigEvent)
        hReConfigEvent->reset();
    // The store token is left as it is: it is free unless a reader holds it, and a reader gives it
    // back itself. Handing it out here as well would let the thread write while the reader reads.
    const bool started = m_acquisition.start([this](corvanta::DeviceWorker& worker) {
        DsoAcquisition steps(*this);
        steps.setWorker(&worker);
        corvanta::AcquisitionLoop loop(pSharedMemCtrl, steps, corvanta::HandOverTimeouts{});
        loop.run(worker);
    });
    return started && m_acquisition.waitRunning(kStartWaitMs) ? 1 : 0;
}

int CDSO5300App::Stop_Thread_Device(int restartKey) {
    bStopThread = 1;
    const bool running = m_status.connectStatus() == CONNECT_STATUS_CONNECTED && m_status.runStatus() == 1;
    if (!m_acquisition.hasThread() || !m_acquisition.stop(kStopWaitMs))
        return 0;
    if (!running)
        return 0;
    SetThisDeviceRunStatus(0);
    if (restartKey)
        Run_Thread_ReadExtKey();
    return 1;
}

void CDSO5300App::StopThisDevice() {
    if (m_status.runStatus() != 1)
        return;
    // The page's Run/Stop command stops the device and updates the page; without a page, stop here.
    if (!corvanta::sendPageCommand(NormalPageWindow(), IdRunStop))
        Stop_Thread_Device(1);
}

// ---- Suspend and resume ---------------------------------------------------------------------------

int CDSO5300App::Suspend_Device() {
    if (m_status.runStatus() == 1) {
        Stop_Thread_Device(0);
        m_status.storeRunStatus(1); // the thread to start again on resume
    } else if (ReadExtKeyRunStatus == 1) {
        Stop_Thread_ReadExtKey();
        ReadExtKeyRunStatus = 1;
    }
    if (!m_USB->GetUSBHandleStatus() && !openUsbOnly())
        return 0;
    if (m_status.connectStatus() == CONNECT_STATUS_CONNECTED) {
        Set_OSCO_All_Relay_Status(0, 0);
        SetThisDeviceConnectStatus(m_USB->USBDeviceSuspend() ? CONNECT_STATUS_SUSPEND : CONNECT_STATUS_CONNECTED);
    }
    return m_status.connectStatus() == CONNECT_STATUS_SUSPEND ? 1 : 0;
}

int CDSO5300App::Resume_Device() {
    if (m_status.connectStatus() != CONNECT_STATUS_SUSPEND)
        return 0;
    if (!m_USB->GetUSBHandleStatus() && !openUsbOnly())
        return 0;
    deviceSleepMs(1000);
    SetThisDeviceConnectStatus(m_USB->USBDeviceResume() ? CONNECT_STATUS_CONNECTED : CONNECT_STATUS_SUSPEND);
    deviceSleepMs(1000);
    auto powerOn = [this] {
        const bool powered = m_USB->Set_FPGA_Power_On() != 0;
        deviceSleepMs(200);
        return powered && Reset_PLL();
    };
    if (m_status.runStatus() == 1) {
        const bool powered = powerOn();
        m_status.storeRunStatus(0);
        CloseUSB();
        const int started = Run_Thread_Device();
        return powered && started ? 1 : 0;
    }
    if (ReadExtKeyRunStatus == 1) {
        const bool powered = powerOn();
        ReadExtKeyRunStatus = 0;
        CloseUSB();
        const int started = Run_Thread_ReadExtKey();
        return powered && started ? 1 : 0;
    }
    return 1;
}
