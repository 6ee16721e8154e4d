#pragma once

namespace corvanta {

// Where an oscilloscope model's converter codes and sample rates put the auto-set's limits.
struct AutoSetLimits {
    double upperCode = 0.0; // a trace whose largest code reaches this is too large for the range
    double lowerCode = 0.0; // ... or whose smallest code reaches this
    unsigned fullScale = 0; // the converter's largest code: a trace at 0 and here clips at both ends
    // The first time per division at the model's top sample rate: a faster sweep samples no finer.
    int topRateTimeIndex = 27;
};

// What the rules read of one capture (the channel's measurements).
struct AutoSetCapture {
    unsigned maxCode = 0;
    unsigned minCode = 0;
    int pulseCount = 0;
    double positiveWidth = 0.0; // seconds
    double negativeWidth = 0.0;
    double samplePeriod = 0.0; // seconds
};

// The settings the rules move.
struct AutoSetSettings {
    int voltIndex = 0; // 0 the largest range .. 10 the most sensitive
    int timeIndex = 0; // 0 the slowest sweep .. 27 the fastest
};

// The automatic set-up's rules, stage by stage, one capture at a time:
//  0  a first look: a slow sweep (time/div 7), the trigger in the middle of the trace, then the
//     range is judged on the same capture (stage 1);
//  1  while the trace stays clear of both limits, one step more sensitive (up to 10); once it
//     reaches a limit, one step back and on to stage 2;
//  2  a trace that still clips at both ends goes back to stage 1; otherwise time/div 8, the
//     trigger in the middle again, stage 3;
//  3, 4  while the capture does not hold two pulses each wider than 100 samples either way, one
//     step faster (up to 27, which passes); each passing stage moves on; after stage 4 the set-up
//     is finished.
//     At the top sample rate a faster step adds no samples to a pulse: one that is not wider than
//     100 samples there never will be, and stepping on to 27 would show a small part of one
//     period (a straight line for a sine of 1 MHz and more). There the stage passes with the
//     fastest sweep whose ten divisions show at least MinPeriodsShown periods of the capture
//     (sweepShowingPeriods); a capture without a period steps on as before.
// A trace that clips at both ends at the largest range can never be fitted (the rules would go
// between stages 1 and 2 for ever): the rules end there with NoFit.
//
// The range and the trigger middle are judged on extremes. A slow capture of a signal whose
// frequency is a multiple of the sample rate sees the same phase in every sample: a flat line
// anywhere between the peaks. So while the rules judge the range (stages 0 to 2) each capture is
// paired with one at the fastest rate, and the rules read the wider extremes of the two.
class AutoSetRules {
public:
    enum class Result { Continue, Finished, NoFit };

    static constexpr int FirstTimeIndex = 7;
    static constexpr int SettleTimeIndex = 8;
    static constexpr int FastestTimeIndex = 27;
    static constexpr int MostSensitiveVoltIndex = 10;
    static constexpr double MinPulseSamples = 100.0;
    static constexpr double MinPeriodsShown = 3.0;
    static constexpr int FinishedStage = 5;

    explicit AutoSetRules(const AutoSetLimits& limits) : m_limits(limits) {}

    int stage() const { return m_stage; }
    // Whether the next capture's extremes judge the range (and so want a capture at the fastest
    // rate beside it).
    bool judgesRange() const { return m_stage <= 2; }
    // The capture with the wider extremes of both: the highest maximum and the lowest minimum.
    // Everything else is the first one's.
    static AutoSetCapture widerExtremes(const AutoSetCapture& capture, const AutoSetCapture& fastest);
    // Applies the current stage to a capture; settings change in place. triggerToMiddle is set
    // when the trigger level is to go to middleCode (the middle of the capture's codes).
    Result apply(const AutoSetCapture& capture, AutoSetSettings& settings, bool& triggerToMiddle, unsigned& middleCode);
    // The fastest time per division whose ten divisions show at least MinPeriodsShown periods of
    // the capture's signal (a positive and a negative width); -1 when it shows no period.
    static int sweepShowingPeriods(const AutoSetCapture& capture);

private:
    bool pulsesFit(const AutoSetCapture& capture) const;

    AutoSetLimits m_limits;
    int m_stage = 0;
};

} // namespace corvanta
