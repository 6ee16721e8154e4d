#pragma once
#include "kit/ProcedureDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {

class InstrumentModule;
class LanguageBundle;

// What a device's pages do to their device alike, whatever the model: the settings every Normal
// page has (each model keeps them in fields of its own), the roads to the acquisition (reprogram
// before the next capture, tell the main window to redraw), the run control (start, stop, the
// Run-key watch, a forced trigger, suspend and resume, the status reports), the procedures the
// Normal page starts, and the control block with its language bundle and signal list. A model's
// page device derives from it and adds its own settings, cursors and conversions.
//
// Settings are read and written under the device's settings lock, which the acquisition thread
// holds while it programs the instrument or converts a capture.
//
// User-interface thread only. Without a device every answer is neutral and nothing changes.
class InstrumentPageDevice {
public:
    // The settings every Normal page has, by their profile keys' meaning.
    enum Setting : int {
        TimeFrequencyMode, // 1 the time per division chooses the sample rate, 0 the rate is chosen
        TimePerDivIndex,
        SampleRateIndex,
        MemorySizeNumber,
        RunType,     // 0 automatic, 1 normal, 2 single
        PersistMode, // 0 off, 1 on, 2 infinite
        Nyquist,     // sin(x)/x
        DrawLineMode,
        TriggerSource, // 2 is the external input
        TriggerCount,
        TriggerOutEnable,
        TriggerOutSignal,
        KeyFunction,
        TriggerPosition, // in samples
        ForcedTrigger,   // the acquisition forced the trigger of the current capture (automatic mode)
    };
    // A model numbers its own settings from here on; get and set take them too.
    static constexpr int FirstModelSetting = 100;

    explicit InstrumentPageDevice(InstrumentModule* module = nullptr) : m_module(module) {}
    virtual ~InstrumentPageDevice() = default;
    InstrumentPageDevice(const InstrumentPageDevice&) = default;
    InstrumentPageDevice& operator=(const InstrumentPageDevice&) = default;

    InstrumentModule* module() const { return m_module; }
    bool valid() const { return m_module != nullptr; }

    // ---- Settings: every Normal page's (Setting) and the model's own ----
    int get(int which) const;
    // Values are stored as the field's width holds them (8 and 16 bits wrap as they would).
    void set(int which, int value);
    std::int64_t triggerPosition() const { return get(TriggerPosition); }
    void setTriggerPosition(std::int64_t samples) { set(TriggerPosition, static_cast<int>(samples)); }
    // The acquisition's own record of a forced trigger: cleared when the run type wraps to auto.
    void clearAutomaticTrigger() { set(ForcedTrigger, 0); }
    // The sample mode after a timebase change; the signal enables made to fit it (the trees told).
    void updateSampleMode();
    void checkAllChannelEnable();
    // The sample-rate index a time per division stands for.
    virtual int timeToSampleRateIndex(int) const { return 0; }
    // The memory combo's entry of a memory number.
    virtual int memoryComboEntry(int memoryNumber) const { return memoryNumber; }
    // The main window's time per division; the samples per channel of a memory number.
    static void showTimePerDiv(int index);
    static std::int64_t memoryLength(int memoryNumber);

    // ---- Roads to the acquisition ----
    // The acquisition reprograms the instrument before its next capture (the reconfigure event).
    void reprogram();
    // Volts/div and DC offset: reprogram while running, else rescale the held capture and redraw.
    void apply();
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

protected:
    // Reads (read) or writes (write) the model's field of a setting; the lock is held.
    virtual void accessSetting(int which, int* read, const int* write) const;
    // The access to one field.
    template <class Field> static void access(Field& field, int* read, const int* write) {
        if (read)
            *read = static_cast<int>(field);
        if (write)
            field = static_cast<Field>(*write);
    }

private:
    InstrumentModule* m_module = nullptr;
};

} // namespace corvanta
