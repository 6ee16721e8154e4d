#pragma once
#include "usb/sim/DdsOutput.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/Signal.h"

#include <array>
#include <cstdint>
#include <memory>

namespace corvanta::usbsim {

class SimBus;

// The sweep generator with two 24-bit frequency counters: a DDS (sine or triangle; a fixed
// frequency, a staircase or a triangle sweep; continuous or in bursts; stepped automatically,
// semi-automatically or by hand through its CTRL pin) whose output also feeds counter FC1, and
// counter FC0 on two external inputs (a low-frequency input that also measures periods and pulse
// widths, and a high-frequency input that counts in thousands). A Run key; no EEPROM, no capture
// memory, no relays or converters. Register map and behaviour: BEHAVIOUR.md.
class FgInstrument final : public Instrument {
public:
    static constexpr double kInputThreshold = 1.4; // volts where the counter inputs switch
    static constexpr std::int64_t kCountLimit = 0xFFFFFF;

    struct Inputs {
        Signal lowFrequency;  // FC0 with register 64 bit 1 set
        Signal highFrequency; // FC0 with bit 1 clear
    };

    // The demo inputs: a 1234.5 Hz square wave from 0 to 5 V high a quarter of each period on the
    // low-frequency input (period 810 us, positive width 202.5 us), a 12.3456 MHz square wave on
    // the high-frequency input.
    static constexpr double kDemoLowHz = 1234.5;
    static constexpr double kDemoLowDuty = 0.25;
    static constexpr double kDemoHighHz = 12.3456e6;

    static Identity defaultIdentity(int instance);
    static Inputs demoInputs();
    static std::shared_ptr<FgInstrument> create(SimBus& bus);

    explicit FgInstrument(Identity identity = defaultIdentity(1));
    ~FgInstrument() override;
    std::string modelName() const override { return "fg"; }

    void setInputs(const Inputs& inputs);
    Inputs inputs() const;

    // The generator's output as a signal another instrument's input can take: it follows
    // whatever the DDS does from then on (0 V while it is stopped).
    Signal outputSignal() const;
    // Inspection for tests: the DDS, the output now and the last value written to a register.
    double outputVolts(double seconds) const;
    double outputFrequencyNow() const;
    // When the output last started (seconds of the bus clock); 0 while it is stopped.
    double outputStart() const;
    std::uint16_t ddsControlWord() const;
    std::uint32_t ddsStartWord() const;
    std::uint32_t ddsDeltaWord() const;
    int ddsIncrements() const;
    std::uint16_t ddsIntervalWord() const;
    std::uint16_t ddsBurstWord() const;
    bool ctrlPin() const;
    std::uint8_t registerValue(std::uint8_t reg) const;

protected:
    void onFpgaPower(bool on) override;
    bool writeRegister(std::uint8_t reg, std::uint8_t value) override;
    bool readRegister(std::uint8_t reg, std::uint8_t& value) override;
    bool canSelect(std::uint8_t) const override { return false; }
    std::uint64_t bulkBytes(std::uint8_t) override { return 0; }
    void readBulk(std::uint8_t, std::uint64_t, std::uint8_t*, std::uint32_t) override {}
    bool setRelays(const std::uint8_t*, int) override { return false; }
    bool getRelay(std::uint8_t&) override { return false; }
    bool setConverter(int, bool, bool, bool, int) override { return false; }

private:
    // One counter's gates or measurements and its latched result.
    struct Counter {
        bool counting = false;
        double begin = 0.0;      // the gate (or measurement) in progress began here (seconds)
        double nextEnd = 0.0;    // ... and ends here
        std::int64_t result = 0; // latched, up to 24 bits
        bool finished = false;   // a result waits to be read
        bool overflow = false;
        int range = 3;       // FC0's automatic range of the gate in progress
        int resultRange = 0; // ... of the latched result
    };

    double now() const { return static_cast<double>(nowNs()) * 1e-9; }
    bool counting() const;
    // Starts or stops the counters as the control and counter-mode registers now say.
    void updateCounting();
    // Latches the results of every gate or measurement that has ended by now.
    void advanceCounters();
    void advanceFc0(double t);
    void advanceFc1(double t);
    void latch(Counter& c, double count);
    // FC0's gate or clock in seconds by its code or automatic range; its measurement in period and
    // width modes.
    double fc0GateSeconds() const;
    double fc0ClockSeconds() const;
    bool fc0FrequencyMode() const;
    // One period or pulse of the low-frequency input from t on: its start and end; false when the
    // input gives none.
    bool nextMeasurement(double t, double& begin, double& end) const;
    // The range FC0 takes for its next gate or measurement after a count per second (frequency
    // mode) or a measured duration (period and width modes).
    static int frequencyRange(double countsPerSecond);
    static int periodRange(double seconds);

    std::array<std::uint8_t, 256> m_regs{};
    DdsOutput m_dds;
    Counter m_fc0;
    Counter m_fc1;
    Inputs m_inputs;
};

} // namespace corvanta::usbsim
