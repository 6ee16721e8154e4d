#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace corvanta {

// Where the VCD reader takes its bytes from: a file read in pieces, never held whole in memory.
class VcdSource {
public:
    virtual ~VcdSource() = default;
    // Reads up to n bytes into dst. Returns the number read, 0 at the end, -1 on a read error.
    virtual std::ptrdiff_t read(char* dst, std::size_t n) = 0;
};

// Bytes of an open file descriptor, read from its current position. Does not own the descriptor.
class VcdFdSource : public VcdSource {
public:
    explicit VcdFdSource(int fd) : m_fd(fd) {}
    std::ptrdiff_t read(char* dst, std::size_t n) override;

private:
    int m_fd;
};

// A file opened by path and closed again at the end.
class VcdPathSource : public VcdSource {
public:
    explicit VcdPathSource(const std::string& path);
    ~VcdPathSource() override;
    VcdPathSource(const VcdPathSource&) = delete;
    VcdPathSource& operator=(const VcdPathSource&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    std::ptrdiff_t read(char* dst, std::size_t n) override;

private:
    int m_fd = -1;
};

// Bytes held by the caller (tests, small texts). The text must outlive the source.
class VcdMemorySource : public VcdSource {
public:
    explicit VcdMemorySource(std::string_view text) : m_text(text) {}
    std::ptrdiff_t read(char* dst, std::size_t n) override;

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace corvanta
