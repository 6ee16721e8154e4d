/*
 * Owns the read-out buffer's bytes, over which the FIFO ring keeps its start and count. resize and
 * clear empty the ring whenever the bytes change, pushByte and pushFifoGroup append to the ring,
 * and ringRecordOffset finds records in it.
 */
#include "LogicSampleBuffer.h"

#include <new>

namespace corvanta {

bool LogicSampleBuffer::resize(std::int64_t records) {
    if (records <= 0) {
        clear();
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(records) * RecordBytes;
    // The same size keeps both the bytes and the ring as they are.
    if (bytes == m_bytes.size())
        return true;
    try {
        m_bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    clearRing();
    return true;
}

void LogicSampleBuffer::clear() {
    // Swapping with an empty vector also frees the capacity.
    std::vector<std::uint8_t>().swap(m_bytes);
    clearRing();
}

void LogicSampleBuffer::clearRing() {
    m_ringCount = 0;
    m_ringStart = 0;
}

void LogicSampleBuffer::pushByte(std::uint8_t byte) {
    const std::uint32_t size = bytes();
    if (size == 0)
        return;
    std::uint32_t at = m_ringStart + m_ringCount;
    // start is below size and count is at most size, so one subtraction always brings the position
    // back in range.
    if (at >= size)
        at -= size;
    m_bytes[at] = byte;
    if (m_ringCount < size)
        ++m_ringCount;
    else if (++m_ringStart >= size)
        m_ringStart = 0;
}

void LogicSampleBuffer::pushFifoGroup(const std::uint8_t (&data)[4]) {
    for (std::uint8_t b : data)
        pushByte(b);
    pushByte(data[3]);
}

std::uint32_t LogicSampleBuffer::ringRecordOffset(std::int64_t k) const {
    const std::uint64_t size = bytes();
    if (size == 0)
        return 0;
    // With 50 bytes, start 45 and k = 2, the offset is (45 + 10) % 50 = 5.
    return static_cast<std::uint32_t>((m_ringStart + static_cast<std::uint64_t>(k) * RecordBytes) % size);
}

} // namespace corvanta
