// The two workers of a device, the acquisition thread and the Run-key thread, on the module
// kit's worker, acquisition loop and Run-key watch; and suspend and resume.
#include "DSO5300App.h"

#include "kit/AcquisitionLoop.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/PageCommand.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <cmath>
#include <limits>

namespace {

// Automatic mode forces a trigger on this poll after the pre-trigger memory is full.
constexpr int kForcePoll = 6;

} // namespace

// The oscilloscope's steps of the acquisition loop.
class DsoAcquisition final : public corvanta::AcquisitionSteps {
public:
    explicit DsoAcquisition(CDSO5300App& app) : m(app) {}

    bool beginAcquisition(corvanta::DeviceWorker&) override {
        m.Setting().bForcedTrigger = 0;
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
        corvanta::Event* reconfig = m.ReConfigEvent();
        if (streaming()) {
            const Poll poll = pollFifoStream(worker, m.Registers(), reconfig);
            return poll == Poll::Failed ? fail() : poll;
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
        if (runType() == 0 && m.Registers().Check_Device_OverRAMSize() && !m.Setting().bForcedTrigger &&
            ++m_forcePolls >= kForcePoll) {
            m.Setting().bForcedTrigger = 1;
            if (!m.Set_Force_Trigger(1))
                return fail();
            const int source = triggerSource();
            if (source == 0 || source == 1)
                if (AutoCalResultStatus* r = m.Measurements().record(source))
                    r->Frequency.Valid = 0;
        }
        return Poll::Waiting;
    }

    bool readCapture(corvanta::DeviceWorker&) override {
        if (m_streamResetPending) {
            std::lock_guard settings(m.SettingsMutex());
            m.InitialFIFOReadSetData(m.GetSharedMemCtrl(), 1, static_cast<double>(m.GetThisDeviceTimeBase()));
            m.Clear_All_AutoCal_Value();
            m_streamResetPending = false;
        }
        return m.Read_RAM_Data(0) ? true : lost();
    }

    void captureShown() override { m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK); }

    bool singleCapture() const override { return runType() == 2; }

    void singleCaptureTaken() override { corvanta::systemBeep(); }

    bool afterCapture() override {
        if (!m.Get_Device_Status(1))
            return lost();
        answerRunKey(false);
        m.Setting().bForcedTrigger = 0;
        return true;
    }

    bool streamsOn() const override { return streaming(); }

    bool restartCapture(corvanta::DeviceWorker&, bool) override {
        if (!m.Reset_Device())
            return lost();
        corvanta::Event* reconfig = m.ReConfigEvent();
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

private:
    // The instrument streams through its FIFO (started with bit 6).
    bool streaming() const { return m.IsRunIn_LowSpeedMode() != 0; }
    // The settings ask for a stream: low speed with the automatic run type.
    bool streamingMode() const {
        std::lock_guard settings(m.SettingsMutex());
        return m.Settings().lowSpeedAutomatic() != 0;
    }
    int runType() const {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().nDSORunType;
    }
    int triggerSource() const {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().nSel_Trigger_Source;
    }

    // The frequency counter follows the trigger source's channel; the other channel has none.
    void readCounter() {
        const int source = triggerSource();
        for (int c = 0; c < 2; ++c)
            if (AutoCalResultStatus* r = m.Measurements().record(c); r && c != source)
                r->Frequency.Valid = 0;
        if (source != 0 && source != 1)
            return;
        AutoCalResultStatus* r = m.Measurements().record(source);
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
            function = m.Setting().nExt_ButtonFunSEL;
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
    std::int64_t m_pollMs = 1;
    int m_forcePolls = 0;
    bool m_streamResetPending = false;
};

// The oscilloscope's steps of the Run-key watch: one reset when the watch opens the instrument,
// then the key is read.
class DsoRunKeyWatch final : public corvanta::ResettingRunKeySteps {
public:
    explicit DsoRunKeyWatch(CDSO5300App& app) : ResettingRunKeySteps(app), m(app) {}

private:
    int keyFunction() const override { return m.Setting().nExt_ButtonFunSEL; }

    CDSO5300App& m;
};

// ---- Helpers ------------------------------------------------------------------------------------

std::int64_t CDSO5300App::pollIntervalMs() {
    std::lock_guard settings(SettingsMutex());
    return corvanta::acquisitionPollIntervalMs(Get_Device_RAM_Size_Set(), GetThisDeviceSampleRate());
}

// ---- The threads' lifecycle (the kit's DeviceThreads) ------------------------------------------

std::unique_ptr<corvanta::AcquisitionSteps> CDSO5300App::makeAcquisitionSteps(corvanta::DeviceWorker&) {
    return std::make_unique<DsoAcquisition>(*this);
}

std::unique_ptr<corvanta::RunKeySteps> CDSO5300App::makeRunKeySteps() {
    return std::make_unique<DsoRunKeyWatch>(*this);
}

bool CDSO5300App::openIfClosed() {
    return openUsbOnly() != 0;
}

bool CDSO5300App::openForResume() {
    return openUsbOnly() != 0;
}

void CDSO5300App::switchRelaysOff() {
    Set_OSCO_All_Relay_Status(0, 0);
}

bool CDSO5300App::powerOnAfterResume() {
    const bool powered = Transport().Set_FPGA_Power_On() != 0;
    deviceSleepMs(200);
    return powered && Reset_PLL();
}

void CDSO5300App::Device_EndThread(int lost) {
    Threads().requestAcquisitionStop();
    // A lost instrument is disconnected before the run ends, so that whoever sees the run end
    // sees why.
    if (lost)
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
    SetThisDeviceRunStatus(0);
}
