/*
 * Keeps each counter reading as a fixed-size record in a ring, with its read time relative to the
 * stream's origin, and copies the whole ring into the shared store as timed 24-bit samples once
 * enough records have built up. Set_Device_RAM_Size sizes the ring and a parallel table of times.
 * InitialFIFOReadSetData prepares the store and, with reset, empties the ring. appendReading adds
 * readings and calls writeRing, and stopAt can later pull the store's end back to the stop time.
 * m_storedLastNs and m_storedEndNs record what the last write put into the store. The time table
 * is indexed by ring slot, so it must hold exactly one entry per ring record.
 */
#include "FgStream.h"

#include "CounterScales.h"

#include "kit/LogicRecordConverter.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <cmath>

// Example: number 3 gives 2048 << 3 = 16384 records, while -1 or 11 fall back to 2048. The largest
// result is therefore 2048 << 10 = 2097152, which fits in an int.
int FgStream::Convert_Memory_Number_To_Size(int memoryNumber) {
    if (memoryNumber < 0 || memoryNumber > 10)
        return 2048;
    return 2048 << memoryNumber;
}

bool FgStream::Set_Device_RAM_Size(int memoryNumber) {
    const int records = Convert_Memory_Number_To_Size(memoryNumber);
    // On failure the time table and sizes are zeroed, so appendReading returns at its empty-table
    // check and stores nothing.
    if (!m_ring.resize(records)) {
        m_times.clear();
        m_memorySamples = 0;
        m_bufferBytes = 0;
        return false;
    }
    if (m_times.size() != static_cast<std::size_t>(records))
        m_times.assign(static_cast<std::size_t>(records), 0); // the ring was emptied with it
    m_memorySamples = records;
    m_bufferBytes = records * RecordBytes;
    return true;
}

void FgStream::release() {
    m_ring.clear();
    m_times.clear();
    m_memorySamples = 0;
    m_bufferBytes = 0;
}

void FgStream::InitialFIFOReadSetData(SharedMemControlHandle* handle, int reset, double timeBase,
                                      std::int64_t originNs) {
    if (handle)
        corvanta::beginStoreCapture(handle, timeBase, reset != 0);
    // Without reset, the ring contents and the origin stay, and later readings continue on the
    // same time axis.
    if (reset) {
        m_ring.clearRing();
        m_originNs = originNs;
        // -1 marks that the store holds nothing from this stream; stopAt returns early on it.
        m_storedLastNs = m_storedEndNs = -1;
    }
}

// k counts records from the oldest. The ring's byte offset for k, divided by RecordBytes, gives
// the slot whose time m_times holds.
std::int64_t FgStream::recordTime(std::int64_t k) const {
    return m_times[m_ring.ringRecordOffset(k) / RecordBytes];
}

int FgStream::appendReading(SharedMemControlHandle* handle, std::int64_t count, std::int64_t readNs, double rate,
                            std::int64_t periodNs) {
    // A reading before the origin would get a negative time and is dropped.
    if (m_times.empty() || readNs < m_originNs)
        return 0;
    const auto record = corvanta::fg::StreamRecord(count);
    for (std::uint8_t b : record)
        m_ring.pushByte(b);
    // The record just pushed is index ringRecords() - 1. Example: read at 1500000 ns with origin
    // 1000000 ns, its slot gets 500000.
    m_times[m_ring.ringRecordOffset(m_ring.ringRecords() - 1) / RecordBytes] = readNs - m_originNs;
    // A rate of zero, a negative rate or NaN keeps the reading but never converts the ring.
    if (!(rate > 0.0))
        return 0;
    // Example: rate 9.7 gives trunc 9, halved to 4, so a ringCount below 4 returns 0 without
    // writing.
    const auto enough = static_cast<std::int64_t>(std::trunc(rate)) / 2;
    if (static_cast<std::int64_t>(m_ring.ringCount()) < enough)
        return 0;
    writeRing(handle, periodNs);
    // Example: rate 2 returns 0.5 / 2 × 1000 = 250.
    return static_cast<int>(std::trunc(0.5 / rate * 1000.0));
}

void FgStream::stopAt(SharedMemControlHandle* handle, std::int64_t stopNs) {
    if (!handle || m_storedEndNs < 0)
        return;
    // The end is never earlier than the last written record. Example: last record at 900, stop 700
    // after origin: end stays 900.
    const std::int64_t end = std::max(stopNs - m_originNs, m_storedLastNs);
    // stopAt can only shorten the store's end, never lengthen it.
    if (end >= m_storedEndNs)
        return;
    m_storedEndNs = end;
    corvanta::endStoreCapture(handle, end);
}

void FgStream::writeRing(SharedMemControlHandle* handle, std::int64_t periodNs) {
    // Cleared first, so a refused beginStoreCapture leaves stopAt with nothing to trim.
    m_storedLastNs = m_storedEndNs = -1;
    if (!handle || !corvanta::beginStoreCapture(handle, static_cast<double>(periodNs), false))
        return;
    // With an empty ring the store ends at 0, and the stored times stay -1.
    if (m_ring.bytes() == 0) {
        corvanta::endStoreCapture(handle, 0);
        return;
    }
    // Channels 24 gives a mask of bits 0 to 23 of each record.
    constexpr std::uint64_t mask = (std::uint64_t{1} << Channels) - 1;
    const std::uint8_t* raw = m_ring.data();
    const std::int64_t records = m_ring.ringRecords();
    m_storedLastNs = recordTime(records - 1);
    // The last record gets one period of width, like the others.
    m_storedEndNs = m_storedLastNs + periodNs;
    corvanta::logicrecords::writeTimedSamples(
        handle, records, Channels, [this](std::int64_t j) { return recordTime(j); },
        [&](std::int64_t j) { return corvanta::logicrecords::recordBits(raw + m_ring.ringRecordOffset(j)) & mask; },
        m_storedEndNs);
}
