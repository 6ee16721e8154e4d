// The two workers of a device, the acquisition thread and the Run-key thread, on the module
// kit's worker, acquisition loop and Run-key watch; and suspend and resume.
#include "DSO5300App.h"

#include "kit/AcquisitionLoop.h"
#include "kit/AutoCalResultStatus.h"
#include "kit/InstrumentAcquisition.h"
#include "kit/InstrumentRunKeyWatch.h"
#include "kit/ModuleHost.h"
#include "kit/PageCommand.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <cmath>
#include <limits>

// The oscilloscope's steps of the acquisition loop: the kit's, with its counter and Run key read
// beside the status polls.
class DsoAcquisition final : public corvanta::InstrumentAcquisition {
public:
    explicit DsoAcquisition(CDSO5300App& app) : InstrumentAcquisition(app), m(app) {}

private:
    bool configure() override { return m.Config_Device(0) != 0; }
    bool startDevice() override { return m.Start_Device() != 0; }
    bool readOut() override { return m.Read_RAM_Data(0) != 0; }
    // The capture's drain empties the store once it has read the FIFO out whole.
    void resetStream() override { m.Capture().beginStream(); }
    int runType() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().nDSORunType;
    }
    bool streamingMode() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Settings().lowSpeedAutomatic() != 0;
    }
    std::int64_t pollIntervalMs() override { return m.pollIntervalMs(); }
    // The mark lies in the settings, which a document saved meanwhile copies under the lock.
    bool forcedTrigger() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().bForcedTrigger != 0;
    }
    void setForcedTrigger(bool forced) override {
        std::lock_guard settings(m.SettingsMutex());
        m.Setting().bForcedTrigger = forced ? 1 : 0;
    }

    void statusRead(bool polling) override {
        answerRunKey(polling);
        if (polling)
            readCounter();
    }

    // A forced trigger says nothing of the source's frequency.
    void triggerForced() override {
        const int source = triggerSource();
        if (source == 0 || source == 1)
            if (AutoCalResultStatus* r = m.Measurements().record(source))
                r->Frequency.Valid = 0;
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

    CDSO5300App& m;
};

// The oscilloscope's steps of the Run-key watch: the kit's, with the key's function from the
// settings.
class DsoRunKeyWatch final : public corvanta::InstrumentRunKeyWatch {
public:
    explicit DsoRunKeyWatch(CDSO5300App& app) : InstrumentRunKeyWatch(app, CDSO5300App::IdRunStop), m(app) {}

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
