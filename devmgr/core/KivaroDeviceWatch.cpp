/*
 * Turns plug and unplug notifications into a queued DeviceChange on the user-interface thread;
 * start registers with a notifier and each notification goes through schedule.
 */
#include "KivaroDeviceWatch.h"

#include "Kivaro.h"

KivaroDeviceWatch::KivaroDeviceWatch(Dispatch toUiThread) : m_toUiThread(std::move(toUiThread)) {}

KivaroDeviceWatch::~KivaroDeviceWatch() {
    stop();
    m_alive->store(false);
}

void KivaroDeviceWatch::start() {
    start(corvanta::deviceNotifications());
}

void KivaroDeviceWatch::start(corvanta::DeviceNotifier& notifier) {
    stop();
    m_notifier = &notifier;
    notifier.addListener(this);
}

void KivaroDeviceWatch::stop() {
    if (m_notifier) {
        m_notifier->removeListener(this);
        m_notifier = nullptr;
    }
}

void KivaroDeviceWatch::deviceArrived(const USB_DEVICE_ALL_ID&) {
    schedule();
}

void KivaroDeviceWatch::deviceRemoved(const USB_DEVICE_ALL_ID&) {
    schedule();
}

void KivaroDeviceWatch::schedule() {
    if (!m_toUiThread || m_pending->exchange(true))
        return; // one DeviceChange is already on its way and will see this change too
    std::shared_ptr<std::atomic<bool>> alive = m_alive;
    std::shared_ptr<std::atomic<bool>> pending = m_pending;
    // The lambda holds copies of the shared flags, not this, so it stays usable after destruction;
    // it clears pending before DeviceChange so later changes queue again.
    m_toUiThread([alive, pending] {
        pending->store(false);
        if (alive->load())
            DeviceChange();
    });
}
