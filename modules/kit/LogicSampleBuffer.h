#pragma once
#include <cstdint>
#include <vector>

namespace corvanta {

// The read-out buffer of the logic-analyzer family: whole records of RecordBytes bytes (one
// record a sample, two in the analyzer's double mode). The same buffer is the ring of the low-speed
// FIFO stream (the analyzer's channels, the generator's counter stream): records pushed at the end,
// the oldest overwritten once it is full, so it always holds whole records and its start is a
// record boundary. Used by the acquisition thread only.
class LogicSampleBuffer {
public:
    static constexpr int RecordBytes = 5;

    // Sizes the buffer for `records` records (its bytes zeroed when the size changes; the ring is
    // emptied then). False, nothing held, when the memory cannot be had or records is not positive.
    bool resize(std::int64_t records);
    void clear(); // frees it: no records, empty ring

    std::uint8_t* data() { return m_bytes.data(); }
    const std::uint8_t* data() const { return m_bytes.data(); }
    // m_nBufferBytes: records x RecordBytes.
    std::uint32_t bytes() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::int64_t records() const { return static_cast<std::int64_t>(m_bytes.size()) / RecordBytes; }

    // ---- the FIFO ring ----
    void clearRing();
    // Appends one byte at (start + count) mod bytes(); a full ring loses its oldest byte.
    void pushByte(std::uint8_t byte);
    // Appends a record of the four bytes of a FIFO group followed by the fourth again.
    void pushFifoGroup(const std::uint8_t (&data)[4]);
    std::uint32_t ringCount() const { return m_ringCount; } // m_nRingCount
    std::uint32_t ringStart() const { return m_ringStart; } // m_nRingStart
    // ceil(ringCount / RecordBytes).
    std::int64_t ringRecords() const {
        return (static_cast<std::int64_t>(m_ringCount) + RecordBytes - 1) / RecordBytes;
    }
    // The byte offset of the ring's k-th record from its oldest, wrapping to 0 past the end.
    std::uint32_t ringRecordOffset(std::int64_t k) const;

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_ringCount = 0;
    std::uint32_t m_ringStart = 0;
};

} // namespace corvanta
