// The two workers of a device, the acquisition thread and the Run-key watch, on the module kit's
// acquisition steps and watch; and what suspend and resume ask of the instrument.
#include "Tiko_LAApp.h"

#include "kit/AcquisitionLoop.h"
#include "kit/DeviceDiscovery.h"
#include "kit/InstrumentAcquisition.h"
#include "kit/InstrumentRunKeyWatch.h"
#include "usb/Cablor.h"

#include <mutex>

// The logic analyzer's steps of the acquisition loop: the kit's, with its programming and read-out.
class LaAcquisition final : public corvanta::InstrumentAcquisition {
public:
    explicit LaAcquisition(CTiko_LAApp& app) : InstrumentAcquisition(app), m(app) {}

private:
    bool configure() override { return m.Config_Device() != 0; }
    bool startDevice() override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Start_Device() != 0;
    }
    bool readOut() override { return m.Read_RAM_Data(0) != 0; }
    // The capture's FIFO pass empties the store once it has read the FIFO out whole.
    void resetStream() override { m.Capture().beginStream(); }
    int runType() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().nRunType;
    }
    bool streamingMode() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Settings().programmed().sampleMode() == corvanta::logicrates::LA_MODE_LOW_SPEED &&
               m.Setting().nRunType == corvanta::LA_RUN_AUTO;
    }
    std::int64_t pollIntervalMs() override { return m.pollIntervalMs(); }
    bool forcedTrigger() const override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Setting().bForcedTrigger != 0;
    }
    void setForcedTrigger(bool forced) override {
        std::lock_guard settings(m.SettingsMutex());
        m.Setting().bForcedTrigger = forced ? 1 : 0;
    }

    CTiko_LAApp& m;
};

namespace {

// The logic analyzer's Run-key watch: the kit's; the analyzer reports no key, so the watch only reads
// the status, and ends when a read fails.
class LaRunKeyWatch final : public corvanta::InstrumentRunKeyWatch {
public:
    explicit LaRunKeyWatch(CTiko_LAApp& app) : InstrumentRunKeyWatch(app, CTiko_LAApp::IdRunStop, false), m(app) {}

private:
    int keyFunction() const override { return m.Setting().nExtButtonFunction; }

    CTiko_LAApp& m;
};

} // namespace

// A fifth of the capture's duration, at least 1 ms.
std::int64_t CTiko_LAApp::pollIntervalMs() {
    std::lock_guard settings(SettingsMutex());
    const LaProgrammedSetup& p = m_settings.programmed();
    return corvanta::acquisitionPollIntervalMs(p.samples, p.sampleRate());
}

std::unique_ptr<corvanta::AcquisitionSteps> CTiko_LAApp::makeAcquisitionSteps(corvanta::DeviceWorker&) {
    return std::make_unique<LaAcquisition>(*this);
}

std::unique_ptr<corvanta::RunKeySteps> CTiko_LAApp::makeRunKeySteps() {
    return std::make_unique<LaRunKeyWatch>(*this);
}

bool CTiko_LAApp::openIfClosed() {
    return openUsbOnly() != 0;
}

bool CTiko_LAApp::openForResume() {
    return openUsbOnly() != 0;
}

bool CTiko_LAApp::powerOnAfterResume() {
    return corvanta::DeviceDiscovery::PowerUp(Transport()) != 0;
}
