#pragma once
// The threads the render jobs run on. Each is kept until it has ended: a thread that draws with
// Qt tears Qt's per-thread data down as it ends, and one still doing so while the process unloads
// its libraries crashes the process at its very end. The process's end therefore waits for the
// workers still running (two seconds at the most) before the libraries go.
#include <functional>

namespace corvanta {

// Runs work on a thread of its own. False when no thread could be made (work is not run).
bool startRenderWorker(std::function<void()> work);

// Waits up to timeoutMs for every worker started so far to end, and joins those that did. True
// when none is left running.
bool joinRenderWorkers(int timeoutMs);

} // namespace corvanta
