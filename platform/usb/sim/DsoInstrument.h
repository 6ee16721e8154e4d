#pragma once
#include "usb/sim/Acquisition.h"
#include "usb/sim/Instrument.h"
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
class DsoInstrument final : public Instrument {
public:
    static constexpr double kExternalThreshold = 1.4;
    static constexpr int kFifoRecords = 4096;

    struct Inputs {
        std::array<Signal, 2> channel;
        Signal external;
    };

    // Where this instrument departs from an ideal one, per channel, in volts at the converter
    // (1 V is the converter's span, ten divisions). The self-calibration measures these.
    struct Errors {
        std::array<double, 2> offsetBeforeAmplifier{0.003, -0.002}; // multiplied by the gain
        std::array<double, 2> offsetAfterAmplifier{0.004, -0.003};
        std::array<double, 2> offsetConverterGain{0.01, -0.008}; // relative error of the offset converters
        std::array<double, 2> triggerComparatorOffset{-0.02, 0.015};
        double laneOffset = 0.006; // the second converter's difference when both sample CH1
    };

    static Identity defaultIdentity(int instance);
    // A 1 kHz sine on CH1, a 5 kHz square wave on CH2, a 1 kHz square wave on the external input.
    static Inputs demoInputs();
    static std::shared_ptr<DsoInstrument> create(SimBus& bus);

    explicit DsoInstrument(Identity identity = defaultIdentity(1));
    ~DsoInstrument() override;
    std::string modelName() const override { return "dso"; }

    void setInputs(const Inputs& inputs);
    Inputs inputs() const;
    void setChannelInput(int channel, const Signal& signal);
    void setExternalInput(const Signal& signal);
    // Converter noise in codes (standard deviation).
    void setNoise(double codesRms);
    void setErrors(const Errors& errors);
    Errors errors() const;

    // Inspection for tests.
    std::uint8_t registerValue(std::uint8_t reg) const;
    // The relay bytes as the instrument decodes them (bit order restored).
    std::uint8_t relayModeByte() const;
    std::uint8_t relayInputByte() const;
    int converterOutput(int mask) const;
    double channelGain(int channel) const;

protected:
    void onFpgaPower(bool on) override;
    bool writeRegister(std::uint8_t reg, std::uint8_t value) override;
    bool readRegister(std::uint8_t reg, std::uint8_t& value) override;
    bool canSelect(std::uint8_t reg) const override;
    bool readStreamByte(std::uint8_t reg, std::uint8_t& value) override;
    std::uint64_t bulkBytes(std::uint8_t reg) override;
    void readBulk(std::uint8_t reg, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) override;
    bool setRelays(const std::uint8_t* bytes, int count) override;
    bool getRelay(std::uint8_t& value) override;
    bool setConverter(int mask, bool sleep, bool reset, bool load, int value) override;
    void onReadPointerReset() override;
    void onSuspend() override;
    void onUnplugged() override;

private:
    struct Setup;
    struct Converter {
        int input = 0;
        int output = 0;
        bool asleep = false;
    };

    std::shared_ptr<Setup> makeSetup() const;
    void writeControl(std::uint8_t value);
    void resetPulse();
    void startCapture();
    void startStream();
    void update();
    std::int64_t scan(std::int64_t from, std::int64_t to, bool& rising);
    void latchTriggerTime();
    std::uint16_t pairAt(std::int64_t k) const;
    std::uint16_t recordAt(const Setup& s, std::int64_t n) const;
    std::uint8_t fifoStatus(bool clearOverflow);
    void measureFrequency();
    std::int64_t memoryWords() const;
    double dacVolts(int mask) const;

    std::array<std::uint8_t, 256> m_regs{};
    std::uint8_t m_control = 0;
    std::array<std::uint8_t, 3> m_relayChain{};
    std::array<Converter, 4> m_dac{};
    std::array<std::uint8_t, 2> m_gainCode{0x10, 0x10}; // latched amplifier gain codes
    Inputs m_inputs;
    Errors m_errors;
    double m_noiseCodes = 0.7;
    std::uint64_t m_seed = 0;
    std::uint64_t m_captureNumber = 0;
    std::int64_t m_powerOnNs = 0;

    Acquisition m_capture;
    std::shared_ptr<Setup> m_setup;
    bool m_triggerTimeLatched = false;
    std::uint32_t m_fineCode = 0;
    std::uint32_t m_coarseCount = 0;

    bool m_streaming = false;
    std::shared_ptr<Setup> m_streamSetup;
    std::int64_t m_streamStartNs = 0;
    std::int64_t m_nextRecord = 0;
    bool m_overflow = false;
    int m_groupByte = 0; // position within [status, CH1, CH2]
    std::uint16_t m_groupRecord = 0;

    std::uint8_t m_counter[3] = {};
};

} // namespace corvanta::usbsim
