#pragma once
#include "messages/MessageSink.h"

#include <functional>
#include <mutex>

struct SharedMemControlHandle;

namespace corvanta {

// The connect status, run status and work-status pipe of one device module object, and their
// reports to the device manager's status page (WMU_DEVICE_CONNECT_STATUS, WMU_DEVICE_WORK_STATUS,
// wParam the device's control block, lParam the code; posted through ModuleHost's sink, so a device
// thread never blocks on the user-interface thread). The block names the device whatever happens
// to the list before the report arrives: a device removed meanwhile is no longer listed and its
// report is dropped, where an index would by then name the device that moved into its place.
//
// The acquisition thread queues work-status codes (notifyWorkStatus); the control page's timer
// flushes them (checkNotifyPipe). Every method may be called from any thread.
class DeviceStatus {
public:
    static constexpr int PipeSize = 5;

    // controlBlock answers the control block the module is bound to; without one (or before the
    // module is bound) wParam is 0, which names no device.
    explicit DeviceStatus(std::function<const SharedMemControlHandle*()> controlBlock = {});

    // The page that receives the reports; none until the control bar is created.
    void setKivaroPage(MessageTarget page);
    MessageTarget kivaroPage() const;

    // SetThisDeviceConnectStatus: a changed status is stored and reported to the page (when one
    // is set). The same status again reports nothing. Returns the previous status.
    int setConnectStatus(int status);
    // After the instrument could not be opened: a status of 0 or above becomes 0 (disconnected),
    // -2 (not found) stays, any other becomes -1 (inactive); set as setConnectStatus sets it.
    void setOpenFailed();
    // Stores the status without a report (construction, a document's section).
    void storeConnectStatus(int status);
    // Reports the current status to the page again (a page that has just been made known).
    void reportConnectStatus() const;
    int connectStatus() const;

    // SetThisDeviceRunStatus: a changed run status is stored, the pipe emptied and work status 1
    // (running) or 0 (stopped) reported, without touching the last reported work status.
    void setRunStatus(int status);
    // Stores the run status without a report or emptying the pipe (restart notes of a suspend).
    void storeRunStatus(int status);
    int runStatus() const;

    // NotifyKivaroThisDeviceWorkStatusChange: queues a code; when five are queued the oldest is
    // dropped.
    void notifyWorkStatus(int code);
    // ClearWorkStatusPipe.
    void clearPipe();
    // CheckNotifyKivaroWorkStatusPipe: nothing with an empty queue; else the newest code, made 1
    // when it is positive and more than one was queued, is reported when it differs from the last
    // reported code (and becomes that code); the queue is emptied.
    void checkNotifyPipe();

    int lastWorkStatus() const; // -2 until the first report
    int queuedWorkStatusCount() const;

private:
    void report(unsigned int message, int code) const; // without m_mutex held

    std::function<const SharedMemControlHandle*()> m_controlBlock;
    mutable std::mutex m_mutex;
    MessageTarget m_page;
    int m_connectStatus = -2;
    int m_runStatus = 0;
    int m_pipe[PipeSize] = {};
    int m_count = 0;
    int m_lastWorkStatus = -2;
};

} // namespace corvanta
