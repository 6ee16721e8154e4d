#pragma once
#include "kit/ProcedureDevice.h"

#include <memory>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {

class InstrumentModule;
class LanguageBundle;

// What a device's pages do to their device alike, whatever the model: the roads to the acquisition
// (reprogram before the next capture, tell the main window to redraw), the run control (start,
// stop, the Run-key watch, a forced trigger, suspend and resume, the status reports), the
// procedures the Normal page starts, and the control block with its language bundle and signal
// list. A model's page device derives from it and adds its own settings, cursors and conversions.
//
// User-interface thread only. Without a device every answer is neutral and nothing changes.
class InstrumentPageDevice {
public:
    explicit InstrumentPageDevice(InstrumentModule* module = nullptr) : m_module(module) {}

    InstrumentModule* module() const { return m_module; }
    bool valid() const { return m_module != nullptr; }

    // ---- Roads to the acquisition ----
    // The acquisition reprograms the instrument before its next capture (the reconfigure event).
    void reprogram();
    // Tell the main window to redraw (WMU_DEVICE_SETTING_CHANGED, wParam 1).
    static void announceChange();

    // ---- Run control ----
    int connectStatus() const;
    bool running() const;
    bool keyThreadRunning() const;
    void startAcquisition();
    // restartKey: the Run-key watch starts again afterwards.
    void stopAcquisition(bool restartKey);
    void startKeyWatch();
    void stopKeyWatch();
    // A trigger forced while the acquisition runs; nothing otherwise.
    void forceTrigger();
    void suspend();
    void resume();
    // The queued work-status codes to the device manager's page.
    void checkWorkStatusPipe();

    // ---- Procedures (run while no device thread runs) ----
    ProcedureOutcome autoSet();
    ProcedureOutcome selfCalibrate();
    ProcedureOutcome restoreFactory();

    // ---- Control block ----
    SharedMemControlHandle* block() const;
    std::shared_ptr<const LanguageBundle> bundle() const;
    // The device's "Free" mutex over its signal list.
    bool lockSignals(int timeoutMs) const;
    void unlockSignals() const;
    const std::vector<SignalLabel*>* signals() const;

private:
    InstrumentModule* m_module = nullptr;
};

} // namespace corvanta
