/*
 * Runs the Run-key watch loop against a RunKeySteps implementation: open, a number of settle
 * rounds, then one key read per round until a stop, a failure or a press that starts a run.
 */
#include "RunKeyWatch.h"

#include "DeviceWorker.h"

namespace corvanta {

int RunKeySteps::settleRounds() const {
    return RunKeyWatch::SettleRounds;
}

void RunKeyWatch::run(DeviceWorker& worker) {
    if (!m_steps.openForWatch())
        return;
    worker.markRunning();
    const int settle = m_steps.settleRounds();
    int round = 0;
    while (!worker.stopRequested()) {
        worker.checkpoint();
        // A failed sleep ends the watch through the closeWatch below.
        if (!worker.sleepMs(RoundMs))
            break;
        if (round < settle) {
            ++round;
            if (!m_steps.settleRound()) {
                m_steps.watchFailed();
                m_steps.closeWatch();
                return;
            }
            continue;
        }
        const int key = m_steps.readRunKey();
        if (key < 0) {
            m_steps.watchFailed();
            m_steps.closeWatch();
            return;
        }
        if (key > 0 && m_steps.keyStartsRun()) {
            // No closeWatch here: runKeyPressed closes the instrument itself.
            m_steps.runKeyPressed();
            return;
        }
        worker.sleepMs(RoundMs);
    }
    m_steps.closeWatch();
}

} // namespace corvanta
