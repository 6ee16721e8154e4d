#pragma once
#include "usb/sim/ScopeInstrument.h"
#include "usb/sim/Signal.h"

#include <array>
#include <memory>

namespace corvanta::usbsim {

class SimBus;

// The two-channel oscilloscope: two 8-bit channels with relay attenuators, programmable gain,
// offset and trigger converters; 2K to 128K samples per channel, 200 MHz on CH1 when both
// converters interleave; an external trigger input; edge, pulse-width and count triggers;
// a FIFO stream at low rates; a frequency counter; four EEPROM calibration blocks; a Run key.
// Register map and behaviour: BEHAVIOUR.md.
class DsoInstrument final : public ScopeInstrument {
public:
    struct Inputs {
        std::array<Signal, 2> channel;
        Signal external;
    };

    // Where this instrument departs from an ideal one, per channel, in volts at the converter
    // (1 V is the converter's span, ten divisions). The self-calibration measures these. The
    // values below are the model's typical errors; each unit has its own (unitErrors).
    struct Errors {
        std::array<double, 2> offsetBeforeAmplifier{0.003, -0.002}; // multiplied by the gain
        std::array<double, 2> offsetAfterAmplifier{0.004, -0.003};
        std::array<double, 2> offsetConverterGain{0.01, -0.008}; // relative error of the offset converters
        std::array<double, 2> triggerComparatorOffset{-0.02, 0.015};
        double laneOffset = 0.006; // the second converter's difference when both sample CH1
    };

    // The demo signals are made for the capture the host takes at its default settings: 2048
    // samples at 100 MHz (5 ns per division, the smallest memory), 20.48 us. The sine runs about
    // four periods in it and the square wave ten, both around 0 V at about +-1 division of the
    // default range (5 V per division at the input). Like real sources, neither is on a round
    // multiple of any sample rate (a slow sweep sees their whole amplitude).
    static constexpr double kDemoSineHz = 201.3e3;
    static constexpr double kDemoSineVolts = 6.0;
    static constexpr double kDemoSquareHz = 501.7e3;
    static constexpr double kDemoSquareVolts = 4.0;
    // The trigger comparators' hysteresis in converter volts: a rising edge needs the channel to
    // pass from below level - half of it to above level + half of it.
    static constexpr double kComparatorHysteresis = 0.014;

    static Identity defaultIdentity(int instance);
    // The errors of the unit with this serial: each typical error scaled by 0.5 to 1.5 with
    // either sign, always the same for one serial. A new instrument starts with them.
    static Errors unitErrors(const std::array<std::uint8_t, 8>& serial);
    // The demo sine on CH1, the demo square wave on CH2, a 100 kHz square wave from 0 to 3.3 V on
    // the external input.
    static Inputs demoInputs();
    static std::shared_ptr<DsoInstrument> create(SimBus& bus);

    explicit DsoInstrument(Identity identity = defaultIdentity(1));
    ~DsoInstrument() override;
    std::string modelName() const override { return "dso"; }

    void setInputs(const Inputs& inputs);
    Inputs inputs() const;
    void setChannelInput(int channel, const Signal& signal);
    void setExternalInput(const Signal& signal);
    void setErrors(const Errors& errors);
    Errors errors() const;

    // Inspection for tests.
    // The relay bytes as the instrument decodes them (bit order restored).
    std::uint8_t relayModeByte() const;
    std::uint8_t relayInputByte() const;
    double channelGain(int channel) const;

protected:
    // Its front end hangs on the FPGA's supply.
    void onFpgaPower(bool on) override;
    bool isWritable(std::uint8_t reg) const override;
    bool isReadOnly(std::uint8_t reg) const override;
    void onRegisterWritten(std::uint8_t reg, std::uint8_t value) override;
    void startCapture() override;
    void startStream() override;
    std::int64_t scan(std::int64_t from, std::int64_t to, bool& rising) override;
    double triggerTimeNs() const override;
    std::uint32_t streamRecord(std::int64_t n) const override;
    std::optional<std::int64_t> gateCrossings(double g0, double g1) const override;
    void readBulk(std::uint8_t reg, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    bool setRelays(const std::uint8_t* bytes, int count) override;
    bool getRelay(std::uint8_t& value) override;

private:
    struct Setup;

    std::shared_ptr<Setup> makeSetup() const;
    std::uint16_t pairAt(std::int64_t k) const;
    double dacVolts(int mask) const;

    std::array<std::uint8_t, 3> m_relayChain{};
    std::array<std::uint8_t, 2> m_gainCode{0x10, 0x10}; // latched amplifier gain codes
    Inputs m_inputs;
    Errors m_errors;
};

} // namespace corvanta::usbsim
