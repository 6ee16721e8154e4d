#pragma once
// Passes over one channel's samples, which the oscilloscope keeps as one 8-bit converter code per
// 32-bit word; a word above 255 counts as 255, the converter's highest code. Each pass is a plain
// loop that the compiler vectorises; on x86-64 each is built twice, for the baseline and for AVX2,
// and the loader picks the one the processor runs.
#include <array>
#include <cstdint>

namespace corvanta::dsopasses {

struct CodeSums {
    unsigned minCode = 255, maxCode = 0; // as they stand for no values at all
    std::uint64_t codes = 0, squares = 0;
};

// The extremes of n codes and the sums of the codes and of their squares.
CodeSums codeSums(const std::uint32_t* v, int n);

struct SideSums {
    std::uint64_t highSum = 0, highCount = 0, lowSum = 0, lowCount = 0;
};

// The sums and counts of the codes above and below `mid` (those equal to it count for neither).
SideSums sideSums(const std::uint32_t* v, int n, unsigned mid);

struct Runs {
    std::int64_t highRuns = 0, lowRuns = 0, highLength = 0, lowLength = 0;
};

// Runs about `mid`: a word above it is high, below it low, on it neither. A run begins where the
// side changes; only runs that begin and end with such a change count (the first and last do not).
// Words are compared as they stand, not clamped.
Runs runs(const std::uint32_t* v, int n, unsigned mid);

// What the measurements need of a channel's codes from whole-capture passes: the extremes and
// sums, and the sums on either side of the middle code between the extremes (middleCode) and the
// runs about it.
struct SampleStats {
    CodeSums sums;
    SideSums sides;
    Runs runs; // about the same middle code
};

inline unsigned middleCode(const CodeSums& s) {
    return s.minCode + (s.maxCode - s.minCode) / 2;
}

// out[k] = raw[2 k + lane] for k < count: one channel's bytes out of the capture's byte pairs
// (lane 0 CH1, lane 1 CH2). Returns the statistics of the codes copied, taken on the way.
SampleStats copyLane(const std::uint8_t* raw, std::int64_t count, int lane, std::uint32_t* out);

// out[k] = raw[k ^ 1] for k < count (count even): an interleaved capture, where the odd byte of a
// pair is the earlier sample. Returns the statistics of the codes copied.
SampleStats copySwappedPairs(const std::uint8_t* raw, std::int64_t count, std::uint32_t* out);

// Both channels of a normal capture at once: copyLane for lane 0 into ch1 and lane 1 into ch2, in
// one pass over the bytes (on x86-64 processors with AVX2, sixteen instants at a time).
std::array<SampleStats, 2> copyPairs(const std::uint8_t* raw, std::int64_t count, std::uint32_t* ch1,
                                     std::uint32_t* ch2);

// copyPairs without the processor's vector unit: the reference the fast path is held to.
std::array<SampleStats, 2> copyPairsPortable(const std::uint8_t* raw, std::int64_t count, std::uint32_t* ch1,
                                             std::uint32_t* ch2);

// The statistics of `count` words that all hold `word`.
SampleStats repeatedCode(std::uint32_t word, std::int64_t count);

// ch1[k] = raw[2 k], ch2[k] = raw[2 k + 1] for k < count: the capture's byte pairs apart.
void splitPairs(const std::uint8_t* raw, std::int64_t count, std::uint8_t* ch1, std::uint8_t* ch2);

// The change flags of `count` instants whose bytes are ch1[1 ..] and ch2[1 ..], with the instant
// before the first at index 0: flags[k] bit 0 is set when ch1[k + 1] != ch1[k], bit 1 when
// ch2[k + 1] != ch2[k] (never when ch2 is null).
void changeFlags(const std::uint8_t* ch1, const std::uint8_t* ch2, std::int64_t count, std::uint8_t* flags);

} // namespace corvanta::dsopasses
