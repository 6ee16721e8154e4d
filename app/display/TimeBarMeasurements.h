#pragma once
#include <cstdint>
#include <functional>
#include <string>

class CViewSettings;
struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {

// The texts of the time-bar measurements (the output bar's items), written into the view
// settings' records: the two bars' times and the result. Types 0 and 1 depend on the bars alone
// (the time difference and its frequency); types 2 to 10 measure a signal of a device between the
// two bars (MeasureChannel, kind = type - 2).
struct MeasurementTexts {
    std::function<std::string(std::int64_t position)> time; // the units helper's time text
    std::function<std::string(double positions)> timeValue; // a measured time, fractions kept
    std::function<std::string(double period)> frequency;    // the inverse of a period in positions
};

// Types 0 and 1 of every measurement whose two bars exist: both bar texts and the result, the
// time (type 0) or the frequency (type 1) of the bars' absolute difference.
void UpdateMeasurementTimes(CViewSettings& settings, const MeasurementTexts& texts);

// Types 2 to 10, for the measurements that measure a signal of device `device` (whose store the
// caller holds). A measurement names its device and channel (an index into the device's label
// list), or with a negative device the checked signal: `checked` of `checkedDevice` (null when
// nothing is checked: the caption goes back to caption A and the result is emptied). The caption
// becomes the signal's name (caption B before it for the checked signal); bar texts are refreshed;
// the result is written when both bars exist and the measurement succeeds, and emptied otherwise.
// Measurements of other devices keep their results.
void UpdateMeasurementValues(CViewSettings& settings, int device, const SharedMemControlHandle& handle,
                             const SignalLabel* checked, int checkedDevice, const MeasurementTexts& texts);

} // namespace corvanta
