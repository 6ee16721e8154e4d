#pragma once
#include "AutoSetRules.h"
#include "ProcedureDevice.h"

#include <functional>

struct AutoCalResultStatus;
struct SharedMemControlHandle;

namespace corvanta {

// An oscilloscope as its automatic set-up sees it: the register steps of every procedure, the
// channel the set-up works on and the few settings it moves.
class AutoSetDevice : public ProcedureDevice {
public:
    // Remembers what the set-up gives back at its end (trigger output signal, Run-key function,
    // the offset's pull on the trigger) and puts the starting values in place.
    virtual void beginAutoSet() = 0;
    // Reads the completed capture (shown like any other) and measures the channel on it. False
    // when the read failed.
    virtual bool readCapture(AutoSetCapture& capture) = 0;
    virtual AutoSetSettings autoSetSettings() const = 0;
    // The volts per division of the channel and the time per division (with the sample rate it
    // stands for).
    virtual void applyAutoSetSettings(const AutoSetSettings& settings) = 0;
    // The channel's trigger level at the level of a converter code.
    virtual void setTriggerCode(unsigned code) = 0;
    // The run state's record of a trigger forced in the capture under way.
    virtual bool forcedTrigger() const = 0;
    virtual void setForcedTrigger(bool forced) = 0;
    // The cursors' pixel offsets and the sample mode follow the settings reached; what
    // beginAutoSet remembered is put back.
    virtual void endAutoSet() = 0;
};

// Reads a completed capture into the device's store as the acquisition would and takes the
// set-up's numbers from the channel's measurement record, which the read-out fills. The store's
// Exec token is waited for (at most waitMs) while the user-interface thread's messages flow: the
// main window may still hold it from its last drawing, and gives it back only on this thread. False
// when the store could not be had, the read failed or there is no record.
bool readMeasuredCapture(SharedMemControlHandle* block, const std::function<bool()>& readOut,
                         const AutoCalResultStatus* record, double samplePeriod, AutoSetCapture& capture,
                         int waitMs = 5000);

// Polls of a capture (100 ms apart) after which a capture that has filled its pre-trigger memory
// gets a forced trigger, and after which any capture counts as lost.
inline constexpr int AutoSetPollMs = 100;
inline constexpr int AutoSetForcePolls = 10;
inline constexpr int AutoSetPollLimit = 100;
// Captures after which the set-up gives up (the rules need at most about 40).
inline constexpr int AutoSetCaptureLimit = 80;

// The automatic set-up: opens the device, starts from beginAutoSet's values and captures until
// the rules are finished, reprogramming the instrument after each capture. Every capture is
// bounded (a forced trigger after AutoSetForcePolls polls, lost after AutoSetPollLimit) and so is
// the number of captures. The settings reached stay, also when the set-up failed. Done only when
// the rules finished; NotOpened, NoAnswer (a failed step, read or status, or a capture that never
// completed) and NoFit (see AutoSetRules) otherwise.
ProcedureOutcome runAutoSet(AutoSetDevice& device, const AutoSetLimits& limits);

} // namespace corvanta
