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
