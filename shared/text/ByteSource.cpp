/*
 * read implementations for the memory and stream byte sources. The memory source copies from its
 * block and moves its own position forward; the stream source hands the request to istream::read
 * and reports gcount, so the stream itself keeps the position.
 */
#include "ByteSource.h"

#include <cstring>
#include <limits>

namespace corvanta {

MemoryByteSource::MemoryByteSource(const void* data, std::size_t size)
    : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0)
{
}

std::size_t MemoryByteSource::read(void* buffer, std::size_t count)
{
    // The count is clamped to what is left: with 10 bytes, position 8 and count 5, n is 2.
    const std::size_t n = count < remaining() ? count : remaining();
    if (n > 0) {
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
    }
    return n;
}

std::size_t StreamByteSource::read(void* buffer, std::size_t count)
{
    if (count == 0 || !m_stream.good())
        return 0;
    // streamsize is signed, so a count above its maximum is lowered here before the cast instead
    // of turning negative; the caller gets a short read and can ask again.
    constexpr auto maxChunk = static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max());
    if (count > maxChunk)
        count = maxChunk;
    m_stream.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    const std::streamsize got = m_stream.gcount();
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace corvanta
