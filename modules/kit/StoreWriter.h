#pragma once
#include "store/SharedMemControlHandle.h"

#include <cstdint>

// The writers through which every capture enters a device's ValueChangeStore. A capture is
// written as:
//
//     corvanta::beginStoreCapture(h, samplePeriodNs, false); // counters to 0, TimeBase
//     for each instant t with changes:
//         AddValueChangTime(h, t);                 // once, before the instant's values
//         AddWaveChangeValue(h, source, level);    // each change at t
//     corvanta::endStoreCapture(h, tEnd);          // end time after the last record
//     if (corvanta::storeCaptureCut(h)) tell the user the capture did not fit;
//
// The writers take no lock: the caller holds the device's Exec token (store/StoreHandOver.h).
// They never write past the store's capacity. When the store is full the capture is cut: the
// record that does not fit is left out whole (with the values already written at its instant),
// the block is marked cut at that instant, and every later append is refused until the next
// beginStoreCapture. A writer loop may stop at the first 0 or run on; the store is the same.
//
// A converter's inner loop uses corvanta::StoreWriter below instead: the same appends with the
// same results, faster over a whole store.

// Appends a time record: ChangeTime[TimeWriteCount] = time, FirstValueIndex there and in the slot
// after it = ValueWriteCount, TimeWriteCount + 1 copied to TimeCount. 1, or 0 when refused.
//
// Both are inline: they run once per level change of every capture, millions of times a capture.
inline int AddValueChangTime(SharedMemControlHandle* handle, std::int64_t time) {
    return handle ? corvanta::storeAppendTime(handle, time) : 0;
}

// Appends a value change to the latest time record: ValueSourceId and ValueLevel at
// ValueWriteCount, ValueWriteCount + 1 into FirstValueIndex[TimeWriteCount] and ValueCount.
// 1, or 0 when refused.
inline int AddWaveChangeValue(SharedMemControlHandle* handle, std::int32_t source, std::uint8_t level) {
    return handle ? corvanta::storeAppendValue(handle, source, level) : 0;
}

namespace corvanta {

// The fast lane of a StoreWriter for a converter's innermost loop: the writer's counters and the
// store's arrays as a plain value, which the compiler keeps in registers where the writer's own
// members would be read back after every byte the loop stores. Take it with StoreWriter::lane(),
// append whole instants through instant() while it has room, and give it back with
// StoreWriter::endLane() before anything else is appended, flushed or cut (the writer's own
// instant() does all three when the lane has no room):
//
//     corvanta::StoreLane lane = w.lane();
//     ... if (!lane.instant(t, most, fill)) {
//             w.endLane(lane);
//             ok = w.instant(t, most, fill);
//             lane = w.lane();
//         } ...
//     w.endLane(lane);
class StoreLane {
public:
    // One instant as StoreWriter::instant() appends it, when there is room for `most` more values
    // without a check; false, with nothing written, when there is not.
    template <class Fill> bool instant(std::int64_t t, int most, Fill&& fill) {
        if (m_time >= m_timeEnd || m_value > m_valueEnd - most)
            return false;
        m_times[m_time] = t;
        m_firsts[m_time] = m_value;
        ++m_time;
        m_value += fill(m_ids + m_value, m_levels + m_value);
        return true;
    }

private:
    friend class StoreWriter;

    std::int64_t* m_times = nullptr;
    std::int64_t* m_firsts = nullptr;
    std::int32_t* m_ids = nullptr;
    std::uint8_t* m_levels = nullptr;
    std::int64_t m_time = 0;
    std::int64_t m_value = 0;
    std::int64_t m_timeEnd = 0; // no room at all (a writer that is not writing) when 0
    std::int64_t m_valueEnd = 0;
};

// The one writer every capture converter appends through, with the per-call writers' capacity and
// cut rule: the same appends, the same results, the same store and cut state (the tests hold it
// to the per-call writers append by append, up to and past both capacities). It keeps the
// counters in its own variables: the time counters (TimeWriteCount, TimeCount) are written at
// every time() record (an instant() leaves them to flush), the value counters (ValueWriteCount,
// ValueCount) and the closing index only when it is flushed or destroyed; until then the store is
// not to be read. Keep the writer inside the span in which the capture is written under the Exec
// token.
//
// Make it on the stack after beginStoreCapture (it starts where the store stands), append to the
// same store by no other means while it lives, and let it go (or flush it) before endStoreCapture:
//
//     corvanta::beginStoreCapture(h, step, false);
//     {
//         corvanta::StoreWriter w(h);
//         ... w.time(t); w.value(source, level); ... or w.instant(t, most, fill) ...
//     }
//     corvanta::endStoreCapture(h, tEnd);
class StoreWriter {
public:
    // The most values one instant() may take.
    static constexpr int MaxInstantValues = 64;

    explicit StoreWriter(SharedMemControlHandle* handle)
        : m_handle(handle), m_store(handle && !handle->CaptureCut ? handle->pSharedMem : nullptr) {
        if (m_store) {
            m_time = m_store->TimeWriteCount;
            m_value = m_store->ValueWriteCount;
            m_valid = m_time >= 0 && m_time <= ValueChangeStore::MaxTimeRecords && m_value >= 0 &&
                      m_value <= ValueChangeStore::ValueSlots;
        }
    }
    ~StoreWriter() { flush(); }
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // True while appends can be taken: a mapped store, a capture not cut, counters in range.
    bool writing() const { return m_store && m_valid; }

    // The fast lane at the writer's counters (with no room when it is not writing), and its
    // counters back.
    StoreLane lane() const {
        StoreLane l;
        l.m_time = m_time;
        l.m_value = m_value;
        if (writing()) {
            l.m_times = m_store->ChangeTime;
            l.m_firsts = m_store->FirstValueIndex;
            l.m_ids = m_store->ValueSourceId;
            l.m_levels = m_store->ValueLevel;
            l.m_timeEnd = ValueChangeStore::MaxTimeRecords;
            l.m_valueEnd = ValueChangeStore::ValueSlots;
        }
        return l;
    }
    void endLane(const StoreLane& l) {
        m_time = l.m_time;
        m_value = l.m_value;
    }

    // As AddValueChangTime.
    int time(std::int64_t t) {
        if (!m_store)
            return 0;
        if (m_valid && m_time < ValueChangeStore::MaxTimeRecords) {
            ValueChangeStore& s = *m_store;
            s.ChangeTime[m_time] = t;
            s.FirstValueIndex[m_time] = m_value; // also closes the record before
            ++m_time;
            s.TimeWriteCount = m_time;
            s.TimeCount = m_time;
            return 1;
        }
        flush();
        m_handle->CaptureCut = 1;
        m_handle->CaptureCutTime = t;
        m_store = nullptr;
        return 0;
    }

    // As AddWaveChangeValue.
    int value(std::int32_t source, std::uint8_t level) {
        if (!m_store)
            return 0;
        if (m_valid && m_value < ValueChangeStore::ValueSlots) {
            m_store->ValueSourceId[m_value] = source;
            m_store->ValueLevel[m_value] = level;
            ++m_value;
            return 1;
        }
        flush();
        m_handle->CaptureCut = 1;
        m_handle->CaptureCutTime = m_store->dropLastTimeRecord();
        m_store = nullptr;
        return 0;
    }

    // One instant whose values the caller writes itself: as time(t) followed by value() for each
    // of the instant's values. fill(ids, levels) writes the source ids and level bytes into the
    // slots it is given and returns how many of them are the instant's values; it may write into
    // all `most` slots (at most MaxInstantValues), and slots past the values it returns hold
    // nothing a reader sees. With room for `most` more values the slots are the store's own;
    // closer to the end they are a scratch copy that is appended value by value, so a full store
    // cuts the capture at a whole instant exactly as the single appends do. 1, or 0 when refused.
    template <class Fill> int instant(std::int64_t t, int most, Fill&& fill) {
        // The time counters wait for flush() on this path: a converter's instants come thousands at
        // a time, and nothing reads the store before the writer is done.
        StoreLane fast = lane();
        if (fast.instant(t, most, fill)) {
            endLane(fast);
            return 1;
        }
        std::int32_t ids[MaxInstantValues];
        std::uint8_t levels[MaxInstantValues];
        const int n = fill(ids, levels);
        if (!time(t))
            return 0;
        for (int k = 0; k < n; ++k) {
            if (!value(ids[k], levels[k]))
                return 0;
        }
        return 1;
    }

    // As value() for each of up to eight sources first + j (j = 0 .. 7, in that order) whose
    // byte j of `marks` has its top bit set, with level byte j of `levels`. Returns the number
    // written: all of the marked ones, or those before the first one refused, at which the
    // capture is cut as value() cuts it.
    //
    // With room for nine more, all eight are stored without a test per source: each goes to the
    // next free slot, which moves on only past a marked one; the slot after the last marked one
    // gets back what it held, so the store is the same as after the single appends.
    int values(std::int32_t first, std::uint64_t levels, std::uint64_t marks) {
        if (m_store && m_valid && m_value <= ValueChangeStore::ValueSlots - 9) {
            std::int32_t* const sources = m_store->ValueSourceId + m_value;
            std::uint8_t* const bytes = m_store->ValueLevel + m_value;
            const int n = __builtin_popcountll(marks & 0x8080808080808080ull);
            const std::int32_t keptSource = sources[n];
            const std::uint8_t keptLevel = bytes[n];
            int k = 0;
            for (int j = 0; j < 8; ++j) {
                sources[k] = first + j;
                bytes[k] = static_cast<std::uint8_t>(levels >> (8 * j));
                k += static_cast<int>((marks >> (8 * j + 7)) & 1);
            }
            sources[n] = keptSource;
            bytes[n] = keptLevel;
            m_value += n;
            return n;
        }
        int written = 0;
        for (int j = 0; j < 8; ++j) {
            if (!((marks >> (8 * j + 7)) & 1))
                continue;
            if (!value(first + j, static_cast<std::uint8_t>(levels >> (8 * j))))
                break;
            ++written;
        }
        return written;
    }

    // For a reader that copies runs of values out of a buffer: how many more values the store takes
    // (0 once it is full or the capture was cut), and the slots the next ones go to. Fill up to
    // that many, then taken(n) appends the first n to the latest time record, as value() would.
    std::int64_t freeValueSlots() const { return m_store && m_valid ? ValueChangeStore::ValueSlots - m_value : 0; }
    std::int32_t* sourceSlots() const { return m_store->ValueSourceId + m_value; }
    std::uint8_t* levelSlots() const { return m_store->ValueLevel + m_value; }
    void taken(std::int64_t n) { m_value += n; }

    // Writes the counters and the closing index: the store is then complete.
    void flush() {
        if (!m_store || !m_valid)
            return;
        m_store->TimeWriteCount = m_time;
        m_store->TimeCount = m_time;
        m_store->ValueWriteCount = m_value;
        m_store->ValueCount = m_value;
        m_store->FirstValueIndex[m_time] = m_value;
    }

private:
    SharedMemControlHandle* m_handle;
    ValueChangeStore* m_store;
    std::int64_t m_time = 0;
    std::int64_t m_value = 0;
    bool m_valid = false;
};

} // namespace corvanta
