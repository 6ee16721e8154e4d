#pragma once
#include "usb/Clock.h"
#include "usb/DeviceNotifications.h"
#include "usb/sim/FaultInjector.h"
#include "usb/sim/UsbOp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvanta::usbsim {

class Instrument;

// The simulated USB bus: the instruments plugged into it, the clock they run on, the fault
// rules that the transports apply, and the plug and unplug notifications.
//
// One bus is the process's bus (setCurrent); transports made with makeTransport() use it, and
// its notifications also go to corvanta::deviceNotifications(). Tests make their own bus on a
// virtual clock and make it current for the test's duration.
class SimBus : public std::enable_shared_from_this<SimBus> {
public:
    explicit SimBus(std::shared_ptr<Clock> clock);
    ~SimBus();
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // A bus on a virtual clock (tests) or on the real clock (the program).
    static std::shared_ptr<SimBus> makeVirtual();
    static std::shared_ptr<SimBus> makeRealTime();

    static std::shared_ptr<SimBus> current();
    static void setCurrent(std::shared_ptr<SimBus> bus);

    Clock& clock() const { return *m_clock; }
    std::shared_ptr<Clock> clockPtr() const { return m_clock; }
    // The virtual clock, or null on real time.
    VirtualClock* virtualClock() const;

    // Plugging an instrument appends it to the bus (enumeration order) and reports its
    // arrival; an instrument already plugged is left alone (false). Unplugging removes it,
    // kills every handle to it and reports the removal.
    bool plug(const std::shared_ptr<Instrument>& instrument);
    bool unplug(const Instrument& instrument);
    std::vector<std::shared_ptr<Instrument>> instruments() const;
    std::shared_ptr<Instrument> find(const Instrument* instrument) const;

    FaultInjector& faults() { return m_faults; }

    // Called on the opening thread each time a transport is about to open a plugged instrument of
    // this bus, before any lock of the transport or the bus is taken: an observer may note which
    // thread opens which instrument, plug or pull instruments, or hold the thread there until it
    // lets it go. Empty (the default): nothing is called.
    using OpenObserver = std::function<void(const Instrument& instrument)>;
    void setOpenObserver(OpenObserver observer);
    void notifyOpening(const Instrument& instrument) const;

    void addListener(DeviceNotificationListener* listener) { m_notifier.addListener(listener); }
    void removeListener(DeviceNotificationListener* listener) { m_notifier.removeListener(listener); }
    // The system's suspend and resume, as the bus's listeners (and, for the current bus, the
    // process's) hear them.
    void notifySystemSuspend();
    void notifySystemResume();

    // What a call costs on the virtual clock.
    std::int64_t callCostNs(UsbOp op, std::uint32_t bytes) const;
    // Give a serial number's last byte to each new instrument of a model.
    int nextInstanceNumber();

private:
    std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Instrument>> m_instruments;
    FaultInjector m_faults;
    DeviceNotifier m_notifier;
    OpenObserver m_openObserver;
    int m_instances = 0;
};

} // namespace corvanta::usbsim
