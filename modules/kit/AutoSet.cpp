#include "AutoSet.h"

#include "ProcedureSteps.h"

namespace corvanta {

namespace {

// Starts a capture and waits for it; a trigger is forced once the pre-trigger memory is full and
// the capture has waited AutoSetForcePolls polls.
bool takeCapture(AutoSetDevice& device, AutoSetCapture& capture) {
    if (!device.start())
        return false;
    for (int polls = 0;;) {
        device.sleepMs(AutoSetPollMs);
        const int status = device.status();
        if (status < 0)
            return false;
        if (status & procedure::StatusComplete)
            break;
        if (++polls >= AutoSetPollLimit)
            return false;
        if (polls > AutoSetForcePolls && (status & procedure::StatusPreTriggerFull) && !device.forcedTrigger()) {
            device.setForcedTrigger(true);
            if (!device.forceTrigger())
                return false;
        }
    }
    return device.readCapture(capture);
}

ProcedureOutcome loop(AutoSetDevice& device, const AutoSetLimits& limits) {
    if (!device.program(0))
        return ProcedureOutcome::NoAnswer;
    AutoSetRules rules(limits);
    for (int captures = 0; captures < AutoSetCaptureLimit; ++captures) {
        AutoSetCapture capture;
        if (!takeCapture(device, capture))
            return ProcedureOutcome::NoAnswer;
        AutoSetSettings settings = device.autoSetSettings();
        bool toMiddle = false;
        unsigned middle = 0;
        const AutoSetRules::Result result = rules.apply(capture, settings, toMiddle, middle);
        device.applyAutoSetSettings(settings);
        if (toMiddle)
            device.setTriggerCode(middle);
        if (result == AutoSetRules::Result::Finished)
            return ProcedureOutcome::Done;
        if (result == AutoSetRules::Result::NoFit)
            return ProcedureOutcome::NoFit;
        if (!device.program(0))
            return ProcedureOutcome::NoAnswer;
        device.setForcedTrigger(false);
    }
    return ProcedureOutcome::NoFit;
}

} // namespace

ProcedureOutcome runAutoSet(AutoSetDevice& device, const AutoSetLimits& limits) {
    if (!device.open())
        return ProcedureOutcome::NotOpened;
    device.beginAutoSet();
    const ProcedureOutcome outcome = loop(device, limits);
    device.setForcedTrigger(false);
    device.close();
    device.endAutoSet();
    return outcome;
}

} // namespace corvanta
