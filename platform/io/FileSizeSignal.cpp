/*
 * Sets SIGXFSZ to ignored, so writes past the limit fail with EFBIG.
 */
#include "io/FileSizeSignal.h"

#include <csignal>

namespace corvanta::io {

void failWritesPastFileSizeLimit() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace corvanta::io
