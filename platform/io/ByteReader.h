#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace corvanta::io {

namespace detail {
template <class T> inline T fromLittleEndian(T v)
{
    if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
        return v;
    } else {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(b[i], b[sizeof(T) - 1 - i]);
        std::memcpy(&v, b, sizeof(T));
        return v;
    }
}
} // namespace detail

// A buffered little-endian reader over a file or a block of memory: what the documents (".ywv"),
// condition files (".yfd") and other binary files are read with.
//
// Every read returns false when the stream ends before the whole field: the output is then left
// unchanged (readBytes: its contents are unspecified), what was left of the stream is consumed (as a
// byte-by-byte read would), and failed() stays true until clearError(). Later reads after a seek
// work again. Nothing throws.
class ByteReader {
public:
    // An empty, closed reader (isOpen() false): every read fails.
    ByteReader();
    // A view of memory that the caller keeps alive and unchanged while the reader reads it.
    static ByteReader fromMemory(const void* data, std::size_t size);
    // A reader that owns its bytes.
    static ByteReader fromBuffer(std::vector<std::uint8_t> bytes);
    // Opens a file for reading; isOpen() false and error() say why when it cannot.
    static ByteReader openFile(const std::string& path);

    ByteReader(ByteReader&& other) noexcept;
    ByteReader& operator=(ByteReader&& other) noexcept;
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;
    ~ByteReader();

    bool isOpen() const { return m_open; }
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }
    void clearError();

    // Read position and total length in bytes (a file's length when it was opened).
    std::uint64_t position() const { return m_windowStart + static_cast<std::uint64_t>(m_cur - m_begin); }
    std::uint64_t size() const { return m_size; }
    std::uint64_t remaining() const { return m_size > position() ? m_size - position() : 0; }
    bool atEnd();
    // False (and nothing moves) for a position past the end or a failed file seek.
    bool seek(std::uint64_t position);
    // Consumes count bytes; false (having consumed the rest) when fewer remain.
    bool skip(std::uint64_t count);

    bool readU8(std::uint8_t& v) { return readScalar(v); }
    bool readI8(std::int8_t& v) { return readScalar(v); }
    bool readU16(std::uint16_t& v) { return readScalar(v); }
    bool readI16(std::int16_t& v) { return readScalar(v); }
    bool readU32(std::uint32_t& v) { return readScalar(v); }
    bool readI32(std::int32_t& v) { return readScalar(v); }
    bool readU64(std::uint64_t& v) { return readScalar(v); }
    bool readI64(std::int64_t& v) { return readScalar(v); }
    bool readFloat(float& v) { return readScalar(v); }
    bool readDouble(double& v) { return readScalar(v); }
    // Exactly count bytes.
    bool readBytes(void* out, std::size_t count);
    // count little-endian values in a row (one block copy on a little-endian machine).
    template <class T> bool readArray(T* out, std::size_t count)
    {
        static_assert(std::is_arithmetic_v<T>);
        if (count > SIZE_MAX / sizeof(T)) {
            fail("readArray: too many values");
            return false;
        }
        if (!readBytes(out, count * sizeof(T)))
            return false;
        if constexpr (std::endian::native != std::endian::little)
            for (std::size_t i = 0; i < count; ++i)
                out[i] = detail::fromLittleEndian(out[i]);
        return true;
    }

    // For parsers of long runs of small fields: the bytes at hand from the position on, at least
    // `count` of them (at most 64 KiB) unless the stream ends first, so a field of up to `count`
    // bytes is whole in it. The view is valid until the next call on the reader; advance() takes
    // bytes from it.
    std::span<const std::uint8_t> window(std::size_t count);
    void advance(std::size_t count)
    {
        m_cur += std::min<std::size_t>(count, static_cast<std::size_t>(m_end - m_cur));
    }

    // ReadFileColor: four bytes, the first three give 0x00BBGGRR, the fourth is dropped.
    bool readColor(std::uint32_t& color);
    // A field of exactly `bytes` bytes holding a text padded with zero bytes: the text ends at the
    // first zero byte.
    bool readFixedString(std::size_t bytes, std::string& out);
    // A 32-bit byte count followed by that many bytes. A count above maxBytes, or above what the
    // stream still holds, fails before anything is allocated (the count is consumed).
    bool readString32(std::string& out, std::uint32_t maxBytes = 1u << 24);
    // ReadFileLine: the text is emptied, then bytes are appended up to a zero byte or
    // a line feed (true; the terminator is consumed, not stored); carriage returns are skipped. When
    // the stream ends first: false, and the text keeps what was read (this does not set failed()).
    bool readLine(std::string& out);
    // What ended a line: a zero byte, a line feed, or the stream's end.
    enum class LineEnd { Zero, LineFeed, StreamEnd };
    // readLine that also says what ended the line (a writer that ends its texts with a zero byte
    // never writes a line feed into one: a text that ends at one was damaged there).
    bool readLine(std::string& out, LineEnd& ended);

private:
    template <class T> bool readScalar(T& v)
    {
        if (static_cast<std::size_t>(m_end - m_cur) >= sizeof(T)) {
            std::memcpy(&v, m_cur, sizeof(T));
            m_cur += sizeof(T);
        } else {
            unsigned char staged[sizeof(T)];
            if (!readSlow(staged, sizeof(T)))
                return false;
            std::memcpy(&v, staged, sizeof(T));
        }
        if constexpr (std::endian::native != std::endian::little)
            v = detail::fromLittleEndian(v);
        return true;
    }
    bool readSlow(void* out, std::size_t count);
    bool refill();
    void fail(std::string message);
    void reset();

    const std::uint8_t* m_begin = nullptr; // the window of bytes at hand
    const std::uint8_t* m_cur = nullptr;
    const std::uint8_t* m_end = nullptr;
    std::uint64_t m_windowStart = 0; // stream offset of m_begin
    std::uint64_t m_size = 0;
    int m_fd = -1;
    bool m_sizeKnown = false; // memory, or a regular file (a pipe's length is not known ahead)
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::vector<std::uint8_t> m_owned;
    bool m_open = false;
    bool m_failed = false;
    std::string m_error;
};

} // namespace corvanta::io
