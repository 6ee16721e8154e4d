/*
 * Byte sources for the VCD reader: the descriptor and path sources share one read loop, with the
 * path source owning its descriptor, while the memory source copies from a view.
 */
#include "VcdSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvanta {

static std::ptrdiff_t readFd(int fd, char* dst, std::size_t n) {
    // A path that failed to open leaves -1 here, so every read reports an error.
    if (fd < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::read(fd, dst, n);
        if (got >= 0)
            return got;
        // A read interrupted by a signal is retried; any other error gives -1.
        if (errno != EINTR)
            return -1;
    }
}

std::ptrdiff_t VcdFdSource::read(char* dst, std::size_t n) {
    return readFd(m_fd, dst, n);
}

VcdPathSource::VcdPathSource(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

VcdPathSource::~VcdPathSource() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::ptrdiff_t VcdPathSource::read(char* dst, std::size_t n) {
    return readFd(m_fd, dst, n);
}

std::ptrdiff_t VcdMemorySource::read(char* dst, std::size_t n) {
    // At the end of the text count is 0, which reports the end of input.
    const std::size_t count = std::min(n, m_text.size() - m_pos);
    if (count > 0)
        std::memcpy(dst, m_text.data() + m_pos, count);
    m_pos += count;
    return static_cast<std::ptrdiff_t>(count);
}

} // namespace corvanta
