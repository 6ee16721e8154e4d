/*
 * Holds a streaming instrument's latest bytes in a buffer that overwrites its oldest byte once
 * full, and replays them as store records. resize and release always leave the ring empty.
 * WriteRingRecords reads from start() through data(), wrapping by itself, and passes each record
 * to a LevelChangeWriter between beginStoreCapture and endStoreCapture.
 */
#include "RecordRing.h"

#include "LevelChangeWriter.h"
#include "StoreWriter.h"

#include <algorithm>
#include <new>

namespace corvanta {

bool RecordRing::resize(std::size_t bytes) {
    // An unchanged size keeps the buffer and the bytes it holds.
    if (bytes == m_buffer.size())
        return true;
    try {
        m_buffer.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        // A failed allocation leaves size 0, so appendByte then takes nothing.
        m_buffer.clear();
        clear();
        return false;
    }
    clear();
    return true;
}

void RecordRing::release() {
    std::vector<std::uint8_t>().swap(m_buffer);
    clear();
}

void RecordRing::appendByte(std::uint8_t byte) {
    const std::size_t size = m_buffer.size();
    if (size == 0)
        return;
    // Since start < size and count <= size, one subtraction is enough to wrap: size 4, start 3,
    // count 2 gives 5, then 1.
    std::size_t at = m_start + m_count;
    if (at >= size)
        at -= size;
    m_buffer[at] = byte;
    if (m_count < size)
        ++m_count;
    else if (++m_start >= size)
        m_start = 0;
}

std::int64_t WriteRingRecords(SharedMemControlHandle* handle, const RecordRing& ring, int recordBytes, int channels,
                              std::int64_t t0, std::int64_t stepNs) {
    if (!handle || !beginStoreCapture(handle, static_cast<double>(stepNs), false))
        return 0;
    if (recordBytes <= 0 || channels <= 0 || channels > 64 || ring.size() == 0) {
        // The capture begun above is still ended, with nothing written.
        endStoreCapture(handle, t0);
        return 0;
    }
    const int valueBytes = std::min(recordBytes, (channels + 7) / 8);
    // A shift by 64 is undefined, so 64 channels take the full mask directly.
    const std::uint64_t mask = channels == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << channels) - 1;
    const std::size_t size = ring.size();
    const std::int64_t records =
        static_cast<std::int64_t>((ring.count() + static_cast<std::size_t>(recordBytes) - 1) / recordBytes);
    std::int64_t written = 0;
    std::int64_t t = t0;
    {
        LevelChangeWriter writer(handle);
        std::size_t at = ring.start();
        for (std::int64_t k = 0; k < records; ++k) {
            std::uint64_t bits = 0;
            for (int b = 0; b < valueBytes; ++b) {
                std::size_t p = at + static_cast<std::size_t>(b);
                if (p >= size)
                    p -= size;
                bits |= static_cast<std::uint64_t>(ring.data()[p]) << (8 * b);
            }
            if (!writer.sample(t, bits & mask, mask))
                break;
            ++written;
            t += stepNs;
            at += static_cast<std::size_t>(recordBytes);
            if (at >= size)
                at = 0;
        }
    }
    endStoreCapture(handle, t);
    return written;
}

} // namespace corvanta
