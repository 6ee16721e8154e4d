#pragma once
#include "kit/AutoSet.h"
#include "kit/InstrumentProcedureDevice.h"

class CDSO5300App;

// The oscilloscope's automatic set-up (Device_AutoSet) on the kit's rules, on the trigger-source
// channel (CH2 for source 1, else CH1): its 8-bit codes (a trace reaching 229.5 or 25.5 is too
// large, 255 and 0 together clip), rising-edge trigger, the smallest memory. Captures taken on the
// way are written into the store and measured like any other. Time per division 19 and
// faster sample at the top rate, 100 MHz.
class DsoAutoSet final : public corvanta::InstrumentProcedureDevice<corvanta::AutoSetDevice, CDSO5300App> {
public:
    static constexpr corvanta::AutoSetLimits Limits{229.5, 25.5, 255, 19};
    static constexpr int StartTimeIndex = 17;

    explicit DsoAutoSet(CDSO5300App& device) : InstrumentProcedureDevice(device) {}

    corvanta::ProcedureOutcome run() { return corvanta::runAutoSet(*this, Limits); }

    void beginAutoSet() override;
    bool readCapture(corvanta::AutoSetCapture& capture) override;
    corvanta::AutoSetSettings autoSetSettings() const override;
    void applyAutoSetSettings(const corvanta::AutoSetSettings& settings) override;
    void setTriggerCode(unsigned code) override;
    bool forcedTrigger() const override;
    void setForcedTrigger(bool forced) override;
    void endAutoSet() override;

private:
    int m_channel = 0;
    int m_triggerOutSignal = 0;
    int m_keyFunction = 0;
    int m_offsetMovesTrigger = 0;
};
