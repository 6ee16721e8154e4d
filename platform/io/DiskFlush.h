#pragma once

namespace corvanta::io {

// Waits until what was written into a file, or the entries of a folder, is on the disk (fsync):
// 0, or -1 with errno set. A file told saved must survive a power cut that comes right after.
int flushToDisk(int fd);

// For tests: the flush used from here on, in place of the system's (nullptr: the system's again);
// returns the one used before. A test makes a flush fail, or notes when each is made, with it.
using DiskFlushFunction = int (*)(int fd);
DiskFlushFunction replaceDiskFlush(DiskFlushFunction flush);

} // namespace corvanta::io
