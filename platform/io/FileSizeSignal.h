#pragma once

namespace corvanta::io {

// Called at the start of every program of the suite that writes files, before any thread starts.
//
// A write past the file-size limit of the user's shell (`ulimit -f`) raises a signal whose default
// ends the process at once, with no word and the user's work gone. Ignored, the same write fails
// with EFBIG ("File too large") as a full disk's write fails, so the paths that tell a full disk
// tell it, keep the file that was there and leave nothing beside it.
//
// The signal stays ignored in the programs this one starts (an ignored signal is kept across a
// start), which take it as a failed write too.
void failWritesPastFileSizeLimit();

} // namespace corvanta::io
