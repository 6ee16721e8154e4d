#pragma once
#include <cstdint>

struct SignalLabel;
struct ValueChangeStore;

namespace corvanta {

// What MeasureChannel gives (its `kind`).
enum MeasureKind : int {
    MeasureRises = 0,     // rising edges
    MeasureFalls = 1,     // falling edges
    MeasureEdges = 2,     // rises + falls
    MeasurePeriod = 3,    // mean period: 2 x (high time + low time) / edges
    MeasureFrequency = 4, // the same period; the caller writes its inverse
    MeasureHighWidth = 5, // high time / rises
    MeasureLowWidth = 6,  // low time / falls
    MeasureDutyCycle = 7, // 100 x high time / (high time + low time)
    MeasureCycles = 8,    // edges / 2
};

// Measures one plain signal of a store between two positions (in either order), in store time
// units. The level before the earlier position is the signal's last change before it (unknown
// when it has none); every change of the signal up to and including the later position is walked,
// an edge at exactly the later position changing the sums but not the counts; a signal that goes on
// to the later position or past it gets its last high or low stretch counted up to there (after at
// least one edge of that kind).
//
// False when nothing of the store lies at or after the earlier position, for a bus label, for a
// kind outside 0..8, and where the formula would divide by zero (no edge for a period, no rise for
// the high width, no fall for the low width, no high or low time for the duty cycle). The caller
// holds the store (its Exec token, or the render chain does).
bool MeasureChannel(const ValueChangeStore& store, const SignalLabel& label, std::int64_t a, std::int64_t b, int kind,
                    double& value);

} // namespace corvanta
