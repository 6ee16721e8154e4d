#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ByteReader.h"

namespace corvanta::io {

// A buffered little-endian writer to a file or to memory, the counterpart of ByteReader.
//
// Every write returns false once the writer has failed (a file that could not be written, a full
// disk): failed() and error() tell why, and the failure is sticky. A file write may be reported
// only when the buffer is flushed: always check the result of close() (the destructor closes
// too, silently). Nothing throws.
class ByteWriter {
public:
    // An empty, closed writer: every write fails.
    ByteWriter();
    // Collects the bytes in memory (bytes(), takeData()).
    static ByteWriter toMemory(std::size_t reserve = 0);
    // Creates or truncates a file; isOpen() false and error() say why when it cannot.
    static ByteWriter createFile(const std::string& path);
    // What close() does with a file's bytes once they are written: nothing more (the system takes
    // them to the disk in its own time), or wait until they are on the disk, failing when they
    // cannot be (a file about to be put in place of one the user had).
    enum class OnClose { Close, FlushToDisk };
    // Writes into a file the caller opened for writing; the writer owns the descriptor from now on
    // and closes it.
    static ByteWriter adoptFile(int fd, OnClose onClose = OnClose::Close);

    ByteWriter(ByteWriter&& other) noexcept;
    ByteWriter& operator=(ByteWriter&& other) noexcept;
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;
    ~ByteWriter();

    bool isOpen() const { return m_open; }
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }
    // Bytes written so far (buffered ones included).
    std::uint64_t position() const { return m_flushed + static_cast<std::uint64_t>(m_cur - m_begin); }

    bool writeU8(std::uint8_t v) { return writeScalar(v); }
    bool writeI8(std::int8_t v) { return writeScalar(v); }
    bool writeU16(std::uint16_t v) { return writeScalar(v); }
    bool writeI16(std::int16_t v) { return writeScalar(v); }
    bool writeU32(std::uint32_t v) { return writeScalar(v); }
    bool writeI32(std::int32_t v) { return writeScalar(v); }
    bool writeU64(std::uint64_t v) { return writeScalar(v); }
    bool writeI64(std::int64_t v) { return writeScalar(v); }
    bool writeFloat(float v) { return writeScalar(v); }
    bool writeDouble(double v) { return writeScalar(v); }
    bool writeBytes(const void* data, std::size_t count);
    // count values as little-endian fields in a row (one block copy on a little-endian machine).
    template <class T> bool writeArray(const T* values, std::size_t count)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::endian::native == std::endian::little) {
            if (count > SIZE_MAX / sizeof(T)) {
                fail("writeArray: too many values");
                return false;
            }
            return writeBytes(values, count * sizeof(T));
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (!writeScalar(values[i]))
                    return false;
            return true;
        }
    }

    // A COLORREF as four bytes 0xRR 0xGG 0xBB 0x00 (the high byte is written as 0).
    bool writeColor(std::uint32_t color);
    // The text's bytes cut or padded with zero bytes to exactly `bytes` bytes.
    bool writeFixedString(std::string_view text, std::size_t bytes);
    // A 32-bit byte count followed by the bytes (false for a text of 4 GiB or more).
    bool writeString32(std::string_view text);
    // The text's bytes with no terminator (tag lines: writeText("#SGF\n")).
    bool writeText(std::string_view text) { return writeBytes(text.data(), text.size()); }
    // The text's bytes followed by one zero byte (what readLine stops at).
    bool writeCString(std::string_view text);

    // Hands buffered bytes to the file (no-op for memory). False when the writer has failed.
    bool flush();
    // Flushes and closes the file (with OnClose::FlushToDisk, once the disk holds its bytes); false
    // when anything failed since the writer was made, the flush to the disk included ("flush to
    // disk error: ..."). A memory writer keeps its bytes.
    bool close();

    // Memory writer: the bytes written so far; takeData() moves them out and empties the writer.
    std::span<const std::uint8_t> bytes() const;
    std::vector<std::uint8_t> takeData();

private:
    template <class T> bool writeScalar(T v)
    {
        if constexpr (std::endian::native != std::endian::little)
            v = detail::fromLittleEndian(v);
        if (static_cast<std::size_t>(m_end - m_cur) >= sizeof(T)) {
            std::memcpy(m_cur, &v, sizeof(T));
            m_cur += sizeof(T);
            return true;
        }
        return writeSlow(&v, sizeof(T));
    }
    bool writeSlow(const void* data, std::size_t count);
    bool makeRoom(std::size_t count);
    bool writeToFile(const void* data, std::size_t count);
    void fail(std::string message);
    void reset();

    std::uint8_t* m_begin = nullptr;
    std::uint8_t* m_cur = nullptr;
    std::uint8_t* m_end = nullptr;
    std::uint64_t m_flushed = 0; // bytes handed to the file before m_begin
    int m_fd = -1;
    bool m_memory = false;
    bool m_flushToDisk = false; // OnClose::FlushToDisk
    std::vector<std::uint8_t> m_storage; // the file buffer, or the memory writer's bytes
    bool m_open = false;
    bool m_failed = false;
    std::string m_error;
};

} // namespace corvanta::io
