#pragma once
#include <vector>

struct SignalLabel;

// A measured value and whether it is valid.
struct AutoCalValue {
    double Value = 0.0;
    int Valid = 0;
};

// The automatic-measurement results of one analog channel of a scope device, filled after every
// normal-mode capture and shown by the analysis bar. Times in seconds, voltages in volts, ratios
// in percent.
struct AutoCalResultStatus {
    SignalLabel* pSignal = nullptr; // the analog bus
    std::vector<unsigned> IDArray;  // the device's eight serial bytes followed by a 0

    AutoCalValue BarDiff;      // |bar 2 - bar 1|
    AutoCalValue Bar1Voltage;  // relative to the DC offset
    AutoCalValue Bar2Voltage;  // relative to the DC offset
    AutoCalValue TriggerLevel; // relative to the DC offset
    AutoCalValue Vpp;
    AutoCalValue Vmax;
    AutoCalValue Vmin;
    AutoCalValue Vmean;
    AutoCalValue Vrms;
    double Vamp = 0.0;    // top - base
    unsigned TopCode = 0; // analog codes of the 90 % and 10 % levels
    unsigned BaseCode = 0;
    int VampValid = 0;
    AutoCalValue Vtop;
    AutoCalValue Vbase;
    AutoCalValue Overshoot;
    AutoCalValue Preshoot;
    AutoCalValue RiseTime;
    AutoCalValue FallTime;
    AutoCalValue Period;
    AutoCalValue Frequency;
    int CounterOverflow = 0; // last overflow bit of the hardware frequency counter
    AutoCalValue PositiveWidth;
    AutoCalValue NegativeWidth;
    AutoCalValue Duty;
    AutoCalValue PulseCount;
    unsigned MaxCode = 0; // largest and smallest analog code of the capture
    unsigned MinCode = 0;
};

// The measured values in the order the main program numbers them (0 BarDiff ... 21 PulseCount).
enum AutoCalMeasureType : int {
    AUTOCAL_BAR_DIFF = 0,
    AUTOCAL_BAR1,
    AUTOCAL_BAR2,
    AUTOCAL_TRIGGER_LEVEL,
    AUTOCAL_VPP,
    AUTOCAL_VMAX,
    AUTOCAL_VMIN,
    AUTOCAL_VMEAN,
    AUTOCAL_VRMS,
    AUTOCAL_VAMP,
    AUTOCAL_VTOP,
    AUTOCAL_VBASE,
    AUTOCAL_OVERSHOOT,
    AUTOCAL_PRESHOOT,
    AUTOCAL_RISE_TIME,
    AUTOCAL_FALL_TIME,
    AUTOCAL_PERIOD,
    AUTOCAL_FREQUENCY,
    AUTOCAL_POSITIVE_WIDTH,
    AUTOCAL_NEGATIVE_WIDTH,
    AUTOCAL_DUTY,
    AUTOCAL_PULSE_COUNT,
    AUTOCAL_MEASURE_COUNT
};

// The value and valid flag of a measurement type; false for a type outside 0..21.
bool GetAutoCalValue(const AutoCalResultStatus& record, int type, double* value, int* valid);

// Marks TriggerLevel and every value from Vpp to PulseCount invalid and sets MaxCode and MinCode
// to 0 (the bars and their difference, owned by the cursors, stay; the values are kept).
void InvalidateAutoCalMeasurements(AutoCalResultStatus& record);

// Marks the readings that stand on the trace's levels invalid (Vpp, Vmax, Vmin, Vmean, Vrms, Vamp,
// Vtop, Vbase, Overshoot, Preshoot; the values are kept): a capture whose samples reached the
// converter's lowest or highest code was cut there, and those numbers would tell the edge of the
// converter's range, not the signal. Every other reading is left as it is; MaxCode and MinCode
// stay too, the codes the auto-set reads to bring the trace back into the range.
void InvalidateAmplitudeMeasurements(AutoCalResultStatus& record);

// Marks the readings of a capture invalid that its cut at the converter's ends makes wrong (the
// values are kept): with either end reached, the amplitudes (InvalidateAmplitudeMeasurements) and
// PositiveWidth, NegativeWidth and Duty. The widths are counted at the middle between the highest
// and the lowest code; with an end reached one of those (or both) is the converter's, not the
// signal's, and a trace cut at both ends shows nothing of how much was cut at each. Period,
// Frequency and PulseCount count whole cycles and stay.
void InvalidateCutMeasurements(AutoCalResultStatus& record, bool reachedLowest, bool reachedHighest);
