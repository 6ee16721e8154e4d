#pragma once
#include "io/ByteWriter.h"

#include <atomic>
#include <string>
#include <thread>

namespace corvanta::io {

// A file written by code that opens a path and writes it itself, and keeps its write errors to
// itself (Qt's PDF engine: a full disk leaves a cut file and nothing says so). That code is given
// path(), the write end of a pipe, and a thread copies whatever comes through into a ByteWriter,
// whose every write is checked: failed() tells the moment one fails (from any thread), so the
// writer can be stopped, and error() gives the system's reason.
//
// After a failed write the rest is still read from the pipe and dropped, so the writing side never
// blocks on a full pipe.
class PipedFileWriter {
public:
    // `file`: an open writer; the copy closes it.
    explicit PipedFileWriter(ByteWriter file);
    ~PipedFileWriter(); // finish(), when it was not called
    PipedFileWriter(const PipedFileWriter&) = delete;
    PipedFileWriter& operator=(const PipedFileWriter&) = delete;

    // Makes the pipe and starts the copy. False, with error(), when it cannot.
    bool start();
    // The path to open for writing ("/proc/self/fd/N"), once started. The writing side opens its
    // own end through it and must close that end before finish().
    const std::string& path() const { return m_path; }
    // A write into the file failed: what comes after is dropped.
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Waits until everything written into the pipe is copied, and closes the file. True when every
    // byte reached the file.
    bool finish();
    // Why the copy failed (the writer's error, or the pipe's).
    const std::string& error() const { return m_error; }

private:
    void copy();

    ByteWriter m_file;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::string m_path;
    std::thread m_copier;
    std::atomic<bool> m_failed{false};
    std::string m_error;    // set by the copier; read after it ended
    bool m_written = false; // the same
};

} // namespace corvanta::io
