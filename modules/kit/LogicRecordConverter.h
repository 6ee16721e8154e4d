#pragma once
#include "LevelChangeWriter.h"
#include "store/SharedMemControlHandle.h"

#include <cstdint>
#include <span>
#include <utility>

// The conversion of the logic-analyzer family's samples into a device's store: one pass, only
// changes stored. A sample is a word of channel bits (bit k = source k); the first sample of a
// conversion stores every channel, each later one the channels that changed, under one time record
// per changed sample.
namespace corvanta::logicrecords {

// The 40 bits of a record of the read-out buffer: byte 0 bits 0-7, byte 1 bits 8-15, and so on.
inline std::uint64_t recordBits(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
           static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24 |
           static_cast<std::uint64_t>(p[4]) << 32;
}

// Writes `count` samples into the store, which the caller has begun (beginStoreCapture) and holds
// (Exec): sample j (sampleAt(j)) at timeAt(j) (times that never decrease), channels 0 .. channels - 1
// (at most 64). Then closes the capture at `end` (endStoreCapture; a capture the store could not hold
// whole ends where it was cut). lastLevels receives the last level written of each channel: '0',
// '1', or NoLevel.
template <class TimeAt, class SampleAt>
void writeTimedSamples(SharedMemControlHandle* handle, std::int64_t count, int channels, TimeAt&& timeAt,
                       SampleAt&& sampleAt, std::int64_t end, std::span<std::uint8_t> lastLevels = {}) {
    const std::uint64_t mask = channels >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << channels) - 1;
    {
        LevelChangeWriter writer(handle);
        for (std::int64_t j = 0; j < count; ++j) {
            if (!writer.sample(timeAt(j), sampleAt(j), mask))
                break; // the store is full: the capture is cut here
        }
        writer.lastLevels(lastLevels);
    }
    endStoreCapture(handle, end);
}

// writeTimedSamples with sample j at t0 + j x step, closed at the time after the last sample, which
// is returned.
template <class SampleAt>
std::int64_t writeSamples(SharedMemControlHandle* handle, std::int64_t count, int channels, std::int64_t t0,
                          std::int64_t step, SampleAt&& sampleAt, std::span<std::uint8_t> lastLevels = {}) {
    const std::int64_t end = t0 + count * step;
    writeTimedSamples(
        handle, count, channels, [t0, step](std::int64_t j) { return t0 + j * step; }, std::forward<SampleAt>(sampleAt),
        end, lastLevels);
    return end;
}

} // namespace corvanta::logicrecords
