/*
 * Drives one instrument's acquisition on its thread through an AcquisitionSteps object. run begins
 * the instrument, then repeats four stages: poll until a capture is ready or reprogramming is due,
 * hand the capture over through the shared store's Exec and Done events, take any requested pause,
 * then either go on streaming or restart the capture. The steps decide what the instrument does,
 * while this code keeps the order of calls, the store's token handling and the Counts tallies. The
 * optional streaming flag mirrors the steps' streamsOn answers for other threads.
 */
#include "AcquisitionLoop.h"

#include "DeviceWorker.h"
#include "ModuleHost.h"
#include "RegisterProtocol.h"
#include "kernel/Event.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <cmath>
#include <limits>

namespace corvanta {

// Example: 10000 samples at 1 MHz give trunc(10) = 10 ms and a 2 ms interval. A rate of 0 gives 0
// ms and so 1. The negated comparison also maps a NaN or a negative product to 1, and the result
// is clamped to int.
int acquisitionPollIntervalMs(std::int64_t samples, double sampleRateHz) {
    const double periodSec = sampleRateHz > 0.0 ? 1.0 / sampleRateHz : 0.0;
    const double ms = std::trunc(static_cast<double>(samples) * periodSec * 1000.0);
    const double interval = std::floor(ms / 5.0);
    if (!(interval >= 1.0))
        return 1;
    return interval > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(interval);
}

bool AcquisitionSteps::reconfigSignalled(Event* reconfig) {
    // wait(0) only tests the event without blocking.
    if (!reconfig || !reconfig->wait(0))
        return false;
    // Set again after the successful wait, so the event is still set when restartCapture looks at
    // it.
    reconfig->set();
    return true;
}

AcquisitionSteps::Poll AcquisitionSteps::pollFifoStream(DeviceWorker& worker, RegisterProtocol& registers,
                                                        Event* reconfig) {
    // A changed setting is checked first, so it wins over data already in the FIFO.
    if (reconfigSignalled(reconfig))
        return Poll::Reprogram;
    unsigned data = 0;
    if (!registers.Get_Device_FIFODataLength(&data))
        return Poll::Failed;
    if (data)
        return Poll::Ready;
    // Only an empty FIFO pauses; Ready returns at once so the data is read without delay.
    worker.sleepMs(FifoPollMs, reconfig);
    return Poll::Waiting;
}

AcquisitionLoop::AcquisitionLoop(SharedMemControlHandle* handle, AcquisitionSteps& steps,
                                 const HandOverTimeouts& timeouts, std::atomic<int>* pauseRequest,
                                 std::atomic<bool>* streaming)
    : m_handle(handle), m_steps(steps), m_timeouts(timeouts), m_pauseRequest(pauseRequest), m_streaming(streaming) {}

bool AcquisitionLoop::streamsOn() {
    const bool streams = m_steps.streamsOn();
    if (m_streaming)
        *m_streaming = streams;
    return streams;
}

void AcquisitionLoop::run(DeviceWorker& worker) {
    // A failed begin skips markRunning and the streaming flag, and ends with singleDone false.
    if (!m_steps.beginAcquisition(worker)) {
        m_steps.endAcquisition(false);
        return;
    }
    streamsOn();
    worker.markRunning();
    m_steps.prepareAcquisition(worker);

    bool singleDone = false;
    for (;;) {
        m_steps.startPolling();
        const AcquisitionSteps::Poll poll = pollUntilDone(worker);
        if (poll == AcquisitionSteps::Poll::Failed)
            break;
        const bool reprogram = poll == AcquisitionSteps::Poll::Reprogram;
        // A stop request with a ready capture skips the hand-over, so that capture is neither read
        // nor counted.
        if (poll == AcquisitionSteps::Poll::Ready && !worker.stopRequested() && !handOver(worker, singleDone))
            break;
        if (m_pauseRequest) {
            // exchange(0) takes the requested pause and clears it in one step, so each request is
            // slept once.
            if (const int ms = m_pauseRequest->exchange(0); ms > 0)
                worker.sleepMs(ms);
        }
        if (!m_steps.afterCapture() || worker.stopRequested())
            break;
        // A streaming instrument is polled again without a restart, unless a reprogram is due.
        if (!reprogram && streamsOn())
            continue;
        if (!m_steps.restartCapture(worker, reprogram) || worker.stopRequested())
            break;
        streamsOn();
    }
    m_steps.endAcquisition(singleDone);
    if (m_streaming)
        *m_streaming = false;
}

AcquisitionSteps::Poll AcquisitionLoop::pollUntilDone(DeviceWorker& worker) {
    for (;;) {
        worker.checkpoint();
        // A stop returns Waiting. run then skips the hand-over but still calls afterCapture once
        // before it sees the stop and breaks.
        if (worker.stopRequested())
            return AcquisitionSteps::Poll::Waiting;
        const AcquisitionSteps::Poll poll = m_steps.pollCapture(worker);
        if (poll != AcquisitionSteps::Poll::Waiting)
            return poll;
    }
}

bool AcquisitionLoop::handOver(DeviceWorker& worker, bool& singleDone) {
    SharedMemControlHandle* h = m_handle;
    // Without a usable control block the capture is counted as dropped and the loop goes on.
    if (!h || !h->hExecEvent || !h->hDoneEvent || !h->pSharedMem) {
        ++m_counts.dropped;
        return true;
    }
    // Only a successful wait makes the store ours; a store held too long costs this capture.
    if (!worker.waitFor(*h->hExecEvent, m_timeouts.takeStoreMs)) {
        ++m_counts.dropped;
        return true;
    }
    if (!m_steps.readCapture(worker)) {
        h->hExecEvent->set(); // the store still holds the last good capture
        return false;
    }
    ++m_counts.written;

    bool announced = false;
    if (!worker.stopRequested()) {
        StoreHandOver::publish(h);
        // The control block itself travels in lParam.
        announced = ModuleHost::postToMainWindow(WMU_DEVICE_NEW_DATA, 1, reinterpret_cast<LParam>(h));
        if (announced)
            ++m_counts.announced;
        else
            h->hDoneEvent->set(); // nobody will draw it: the store is idle
    } else {
        h->hExecEvent->set();
    }

    const bool single = m_steps.singleCapture();
    if (single) {
        m_steps.singleCaptureTaken();
        singleDone = true;
    }
    if (announced && waitShown(worker)) {
        ++m_counts.shown;
        m_steps.captureShown();
    }
    // The stop is requested only after waitShown, so the single capture's Done wait gets the full
    // shownMs instead of the stop grace.
    if (single)
        worker.requestStop();
    return true;
}

bool AcquisitionLoop::waitShown(DeviceWorker& worker) {
    // m_handle and its Done event were checked non-null in handOver, the only caller.
    Event& done = *m_handle->hDoneEvent;
    bool arrived = worker.waitFor(done, m_timeouts.shownMs);
    if (!arrived && worker.stopRequested())
        arrived = done.wait(m_timeouts.stopGraceMs);
    // Done stays set: the store is idle (a snapshot copy waits for that). Exec is not touched: a
    // reader that still holds it gives it back.
    done.set();
    return arrived;
}

} // namespace corvanta
