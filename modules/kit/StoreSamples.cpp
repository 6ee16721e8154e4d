/*
 * Rebuilds fixed-period samples of a multi-bit channel from a value-change store. It walks the
 * time records in order and keeps the channel's current value in one word, updated by each change
 * to one of its sources. At the first such change of a record, and at the recording's end, the
 * time since the last written sample is filled with the value held until then.
 */
#include "StoreSamples.h"

#include "store/ValueChangeStore.h"

#include <algorithm>

namespace corvanta {

std::int64_t samplesFromStore(const ValueChangeStore& s, int firstSource, int bits, std::int64_t step, bool wholeSteps,
                              std::uint32_t* out, std::int64_t capacity) {
    if (step < 1 || capacity <= 0 || !out)
        return 0;
    const std::int64_t records = s.readableTimeCount();
    std::int64_t count = 0;
    std::uint32_t v = 0;
    // Counting starts at the first record's time. With step 10, a first change at 35 writes 3
    // samples and moves `written` to 35. With wholeSteps nothing is written, `written` stays 0,
    // and a later change at 50 writes 5.
    std::int64_t written = records > 0 ? s.ChangeTime[0] : 0;
    // The value held from the last sample written up to `until`.
    auto fill = [&](std::int64_t until) {
        const std::int64_t gap = until - written;
        if (gap <= 0 || (wholeSteps && gap % step != 0))
            return;
        // The count is cut to the room left in `out`.
        const std::int64_t n = std::min(gap / step, capacity - count);
        std::fill_n(out + count, n, v);
        count += n;
        written = until;
    };
    for (std::int64_t r = 0; r < records && count < capacity; ++r) {
        const std::int64_t first = std::max<std::int64_t>(0, s.FirstValueIndex[r]);
        // The record's value range is limited to the values written, and the inner loop to the
        // slots that exist.
        const std::int64_t last = std::min(s.FirstValueIndex[r + 1], s.ValueWriteCount);
        bool touched = false;
        for (std::int64_t k = first; k < last && k < ValueChangeStore::ValueSlots; ++k) {
            // A document may hold any source id: the difference is taken where it cannot overflow.
            const std::int64_t bit = static_cast<std::int64_t>(s.ValueSourceId[k]) - firstSource;
            if (bit < 0 || bit >= bits)
                continue;
            // A record fills only once, before its first change is applied, so the filled samples
            // carry the earlier value.
            if (!touched) {
                fill(s.ChangeTime[r]);
                touched = true;
            }
            if (s.ValueLevel[k] == '1')
                v |= 1u << bit;
            else
                v &= ~(1u << bit);
        }
    }
    if (records > 0)
        fill(s.ChangeTime[records]); // the end of the recording
    return count;
}

} // namespace corvanta
