#pragma once
// The sweep generator's output wired to an oscilloscope's input on the test's bus, running a sine
// as the generator's page starts one; and what Auto Set must leave for such a sine, checked the
// same way for every oscilloscope module.
#include "FgHost.h"

#include "kit/ModuleScales.h"
#include "usb/Cablor.h"
#include "usb/sim/DdsOutput.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string_view>

namespace corvanta::testing {

class WiredGenerator {
public:
    // Plugs a generator into the bus, wires its output to the input ("ch1", "ch2", "analog") of
    // target and powers it up. False when a step failed.
    bool plug(usbsim::SimBus& bus, usbsim::Instrument& target, std::string_view input) {
        m_fg = usbsim::FgInstrument::create(bus);
        bus.plug(m_fg);
        if (!usbsim::wireOutput(*m_fg, target, input))
            return false;
        m_usb = makeTransport();
        m_host.attach(*m_usb);
        const USB_DEVICE_ALL_ID id = m_fg->usbId();
        return m_usb->GetUSBDevice(&id) && m_usb->Set_FPGA_Power_On();
    }

    // Starts a continuous sine of the generator's step nearest to hz; returns its frequency.
    double startSine(double hz) {
        const auto word = static_cast<std::uint32_t>(std::lround(hz / usbsim::DdsOutput::kHzPerStep));
        m_host.sine(word);
        return word * usbsim::DdsOutput::kHzPerStep;
    }

private:
    std::shared_ptr<usbsim::FgInstrument> m_fg;
    std::unique_ptr<CCablor> m_usb;
    fghost::Host m_host;
};

// A sine of the generator (3 V peak) for Auto Set, with the time per division the set-up's rule
// gives it where the rule finds one: the first index from 8 on whose sample rate puts more than 100
// samples into a half period, a rate above 200 x f. The rates (both oscilloscopes alike): 25 kHz
// at index 8, then 1-2.5-5 steps, 100 MHz from index 19 on.
struct WiredSine {
    double frequency;  // Hz
    int ruleTimeIndex; // -1: no rate reaches 200 x f
};

inline constexpr double kWiredSinePeak = usbsim::DdsOutput::kAmplitude;

inline constexpr WiredSine kWiredSines[] = {
    {1e3, 11},   // 250 kHz at index 11 (1 ms/div): 125 samples a half period; 100 kHz gives 50
    {100e3, 17}, // 25 MHz at 17 (10 us/div): 125; 10 MHz gives 50
    {250e3, 19}, // 100 MHz at 19 (2.5 us/div): 200; 50 MHz gives exactly 100, not more
    {1e6, -1},   {5e6, -1}, {10e6, -1},
};

// What Auto Set left for a sine of the generator: the ten divisions of the time per division it
// chose show 1 to 10 periods of the sine's frequency (the generator's own lies within a step of
// 3 Hz of it), the rule's own choice where it has one; and the trigger level (volts) lies within
// the sine.
inline void expectSweepShowsTheSine(const WiredSine& sine, int timeIndex, double triggerVolts) {
    const double periods = 10.0 * static_cast<double>(GetTimePerDivNs(timeIndex)) * 1e-9 * sine.frequency;
    EXPECT_GE(periods, 1.0 - 1e-9) << "time per division " << timeIndex;
    EXPECT_LE(periods, 10.0 + 1e-9) << "time per division " << timeIndex;
    if (sine.ruleTimeIndex >= 0)
        EXPECT_EQ(timeIndex, sine.ruleTimeIndex);
    EXPECT_LT(std::abs(triggerVolts), kWiredSinePeak) << "trigger at " << triggerVolts << " V";
}

} // namespace corvanta::testing
