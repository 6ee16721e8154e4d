#pragma once
#include "StoreWriter.h"
#include "store/NoLevel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvanta {

// Where to begin writing a capture of `count` instants that was found not to fit the store, so that
// the instant `keep` (the trigger) is in the store: the instant from which the changes up to `keep`
// take about half of the store, so that the other half holds what follows the trigger (the writer
// then cuts the capture at the store's end); 0 when everything before `keep` fits that half.
// changes(k) gives the number of level changes from instant k - 1 to instant k (k >= 1; 0 makes
// no record); firstValues is the number of values of the first instant written (every source of
// its mask). Only the instants before `keep` back to the window's start are looked at: a capture
// that fits never pays for it.
template <class Changes>
std::int64_t firstInstantKeeping(std::int64_t count, std::int64_t keep, int firstValues, Changes&& changes) {
    if (count <= 1)
        return 0;
    std::int64_t k = std::clamp<std::int64_t>(keep, 0, count - 1);
    std::int64_t records = 1;
    std::int64_t values = firstValues;
    for (; k > 0; --k) {
        const int c = changes(k);
        if (c == 0)
            continue;
        if (records + 1 > ValueChangeStore::MaxTimeRecords / 2 || values + c > ValueChangeStore::ValueSlots / 2)
            break;
        ++records;
        values += c;
    }
    return k;
}

// Writes the samples of a capture into the store as level changes, the scheme every sampled
// module uses: per instant, each source whose level differs from the last level written for it
// gets a value record ('1' or '0'), and the instant gets one time record before its first value.
// A source that has not been written since the writer was made counts as changed (so a new
// capture starts with every source at its first sample).
//
// Sources are bits of a 64-bit word: bit b is source firstSource + b. Only the bits of an
// instant's mask take part at that instant (an interpolated instant carries the analog bits only).
// Values of one instant are written in ascending source order.
//
// Made on the stack between beginStoreCapture and endStoreCapture, like the StoreWriter inside
// it; the caller holds the Exec token. Once the store is full every call returns false: the
// capture is cut (storeCaptureCut) and the caller stops.
class LevelChangeWriter {
public:
    explicit LevelChangeWriter(SharedMemControlHandle* handle, std::int32_t firstSource = 0)
        : m_writer(handle), m_first(firstSource) {}

    // Writes the changes of one instant; false once the store is full. Inlined into the converters'
    // per-sample loops, where most instants change nothing.
    [[gnu::always_inline]] bool sample(std::int64_t time, std::uint64_t bits, std::uint64_t mask) {
        std::uint64_t changed = ((bits ^ m_last) | ~m_known) & mask;
        if (!changed)
            return !m_cut;
        if (m_cut || !m_writer.time(time))
            return refuse();
        m_known |= mask;
        m_last = (m_last & ~mask) | (bits & mask);
        do {
            const int b = std::countr_zero(changed);
            if (!m_writer.value(m_first + b, (bits >> b) & 1 ? '1' : '0'))
                return refuse();
            changed &= changed - 1;
        } while (changed);
        return true;
    }

    // Writes the level 'x' (not known) for every source of mask at `time`, under one time record;
    // each of them is written again at the next instant it takes part in. False once the store is
    // full.
    bool unknown(std::int64_t time, std::uint64_t mask) {
        if (!mask)
            return !m_cut;
        if (m_cut || !m_writer.time(time))
            return refuse();
        m_known &= ~mask;
        for (std::uint64_t left = mask; left; left &= left - 1) {
            if (!m_writer.value(m_first + std::countr_zero(left), 'x'))
                return refuse();
        }
        return true;
    }

    // The last level written per source ('0', '1', or NoLevel: not yet written, or 'x'), for the
    // sources from firstSource on, one per byte of out (at most 64).
    void lastLevels(std::span<std::uint8_t> out) const {
        for (std::size_t b = 0; b < out.size() && b < 64; ++b)
            out[b] = (m_known >> b) & 1 ? ((m_last >> b) & 1 ? '1' : '0') : NoLevel;
    }

    // Writes the counters into the store (also done when the writer goes).
    void flush() { m_writer.flush(); }

private:
    bool refuse() {
        m_cut = true;
        return false;
    }

    StoreWriter m_writer;
    std::int32_t m_first;
    std::uint64_t m_last = 0;
    std::uint64_t m_known = 0;
    bool m_cut = false;
};

} // namespace corvanta
