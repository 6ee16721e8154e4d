/*
 * Runs the oscilloscope's automatic set-up. runAutoSet opens the device, calls beginAutoSet, then
 * runs the capture loop. Whatever the outcome, it clears the forced trigger, closes the device and
 * calls endAutoSet. Each loop pass takes a capture, plus a fastest-rate companion capture when the
 * rules judge range. It lets AutoSetRules adjust the settings, applies them, and programs the
 * instrument again. readMeasuredCapture reads a capture through the store's Exec token and copies
 * the numbers the rules need from the measurement record.
 */
#include "AutoSet.h"

#include "AutoCalResultStatus.h"
#include "ProcedureSteps.h"
#include "WaitDispatch.h"

#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

namespace corvanta {

namespace {

// Starts a capture and waits for it; a trigger is forced once the pre-trigger memory is full and
// the capture has waited AutoSetForcePolls polls.
bool takeCapture(AutoSetDevice& device, AutoSetCapture& capture) {
    if (!device.start())
        return false;
    for (int polls = 0;;) {
        // The pause comes before each status read, so the first read is 100 ms after the start.
        device.sleepMs(AutoSetPollMs);
        const int status = device.status();
        if (status < 0)
            return false;
        // Completion is tested before the poll count, so a capture that completes on the 100th
        // read still counts.
        if (status & procedure::StatusComplete)
            break;
        // At most 100 status reads, about 10 s, before the capture counts as lost.
        if (++polls >= AutoSetPollLimit)
            return false;
        // Forcing begins from the 11th read, about 1.1 s. The forcedTrigger flag limits it to once
        // per capture until the caller clears the flag.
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
        if (rules.judgesRange()) {
            // One capture at the fastest rate beside it: its extremes count too (AutoSetRules).
            AutoSetSettings fastest = settings;
            fastest.timeIndex = AutoSetRules::FastestTimeIndex;
            device.applyAutoSetSettings(fastest);
            device.setForcedTrigger(false);
            AutoSetCapture fast;
            const bool taken = device.program(0) && takeCapture(device, fast);
            // The original settings are put back before the failure test, so a failed companion
            // capture does not leave the fastest rate in place.
            device.applyAutoSetSettings(settings);
            if (!taken)
                return ProcedureOutcome::NoAnswer;
            capture = AutoSetRules::widerExtremes(capture, fast);
        }
        bool toMiddle = false;
        unsigned middle = 0;
        const AutoSetRules::Result result = rules.apply(capture, settings, toMiddle, middle);
        // Applied before the outcome is tested, so the settings reached stay also on Finished or
        // NoFit.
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
    // After 80 captures without a finished rule set, the set-up gives up as NoFit.
    return ProcedureOutcome::NoFit;
}

} // namespace

bool readMeasuredCapture(SharedMemControlHandle* block, const std::function<bool()>& readOut,
                         const AutoCalResultStatus* record, double samplePeriod, AutoSetCapture& capture, int waitMs) {
    if (!block || !block->hExecEvent || !WaitForEventObject(block->hExecEvent.get(), waitMs))
        return false;
    const bool read = readOut();
    // The store is released after every read, also a failed one, and before the record is checked.
    StoreHandOver::releaseAfterRead(block);
    if (!read || !record)
        return false;
    capture.maxCode = record->MaxCode;
    capture.minCode = record->MinCode;
    // Only the values are copied, and their Valid flags are not checked; the pulse count is
    // truncated to int.
    capture.pulseCount = static_cast<int>(record->PulseCount.Value);
    capture.positiveWidth = record->PositiveWidth.Value;
    capture.negativeWidth = record->NegativeWidth.Value;
    capture.samplePeriod = samplePeriod;
    return true;
}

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
