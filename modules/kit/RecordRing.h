#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct SharedMemControlHandle;

namespace corvanta {

// The ring a streaming instrument keeps its last records in (the logic analyzer's and the
// generator's FIFO ring): a buffer of whole records of recordBytes bytes, appended byte by byte at
// (start + count) modulo the size; while the ring is not full the count grows, when it is full the
// byte overwrites the oldest and the start moves on by one (to 0 after the last position). Whole
// records are appended, so the start stays on a record boundary. A ring of size 0 takes nothing.
class RecordRing {
public:
    // Sizes the buffer (emptying it when the size changes); false when it cannot be had.
    bool resize(std::size_t bytes);
    // Frees the buffer.
    void release();
    // Empties the ring (the buffer stays).
    void clear() {
        m_start = 0;
        m_count = 0;
    }
    void appendByte(std::uint8_t byte);
    void append(const std::uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            appendByte(bytes[i]);
    }

    std::size_t size() const { return m_buffer.size(); }
    std::size_t count() const { return m_count; } // bytes held
    std::size_t start() const { return m_start; } // the oldest byte
    bool empty() const { return m_count == 0; }
    // The byte i positions after the oldest (i < count()).
    std::uint8_t at(std::size_t i) const {
        std::size_t p = m_start + i;
        if (p >= m_buffer.size())
            p -= m_buffer.size();
        return m_buffer[p];
    }
    const std::uint8_t* data() const { return m_buffer.data(); }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_count = 0;
};

// RealFIFODataToVCD_Format_Normal of the streaming instruments: rebuilds the store from the ring's
// records, oldest first. The store is emptied and its time base set to stepNs; then ceil(count /
// recordBytes) records from the ring's start, the record index moving on by recordBytes and
// wrapping to 0 where it would reach the ring's size, each at t0 + k x stepNs; channel c of a record
// is bit c of its first bytes read as one little-endian number (channels <= 64, source id c).
// Every channel takes its level at the first record; afterwards a record writes only the channels
// that changed (one time record before its first change). The store ends one step after the last
// record. A full store cuts the capture (storeCaptureCut). Returns the number of records written.
std::int64_t WriteRingRecords(SharedMemControlHandle* handle, const RecordRing& ring, int recordBytes, int channels,
                              std::int64_t t0, std::int64_t stepNs);

} // namespace corvanta
