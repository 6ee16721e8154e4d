/*
 * Sends flushToDisk through an atomic function pointer that starts as fsync retried on EINTR,
 * which replaceDiskFlush swaps.
 */
#include "io/DiskFlush.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace corvanta::io {

namespace {

int systemFlush(int fd) {
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

std::atomic<DiskFlushFunction> g_flush{&systemFlush};

} // namespace

int flushToDisk(int fd) {
    return g_flush.load(std::memory_order_acquire)(fd);
}

DiskFlushFunction replaceDiskFlush(DiskFlushFunction flush) {
    const DiskFlushFunction before = g_flush.exchange(flush ? flush : &systemFlush, std::memory_order_acq_rel);
    // The system's flush comes back as nullptr, so passing the result back restores it.
    return before == &systemFlush ? nullptr : before;
}

} // namespace corvanta::io
