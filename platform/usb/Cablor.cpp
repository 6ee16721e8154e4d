/*
 * makeTransport always returns a simulated transport; the interface's destructor is defined here.
 */
#include "usb/Cablor.h"

#include "usb/sim/SimTransport.h"

CCablor::~CCablor() = default;

namespace corvanta {

std::unique_ptr<CCablor> makeTransport() {
    return std::make_unique<usbsim::SimTransport>();
}

} // namespace corvanta
