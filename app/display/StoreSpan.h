#pragma once
#include "store/ValueChangeStore.h"

#include <algorithm>
#include <cstdint>

namespace corvanta {

// The value records of one time record, checked against the store's capacity, so that a damaged
// index never sends a reader out of range.
struct ValueSpan {
    std::int64_t first;
    std::int64_t last;
};

inline ValueSpan valuesOf(const ValueChangeStore& s, std::int64_t k) {
    std::int64_t first = s.FirstValueIndex[k];
    std::int64_t last = s.FirstValueIndex[k + 1];
    first = std::clamp<std::int64_t>(first, 0, ValueChangeStore::ValueSlots);
    last = std::clamp<std::int64_t>(last, first, ValueChangeStore::ValueSlots);
    return {first, last};
}

} // namespace corvanta
