#pragma once
#include "io/DiskFlush.h"

#include <cerrno>

namespace corvanta::io::testing {

// For a test: while the guard lives, every flush to the disk fails as a failing disk's does (EIO,
// "Input/output error"), in every thread.
class FailingDiskFlush {
public:
    FailingDiskFlush() : m_before(replaceDiskFlush(&fail)) {}
    ~FailingDiskFlush() { replaceDiskFlush(m_before); }
    FailingDiskFlush(const FailingDiskFlush&) = delete;
    FailingDiskFlush& operator=(const FailingDiskFlush&) = delete;

private:
    static int fail(int) {
        errno = EIO;
        return -1;
    }
    DiskFlushFunction m_before;
};

} // namespace corvanta::io::testing
