#pragma once
#include "usb/sim/Acquisition.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/Signal.h"

#include <array>
#include <memory>

namespace corvanta::usbsim {

class SimBus;

// The mixed-signal oscilloscope: one 10-bit analog input, two pods of nine logic inputs, an
// external trigger input, a 40-bit capture memory of up to 2M words, a roll FIFO, a frequency
// counter, two EEPROM calibration blocks, relays, four 10-bit converters and a Run key.
// Register map and behaviour: BEHAVIOUR.md.
class MsoInstrument final : public Instrument {
public:
    static constexpr int kLogicChannels = 18;
    static constexpr double kOpenLevelPodA = 0.5; // volts at an open input of pod A
    static constexpr double kOpenLevelPodB = 0.0; // ... of pod B
    static constexpr double kExternalThreshold = 1.4;
    static constexpr int kFifoRecords = 4096;
    static constexpr std::uint8_t kDeviceId = 0x37;

    struct Inputs {
        Signal analog;
        std::array<Signal, kLogicChannels> logic;
        Signal external;
    };

    // Where this instrument departs from an ideal one; the self-calibration measures these.
    // Analog values are AD-relative (1.0 = the converter's full scale, ten divisions).
    struct Errors {
        double offsetAfterAmplifier = 0.004;
        double offsetBeforeAmplifier = 0.0002; // multiplied by the amplifier's gain
        double offsetConverterGain = 0.01;     // relative error of the offset converter
        double triggerComparatorOffset = -0.006;
        double thresholdA = 0.12; // volts, the pods' comparator offsets
        double thresholdB = 0.08;
    };

    static Identity defaultIdentity(int instance);
    // A counting pattern and clocks on the pods (channels 0 and 9 left open), a 1 kHz sine on
    // the analog input and a 10 kHz square wave on the external input.
    static Inputs demoInputs();
    static std::shared_ptr<MsoInstrument> create(SimBus& bus);

    explicit MsoInstrument(Identity identity = defaultIdentity(1));
    ~MsoInstrument() override;
    std::string modelName() const override { return "mso"; }

    // The signals at the connectors; a capture takes them as they are when it starts.
    void setInputs(const Inputs& inputs);
    Inputs inputs() const;
    void setAnalogInput(const Signal& signal);
    void setLogicInput(int channel, const Signal& signal);
    void setExternalInput(const Signal& signal);
    // Noise of the analog input in converter codes (standard deviation).
    void setNoise(double codesRms);
    void setErrors(const Errors& errors);
    Errors errors() const;
    // The registers cannot tell 400 MHz from 100 MHz (clock code 0x80 without double mode).
    // With this option the instrument samples pod A at 400 MHz for that code.
    void setFastClockIs400MHz(bool on);

    // Inspection for tests.
    std::uint8_t registerValue(std::uint8_t reg) const;
    std::uint8_t relays() const;
    // The 12-bit word at a converter's output (mask 1, 2, 4 or 8).
    int converterOutput(int mask) const;

protected:
    void onFpgaPower(bool on) override;
    void onAnalogPower(bool on) override;
    bool frontEndPowered() const override;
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
    enum class Layout { Normal, Double, Fast400 };

    std::shared_ptr<Setup> makeSetup() const;
    void writeControl(std::uint8_t value);
    void resetPulse();
    void startCapture();
    void startStream();
    void update();
    std::int64_t scan(std::int64_t from, std::int64_t to, bool& rising);
    void latchTriggerTime();
    // Words first .. first + count - 1 of the capture memory.
    void fillWords(std::int64_t first, std::int64_t count, std::uint64_t* out) const;
    std::uint32_t recordAt(const Setup& s, std::int64_t n) const;
    std::uint8_t fifoStatus(bool clearOverflow);
    void measureFrequency();
    std::int64_t memoryWords() const;

    std::array<std::uint8_t, 256> m_regs{};
    std::uint8_t m_control = 0;
    std::uint8_t m_relays = 0;
    std::array<Converter, 4> m_dac{};
    Inputs m_inputs;
    Errors m_errors;
    double m_noiseCodes = 1.5;
    bool m_fast400 = false;
    std::uint64_t m_seed = 0;
    std::uint64_t m_captureNumber = 0;
    std::int64_t m_powerOnNs = 0;

    // The capture under way or last made.
    Acquisition m_capture;
    std::shared_ptr<Setup> m_setup;
    bool m_triggerTimeLatched = false;
    std::uint32_t m_fineCode = 0;
    std::uint32_t m_coarseCount = 0;

    // Roll FIFO.
    bool m_streaming = false;
    std::shared_ptr<Setup> m_streamSetup;
    std::int64_t m_streamStartNs = 0;
    std::int64_t m_nextRecord = 0;
    bool m_overflow = false;
    int m_groupByte = 0; // position within [status, 4 data bytes]
    std::uint32_t m_groupRecord = 0;

    // Frequency counter, latched when register 48 is read.
    std::uint8_t m_counter[3] = {};
};

} // namespace corvanta::usbsim
