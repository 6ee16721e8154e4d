#pragma once
// A simulated bus made the process's bus (the one its transports and its device clock use) for as
// long as the scope lives; the bus that was the process's before is made so again at its end.
// Benchmarks whose instruments sit on a bus of their own take it this way: the main program run in
// the same process (BenchProgram.h) finds and times its instruments on its own bus, so a benchmark
// that left its bus behind would leave the program's Find Instruments looking at another bus and
// the program's device threads sleeping on another clock.
#include "usb/sim/SimBus.h"

#include <memory>

namespace corvanta::bench {

class ProcessBusScope {
public:
    explicit ProcessBusScope(std::shared_ptr<usbsim::SimBus> bus) : m_previous(usbsim::SimBus::current()) {
        usbsim::SimBus::setCurrent(std::move(bus));
    }
    ~ProcessBusScope() { usbsim::SimBus::setCurrent(std::move(m_previous)); }
    ProcessBusScope(const ProcessBusScope&) = delete;
    ProcessBusScope& operator=(const ProcessBusScope&) = delete;

private:
    std::shared_ptr<usbsim::SimBus> m_previous;
};

} // namespace corvanta::bench
