/*
 * Reads and invalidates the automatic-measurement results of one channel by measurement type.
 * valueOf maps each type to its AutoCalValue member. Vamp is stored as a separate value and flag,
 * so each function handles it on its own. The invalidators clear only Valid flags and leave the
 * values in place.
 */
#include "AutoCalResultStatus.h"

namespace {

// Returns null for AUTOCAL_VAMP, for AUTOCAL_MEASURE_COUNT and for any number outside the enum, so
// callers must test the result.
AutoCalValue* valueOf(AutoCalResultStatus& r, int type) {
    switch (type) {
    case AUTOCAL_BAR_DIFF:
        return &r.BarDiff;
    case AUTOCAL_BAR1:
        return &r.Bar1Voltage;
    case AUTOCAL_BAR2:
        return &r.Bar2Voltage;
    case AUTOCAL_TRIGGER_LEVEL:
        return &r.TriggerLevel;
    case AUTOCAL_VPP:
        return &r.Vpp;
    case AUTOCAL_VMAX:
        return &r.Vmax;
    case AUTOCAL_VMIN:
        return &r.Vmin;
    case AUTOCAL_VMEAN:
        return &r.Vmean;
    case AUTOCAL_VRMS:
        return &r.Vrms;
    case AUTOCAL_VTOP:
        return &r.Vtop;
    case AUTOCAL_VBASE:
        return &r.Vbase;
    case AUTOCAL_OVERSHOOT:
        return &r.Overshoot;
    case AUTOCAL_PRESHOOT:
        return &r.Preshoot;
    case AUTOCAL_RISE_TIME:
        return &r.RiseTime;
    case AUTOCAL_FALL_TIME:
        return &r.FallTime;
    case AUTOCAL_PERIOD:
        return &r.Period;
    case AUTOCAL_FREQUENCY:
        return &r.Frequency;
    case AUTOCAL_POSITIVE_WIDTH:
        return &r.PositiveWidth;
    case AUTOCAL_NEGATIVE_WIDTH:
        return &r.NegativeWidth;
    case AUTOCAL_DUTY:
        return &r.Duty;
    case AUTOCAL_PULSE_COUNT:
        return &r.PulseCount;
    default:
        return nullptr; // AUTOCAL_VAMP is not a pair
    }
}

} // namespace

bool GetAutoCalValue(const AutoCalResultStatus& record, int type, double* value, int* valid) {
    double v = 0.0;
    int ok = 0;
    if (type == AUTOCAL_VAMP) {
        v = record.Vamp;
        ok = record.VampValid;
    } else if (const AutoCalValue* pair = valueOf(const_cast<AutoCalResultStatus&>(record), type)) {
        v = pair->Value;
        ok = pair->Valid;
    } else {
        return false;
    }
    // Either output pointer may be null. On a false return neither is written.
    if (value)
        *value = v;
    if (valid)
        *valid = ok;
    return true;
}

void InvalidateAutoCalMeasurements(AutoCalResultStatus& record) {
    record.TriggerLevel.Valid = 0;
    // The loop runs from type 4 to 21. Type 9 (Vamp) has no pair and is skipped by the null test,
    // so its flag is cleared on the next line. Types 0 to 2, the bars, are never reached.
    for (int type = AUTOCAL_VPP; type < AUTOCAL_MEASURE_COUNT; ++type) {
        if (AutoCalValue* pair = valueOf(record, type))
            pair->Valid = 0;
    }
    record.VampValid = 0;
    record.MaxCode = 0;
    record.MinCode = 0;
}

void InvalidateAmplitudeMeasurements(AutoCalResultStatus& record) {
    for (AutoCalValue* pair : {&record.Vpp, &record.Vmax, &record.Vmin, &record.Vmean, &record.Vrms, &record.Vtop,
                               &record.Vbase, &record.Overshoot, &record.Preshoot})
        pair->Valid = 0;
    record.VampValid = 0;
}

void InvalidateCutMeasurements(AutoCalResultStatus& record, bool reachedLowest, bool reachedHighest) {
    // A capture that reached neither converter end keeps all its readings.
    if (!reachedLowest && !reachedHighest)
        return;
    InvalidateAmplitudeMeasurements(record);
    record.PositiveWidth.Valid = 0;
    record.NegativeWidth.Valid = 0;
    record.Duty.Valid = 0;
}
