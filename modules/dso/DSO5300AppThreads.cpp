// The two workers of a device, the acquisition thread and the Run-key thread, their start and
// stop, the hand-over of each capture to the display, and suspend and resume.
#include "DSO5300App.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <chrono>

namespace {

// A worker that does not report running within this time did not start.
constexpr auto kStartTimeout = std::chrono::milliseconds(2000);
// Waits on the store events are taken in slices so that a stop is noticed.
constexpr int kEventSliceMs = 100;
// Device-clock sleeps are cut into steps of at most this many ms for the same reason.
constexpr int kSleepStepMs = 20;
// Automatic mode forces a trigger on this poll after the pre-trigger memory is full.
constexpr int kForcePoll = 6;

} // namespace

// ---- Helpers --------------------------------------------------------------------------------------

bool CDSO5300App::sleepUnless(int ms, const std::atomic<int>& stop) {
    while (ms > 0) {
        if (stop.load())
            return false;
        const int step = ms < kSleepStepMs ? ms : kSleepStepMs;
        deviceSleepMs(step);
        ms -= step;
    }
    return !stop.load();
}

bool CDSO5300App::pauseGate(const std::atomic<int>& stop) {
    std::unique_lock lock(m_threadMutex);
    m_threadChanged.wait(lock, [&] { return !m_paused || stop.load(); });
    return !stop.load();
}

void CDSO5300App::Suspend_This_Device_All_Thread() {
    std::lock_guard lock(m_threadMutex);
    m_paused = true;
}

void CDSO5300App::Resume_This_Device_All_Thread() {
    {
        std::lock_guard lock(m_threadMutex);
        m_paused = false;
    }
    wakeThreads();
}

bool CDSO5300App::waitThreadStarted(const std::function<bool()>& started, const std::atomic<int>& ended) {
    std::unique_lock lock(m_threadMutex);
    m_threadChanged.wait_for(lock, kStartTimeout, [&] { return started() || ended.load() == 1; });
    return started();
}

void CDSO5300App::wakeThreads() {
    { std::lock_guard lock(m_threadMutex); }
    m_threadChanged.notify_all();
}

void CDSO5300App::reapThreads() {
    if (m_deviceThreadEnded.load() && m_deviceThread.joinable())
        m_deviceThread.join();
    if (m_keyThreadEnded.load() && m_keyThread.joinable())
        m_keyThread.join();
}

void CDSO5300App::stopAllThreads() {
    bStopThread = 1;
    bStopReadExtKey = 1;
    m_abortWaits = 1;
    wakeThreads();
    if (m_deviceThread.joinable())
        m_deviceThread.join();
    if (m_keyThread.joinable())
        m_keyThread.join();
    m_abortWaits = 0;
}

std::int64_t CDSO5300App::pollIntervalMs() {
    std::lock_guard settings(m_settingsMutex);
    const double rate = GetThisDeviceSampleRate();
    const auto ms = static_cast<std::int64_t>(static_cast<double>(Get_Device_RAM_Size_Set()) * (1.0 / rate) * 1000.0);
    return ms / 5 < 1 ? 1 : ms / 5;
}

// ---- Run-key thread -------------------------------------------------------------------------------

void CDSO5300App::ReadExtKey_EndThread(int lost) {
    bStopReadExtKey = 1;
    ReadExtKeyRunStatus = 0;
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
}

int CDSO5300App::Run_Thread_ReadExtKey() {
    bStopReadExtKey = 0;
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED || m_status.runStatus() != 0)
        return 0;
    if (ReadExtKeyRunStatus == 1)
        return 1;
    reapThreads();
    if (m_keyThread.joinable())
        return 0; // the last one is still on its way out
    m_keyThreadEnded = 0;
    try {
        m_keyThread = std::thread([this] { ReadExtKeyThreadProc(); });
    } catch (const std::system_error&) {
        m_keyThreadEnded = 1;
        return 0;
    }
    return waitThreadStarted([this] { return ReadExtKeyRunStatus.load() == 1; }, m_keyThreadEnded) ? 1 : 0;
}

void CDSO5300App::ReadExtKeyThreadProc() {
    auto finish = [this] {
        {
            std::lock_guard lock(m_threadMutex);
            m_keyThreadEnded = 1;
        }
        m_threadChanged.notify_all();
    };
    if (!GetDevice() || !Reset_Device()) {
        ReadExtKey_EndThread(1);
        finish();
        return;
    }
    {
        std::lock_guard lock(m_threadMutex);
        ReadExtKeyRunStatus = 1;
    }
    m_threadChanged.notify_all();
    while (!bStopReadExtKey) {
        if (!pauseGate(bStopReadExtKey))
            break;
        if (!Get_Device_Status(0)) {
            ReadExtKey_EndThread(1);
            CloseUSB();
            finish();
            return;
        }
        int function;
        {
            std::lock_guard settings(m_settingsMutex);
            function = Setting.nExt_ButtonFunSEL;
        }
        if (m_reg.Check_Device_RunKey_Status() && NormalPageWindow() && function == 1) {
            CloseUSB();
            ReadExtKey_EndThread(0);
            if (m_status.runStatus() == 0)
                postToPage(WM_COMMAND, IdRunStop, 0);
            finish();
            return;
        }
        sleepUnless(200, bStopReadExtKey);
    }
    CloseUSB();
    ReadExtKey_EndThread(0);
    finish();
}

int CDSO5300App::Stop_Thread_ReadExtKey() {
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED || ReadExtKeyRunStatus != 1) {
        reapThreads();
        return 0;
    }
    bStopReadExtKey = 1;
    wakeThreads();
    if (m_keyThread.joinable())
        m_keyThread.join();
    ReadExtKeyRunStatus = 0;
    return 1;
}

// ---- Acquisition thread ---------------------------------------------------------------------------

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
    if (m_status.runStatus() == 1)
        return 1;
    reapThreads();
    if (m_deviceThread.joinable())
        return 0;
    const int index = pSharedMemCtrl ? pSharedMemCtrl->DeviceIndex : 0;
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_RUN_STARTED, 0, index);
    if (pSharedMemCtrl && pSharedMemCtrl->hDoneEvent)
        pSharedMemCtrl->hDoneEvent->reset();
    if (hReConfigEvent)
        hReConfigEvent->reset();
    // The store token is not set here: it is free unless a reader holds it, and a reader gives it
    // back itself. Handing it out again would let the thread write while the reader reads.
    m_deviceThreadEnded = 0;
    m_abortWaits = 0;
    try {
        m_deviceThread = std::thread([this] { DeviceThreadProc(); });
    } catch (const std::system_error&) {
        m_deviceThreadEnded = 1;
        return 0;
    }
    return waitThreadStarted([this] { return m_status.runStatus() == 1; }, m_deviceThreadEnded) ? 1 : 0;
}

int CDSO5300App::Stop_Thread_Device(int restartKey) {
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED || m_status.runStatus() != 1) {
        reapThreads();
        return 0;
    }
    bStopThread = 1;
    m_abortWaits = 1;
    wakeThreads();
    if (m_deviceThread.joinable())
        m_deviceThread.join();
    m_abortWaits = 0;
    SetThisDeviceRunStatus(0);
    if (restartKey)
        Run_Thread_ReadExtKey();
    return 1;
}

void CDSO5300App::StopThisDevice() {
    if (m_status.runStatus() != 1)
        return;
    if (NormalPageWindow())
        postToPage(WM_COMMAND, IdRunStop, 0); // the page stops the run and restarts the key watch
    else
        Stop_Thread_Device(1);
}

void CDSO5300App::DeviceThreadProc() {
    SharedMemControlHandle* block = pSharedMemCtrl;
    bool singleDone = false;
    auto finish = [this] {
        {
            std::lock_guard lock(m_threadMutex);
            m_deviceThreadEnded = 1;
        }
        m_threadChanged.notify_all();
    };
    auto end = [&] {
        Stop_Device();
        Close_Device();
        CloseUSB();
        Device_EndThread(0);
        if (singleDone)
            postToPage(corvanta::WMU_SINGLE_CAPTURE_DONE, 0, 0);
        finish();
    };
    auto fail = [&] {
        Device_EndThread(1);
        end();
    };
    auto reconfigureAsked = [this] { return hReConfigEvent && hReConfigEvent->wait(0); };
    auto keepReconfigure = [this] {
        if (hReConfigEvent)
            hReConfigEvent->set();
    };
    auto runType = [this] {
        std::lock_guard settings(m_settingsMutex);
        return Setting.nDSORunType;
    };
    auto keyFunction = [this] {
        std::lock_guard settings(m_settingsMutex);
        return Setting.nExt_ButtonFunSEL;
    };
    auto prepareStream = [&] {
        std::lock_guard settings(m_settingsMutex);
        InitialFIFOReadSetData(block, 1, static_cast<double>(GetThisDeviceTimeBase()));
        Clear_All_AutoCal_Value();
    };

    Setting.bForcedTrigger = 0;
    if (!GetDevice() || !Reset_Device()) {
        Device_EndThread(1);
        finish();
        return;
    }
    {
        std::lock_guard lock(m_threadMutex);
        m_status.setRunStatus(1);
    }
    m_threadChanged.notify_all();
    if (!Config_Device(0) || !Initial_Device())
        return fail();
    ClearWorkStatusPipe();
    Clear_Device_Status();
    if (!Start_Device())
        return fail();

    std::int64_t pollMs = pollIntervalMs();
    bool lowSpeed = IsRunIn_LowSpeedMode() != 0;
    if (lowSpeed)
        prepareStream();
    bool reconfigurePending = false;

    while (!bStopThread) {
        // 1. Wait for the capture (or for data in the FIFO stream).
        int forcePolls = 0;
        while (!bStopThread) {
            if (!pauseGate(bStopThread))
                break;
            if (lowSpeed) {
                if (reconfigureAsked()) {
                    keepReconfigure();
                    reconfigurePending = true;
                    break;
                }
                unsigned data = 0;
                if (!m_reg.Get_Device_FIFODataLength(&data))
                    return fail();
                if (data)
                    break;
                sleepUnless(1, bStopThread); // nothing streamed yet: give the bus a moment
                continue;
            }
            if (!Get_Device_Status(1))
                return fail();
            if (m_reg.Check_Device_RunKey_Status() && m_status.runStatus() == 1) {
                const int function = keyFunction();
                if (function == 1)
                    postToPage(WM_COMMAND, IdRunStop, 0);
                else if (function == 2)
                    postToPage(WM_COMMAND, IdForceTrigger, 0);
            }
            int source;
            {
                std::lock_guard settings(m_settingsMutex);
                source = Setting.nSel_Trigger_Source;
                for (int c = 0; c < 2; ++c) {
                    AutoCalResultStatus* r = Setting.CH[c].pAutoCalResult;
                    if (r && c != source)
                        r->Frequency.Valid = 0;
                }
            }
            if (source == 0 || source == 1) {
                unsigned count = 0;
                AutoCalResultStatus* r = Setting.CH[source].pAutoCalResult;
                int overflow = r ? r->CounterOverflow : 0;
                const int got = m_reg.Get_Frequence_CounterValue(&count, &overflow);
                if (r) {
                    r->CounterOverflow = overflow;
                    if (got) {
                        r->Frequency.Value = static_cast<double>(count);
                        r->Frequency.Valid = 1;
                    }
                }
            }
            if (!m_reg.Check_Device_Busy_Status())
                break;
            if (reconfigureAsked()) {
                keepReconfigure();
                reconfigurePending = true;
                break;
            }
            sleepUnless(static_cast<int>(pollMs), bStopThread);
            if (runType() == 0 && m_reg.Check_Device_OverRAMSize() && !Setting.bForcedTrigger) {
                if (++forcePolls >= kForcePoll) {
                    Setting.bForcedTrigger = 1;
                    if (!Set_Force_Trigger(1))
                        return fail();
                    if (source == 0 || source == 1)
                        if (AutoCalResultStatus* r = Setting.CH[source].pAutoCalResult)
                            r->Frequency.Valid = 0;
                }
            }
        }

        // 2. Hand the capture to the display.
        if (!bStopThread && !reconfigurePending) {
            bool haveToken = false;
            while (!bStopThread && !m_abortWaits) {
                if (corvanta::StoreHandOver::takeForWrite(block, kEventSliceMs)) {
                    haveToken = true;
                    break;
                }
            }
            if (haveToken) {
                if (!Read_RAM_Data(0)) {
                    // Nothing was written: the store still holds the last capture.
                    if (block && block->hExecEvent)
                        block->hExecEvent->set();
                    return fail();
                }
                bool posted = false;
                if (!bStopThread) {
                    corvanta::StoreHandOver::publish(block);
                    posted = corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_NEW_DATA, 1,
                                                                    block ? block->DeviceIndex : 0);
                } else if (block && block->hExecEvent) {
                    block->hExecEvent->set();
                }
                if (runType() == 2) {
                    bStopThread = 1;
                    singleDone = true;
                }
                if (posted && block && block->hDoneEvent) {
                    bool drawn = false;
                    while (!m_abortWaits) {
                        if (block->hDoneEvent->wait(kEventSliceMs)) {
                            drawn = true;
                            break;
                        }
                    }
                    block->hDoneEvent->set();
                    if (drawn)
                        NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK);
                }
            }
        }

        // 3. Next capture.
        if (!Get_Device_Status(1))
            return fail();
        if (m_reg.Check_Device_RunKey_Status() && keyFunction() == 1 && m_status.runStatus() == 1)
            postToPage(WM_COMMAND, IdRunStop, 0);
        Setting.bForcedTrigger = 0;
        {
            std::lock_guard settings(m_settingsMutex);
            lowSpeed = nSampleMode == 2 && Setting.nDSORunType == 0;
        }
        if (lowSpeed && !reconfigurePending)
            continue;
        if (bStopThread)
            break;
        if (!Reset_Device())
            return fail();
        if (reconfigureAsked()) {
            if (!Config_Device(0))
                return fail();
            pollMs = pollIntervalMs();
            {
                std::lock_guard settings(m_settingsMutex);
                lowSpeed = nSampleMode == 2 && Setting.nDSORunType == 0;
            }
            if (lowSpeed)
                prepareStream();
            reconfigurePending = false;
            ClearWorkStatusPipe();
            Clear_Device_Status();
        }
        if (!Initial_Device() || !Start_Device())
            return fail();
    }
    end();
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
    if (m_status.runStatus() == 1) {
        const bool powered = m_USB->Set_FPGA_Power_On() != 0;
        deviceSleepMs(200);
        Reset_PLL();
        m_status.storeRunStatus(0);
        CloseUSB();
        const int started = Run_Thread_Device();
        return powered && started ? 1 : 0;
    }
    if (ReadExtKeyRunStatus == 1) {
        const bool powered = m_USB->Set_FPGA_Power_On() != 0;
        deviceSleepMs(200);
        Reset_PLL();
        ReadExtKeyRunStatus = 0;
        CloseUSB();
        const int started = Run_Thread_ReadExtKey();
        return powered && started ? 1 : 0;
    }
    return 1;
}
