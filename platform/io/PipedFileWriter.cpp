/*
 * Offers a ByteWriter under a path: start makes a pipe, names its write end as a /proc/self/fd
 * path and starts a thread that copies from the read end into the file until every write end is
 * closed. finish closes this object's write end, joins the thread and returns whether every byte
 * reached the file and it closed cleanly. It must come after the writing side has closed its own
 * end, or the join waits on it.
 */
#include "io/PipedFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvanta::io {

PipedFileWriter::PipedFileWriter(ByteWriter file) : m_file(std::move(file)) {}

PipedFileWriter::~PipedFileWriter() {
    finish();
}

bool PipedFileWriter::start() {
    if (!m_file.isOpen()) {
        m_error = m_file.error();
        return false;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    m_path = "/proc/self/fd/" + std::to_string(m_writeEnd);
    m_copier = std::thread([this] { copy(); });
    return true;
}

void PipedFileWriter::copy() {
    std::vector<char> buffer(64 * 1024);
    std::string pipeError;
    for (;;) {
        const ssize_t n = ::read(m_readEnd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            pipeError = std::strerror(errno);
        if (n <= 0)
            break; // every write end closed: all of it came through
        // After a failure the loop keeps reading and drops the data, so a writer never blocks on a
        // full pipe.
        if (!m_failed.load(std::memory_order_relaxed) && !m_file.writeBytes(buffer.data(), static_cast<std::size_t>(n)))
            m_failed.store(true, std::memory_order_release);
    }
    const bool closed = m_file.close();
    m_written = closed && pipeError.empty();
    m_error = !m_file.error().empty() ? m_file.error() : pipeError;
    if (!m_written)
        m_failed.store(true, std::memory_order_release);
}

bool PipedFileWriter::finish() {
    // Ours is the last write end once the writing side closed its own: closing it ends the copy.
    if (m_writeEnd >= 0)
        ::close(std::exchange(m_writeEnd, -1));
    if (m_copier.joinable())
        m_copier.join();
    if (m_readEnd >= 0)
        ::close(std::exchange(m_readEnd, -1));
    return m_written;
}

} // namespace corvanta::io
