#pragma once
#include "MsoDeviceSetting.h"

#include "kit/AutoSet.h"
#include "kit/InstrumentProcedureDevice.h"

class CVemora_MApp;

// The mixed-signal instrument's automatic set-up (Device_AutoSet) on the kit's rules: the analog
// channel, its 10-bit codes (a trace reaching 920.7 or 102.3 is too large, 1023 and 0 together
// clip), rising-edge trigger on the analog input from a capture of the smallest memory. Captures
// taken on the way are written into the store and measured like any other. Time per division 19 and
// faster sample at the top rate, 100 MHz.
class MsoAutoSet final : public corvanta::InstrumentProcedureDevice<corvanta::AutoSetDevice, CVemora_MApp> {
public:
    static constexpr corvanta::AutoSetLimits Limits{920.7, 102.3, 1023, 19};
    static constexpr int StartTimeIndex = 17;

    explicit MsoAutoSet(CVemora_MApp& device) : InstrumentProcedureDevice(device) {}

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
    int m_triggerOutSignal = 0;
    int m_keyFunction = 0;
    int m_offsetMovesTrigger = 0;
};
