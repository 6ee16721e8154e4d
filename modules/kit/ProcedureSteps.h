#pragma once
#include <functional>

namespace corvanta {

class ProcedureDevice;

// The two measurements every self-calibration is made of, on a ProcedureDevice.
namespace procedure {

// Status register bits the steps look at.
inline constexpr int StatusComplete = 0x01;
inline constexpr int StatusPreTriggerFull = 0x10;
inline constexpr int StatusTriggered = 0x20;

// The longest a calibration capture may take: its captures are a few microseconds long and
// trigger at once, so an instrument that has not finished by then never will.
inline constexpr int CaptureWaitLimitMs = 1000;

// One capture: programmed for the phase, started, and waited for in 1 ms steps until the status
// says it is complete. False when a step failed, the status could not be read, or the capture did
// not complete within waitLimitMs (the instrument is then left as it is: the caller ends).
bool captureOnce(ProcedureDevice& device, int phase, int waitLimitMs = CaptureWaitLimitMs);

enum class TriggerTest { Triggered, NotTriggered, Failed };

// Whether the instrument triggers as programmed for the phase: after the start, a capture that is
// complete or whose trigger bit is set at the first status read, or at a second read 1 ms later,
// triggered; anything else did not. Failed when a step or a status read failed.
TriggerTest triggerTest(ProcedureDevice& device, int phase);

// Where a swept level starts and stops triggering: the first code that triggered and the first
// later one that did not (-1 where there is none).
struct TriggerWindow {
    int first = -1;
    int after = -1;
};

// Sweeps the codes from .. end - 1: each is set (setCode) and run through the trigger test; the
// sweep stops once the window has closed. False when a test failed.
bool findTriggerWindow(ProcedureDevice& device, int phase, int from, int end, const std::function<void(int)>& setCode,
                       TriggerWindow& window);

} // namespace procedure
} // namespace corvanta
