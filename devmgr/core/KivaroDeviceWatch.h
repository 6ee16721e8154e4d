#pragma once
#include "usb/DeviceNotifications.h"

#include <atomic>
#include <functional>
#include <memory>

// Listens for instruments being plugged in and pulled out and has the device manager look at its
// devices again (DeviceChange) on the user-interface thread: an unplugged instrument's device is
// marked disconnected, a returning one is found again with its settings.
//
// The notifications arrive on whatever thread caused them; the registry is not to be touched
// there. The program hands in how work reaches its user-interface thread (a queued call); the
// watch never waits for it. Several changes in a row are folded into one DeviceChange.
class KivaroDeviceWatch : public corvanta::DeviceNotificationListener {
public:
    using Dispatch = std::function<void(std::function<void()> work)>;

    explicit KivaroDeviceWatch(Dispatch toUiThread);
    // Stops listening; a change already handed to the user-interface thread finds the watch gone
    // and does nothing.
    ~KivaroDeviceWatch() override;
    KivaroDeviceWatch(const KivaroDeviceWatch&) = delete;
    KivaroDeviceWatch& operator=(const KivaroDeviceWatch&) = delete;

    // Listens to the process's notifications (corvanta::deviceNotifications()) or to the given
    // notifier; stop() ends it.
    void start();
    void start(corvanta::DeviceNotifier& notifier);
    void stop();

    void deviceArrived(const USB_DEVICE_ALL_ID& id) override;
    void deviceRemoved(const USB_DEVICE_ALL_ID& id) override;

private:
    void schedule();

    Dispatch m_toUiThread;
    corvanta::DeviceNotifier* m_notifier = nullptr;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> m_pending = std::make_shared<std::atomic<bool>>(false);
};
