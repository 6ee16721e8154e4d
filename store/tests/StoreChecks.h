#pragma once
// Test helpers over a ValueChangeStore: its invariants, and an independent reading of a level.
#include "store/ValueChangeStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace corvanta::testing {

// Every invariant the appends promise, checked from scratch.
inline ::testing::AssertionResult storeInvariantsHold(const ValueChangeStore& s) {
    const std::int64_t T = s.TimeWriteCount;
    const std::int64_t V = s.ValueWriteCount;
    if (T < 0 || T > ValueChangeStore::MaxTimeRecords)
        return ::testing::AssertionFailure() << "TimeWriteCount out of range: " << T;
    if (V < 0 || V > ValueChangeStore::ValueSlots)
        return ::testing::AssertionFailure() << "ValueWriteCount out of range: " << V;
    if (s.TimeCount != T)
        return ::testing::AssertionFailure() << "TimeCount " << s.TimeCount << " != TimeWriteCount " << T;
    if (s.ValueCount != V)
        return ::testing::AssertionFailure() << "ValueCount " << s.ValueCount << " != ValueWriteCount " << V;
    if (s.FirstValueIndex[T] != V)
        return ::testing::AssertionFailure()
               << "closing index FirstValueIndex[" << T << "] = " << s.FirstValueIndex[T] << ", ValueWriteCount " << V;
    for (std::int64_t t = 0; t < T; ++t) {
        if (s.FirstValueIndex[t] < 0 || s.FirstValueIndex[t] > s.FirstValueIndex[t + 1])
            return ::testing::AssertionFailure() << "value range of record " << t << " is not ordered";
        if (t > 0 && s.ChangeTime[t] < s.ChangeTime[t - 1])
            return ::testing::AssertionFailure() << "ChangeTime decreases at record " << t;
    }
    return ::testing::AssertionSuccess();
}

// One value record as a reader sees it: time, source, level.
using StoreRecord = std::tuple<std::int64_t, std::int32_t, std::uint8_t>;

// Every value record a reader sees, in store order.
inline std::vector<StoreRecord> storeRecords(const ValueChangeStore& s) {
    std::vector<StoreRecord> out;
    for (std::int64_t t = 0; t < s.readableTimeCount(); ++t)
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            out.emplace_back(s.ChangeTime[t], s.ValueSourceId[v], s.ValueLevel[v]);
    return out;
}

// The level of a source at a time as a reader finds it: the level of its last value record at or
// before that time; 0 when it has none.
inline std::uint8_t levelAt(const ValueChangeStore& s, std::int32_t source, std::int64_t time) {
    std::uint8_t level = 0;
    for (std::int64_t t = 0; t < s.readableTimeCount() && s.ChangeTime[t] <= time; ++t)
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            if (s.ValueSourceId[v] == source)
                level = s.ValueLevel[v];
    return level;
}

// A zero-filled store on the heap followed by guard bytes, to see that nothing is written past it.
class GuardedStore {
public:
    static constexpr std::size_t GuardBytes = 4096;
    static constexpr std::uint8_t GuardByte = 0xA5;

    GuardedStore() : m_words(new std::uint64_t[(ValueChangeStore::Bytes + GuardBytes) / 8 + 1]()) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(m_words.get());
        std::fill(bytes + ValueChangeStore::Bytes, bytes + ValueChangeStore::Bytes + GuardBytes, GuardByte);
    }
    ValueChangeStore* store() { return reinterpret_cast<ValueChangeStore*>(m_words.get()); }
    bool guardIntact() const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_words.get());
        for (std::size_t i = 0; i < GuardBytes; ++i)
            if (bytes[ValueChangeStore::Bytes + i] != GuardByte)
                return false;
        return true;
    }

private:
    std::unique_ptr<std::uint64_t[]> m_words;
};

} // namespace corvanta::testing
