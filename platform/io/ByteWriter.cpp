/*
 * Writes bytes through one buffer bounded by m_begin, m_cur and m_end, which grows in memory or
 * drains into a file descriptor. The inline fast paths copy while there is room; anything else
 * goes to writeSlow, which has makeRoom grow the memory buffer or flush the file buffer. Every
 * failure goes through fail, which sets m_end to m_cur so later writes reach the slow path and
 * return false. close flushes, waits for the disk if asked, then closes the descriptor; reset and
 * the destructor call it for an open file.
 */
#include "ByteWriter.h"

#include "DiskFlush.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <utility>

namespace corvanta::io {
namespace {
// Size of a file writer's buffer; one write of at least this size goes straight to the file once
// the buffer is flushed.
constexpr std::size_t kFileBufferSize = 64 * 1024;
}

ByteWriter::ByteWriter() = default;

ByteWriter ByteWriter::toMemory(std::size_t reserve)
{
    ByteWriter w;
    w.m_open = true;
    w.m_memory = true;
    // Resized, not reserved, because m_end - m_cur is the room left and m_cur - m_begin the length
    // written; the 256-byte minimum lets the first small writes take the fast path.
    w.m_storage.resize(std::max<std::size_t>(reserve, 256));
    w.m_begin = w.m_cur = w.m_storage.data();
    w.m_end = w.m_begin + w.m_storage.size();
    return w;
}

ByteWriter ByteWriter::createFile(const std::string& path)
{
    ByteWriter w;
    // The process umask narrows the 0666 mode, and O_TRUNC empties a file that is already there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        w.m_failed = true;
        w.m_error = "cannot create " + path + ": " + std::strerror(errno);
        return w;
    }
    return adoptFile(fd);
}

ByteWriter ByteWriter::adoptFile(int fd, OnClose onClose)
{
    ByteWriter w;
    if (fd < 0) {
        w.m_failed = true;
        w.m_error = "no file to write";
        return w;
    }
    w.m_fd = fd;
    w.m_flushToDisk = onClose == OnClose::FlushToDisk;
    w.m_open = true;
    w.m_storage.resize(kFileBufferSize);
    w.m_begin = w.m_cur = w.m_storage.data();
    w.m_end = w.m_begin + w.m_storage.size();
    return w;
}

ByteWriter::ByteWriter(ByteWriter&& other) noexcept
{
    *this = std::move(other);
}

ByteWriter& ByteWriter::operator=(ByteWriter&& other) noexcept
{
    if (this != &other) {
        // Closes any file this writer held first, so a move into an open writer does not leak its
        // descriptor.
        reset();
        m_begin = std::exchange(other.m_begin, nullptr);
        m_cur = std::exchange(other.m_cur, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_flushed = std::exchange(other.m_flushed, 0);
        m_fd = std::exchange(other.m_fd, -1);
        m_memory = std::exchange(other.m_memory, false);
        m_flushToDisk = std::exchange(other.m_flushToDisk, false);
        m_storage = std::move(other.m_storage); // the vector's bytes stay where they were
        m_open = std::exchange(other.m_open, false);
        m_failed = std::exchange(other.m_failed, false);
        m_error = std::move(other.m_error);
    }
    return *this;
}

ByteWriter::~ByteWriter()
{
    reset();
}

void ByteWriter::reset()
{
    if (m_fd >= 0)
        close();
    m_begin = m_cur = m_end = nullptr;
    m_flushed = 0;
    m_memory = false;
    m_flushToDisk = false;
    m_storage.clear();
    m_open = false;
    m_failed = false;
    m_error.clear();
}

void ByteWriter::fail(std::string message)
{
    // Only the first message is kept, so error() names the cause and not a later write refused
    // because of it.
    if (!m_failed)
        m_error = std::move(message);
    m_failed = true;
    m_end = m_cur; // no room: every later write takes the slow path and fails
}

bool ByteWriter::writeToFile(const void* data, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, since retrying it could loop forever.
        if (n <= 0) {
            fail(std::string("write error: ") + (n < 0 ? std::strerror(errno) : "nothing written"));
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
        m_flushed += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool ByteWriter::flush()
{
    if (m_failed || !m_open)
        return false;
    if (m_memory || m_cur == m_begin)
        return true;
    const std::size_t n = static_cast<std::size_t>(m_cur - m_begin);
    // The buffer is emptied before the write, so on failure its bytes are dropped and fail leaves
    // no room.
    m_cur = m_begin;
    return writeToFile(m_begin, n);
}

bool ByteWriter::makeRoom(std::size_t count)
{
    if (m_memory) {
        const std::size_t used = static_cast<std::size_t>(m_cur - m_begin);
        // Rejects a size near the limit of size_t before resizing. Example: 300 bytes used in a
        // 512-byte buffer, count 400, resizes to max(1024, 700) = 1024.
        if (count > std::numeric_limits<std::size_t>::max() / 2 - used) {
            fail("memory writer: too large");
            return false;
        }
        m_storage.resize(std::max(m_storage.size() * 2, used + count));
        m_begin = m_storage.data();
        m_cur = m_begin + used;
        m_end = m_begin + m_storage.size();
        return true;
    }
    return flush();
}

bool ByteWriter::writeSlow(const void* data, std::size_t count)
{
    if (m_failed || !m_open) {
        if (!m_open)
            fail("writer is not open");
        return false;
    }
    if (!makeRoom(count))
        return false;
    // For a file, makeRoom has flushed, so any smaller count now fits in the empty buffer.
    if (!m_memory && count >= kFileBufferSize)
        return writeToFile(data, count); // a large block bypasses the buffer
    std::memcpy(m_cur, data, count);
    m_cur += count;
    return true;
}

bool ByteWriter::writeBytes(const void* data, std::size_t count)
{
    if (count == 0)
        return !m_failed && m_open;
    if (!data) {
        fail("writeBytes: no data");
        return false;
    }
    // The m_failed test matters because takeData gives even a failed memory writer room again.
    if (static_cast<std::size_t>(m_end - m_cur) >= count && !m_failed) {
        std::memcpy(m_cur, data, count);
        m_cur += count;
        return true;
    }
    return writeSlow(data, count);
}

bool ByteWriter::writeColor(std::uint32_t color)
{
    // Clears the high byte, then writes little-endian: 0xFF123456 becomes the bytes 56 34 12 00.
    return writeU32(color & 0x00FFFFFFu);
}

bool ByteWriter::writeFixedString(std::string_view text, std::size_t bytes)
{
    const std::size_t n = std::min(text.size(), bytes);
    if (!writeBytes(text.data(), n))
        return false;
    static const std::uint8_t zeros[64] = {};
    // Pads from a 64-byte zero block: 10 bytes of text in a 200-byte field leave 190, written as
    // 64, 64 and 62.
    for (std::size_t left = bytes - n; left > 0;) {
        const std::size_t chunk = std::min(left, sizeof zeros);
        if (!writeBytes(zeros, chunk))
            return false;
        left -= chunk;
    }
    return true;
}

bool ByteWriter::writeString32(std::string_view text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        fail("string too long for a 32-bit count");
        return false;
    }
    return writeU32(static_cast<std::uint32_t>(text.size())) && writeBytes(text.data(), text.size());
}

bool ByteWriter::writeCString(std::string_view text)
{
    return writeBytes(text.data(), text.size()) && writeU8(0);
}

bool ByteWriter::close()
{
    if (m_memory)
        return !m_failed;
    if (m_fd < 0)
        return !m_failed;
    // Its result is not needed here: a failed flush has set m_failed, which both the disk flush
    // and the return test.
    flush();
    // Before the file is closed: a failure to reach the disk is this write's failure.
    if (m_flushToDisk && !m_failed && flushToDisk(m_fd) != 0)
        fail(std::string("flush to disk error: ") + std::strerror(errno));
    // Closed even after a failure, so the descriptor is not leaked; a close error fails the write
    // too.
    if (::close(m_fd) != 0)
        fail(std::string("close error: ") + std::strerror(errno));
    m_fd = -1;
    m_begin = m_cur = m_end = nullptr;
    const bool ok = !m_failed;
    m_open = false;
    if (ok)
        m_error.clear();
    return ok;
}

std::span<const std::uint8_t> ByteWriter::bytes() const
{
    if (!m_memory)
        return {};
    return {m_begin, static_cast<std::size_t>(m_cur - m_begin)};
}

std::vector<std::uint8_t> ByteWriter::takeData()
{
    if (!m_memory)
        return {};
    // Cut to the written length before the move; the writer then starts again on a zeroed 256-byte
    // buffer and stays usable.
    m_storage.resize(static_cast<std::size_t>(m_cur - m_begin));
    std::vector<std::uint8_t> out = std::move(m_storage);
    m_storage.assign(256, 0);
    m_begin = m_cur = m_storage.data();
    m_end = m_begin + m_storage.size();
    return out;
}

} // namespace corvanta::io
