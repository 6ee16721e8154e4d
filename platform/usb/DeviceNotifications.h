#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct USB_DEVICE_ALL_ID;

namespace corvanta {

// Receives device arrival and removal (with the device's USB identity as enumeration reports
// it) and the system's suspend and resume. Called on the thread that caused the change, with
// no transport or bus lock held: an implementation posts the work to its own thread and
// returns; it must not wait for a thread that may itself be inside a transport call.
class DeviceNotificationListener {
public:
    virtual ~DeviceNotificationListener();
    virtual void deviceArrived(const USB_DEVICE_ALL_ID& id) {}
    virtual void deviceRemoved(const USB_DEVICE_ALL_ID& id) {}
    virtual void systemSuspending() {}
    virtual void systemResumed() {}
};

// A share in a suspend under way: the system may sleep once every copy is gone. A listener that
// finishes its part of the suspend later (on another thread) keeps a copy until it is done.
using SuspendHold = std::shared_ptr<void>;

// A list of listeners. Removing a listener waits until a delivery in progress on another
// thread has finished, so a removed listener is never called again; a listener may remove
// itself from inside a call.
class DeviceNotifier {
public:
    void addListener(DeviceNotificationListener* listener);
    void removeListener(DeviceNotificationListener* listener);

    void publishArrival(const USB_DEVICE_ALL_ID& id);
    void publishRemoval(const USB_DEVICE_ALL_ID& id);
    // Announces a suspend; whenDone runs once every listener has finished its part: at once when
    // none kept a suspend hold, else on the thread that drops the last copy of it.
    void publishSystemSuspend(std::function<void()> whenDone = {});
    void publishSystemResume();

    // Inside systemSuspending(): the hold of the suspend being announced (empty elsewhere).
    SuspendHold suspendHold() const;

private:
    template <typename F> void deliver(F&& call);

    std::recursive_mutex m_deliveryMutex; // held while listeners run
    mutable std::mutex m_listMutex;
    std::vector<DeviceNotificationListener*> m_listeners;
    SuspendHold m_suspendHold; // set while a suspend is delivered
};

// The process's notifications: the current device bus publishes its plug and unplug events
// here, and the program publishes the session's suspend and resume. The device manager and
// the tray monitor listen here.
DeviceNotifier& deviceNotifications();

} // namespace corvanta
