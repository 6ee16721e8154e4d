/*
 * Reads little-endian binary data from a block of memory, an owned vector or a file descriptor
 * through one window of bytes [m_begin, m_end) whose stream offset is m_windowStart, so position()
 * is that offset plus m_cur - m_begin. A memory reader's window is its whole block; a file reader
 * refills a 64 KiB buffer, and reads that run past the window go through readSlow, refill or
 * window(). Every error goes through fail(), which keeps the first message until clearError().
 * Moves hand over the descriptor and buffers and leave the source closed; reset() closes and
 * empties.
 */
#include "ByteReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvanta::io {
namespace {
// The file buffer's size, the most window() returns, and the amount from which readSlow reads past
// the buffer.
constexpr std::size_t kFileBufferSize = 64 * 1024;
}

ByteReader::ByteReader() = default;

// The block is not copied; a null pointer counts as zero bytes. m_fd stays -1, so refill never
// adds bytes and the window is the whole stream.
ByteReader ByteReader::fromMemory(const void* data, std::size_t size)
{
    ByteReader r;
    r.m_open = true;
    if (!data)
        size = 0;
    r.m_begin = r.m_cur = static_cast<const std::uint8_t*>(data);
    r.m_end = r.m_begin + size;
    r.m_size = size;
    r.m_sizeKnown = true;
    return r;
}

// The vector is moved into m_owned and the window points at its bytes; an empty vector gives an
// empty window, so every read fails as truncated.
ByteReader ByteReader::fromBuffer(std::vector<std::uint8_t> bytes)
{
    ByteReader r;
    r.m_open = true;
    r.m_owned = std::move(bytes);
    r.m_begin = r.m_cur = r.m_owned.data();
    r.m_end = r.m_begin + r.m_owned.size();
    r.m_size = r.m_owned.size();
    r.m_sizeKnown = true;
    return r;
}

ByteReader ByteReader::openFile(const std::string& path)
{
    ByteReader r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.m_failed = true;
        r.m_error = "cannot open " + path + ": " + std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        r.m_failed = true;
        // st is zeroed, so when fstat fails S_ISDIR is false and errno from fstat names the cause;
        // the message is built before close, which may change errno.
        r.m_error = "cannot read " + path + ": " + (S_ISDIR(st.st_mode) ? "a folder" : std::strerror(errno));
        ::close(fd);
        return r;
    }
    r.m_fd = fd;
    r.m_open = true;
    // Only a regular file's length is known ahead; for others m_size starts at 0 and grows with
    // the bytes read.
    r.m_sizeKnown = S_ISREG(st.st_mode);
    r.m_size = r.m_sizeKnown ? static_cast<std::uint64_t>(st.st_size) : 0;
    r.m_buffer = std::make_unique<std::uint8_t[]>(kFileBufferSize);
    // The window starts empty at offset 0, so the first read goes to refill.
    r.m_begin = r.m_cur = r.m_end = r.m_buffer.get();
    return r;
}

// The members start at their defaults, so reset() in the assignment has no descriptor to close.
ByteReader::ByteReader(ByteReader&& other) noexcept
{
    *this = std::move(other);
}

ByteReader& ByteReader::operator=(ByteReader&& other) noexcept
{
    if (this != &other) {
        // This reader's own descriptor is closed first; the source is left with fd -1 and closed,
        // so its destructor cannot close the descriptor handed over.
        reset();
        m_begin = std::exchange(other.m_begin, nullptr);
        m_cur = std::exchange(other.m_cur, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_windowStart = std::exchange(other.m_windowStart, 0);
        m_size = std::exchange(other.m_size, 0);
        m_fd = std::exchange(other.m_fd, -1);
        m_sizeKnown = std::exchange(other.m_sizeKnown, false);
        m_buffer = std::move(other.m_buffer);
        m_owned = std::move(other.m_owned); // the vector's bytes stay where they were
        m_open = std::exchange(other.m_open, false);
        m_failed = std::exchange(other.m_failed, false);
        m_error = std::move(other.m_error);
    }
    return *this;
}

ByteReader::~ByteReader()
{
    reset();
}

void ByteReader::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_begin = m_cur = m_end = nullptr;
    m_windowStart = m_size = 0;
    m_sizeKnown = false;
    m_buffer.reset();
    m_owned.clear();
    m_open = false;
    m_failed = false;
    m_error.clear();
}

void ByteReader::clearError()
{
    m_failed = false;
    m_error.clear();
}

void ByteReader::fail(std::string message)
{
    // Only the first failure's message is kept: a read error followed by the truncation it causes
    // reports the read error.
    if (!m_failed)
        m_error = std::move(message);
    m_failed = true;
}

// Replaces the window with the next bytes of the file; false at its end or on an error.
bool ByteReader::refill()
{
    if (m_fd < 0)
        return false;
    // The offset is taken before the pointers move, since position() is computed from them; the
    // new window then starts at the same position with no bytes.
    m_windowStart = position();
    m_begin = m_cur = m_end = m_buffer.get();
    for (;;) {
        // EINTR retries the read; a zero read is the end and leaves the window empty.
        const ssize_t n = ::read(m_fd, m_buffer.get(), kFileBufferSize);
        if (n > 0) {
            m_end = m_begin + n;
            // A file that grew since it was opened is read on; size() follows.
            m_size = std::max(m_size, m_windowStart + static_cast<std::uint64_t>(n));
            return true;
        }
        if (n == 0)
            return false;
        if (errno != EINTR) {
            fail(std::string("read error: ") + std::strerror(errno));
            return false;
        }
    }
}

std::span<const std::uint8_t> ByteReader::window(std::size_t count)
{
    // At most a buffer's worth; memory readers, and windows already holding count bytes, return
    // what is at hand, which near the end is fewer than count.
    count = std::min(count, kFileBufferSize);
    if (static_cast<std::size_t>(m_end - m_cur) >= count || m_fd < 0)
        return {m_cur, static_cast<std::size_t>(m_end - m_cur)};
    // The bytes left move to the buffer's start and the file fills it up behind them.
    std::size_t filled = static_cast<std::size_t>(m_end - m_cur);
    m_windowStart = position();
    std::uint8_t* const buffer = m_buffer.get();
    // memmove because the leftover bytes and the buffer's start may overlap. Example: with 10
    // bytes left and count 16 they move to the front, and reads add up to 65526 bytes behind them
    // until at least 16 are there or the file ends.
    std::memmove(buffer, m_cur, filled);
    while (filled < count) {
        const ssize_t n = ::read(m_fd, buffer + filled, kFileBufferSize - filled);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
            m_size = std::max(m_size, m_windowStart + filled);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(std::string("read error: ") + std::strerror(errno));
        break;
    }
    m_begin = m_cur = buffer;
    m_end = buffer + filled;
    return {m_cur, filled};
}

// Copies what the window holds, then refills and copies again until count bytes are done: for 100
// bytes with 30 in the window it copies 30, refills and copies 70. On truncation the bytes copied
// so far stay in out and the position is at the stream's end.
bool ByteReader::readSlow(void* out, std::size_t count)
{
    const std::uint64_t start = position();
    auto* dest = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < count) {
        if (m_cur == m_end) {
            // A large block bypasses the buffer.
            if (m_fd >= 0 && count - done >= kFileBufferSize) {
                m_windowStart = position();
                m_begin = m_cur = m_end = m_buffer.get();
                const ssize_t n = ::read(m_fd, dest + done, count - done);
                if (n > 0) {
                    done += static_cast<std::size_t>(n);
                    m_windowStart += static_cast<std::uint64_t>(n);
                    m_size = std::max(m_size, m_windowStart);
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    fail(std::string("read error: ") + std::strerror(errno));
            }
            // A zero read or error in the bypass falls through to refill; when that gives nothing
            // the truncation is reported, and after an earlier read error fail() keeps that
            // error's message.
            if (!refill()) {
                fail("truncated: " + std::to_string(count) + " bytes wanted at offset " + std::to_string(start) +
                     ", the stream ends at " + std::to_string(position()));
                return false;
            }
        }
        const std::size_t n = std::min(count - done, static_cast<std::size_t>(m_end - m_cur));
        std::memcpy(dest + done, m_cur, n);
        m_cur += n;
        done += n;
    }
    return true;
}

bool ByteReader::readBytes(void* out, std::size_t count)
{
    // Zero bytes succeed even with a null out, before the null check.
    if (count == 0)
        return true;
    if (!out) {
        fail("readBytes: no output");
        return false;
    }
    if (static_cast<std::size_t>(m_end - m_cur) >= count) {
        std::memcpy(out, m_cur, count);
        m_cur += count;
        return true;
    }
    return readSlow(out, count);
}

bool ByteReader::atEnd()
{
    if (m_cur != m_end)
        return false;
    return !refill();
}

bool ByteReader::seek(std::uint64_t pos)
{
    if (!m_open)
        return false;
    // For a regular file the length is looked up again before a position past the known end is
    // refused; for a pipe m_size is only the bytes seen so far.
    if (pos > m_size) {
        // A file may have grown since it was opened: look again.
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = std::max<std::uint64_t>(m_size, static_cast<std::uint64_t>(st.st_size));
        if (pos > m_size)
            return false;
    }
    // A position inside the window or at its end only moves m_cur; the end is included so seeking
    // to the end of what is held needs no file seek.
    if (pos >= m_windowStart && pos <= m_windowStart + static_cast<std::uint64_t>(m_end - m_begin)) {
        m_cur = m_begin + (pos - m_windowStart);
        return true;
    }
    if (m_fd < 0)
        return false; // memory: the window is the whole block, handled above
    if (::lseek(m_fd, static_cast<off_t>(pos), SEEK_SET) < 0) {
        fail(std::string("seek error: ") + std::strerror(errno));
        return false;
    }
    // After a file seek the window is empty at the new offset and the next read refills from
    // there.
    m_windowStart = pos;
    m_begin = m_cur = m_end = m_buffer.get();
    return true;
}

bool ByteReader::skip(std::uint64_t count)
{
    const std::uint64_t target = position() + count;
    // The fast path needs the whole count within the known length: at position 10 of 100, skip(50)
    // just seeks to 60.
    if (count <= remaining() && seek(target))
        return true;
    // Fewer remain (or the length is unknown): read through to the end.
    while (position() < target) {
        if (m_cur == m_end && !refill()) {
            fail("truncated: cannot skip " + std::to_string(count) + " bytes");
            return false;
        }
        const std::uint64_t n = std::min<std::uint64_t>(target - position(), static_cast<std::uint64_t>(m_end - m_cur));
        m_cur += n;
    }
    return true;
}

bool ByteReader::readColor(std::uint32_t& color)
{
    std::uint32_t v;
    if (!readU32(v))
        return false;
    // Read little-endian, the first byte lands in the lowest bits: bytes 11 22 33 44 give
    // 0x00332211.
    color = v & 0x00FFFFFFu;
    return true;
}

bool ByteReader::readFixedString(std::size_t bytes, std::string& out)
{
    // The whole field is consumed whatever its text: for 8 bytes holding "ab" and six zero bytes
    // the text is "ab". out keeps its old value on failure.
    std::string field(bytes, '\0');
    if (!readBytes(field.data(), bytes))
        return false;
    const std::size_t zero = field.find('\0');
    if (zero != std::string::npos)
        field.resize(zero);
    out = std::move(field);
    return true;
}

bool ByteReader::readString32(std::string& out, std::uint32_t maxBytes)
{
    const std::uint64_t start = position();
    std::uint32_t length;
    if (!readU32(length))
        return false;
    // The limit is checked before anything is allocated; the count stays consumed.
    if (length > maxBytes) {
        fail("string of " + std::to_string(length) + " bytes at offset " + std::to_string(start) +
             " exceeds the limit of " + std::to_string(maxBytes));
        return false;
    }
    // Only for a file of known length that looks too short: its current length is looked up once
    // before the count is refused.
    if (length > remaining() && m_fd >= 0 && m_sizeKnown) {
        // The file may have grown since it was opened.
        struct stat st {};
        if (::fstat(m_fd, &st) == 0)
            m_size = std::max<std::uint64_t>(m_size, static_cast<std::uint64_t>(st.st_size));
    }
    // Example: a count of 100 with 40 bytes left skips those 40 and fails without allocating; with
    // an unknown length the string is allocated and readBytes reports any truncation.
    if (length > remaining() && m_sizeKnown) {
        skip(remaining());
        fail("truncated: string of " + std::to_string(length) + " bytes at offset " + std::to_string(start));
        return false;
    }
    std::string text(length, '\0');
    if (!readBytes(text.data(), length))
        return false;
    out = std::move(text);
    return true;
}

bool ByteReader::readLine(std::string& out)
{
    // Discards what ended the line.
    LineEnd ended;
    return readLine(out, ended);
}

bool ByteReader::readLine(std::string& out, LineEnd& ended)
{
    out.clear();
    for (;;) {
        if (m_cur == m_end && !refill()) {
            ended = LineEnd::StreamEnd;
            return false;
        }
        const std::uint8_t* p = m_cur;
        // The scan stops at a line feed, zero byte or carriage return inside the window, and the
        // run before it is appended in one piece.
        while (p != m_end && *p != '\n' && *p != '\0' && *p != '\r')
            ++p;
        out.append(reinterpret_cast<const char*>(m_cur), static_cast<std::size_t>(p - m_cur));
        m_cur = p;
        // At the window's end the loop refills and goes on, so a line may span windows.
        if (p == m_end)
            continue;
        const std::uint8_t c = *m_cur++;
        // A carriage return is consumed and the scan goes on, anywhere in the line: "ab\r\ncd"
        // gives "ab" ended by LineFeed, then "cd" with false and StreamEnd.
        if (c != '\r') {
            ended = c == '\n' ? LineEnd::LineFeed : LineEnd::Zero;
            return true;
        }
    }
}

} // namespace corvanta::io
