#pragma once
#include <cstdint>

struct ValueChangeStore;

namespace corvanta {

// The samples of an analog channel rebuilt from a store, for a capture read back from a document:
// the channel's value is held in `bits` sources from firstSource on (bit b the source
// firstSource + b, '1' set, any other level clear), and each step of time from the first record to
// the end of the recording gives one sample of the value the channel had then. With wholeSteps the
// time between two changes is taken only when it is a whole number of steps (an interpolated
// capture lies a fifth of a step apart in the store), else it is carried into the next. At most
// capacity samples; how many were written. Nothing for a step below 1.
std::int64_t samplesFromStore(const ValueChangeStore& store, int firstSource, int bits, std::int64_t step,
                              bool wholeSteps, std::uint32_t* out, std::int64_t capacity);

} // namespace corvanta
