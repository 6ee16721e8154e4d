/*
 * Keeps the simulated bus's list of plugged instruments under m_mutex and reports each plug,
 * unplug, suspend and resume to the bus's own listeners and, when the bus is the process's current
 * one, to deviceNotifications() as well. The current bus is a process-wide shared pointer guarded
 * by its own mutex. Notifications and the open observer are called only after m_mutex is released,
 * so listeners and observers may call back into the bus. callCostNs gives the virtual time that
 * each transport call costs.
 */
#include "usb/sim/SimBus.h"

#include "usb/UsbDeviceId.h"
#include "usb/sim/Instrument.h"

#include <algorithm>

namespace corvanta::usbsim {

namespace {
std::mutex g_currentMutex;
std::shared_ptr<SimBus> g_current;
} // namespace

// A null clock falls back to the real clock, so m_clock is never null and clock() can dereference
// it.
SimBus::SimBus(std::shared_ptr<Clock> clock) : m_clock(clock ? std::move(clock) : std::make_shared<RealClock>()) {}

// Each instrument still on the bus is detached here, because instruments are shared pointers that
// can outlive the bus.
SimBus::~SimBus() {
    for (auto& i : m_instruments)
        i->detach();
}

std::shared_ptr<SimBus> SimBus::makeVirtual() {
    return std::make_shared<SimBus>(std::make_shared<VirtualClock>());
}

std::shared_ptr<SimBus> SimBus::makeRealTime() {
    return std::make_shared<SimBus>(std::make_shared<RealClock>());
}

std::shared_ptr<SimBus> SimBus::current() {
    std::lock_guard lock(g_currentMutex);
    return g_current;
}

void SimBus::setCurrent(std::shared_ptr<SimBus> bus) {
    // `old` is declared before the lock, so it is destroyed after the lock is released: if it held
    // the last reference to the previous bus, that bus's destructor runs without g_currentMutex
    // held.
    std::shared_ptr<SimBus> old;
    std::lock_guard lock(g_currentMutex);
    old = std::move(g_current);
    g_current = std::move(bus);
}

VirtualClock* SimBus::virtualClock() const {
    // The static_cast relies on isVirtual() being true only for a VirtualClock.
    return m_clock->isVirtual() ? static_cast<VirtualClock*>(m_clock.get()) : nullptr;
}

bool SimBus::plug(const std::shared_ptr<Instrument>& instrument) {
    if (!instrument)
        return false;
    {
        std::lock_guard lock(m_mutex);
        // The check and the append share one lock, so two threads plugging the same instrument
        // cannot both add it.
        if (instrument->isPlugged())
            return false;
        instrument->attach(m_clock);
        m_instruments.push_back(instrument);
    }
    // Publishing happens after m_mutex is released, so a listener may call instruments(), find()
    // or plug() without blocking on the non-recursive mutex.
    USB_DEVICE_ALL_ID id = instrument->usbId();
    m_notifier.publishArrival(id);
    // Only the current bus forwards to the process-wide notifications; a bus that is not current
    // reaches only its own listeners.
    if (current().get() == this)
        deviceNotifications().publishArrival(id);
    return true;
}

bool SimBus::unplug(const Instrument& instrument) {
    std::shared_ptr<Instrument> removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                               [&](const std::shared_ptr<Instrument>& i) { return i.get() == &instrument; });
        if (it == m_instruments.end())
            return false;
        // `removed` keeps the instrument alive after erase, so its id can still be read and
        // published outside the lock.
        removed = *it;
        m_instruments.erase(it);
        removed->detach();
    }
    USB_DEVICE_ALL_ID id = removed->usbId();
    m_notifier.publishRemoval(id);
    if (current().get() == this)
        deviceNotifications().publishRemoval(id);
    return true;
}

std::vector<std::shared_ptr<Instrument>> SimBus::instruments() const {
    std::lock_guard lock(m_mutex);
    // A copy is returned, so callers can walk the list while other threads plug or unplug.
    return m_instruments;
}

std::shared_ptr<Instrument> SimBus::find(const Instrument* instrument) const {
    // Matches by address and returns the owning shared pointer, or null when the instrument is not
    // on this bus.
    std::lock_guard lock(m_mutex);
    for (const auto& i : m_instruments)
        if (i.get() == instrument)
            return i;
    return nullptr;
}

void SimBus::notifySystemSuspend() {
    m_notifier.publishSystemSuspend();
    if (current().get() == this)
        deviceNotifications().publishSystemSuspend();
}

void SimBus::notifySystemResume() {
    m_notifier.publishSystemResume();
    if (current().get() == this)
        deviceNotifications().publishSystemResume();
}

// Example: a 1000-byte BulkRead costs 125000 + 1000 × 33 = 158000 ns; status queries and closes
// cost nothing.
std::int64_t SimBus::callCostNs(UsbOp op, std::uint32_t bytes) const {
    // Full-speed control transfers take about one frame; bulk data moves at about 30 MB/s.
    switch (op) {
    case UsbOp::BulkRead:
        return 125'000 + static_cast<std::int64_t>(bytes) * 33;
    case UsbOp::ReadEeprom:
        return 1'000'000;
    case UsbOp::WriteEeprom:
        return 5'000'000;
    case UsbOp::FindDevices:
    case UsbOp::Open:
        return 1'000'000;
    case UsbOp::HandleStatus:
    case UsbOp::Close:
    case UsbOp::CloseFind:
        return 0;
    default:
        return 125'000;
    }
}

void SimBus::setOpenObserver(OpenObserver observer) {
    std::lock_guard lock(m_mutex);
    m_openObserver = std::move(observer);
}

void SimBus::notifyOpening(const Instrument& instrument) const {
    // The observer is copied under the lock and called outside it, so it may plug, unplug, replace
    // the observer or block without holding up other bus calls.
    OpenObserver observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_openObserver;
    }
    if (observer)
        observer(instrument);
}

int SimBus::nextInstanceNumber() {
    std::lock_guard lock(m_mutex);
    // Pre-increment: the first instrument made gets 1, the next 2, counting across all models on
    // this bus.
    return ++m_instances;
}

} // namespace corvanta::usbsim
