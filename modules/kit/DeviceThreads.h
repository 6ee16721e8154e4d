#pragma once
#include "AcquisitionLoop.h"
#include "DeviceWorker.h"
#include "RunKeyWatch.h"
#include "messages/MessageSink.h"

#include <atomic>
#include <memory>
#include <mutex>

struct SharedMemControlHandle;
class CCablor;

namespace corvanta {

class DeviceStatus;
class Event;

// What an instrument gives the lifecycle of its two worker threads: the steps each thread runs and
// the few acts on the instrument that differ from model to model.
class DeviceThreadHost {
public:
    virtual ~DeviceThreadHost() = default;
    // The steps of one acquisition run, made on its thread (the worker that runs them).
    virtual std::unique_ptr<AcquisitionSteps> makeAcquisitionSteps(DeviceWorker& worker) = 0;
    // The steps of one Run-key watch, made on its thread.
    virtual std::unique_ptr<RunKeySteps> makeRunKeySteps() = 0;
    // The device's control block (its store, token events and index); null before binding.
    virtual SharedMemControlHandle* threadControlBlock() = 0;
    // The reconfigure event the acquisition reads ("%s_ReConfig%d"); null before binding.
    virtual Event* threadReconfigEvent() = 0;
    // Opens the instrument when it is not open, to suspend it or to switch it off.
    virtual bool openIfClosed() = 0;
    // Opens the instrument's handle for a resume, without powering it and without touching the
    // connect status (the device stays suspended until the transport has resumed).
    virtual bool openForResume() = 0;
    // Switches every relay off before the instrument sleeps.
    virtual void switchRelaysOff() = 0;
    // Powers the instrument again after it resumed; true when every supply came on.
    virtual bool powerOnAfterResume() = 0;
};

// Where the two models answer differently, the lifecycle follows each model's own rule.
struct DeviceThreadRules {
    // How long a start waits for its thread to report that it runs, and a stop for it to end.
    int startWaitMs = 10000;
    int stopWaitMs = 30000;
    // The stops answer 1 only for a thread that ran on a connected device (the oscilloscope's
    // rule); otherwise 1 whenever no thread is left. Either way every thread is ended.
    bool stopAnswersOnlyARun = false;
    // The run status kept through a suspend as the note to start again is reported to the device
    // manager's page (as SetThisDeviceRunStatus does), or only stored.
    bool reportRestartNote = true;
    // The pause after the transport resumed, before the instrument is powered again.
    int resumeSettleMs = 0;
};

// The two worker threads of an instrument and their lifecycle, the one body every instrument
// module runs them with: at most one of the acquisition (on AcquisitionLoop) and the Run-key watch
// (on RunKeyWatch) runs at a time. Starting the acquisition stops the watch; stopping it may start
// the watch again. A system suspend stops whichever runs and keeps a note to start it again on
// resume; a pause (Suspend_This_Device_All_Thread) holds both at their next checkpoint.
//
// Controlled from the user-interface thread. The run status and connect status are the device's
// DeviceStatus; the worker-side flags (the stop requests and the watch's run status) are atomics,
// read fresh on every test. The transport is closed before a thread starts: each thread opens it
// itself.
class DeviceThreads {
public:
    DeviceThreads(DeviceThreadHost& host, DeviceStatus& status, CCablor& usb, const DeviceThreadRules& rules);
    // Stops and joins both threads.
    ~DeviceThreads();
    DeviceThreads(const DeviceThreads&) = delete;
    DeviceThreads& operator=(const DeviceThreads&) = delete;

    // Run_Thread_Device: stops the watch, then (on a connected device) posts WMU_DEVICE_RUN_STARTED
    // to the main window (lParam the control block), resets the reconfigure event and starts the acquisition. 1 when it runs
    // (also when it ran already), 0 when the device is not connected or the thread did not report
    // that it runs in time.
    int startAcquisition();
    // Stop_Thread_Device: requests the stop and waits for the thread; run status 0; with restartKey
    // the watch starts again. 0 when the thread did not end in time (and see stopAnswersOnlyARun).
    int stopAcquisition(int restartKey);
    // StopThisDevice: while the run status is 1 the page's Run/Stop command stops the run (sent,
    // so that the page shows it); without a page the run is stopped here, the watch starting again.
    void stopThroughPage(MessageTarget page, unsigned int runStopCommand);
    // Run_Thread_ReadExtKey: on a connected, idle device. 1 when the watch runs.
    int startRunKeyWatch();
    // Stop_Thread_ReadExtKey: 0 without a watch thread or when it did not end in time (and see
    // stopAnswersOnlyARun).
    int stopRunKeyWatch();
    // Suspend_This_Device_All_Thread / Resume_This_Device_All_Thread.
    void pauseAll();
    void resumeAll();
    // Suspend_Device: stops the running thread with a note to start it again, switches the relays
    // off and suspends the transport; 1 when the device is suspended (connect status 2). 0 when
    // the instrument is neither open nor can be opened.
    int suspendDevice();
    // Resume_Device: only for a suspended device that is open or can be opened; resumes the
    // transport (connect status 1, or 2 when it failed), and with a note powers the instrument and
    // starts the thread it names again. 1 when all that succeeded.
    int resumeDevice();
    // Ends both threads whatever the statuses say (removal, destruction).
    void stopAll();

    bool acquisitionAlive() const { return m_acquisition.alive(); }
    // The acquisition that runs streams into the store (its steps' streamsOn(), as the run last
    // answered it): a new run would start the stream from an empty store. False without a run.
    bool acquisitionStreams() const { return m_streaming.load(); }
    bool runKeyWatchAlive() const { return m_runKeyWorker.alive(); }
    // True when every thread still alive waits at its checkpoint after a pause (pauseAll).
    bool allHeld() const {
        return (!m_acquisition.alive() || m_acquisition.heldAtCheckpoint()) &&
               (!m_runKeyWorker.alive() || m_runKeyWorker.heldAtCheckpoint());
    }
    bool onAcquisitionThread() const { return m_acquisition.onWorkerThread(); }
    bool onWorkerThread() const { return m_acquisition.onWorkerThread() || m_runKeyWorker.onWorkerThread(); }

    // The watch's run status (ReadExtKeyRunStatus): 1 while it watches, or as the note of a suspend.
    int runKeyStatus() const { return m_runKeyStatus.load(); }
    void setRunKeyStatus(int status) { m_runKeyStatus = status; }
    // The stop requests (bStopThread, bStopReadExtKey).
    int acquisitionStopRequested() const { return m_stopAcquisition.load(); }
    void requestAcquisitionStop() { m_stopAcquisition = 1; }
    int runKeyStopRequested() const { return m_stopRunKey.load(); }
    void requestRunKeyStop() { m_stopRunKey = 1; }
    // Clears the flags (a device bound afresh).
    void resetFlags();

    // A pause asked for while the store is held (a stream's redraw): on the acquisition thread it
    // is taken after the hand-over, with the store given back; elsewhere at once.
    void pauseAfterHandOver(int ms);

    // How long the hand-over waits for the main program (tests shorten them).
    void setHandOverTimeouts(const HandOverTimeouts& timeouts);
    // How long a start waits for its thread to run and a stop for it to end, in place of the
    // model's own limits (tests on a busy machine give them limits that only a hang reaches).
    void setThreadWaits(int startMs, int stopMs);
    // What the last acquisition run handed over (valid once its thread has ended).
    AcquisitionLoop::Counts lastRunCounts() const;

private:
    void noteRun(int status);

    DeviceThreadHost& m_host;
    DeviceStatus& m_status;
    CCablor& m_usb;
    DeviceThreadRules m_rules;
    std::atomic<int> m_stopAcquisition{0};
    std::atomic<int> m_stopRunKey{0};
    std::atomic<int> m_runKeyStatus{0};
    std::atomic<int> m_pauseRequest{0};
    std::atomic<bool> m_streaming{false};
    mutable std::mutex m_mutex; // the timeouts and counts, shared with the acquisition thread
    HandOverTimeouts m_timeouts;
    AcquisitionLoop::Counts m_lastCounts;
    // Last: they stop (and join) their threads before anything they use is destroyed.
    DeviceWorker m_acquisition;
    DeviceWorker m_runKeyWorker;
};

} // namespace corvanta
