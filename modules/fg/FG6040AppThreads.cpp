// The two workers of a device, the device thread and the Run-key thread, on the module kit's
// worker, acquisition loop and Run-key watch; suspend and resume.
#include "FG6040App.h"

#include "CounterScales.h"

#include "kit/AcquisitionLoop.h"
#include "kit/DeviceWorker.h"
#include "kit/InstrumentRunKeyWatch.h"
#include "kit/ModuleHost.h"
#include "kit/PageCommand.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

// How often the device thread looks at the counters at most: every 100 ms, and four times per FC0
// gate when the gate is shorter, so that no reading of a short gate is lost.
constexpr int kPollMs = 100;
constexpr double kPollsPerGate = 4.0;
// How long the stop waits for the store to close the stream there.
constexpr int kStopStoreWaitMs = 1000;

} // namespace

// The generator's steps of the kit's acquisition loop: program the counters and the DDS, poll
// until a counter has a reading, hand the readings to the page and the FC0 reading to the stream
// (while the store is held), and program again when a setting changed. The instrument counts on
// by itself between passes: nothing is restarted unless a setting changed. A single run ends once
// both counters have given a reading.
class FgDeviceThread final : public corvanta::AcquisitionSteps {
public:
    explicit FgDeviceThread(CFG6040App& app) : m(app) {}

    bool beginAcquisition(corvanta::DeviceWorker&) override {
        if (!m.GetDevice() || !m.Reset_Device())
            return lost();
        m.SetThisDeviceRunStatus(1);
        if (!m.Config_Device(0) || !m.Initial_Device())
            return lost();
        m.ClearWorkStatusPipe();
        m.Programming().Clear_Device_Status();
        return m.Start_Device() ? started() : lost();
    }

    // The stream begins with an empty store, which waits for the store token.
    void prepareAcquisition(corvanta::DeviceWorker&) override { m_streamResetPending = true; }

    Poll pollCapture(corvanta::DeviceWorker& worker) override {
        corvanta::Event* reconfig = m.ReConfigEvent();
        if (reconfigSignalled(reconfig))
            return Poll::Reprogram;
        if (!m.Get_Device_Status(1))
            return fail();
        const std::uint8_t status = m.Registers().StatusReg;
        if (status & (FgProgramming::Fc0Finished | FgProgramming::Fc1Finished))
            return Poll::Ready;
        worker.sleepMs(pollMs(), reconfig);
        return Poll::Waiting;
    }

    // The readings are read before the store changes: a counter that cannot be read ends the run
    // as lost, shows nothing and leaves the last capture in the store (a new stream empties the
    // store only once its first reading is whole).
    bool readCapture(corvanta::DeviceWorker&) override {
        if (!readFinished())
            return lost();
        if (m_streamResetPending) {
            m.InitialFIFOReadSetData(m.GetSharedMemCtrl(), 1, static_cast<double>(m.GetThisDeviceTimeBase()),
                                     m_startedNs);
            m_streamResetPending = false;
        }
        return m.Read_RAM_Data(0) ? true : lost();
    }

    void captureShown() override { m.NotifyKivaroThisDeviceWorkStatusChange(WORK_STATUS_SHOW_WAVE_OK); }

    // A single run shows a reading of each counter: FC1's gate may end after FC0's or FC0's after
    // FC1's, so the run goes on until both have one.
    bool singleCapture() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().nRunType == 2 && m_fc0Read && m_fc1Read;
    }

    void singleCaptureTaken() override { corvanta::systemBeep(); }

    bool afterCapture() override {
        if (!m.Get_Device_Status(1))
            return lost();
        int function;
        {
            std::lock_guard settings(m.SettingsMutex());
            function = m.Setting().nExtButtonFunction;
            m.Setting().bForcedTrigger = 0;
        }
        if (m.Programming().Check_Device_RunKey_Status() && function == 1 && m.GetThisDeviceRunStatus() == 1)
            corvanta::postPageCommand(m.NormalPageWindow(), CFG6040App::IdRunStop);
        return true;
    }

    bool streamsOn() const override { return true; }

    bool restartCapture(corvanta::DeviceWorker&, bool) override {
        if (!m.Reset_Device())
            return lost();
        if (corvanta::Event* reconfig = m.ReConfigEvent())
            reconfig->wait(0);
        if (!m.Config_Device(0))
            return lost();
        m_streamResetPending = true;
        m.ClearWorkStatusPipe();
        m.Programming().Clear_Device_Status();
        return m.Initial_Device() && m.Start_Device() ? started() : lost();
    }

    // The counters are read once more for the page: a reading that finished since the last pass.
    // A counter that finished none shows the reading it showed (its register holds no new count,
    // or none at all after a reprogramming).
    void endAcquisition(bool singleDone) override {
        m.Stop_Device();
        endStreamAtStop();
        if (m.Get_Device_Status(0))
            readFinished();
        m.Close_Device();
        m.CloseUSB();
        m.Device_EndThread(0);
        if (singleDone)
            m.postToPage(corvanta::WMU_SINGLE_CAPTURE_DONE, 0, 0);
    }

private:
    // The instrument counts from now: the stream's readings lie at their times from here, and
    // readings of a single run are taken afresh.
    bool started() {
        m_startedNs = corvanta::deviceClock()->nowNs();
        m_fc0Read = m_fc1Read = false;
        return true;
    }

    // The readings of the counters whose finished bit the status shadow holds, each posted to the
    // page; false when a read failed.
    bool readFinished() {
        const std::uint8_t status = m.Registers().StatusReg;
        if (status & FgProgramming::Fc0Finished) {
            if (!readAndPost(&CFG6040App::Read_FC0_Value, corvanta::WMU_FC0_RESULT))
                return false;
            m_fc0Read = true;
        }
        if (status & FgProgramming::Fc1Finished) {
            if (!readAndPost(&CFG6040App::Read_FC1_Value, corvanta::WMU_FC1_RESULT))
                return false;
            m_fc1Read = true;
        }
        return true;
    }

    // The instrument stopped counting: the last reading in the store ends here at the latest. The
    // store is the main window's while it draws: a store not had in time keeps its end.
    void endStreamAtStop() {
        SharedMemControlHandle* h = m.GetSharedMemCtrl();
        if (!corvanta::StoreHandOver::takeForWrite(h, kStopStoreWaitMs))
            return;
        m.Stream().stopAt(h, corvanta::deviceClock()->nowNs());
        h->hExecEvent->set();
    }

    // A quarter of FC0's shortest gate, at most kPollMs; in the period and width modes kPollMs.
    int pollMs() const {
        double rate;
        {
            std::lock_guard settings(m.SettingsMutex());
            rate = corvanta::fg::FC0FastestGateRate(m.Setting());
        }
        if (!(rate > 0.0))
            return kPollMs;
        return static_cast<int>(std::clamp(std::floor(1000.0 / rate / kPollsPerGate), 1.0, double(kPollMs)));
    }

    // A counter's reading, shown by the page only when it was read whole.
    bool readAndPost(int (CFG6040App::*readCounter)(), unsigned int message) {
        if (!(m.*readCounter)())
            return false;
        m.postToPage(message, 0, 0);
        return true;
    }
    bool lost() {
        m.Device_EndThread(1);
        return false;
    }
    Poll fail() {
        lost();
        return Poll::Failed;
    }

    CFG6040App& m;
    bool m_streamResetPending = false;
    std::int64_t m_startedNs = 0;
    bool m_fc0Read = false; // since the instrument started counting
    bool m_fc1Read = false;
};

// The generator's steps of the Run-key watch: one reset when the watch opens the instrument, then
// the key (status bit 7) is read.
class FgRunKeyWatch final : public corvanta::InstrumentRunKeyWatch {
public:
    explicit FgRunKeyWatch(CFG6040App& app) : InstrumentRunKeyWatch(app, CFG6040App::IdRunStop), m(app) {}

private:
    int keyFunction() const override { return m.Setting().nExtButtonFunction; }

    CFG6040App& m;
};

// ---- The threads' lifecycle (the kit's DeviceThreads) ------------------------------------------

std::unique_ptr<corvanta::AcquisitionSteps> CFG6040App::makeAcquisitionSteps(corvanta::DeviceWorker&) {
    return std::make_unique<FgDeviceThread>(*this);
}

std::unique_ptr<corvanta::RunKeySteps> CFG6040App::makeRunKeySteps() {
    return std::make_unique<FgRunKeyWatch>(*this);
}

bool CFG6040App::openIfClosed() {
    SharedMemControlHandle* block = GetSharedMemCtrl();
    return block && Transport().GetUSBDevice(&block->USB_ALL_ID);
}

bool CFG6040App::openForResume() {
    return openIfClosed();
}

void CFG6040App::switchOff() {
    Transport().Set_FPGA_Power_Off();
    deviceSleepMs(200);
    Transport().Set_Analog_Power_Off();
}

bool CFG6040App::powerOnAfterResume() {
    const bool fpga = Transport().Set_FPGA_Power_On() != 0;
    deviceSleepMs(200);
    return Transport().Set_Analog_Power_On() != 0 && fpga;
}

void CFG6040App::Device_EndThread(int lost) {
    {
        std::lock_guard settings(SettingsMutex());
        m_setting.usDDSControlWord = 0xFFFF; // the next programming writes the control word
    }
    InstrumentModule::Device_EndThread(lost);
}
