#pragma once
#include "usb/sim/ScopeInstrument.h"
#include "usb/sim/Signal.h"

#include <array>
#include <memory>

namespace corvanta::usbsim {

class SimBus;

// The logic analyzer (model "la"): nine logic inputs compared with one threshold, an external
// trigger input and an external clock input, a capture memory of 2K to 2M five-byte words (two
// samples a word in double mode, 200 MHz), pattern and edge triggers, the low-speed FIFO stream,
// no EEPROM, relays, converters or frequency counter. The control and status registers, the
// capture's life and the FIFO are the oscilloscopes' (ScopeInstrument). Register map and
// behaviour: BEHAVIOUR.md.
class LaInstrument final : public ScopeInstrument {
public:
    static constexpr int kChannels = 9;

    struct Inputs {
        std::array<Signal, kChannels> logic;
        Signal external; // the external trigger input
        Signal clock;    // the external clock input
    };

    // The demo signals are made for the capture the host takes at its default settings: 2048
    // samples at 100 MHz, 20.48 us, 0 V / 3.3 V. Channel 0 a 5 MHz clock, channels 1-4 the 4-bit
    // counter it steps every 200 ns, channel 5 a 1 MHz clock of 30 % duty, channel 6 a 250 kHz
    // square wave, channels 7 and 8 two bits of a slow counter stepping every 0.37 s (the low-speed
    // FIFO stream shows them move); the external trigger input a 100 kHz square wave, the external
    // clock input 100 MHz.
    static constexpr double kDemoHigh = 3.3;
    static constexpr double kDemoCounterStep = 200e-9;
    static constexpr double kDemoSlowStep = 0.37;

    static Identity defaultIdentity(int instance);
    static Inputs demoInputs();
    static std::shared_ptr<LaInstrument> create(SimBus& bus);

    // The comparators' threshold for a DAC code (register 24): half the DAC's voltage
    // code x 4.95 / 256, the middle of the logic family's swing that the host's voltage names.
    static double thresholdVolts(int code);

    explicit LaInstrument(Identity identity = defaultIdentity(1));
    ~LaInstrument() override;
    std::string modelName() const override { return "la"; }

    // The signals at the connectors; a capture takes them as they are when it starts.
    void setInputs(const Inputs& inputs);
    Inputs inputs() const;
    void setLogicInput(int channel, const Signal& signal);
    void setExternalInput(const Signal& signal);
    void setClockInput(const Signal& signal);

protected:
    bool isWritable(std::uint8_t reg) const override;
    bool isReadOnly(std::uint8_t reg) const override;
    void startCapture() override;
    void startStream() override;
    std::int64_t scan(std::int64_t from, std::int64_t to, bool& rising) override;
    double triggerTimeNs() const override { return 0.0; }
    std::uint32_t streamRecord(std::int64_t n) const override;
    std::optional<std::int64_t> gateCrossings(double, double) const override { return std::nullopt; }
    void readBulk(std::uint8_t reg, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    bool setRelays(const std::uint8_t*, int) override { return false; }
    bool getRelay(std::uint8_t&) override { return false; }
    bool setConverter(int, bool, bool, bool, int) override { return false; }

private:
    struct Setup;

    std::shared_ptr<Setup> makeSetup() const;
    void fillWords(std::int64_t first, std::int64_t count, std::uint64_t* out) const;

    Inputs m_inputs;
};

} // namespace corvanta::usbsim
