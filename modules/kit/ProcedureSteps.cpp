#include "ProcedureSteps.h"

#include "ProcedureDevice.h"

namespace corvanta::procedure {

bool captureOnce(ProcedureDevice& device, int phase, int waitLimitMs) {
    if (!device.program(phase) || !device.start())
        return false;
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

} // namespace corvanta::procedure
