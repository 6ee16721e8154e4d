#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// The layout of a device's "SharedMem" mapping: a capture as time records, each with the value
// changes (source id and level byte) that happened at its time. Every module writes it, the views,
// measurements and the pattern finder read it, and other code opens the mapping by name, so the
// offsets are fixed (checked below). All integers are little-endian; counts and times are signed
// 64-bit; times are in store time units (nanoseconds for the sampled instruments, trigger at 0).
//
// Invariants kept by every append below:
//  - the value records of time record t are FirstValueIndex[t] .. FirstValueIndex[t+1]-1;
//  - FirstValueIndex[TimeWriteCount] always holds ValueWriteCount (the last record is closed);
//  - TimeCount == TimeWriteCount and ValueCount == ValueWriteCount after every append;
//  - nothing is ever written past the capacities: at most ValueChangeStore::MaxTimeRecords time
//    records (one slot stays for the closing index) and ValueChangeStore::ValueSlots values.
//
// Nothing in the store is atomic: whoever holds the device's Exec token owns it
// (see StoreHandOver.h). The appends here know nothing of captures; the capture-level writers
// (SharedMemControlHandle.h, the module kit's StoreWriter.h) add the "capture was cut" state.
struct ValueChangeStore {
    static constexpr std::int64_t TimeSlots = 262146;   // 0x40002
    static constexpr std::int64_t ValueSlots = 2621440; // 0x280000
    static constexpr std::int64_t MaxTimeRecords = TimeSlots - 1;
    static constexpr std::size_t Bytes = 17301592; // 0x1080058, the size of every "SharedMem" mapping

    std::int64_t ChangeTime[TimeSlots];      // time of each time record, never decreasing
    std::int64_t FirstValueIndex[TimeSlots]; // first value record of each time record
    std::int32_t ValueSourceId[ValueSlots];  // source id of each value record (a SignalLabel's Source)
    std::uint8_t ValueLevel[ValueSlots];     // '0', '1' (and 'x', 'z' from files); other codes the module's
    std::int64_t TimeCount;                  // time records readers use: the bound of every scan
    std::int64_t ValueCount;                 // copy of ValueWriteCount
    std::int64_t ValueWriteCount;            // value records written
    std::int64_t TimeWriteCount;             // time records written
    std::int64_t ReadTimeIndex;              // the render pass's current time record; 0 at every new capture
    std::int64_t EndTime;                    // end of the recording
    double TimeBase;                         // sample step in store time units; 0 for an imported VCD file

    // Empties the store for a new capture: the counters, ReadTimeIndex and the closing index go to
    // 0. EndTime and TimeBase are left to the caller.
    void clearCounters() {
        TimeWriteCount = 0;
        ValueWriteCount = 0;
        TimeCount = 0;
        ValueCount = 0;
        ReadTimeIndex = 0;
        FirstValueIndex[0] = 0;
    }

    // Appends a time record at the given time and closes it (it holds no values yet). False, with
    // nothing written, when the store has no room for another time record.
    bool appendTime(std::int64_t time) {
        const std::int64_t t = TimeWriteCount;
        const std::int64_t v = ValueWriteCount;
        if (t < 0 || t >= MaxTimeRecords || v < 0 || v > ValueSlots)
            return false;
        ChangeTime[t] = time;
        FirstValueIndex[t] = v;
        FirstValueIndex[t + 1] = v;
        TimeWriteCount = t + 1;
        TimeCount = t + 1;
        return true;
    }

    // Appends a value change to the last time record and moves the closing index past it. False,
    // with nothing written, when the value records are full.
    bool appendValue(std::int32_t source, std::uint8_t level) {
        const std::int64_t t = TimeWriteCount;
        const std::int64_t v = ValueWriteCount;
        if (v < 0 || v >= ValueSlots || t < 0 || t > MaxTimeRecords)
            return false;
        ValueSourceId[v] = source;
        ValueLevel[v] = level;
        ValueWriteCount = v + 1;
        FirstValueIndex[t] = v + 1;
        // Keeps the two adjacent count stores apart: merged into one wide store, the next
        // append's load of ValueWriteCount could not be forwarded from it and would stall.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ValueCount = v + 1;
        return true;
    }

    // Takes the last time record and its values back out (a record that could not be completed).
    // Returns its time, or EndTime when there is no record.
    std::int64_t dropLastTimeRecord() {
        if (TimeWriteCount <= 0 || TimeWriteCount > MaxTimeRecords)
            return EndTime;
        const std::int64_t t = TimeWriteCount - 1;
        std::int64_t v = FirstValueIndex[t];
        if (v < 0 || v > ValueWriteCount)
            v = ValueWriteCount;
        TimeWriteCount = t;
        TimeCount = t;
        ValueWriteCount = v;
        ValueCount = v;
        FirstValueIndex[t] = v;
        return ChangeTime[t];
    }

    // The number of time records a reader may scan: TimeCount, cut to what the store can hold so a
    // damaged counter never sends a reader out of range.
    std::int64_t readableTimeCount() const {
        if (TimeCount <= 0)
            return 0;
        return TimeCount > MaxTimeRecords ? MaxTimeRecords : TimeCount;
    }
};

static_assert(offsetof(ValueChangeStore, ChangeTime) == 0x0000000);
static_assert(offsetof(ValueChangeStore, FirstValueIndex) == 0x0200010);
static_assert(offsetof(ValueChangeStore, ValueSourceId) == 0x0400020);
static_assert(offsetof(ValueChangeStore, ValueLevel) == 0x0E00020);
static_assert(offsetof(ValueChangeStore, TimeCount) == 0x1080020);
static_assert(offsetof(ValueChangeStore, ValueCount) == 0x1080028);
static_assert(offsetof(ValueChangeStore, ValueWriteCount) == 0x1080030);
static_assert(offsetof(ValueChangeStore, TimeWriteCount) == 0x1080038);
static_assert(offsetof(ValueChangeStore, ReadTimeIndex) == 0x1080040);
static_assert(offsetof(ValueChangeStore, EndTime) == 0x1080048);
static_assert(offsetof(ValueChangeStore, TimeBase) == 0x1080050);
static_assert(sizeof(ValueChangeStore) == ValueChangeStore::Bytes);
static_assert(sizeof(double) == 8);
