#pragma once
#include <cstdint>
#include <optional>

// Placing a capture's trigger between two samples: the search every sampled instrument runs on its
// analog trace, the interpolation it counts the fraction with, and the decoding of the instruments'
// fine trigger-time code.
namespace corvanta::trigger {

// Tenths (0 .. 10 x (x1 - x0)) from x0 at which the straight line from (x0, y0) to (x1, y1) first
// reaches level: x steps from 10 x0 by one while 10 y0 + (x - 10 x0) (10 y1 - 10 y0) / (10 x1 -
// 10 x0) stays below 10 level, in single precision; when the level is never reached, the whole
// distance (10 for neighbouring samples). 0 when x1 is not after x0.
std::int64_t InterPolation(double y0, std::int64_t x0, double y1, std::int64_t x1, double level);

// The number of consecutive one bits from bit 0 of a 24-bit code (0 .. 24): the instruments' fine
// trigger time, a thermometer code.
int LogicEnCode16(std::uint32_t value);

// Where a trace crosses the trigger level: between samples `sample` - 1 and `sample`,
// tenthsBefore tenths of a sample period before `sample`.
struct Crossing {
    std::int64_t sample = 0;
    int tenthsBefore = 0;
};

// The crossing of level nearest the trigger index `start` in the direction of the edge: from
// start the search walks back (at most `back` samples, never before sample 0) while the trace is
// on the far side of the level (at or above it for a rising edge, at or below it for a falling
// one), then forward up to start + forward to the first sample past the level (above it for a
// rising edge, at or below it for a falling one). That sample and the one before it make the
// crossing; the fraction is InterPolation's (rising: 10 minus the tenths from the sample before to
// the level; falling: the tenths of the mirrored line). None when no sample in the window is past
// the level, when the first one is sample 0, or when the sample before it is past the level as
// well (the window never left one side), or without samples.
std::optional<Crossing> findCrossing(const std::uint32_t* values, std::int64_t count, std::int64_t start, int back,
                                     int forward, std::int64_t level, bool rising);

} // namespace corvanta::trigger
