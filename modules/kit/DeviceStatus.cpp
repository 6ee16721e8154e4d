/*
 * Keeps a device's connect status, its run status and a short queue of work-status codes under one
 * mutex, and posts changes to a page as messages. report posts nothing until a page is set. The
 * setX methods post only when the value changes, while the storeX methods change it silently.
 * notifyWorkStatus queues codes, and checkNotifyPipe later reduces the queue to one code and posts
 * it if it differs from the last one posted.
 */
#include "DeviceStatus.h"

#include "ModuleHost.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"

namespace corvanta {

DeviceStatus::DeviceStatus(std::function<const SharedMemControlHandle*()> controlBlock)
    : m_controlBlock(std::move(controlBlock)) {}

void DeviceStatus::setKivaroPage(MessageTarget page) {
    std::lock_guard lock(m_mutex);
    m_page = page;
}

MessageTarget DeviceStatus::kivaroPage() const {
    std::lock_guard lock(m_mutex);
    return m_page;
}

void DeviceStatus::report(unsigned int message, int code) const {
    MessageTarget page = kivaroPage();
    if (!page)
        return;
    // The control block is fetched anew on every report, and is null when no callback was given.
    // It goes as the wParam, and the code as the lParam.
    const SharedMemControlHandle* block = m_controlBlock ? m_controlBlock() : nullptr;
    ModuleHost::postTo(page, message, reinterpret_cast<WParam>(block), static_cast<LParam>(code));
}

// Returns the status before the call. The post is made after the lock is released, so the mutex is
// never held during postTo.
int DeviceStatus::setConnectStatus(int status) {
    int previous;
    {
        std::lock_guard lock(m_mutex);
        previous = m_connectStatus;
        if (previous == status)
            return previous;
        m_connectStatus = status;
    }
    report(WMU_DEVICE_CONNECT_STATUS, status);
    return previous;
}

void DeviceStatus::setOpenFailed() {
    // A non-negative status becomes disconnect. A negative one becomes inactive, unless it is
    // already the not-found status, which is kept.
    const int status = connectStatus();
    if (status >= 0)
        setConnectStatus(CONNECT_STATUS_DISCONNECT);
    else if (status != CONNECT_STATUS_NOT_FOUND)
        setConnectStatus(CONNECT_STATUS_INACTIVE);
}

void DeviceStatus::storeConnectStatus(int status) {
    std::lock_guard lock(m_mutex);
    m_connectStatus = status;
}

void DeviceStatus::reportConnectStatus() const {
    report(WMU_DEVICE_CONNECT_STATUS, connectStatus());
}

int DeviceStatus::connectStatus() const {
    std::lock_guard lock(m_mutex);
    return m_connectStatus;
}

void DeviceStatus::setRunStatus(int status) {
    {
        std::lock_guard lock(m_mutex);
        if (m_runStatus == status)
            return;
        m_runStatus = status;
        // A change of run status drops any queued work codes. Any nonzero status is posted as 1.
        m_count = 0;
    }
    report(WMU_DEVICE_WORK_STATUS, status ? 1 : 0);
}

void DeviceStatus::storeRunStatus(int status) {
    std::lock_guard lock(m_mutex);
    m_runStatus = status;
}

int DeviceStatus::runStatus() const {
    std::lock_guard lock(m_mutex);
    return m_runStatus;
}

void DeviceStatus::notifyWorkStatus(int code) {
    std::lock_guard lock(m_mutex);
    // A full queue drops its oldest code by shifting the rest left. For example, [a,b,c,d]
    // followed by e becomes [b,c,d,e].
    if (m_count == PipeSize) {
        for (int i = 1; i < PipeSize; ++i)
            m_pipe[i - 1] = m_pipe[i];
        m_count = PipeSize - 1;
    }
    m_pipe[m_count++] = code;
}

void DeviceStatus::clearPipe() {
    std::lock_guard lock(m_mutex);
    m_count = 0;
}

void DeviceStatus::checkNotifyPipe() {
    int code;
    {
        std::lock_guard lock(m_mutex);
        if (m_count == 0)
            return;
        // The newest code wins. If more than one was queued and it is positive, it becomes 1. For
        // example, [0,3] gives 1, [3] gives 3, and [2,-1] gives -1.
        code = m_pipe[m_count - 1];
        if (m_count > 1 && code > 0)
            code = 1;
        m_count = 0;
        if (code == m_lastWorkStatus)
            return;
        m_lastWorkStatus = code;
    }
    report(WMU_DEVICE_WORK_STATUS, code);
}

int DeviceStatus::lastWorkStatus() const {
    std::lock_guard lock(m_mutex);
    return m_lastWorkStatus;
}

int DeviceStatus::queuedWorkStatusCount() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

} // namespace corvanta
