/*
 * Runs the two measurements the calibration procedures are built from over a ProcedureDevice: one
 * capture waited on until it completes, and a trigger test that a sweep repeats code by code to
 * find where triggering starts and stops. Each step programs and starts the device before it reads
 * the status, and any call that fails ends the step at once with a failure result.
 */
#include "ProcedureSteps.h"

#include "ProcedureDevice.h"

namespace corvanta::procedure {

bool captureOnce(ProcedureDevice& device, int phase, int waitLimitMs) {
    if (!device.program(phase) || !device.start())
        return false;
    // The limit is checked after the status, so with waitLimitMs 1000 the status is read up to
    // 1001 times, with 1 ms pauses between reads.
    for (int waited = 0;; ++waited) {
        const int status = device.status();
        if (status < 0)
            return false;
        if (status & StatusComplete)
            return true;
        if (waited >= waitLimitMs)
            return false;
        device.sleepMs(1);
    }
}

TriggerTest triggerTest(ProcedureDevice& device, int phase) {
    if (!device.program(phase) || !device.start())
        return TriggerTest::Failed;
    // Two status reads at most, with the pause only before the second.
    for (int look = 0; look < 2; ++look) {
        if (look > 0)
            device.sleepMs(1);
        const int status = device.status();
        if (status < 0)
            return TriggerTest::Failed;
        if (status & (StatusComplete | StatusTriggered))
            return TriggerTest::Triggered;
    }
    return TriggerTest::NotTriggered;
}

bool findTriggerWindow(ProcedureDevice& device, int phase, int from, int end, const std::function<void(int)>& setCode,
                       TriggerWindow& window) {
    window = {};
    // Codes 10..19 triggering at 12..14 only give first 12 and after 15, and the sweep ends at 15;
    // a level that never stops triggering leaves after at -1.
    for (int code = from; code < end && window.after < 0; ++code) {
        setCode(code);
        const TriggerTest t = triggerTest(device, phase);
        if (t == TriggerTest::Failed)
            return false;
        if (t == TriggerTest::Triggered && window.first < 0)
            window.first = code;
        else if (t == TriggerTest::NotTriggered && window.first >= 0)
            window.after = code;
    }
    return true;
}

} // namespace corvanta::procedure
