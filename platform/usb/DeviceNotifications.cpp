/*
 * Keeps a list of listeners and delivers device arrival, removal, suspend and resume to them. A
 * delivery holds the recursive delivery lock throughout, so removeListener waits for a delivery on
 * another thread but not for one on its own thread. Each delivery works on a copy of the list and
 * rechecks membership before every call. A suspend installs a shared hold that listeners may copy,
 * and whenDone runs when its last copy is dropped.
 */
#include "usb/DeviceNotifications.h"
#include "usb/UsbDeviceId.h"

#include <algorithm>
#include <utility>

namespace corvanta {

DeviceNotificationListener::~DeviceNotificationListener() = default;

void DeviceNotifier::addListener(DeviceNotificationListener* listener) {
    // A null listener is ignored, and adding the same listener twice keeps one entry.
    if (!listener)
        return;
    std::lock_guard lock(m_listMutex);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void DeviceNotifier::removeListener(DeviceNotificationListener* listener) {
    // The delivery lock is taken before the list lock, the same order deliver uses. This makes
    // removal wait out a delivery on another thread, and the recursive mutex lets a listener
    // remove itself during a call.
    std::lock_guard delivery(m_deliveryMutex);
    std::lock_guard lock(m_listMutex);
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <typename F> void DeviceNotifier::deliver(F&& call) {
    std::lock_guard delivery(m_deliveryMutex);
    std::vector<DeviceNotificationListener*> listeners;
    {
        std::lock_guard lock(m_listMutex);
        // Iterating a copy lets listeners add or remove entries during the calls without
        // invalidating the loop.
        listeners = m_listeners;
    }
    for (DeviceNotificationListener* l : listeners) {
        bool stillListed;
        {
            std::lock_guard lock(m_listMutex);
            // A listener removed by an earlier call in this same delivery is skipped.
            stillListed = std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end();
        }
        if (stillListed)
            call(*l);
    }
}

void DeviceNotifier::publishArrival(const USB_DEVICE_ALL_ID& id) {
    deliver([&](DeviceNotificationListener& l) { l.deviceArrived(id); });
}

void DeviceNotifier::publishRemoval(const USB_DEVICE_ALL_ID& id) {
    deliver([&](DeviceNotificationListener& l) { l.deviceRemoved(id); });
}

namespace {
struct SuspendDone {
    std::function<void()> whenDone;
    ~SuspendDone() {
        if (whenDone)
            whenDone();
    }
};
} // namespace

void DeviceNotifier::publishSystemSuspend(std::function<void()> whenDone) {
    std::lock_guard delivery(m_deliveryMutex);
    auto done = std::make_shared<SuspendDone>();
    done->whenDone = std::move(whenDone);
    // The hold is published for suspendHold() during delivery. A suspend announced from inside a
    // listener saves the outer hold and puts it back afterwards.
    SuspendHold hold = std::move(done);
    SuspendHold outer;
    {
        std::lock_guard lock(m_listMutex);
        outer = std::exchange(m_suspendHold, hold);
    }
    deliver([](DeviceNotificationListener& l) { l.systemSuspending(); });
    {
        std::lock_guard lock(m_listMutex);
        // Restoring the outer value releases the member's copy, leaving only the local hold and
        // any copies listeners kept.
        m_suspendHold = std::move(outer);
    }
    // Dropping the last copy here (no listener kept one) reports the suspend done.
}

SuspendHold DeviceNotifier::suspendHold() const {
    std::lock_guard lock(m_listMutex);
    return m_suspendHold;
}

void DeviceNotifier::publishSystemResume() {
    deliver([](DeviceNotificationListener& l) { l.systemResumed(); });
}

DeviceNotifier& deviceNotifications() {
    // A function-local static, created on first use and shared by the whole process.
    static DeviceNotifier notifier;
    return notifier;
}

} // namespace corvanta
