#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace corvanta {

// What the file field readers read from: a file object reduced to its read call. Any
// open file, memory block or stream can stand behind it; the readers ask for one byte at a time,
//, so they work on any source.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `count` bytes into `buffer`; returns how many were read: fewer than asked at
    // the end of the source, 0 at its end or after an error. Never reads past the source.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
};

// A block of bytes in memory that the caller keeps alive (a memory file).
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const void* data, std::size_t size);
    explicit MemoryByteSource(std::string_view bytes) : MemoryByteSource(bytes.data(), bytes.size()) {}
    // The bytes must outlive the source: a temporary string would not.
    explicit MemoryByteSource(std::string&&) = delete;

    std::size_t read(void* buffer, std::size_t count) override;

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_size - m_pos; }
    // Moves the read position; a position past the end is clamped to the end.
    void seek(std::size_t position) { m_pos = position < m_size ? position : m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A std::istream (std::ifstream for a disk file, std::istringstream, ...) that the caller keeps
// open. A failed or short read leaves the stream in its failed state; every later read gives 0.
class StreamByteSource final : public ByteSource {
public:
    explicit StreamByteSource(std::istream& stream) : m_stream(stream) {}
    std::size_t read(void* buffer, std::size_t count) override;

private:
    std::istream& m_stream;
};

} // namespace corvanta
