/*
 * Implements the real and virtual clocks and chooses the device clock. When a simulated bus is
 * current, its clock is used; otherwise one process-wide real clock, shared by every caller, is
 * used.
 */
#include "usb/Clock.h"

#include "usb/sim/SimBus.h"

#include <chrono>
#include <thread>

namespace corvanta {

Clock::~Clock() = default;

std::int64_t RealClock::nowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RealClock::sleepNs(std::int64_t ns) {
    if (ns > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

void VirtualClock::sleepNs(std::int64_t ns) {
    advanceNs(ns);
    // No real time passes, so yielding gives other threads a chance to run and see the new time.
    std::this_thread::yield();
}

void VirtualClock::advanceNs(std::int64_t ns) {
    if (ns > 0)
        m_now.fetch_add(ns, std::memory_order_acq_rel);
}

std::shared_ptr<Clock> deviceClock() {
    if (auto bus = usbsim::SimBus::current())
        return bus->clockPtr();
    // The real clock is created on first use and the same instance is returned afterwards.
    static const auto real = std::make_shared<RealClock>();
    return real;
}

void deviceSleepMs(std::int64_t ms) {
    deviceClock()->sleepMs(ms);
}

} // namespace corvanta
