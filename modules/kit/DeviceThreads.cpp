/*
 * Runs an instrument's acquisition thread and its Run-key watch thread, each on its own
 * DeviceWorker, and is driven from the user-interface thread. Before either thread starts, the
 * transport is closed so that the new thread opens it itself. Starting the acquisition first stops
 * the watch, and stopping the acquisition may start the watch again. Run and connect statuses live
 * in the shared DeviceStatus, while the stop requests and the watch's run status are atomics that
 * the workers read. A suspend stops whichever thread runs and leaves a status of 1 as the note
 * that resumeDevice reads to start that thread again.
 */
#include "DeviceThreads.h"

#include "DeviceStatus.h"
#include "ModuleHost.h"
#include "PageCommand.h"
#include "WaitDispatch.h"
#include "kernel/Event.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"

#include <limits>

namespace corvanta {

namespace {

// How many times its model's own wait (DeviceThreadRules::startWaitMs) a start waits for its thread
// to run: ten in a build with AddressSanitizer or ThreadSanitizer, where every thread runs several
// times slower, one in the plain build.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kStartWaitFactor = 10;
#else
constexpr int kStartWaitFactor = 1;
#endif

// Scales ms by the factor unless the product would pass int's range, in which case ms is returned
// unchanged: with a factor of 10, 10000 becomes 100000.
int startWait(int ms) {
    return ms > std::numeric_limits<int>::max() / kStartWaitFactor ? ms : ms * kStartWaitFactor;
}

} // namespace

DeviceThreads::DeviceThreads(DeviceThreadHost& host, DeviceStatus& status, CCablor& usb, const DeviceThreadRules& rules)
    : m_host(host), m_status(status), m_usb(usb), m_rules(rules) {}

// Waits for both threads here, while the status, transport and host are still usable; the workers'
// own destructors join whatever a time-out left.
DeviceThreads::~DeviceThreads() {
    stopAll();
}

void DeviceThreads::resetFlags() {
    m_stopAcquisition = 0;
    m_stopRunKey = 0;
    m_runKeyStatus = 0;
}

void DeviceThreads::setHandOverTimeouts(const HandOverTimeouts& timeouts) {
    std::lock_guard lock(m_mutex);
    m_timeouts = timeouts;
}

void DeviceThreads::setThreadWaits(int startMs, int stopMs) {
    m_rules.startWaitMs = startMs;
    m_rules.stopWaitMs = stopMs;
}

AcquisitionLoop::Counts DeviceThreads::lastRunCounts() const {
    std::lock_guard lock(m_mutex);
    return m_lastCounts;
}

void DeviceThreads::pauseAfterHandOver(int ms) {
    if (ms <= 0)
        return;
    // On the acquisition thread the pause is only recorded, for the loop that received
    // &m_pauseRequest at start to take after the hand-over; a sleep here would hold the store.
    if (m_acquisition.onWorkerThread())
        m_pauseRequest = ms;
    else
        deviceSleepMs(ms);
}

void DeviceThreads::noteRun(int status) {
    if (m_rules.reportRestartNote)
        m_status.setRunStatus(status);
    else
        m_status.storeRunStatus(status);
}

// ---- Acquisition ------------------------------------------------------------------------------

int DeviceThreads::startAcquisition() {
    // Only one thread may use the instrument, so the watch ends before anything else.
    stopRunKeyWatch();
    m_stopAcquisition = 0;
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED)
        return 0;
    // An acquisition that is already alive counts as started, with no second post and no restart.
    if (m_acquisition.alive())
        return 1;
    m_usb.CloseUSBDevice();
    SharedMemControlHandle* block = m_host.threadControlBlock();
    ModuleHost::postToMainWindow(WMU_DEVICE_RUN_STARTED, 0, reinterpret_cast<LParam>(block));
    if (Event* reconfig = m_host.threadReconfigEvent())
        reconfig->reset();
    // The store token is left as it is: its owner gives it back (a late reader of the last run may
    // still hold it). Handing it out here as well would let the thread write while a reader reads.
    HandOverTimeouts timeouts;
    {
        std::lock_guard lock(m_mutex);
        timeouts = m_timeouts;
    }
    // Both are cleared before the new run, so a pause or stream flag from the last run does not
    // carry over.
    m_pauseRequest = 0;
    m_streaming = false;
    // The steps are made on the worker thread itself, and the counts are saved under the mutex
    // only after run() returns.
    const bool started = m_acquisition.start([this, block, timeouts](DeviceWorker& worker) {
        std::unique_ptr<AcquisitionSteps> steps = m_host.makeAcquisitionSteps(worker);
        AcquisitionLoop loop(block, *steps, timeouts, &m_pauseRequest, &m_streaming);
        loop.run(worker);
        std::lock_guard lock(m_mutex);
        m_lastCounts = loop.counts();
    });
    // The result is 1 only when the thread called markRunning within the scaled wait.
    return started && m_acquisition.waitRunning(startWait(m_rules.startWaitMs)) ? 1 : 0;
}

int DeviceThreads::stopAcquisition(int restartKey) {
    m_stopAcquisition = 1;
    // Whether a run existed is taken before the run status is cleared below.
    const bool ran = m_status.connectStatus() == CONNECT_STATUS_CONNECTED && m_status.runStatus() == 1;
    const bool thread = m_acquisition.hasThread();
    // On a time-out the run status stays as it was.
    if (thread && !m_acquisition.stop(m_rules.stopWaitMs))
        return 0;
    // Under that rule a stop with no thread or no run answers 0 and neither clears the run status
    // nor restarts the watch.
    if (m_rules.stopAnswersOnlyARun && (!thread || !ran))
        return 0;
    m_status.setRunStatus(0);
    if (restartKey) {
        // Still the stop: the window's messages flow while the watch opens and powers its
        // instrument, as they did while the acquisition ended.
        SleepFlowScope stopping(WaitFlow::Messages);
        startRunKeyWatch();
    }
    return 1;
}

void DeviceThreads::stopThroughPage(MessageTarget page, unsigned int runStopCommand) {
    // Without a page to take the command, stopAcquisition(1) stops the run and brings the watch
    // back.
    if (m_status.runStatus() != 1)
        return;
    if (!sendPageCommand(page, runStopCommand))
        stopAcquisition(1);
}

// ---- Run-key watch --------------------------------------------------------------------------------

int DeviceThreads::startRunKeyWatch() {
    m_stopRunKey = 0;
    // A running acquisition uses the instrument: its handle stays open.
    if (m_status.connectStatus() != CONNECT_STATUS_CONNECTED || m_acquisition.alive() || m_status.runStatus())
        return 0;
    if (m_runKeyWorker.alive())
        return 1;
    m_usb.CloseUSBDevice();
    const bool started = m_runKeyWorker.start([this](DeviceWorker& worker) {
        std::unique_ptr<RunKeySteps> steps = m_host.makeRunKeySteps();
        RunKeyWatch(*steps).run(worker);
    });
    return started && m_runKeyWorker.waitRunning(startWait(m_rules.startWaitMs)) ? 1 : 0;
}

int DeviceThreads::stopRunKeyWatch() {
    m_stopRunKey = 1;
    // For example, a watch that ran on a connected device answers 1 under either rule, while an
    // idle one answers 0 under stopAnswersOnlyARun.
    const bool ran = m_status.connectStatus() == CONNECT_STATUS_CONNECTED && m_runKeyStatus == 1;
    // With no thread the status is still cleared, so a stale note does not survive.
    if (!m_runKeyWorker.hasThread()) {
        m_runKeyStatus = 0;
        return 0;
    }
    if (!m_runKeyWorker.stop(m_rules.stopWaitMs))
        return 0;
    m_runKeyStatus = 0;
    return m_rules.stopAnswersOnlyARun && !ran ? 0 : 1;
}

void DeviceThreads::stopAll() {
    m_stopAcquisition = 1;
    m_stopRunKey = 1;
    // The results are ignored, and each stop can wait up to stopWaitMs, so this can take twice
    // that.
    m_acquisition.stop(m_rules.stopWaitMs);
    m_runKeyWorker.stop(m_rules.stopWaitMs);
}

// ---- Pause, suspend and resume --------------------------------------------------------------------

void DeviceThreads::pauseAll() {
    m_acquisition.pause();
    m_runKeyWorker.pause();
}

void DeviceThreads::resumeAll() {
    m_acquisition.resume();
    m_runKeyWorker.resume();
}

int DeviceThreads::suspendDevice() {
    if (m_acquisition.alive() || m_status.runStatus() == 1) {
        // stopAcquisition(0) clears the run status, and noteRun(1) then puts 1 back as the restart
        // note; the acquisition wins when both look active.
        stopAcquisition(0);
        noteRun(1); // start the acquisition again on resume
    } else if (m_runKeyWorker.alive() || m_runKeyStatus == 1) {
        stopRunKeyWatch();
        m_runKeyStatus = 1; // start the watch again on resume
    }
    // The restart note is already kept when this returns 0.
    if (!m_usb.GetUSBHandleStatus() && !m_host.openIfClosed())
        return 0;
    if (m_status.connectStatus() == CONNECT_STATUS_CONNECTED) {
        m_host.switchRelaysOff();
        // A failed transport suspend leaves the device connected, so the method answers 0.
        m_status.setConnectStatus(m_usb.USBDeviceSuspend() ? CONNECT_STATUS_SUSPEND : CONNECT_STATUS_CONNECTED);
    }
    return m_status.connectStatus() == CONNECT_STATUS_SUSPEND ? 1 : 0;
}

int DeviceThreads::resumeDevice() {
    if (m_status.connectStatus() != CONNECT_STATUS_SUSPEND)
        return 0;
    if (!m_usb.GetUSBHandleStatus() && !m_host.openForResume())
        return 0;
    deviceSleepMs(1000);
    m_status.setConnectStatus(m_usb.USBDeviceResume() ? CONNECT_STATUS_CONNECTED : CONNECT_STATUS_SUSPEND);
    if (m_rules.resumeSettleMs > 0)
        deviceSleepMs(m_rules.resumeSettleMs);
    // An acquisition note is checked before a watch note; the power-on result is kept, and the
    // start is tried even when power-on failed.
    if (m_status.runStatus() == 1) {
        const bool powered = m_host.powerOnAfterResume();
        noteRun(0);
        m_usb.CloseUSBDevice();
        const int started = startAcquisition();
        // If the transport resume failed, the device is still suspended, so startAcquisition
        // answers 0.
        return powered && started ? 1 : 0;
    }
    if (m_runKeyStatus == 1) {
        const bool powered = m_host.powerOnAfterResume();
        m_runKeyStatus = 0;
        m_usb.CloseUSBDevice();
        const int started = startRunKeyWatch();
        return powered && started ? 1 : 0;
    }
    // With no note this answers 1 even when the transport stayed suspended.
    return 1;
}

} // namespace corvanta
