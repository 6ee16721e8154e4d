#pragma once
#include "usb/sim/ScopeInstrument.h"
#include "usb/sim/Signal.h"

#include <array>
#include <memory>

namespace corvanta::usbsim {

class SimBus;

// The mixed-signal oscilloscope: one 10-bit analog input, two pods of nine logic inputs, an
// external trigger input, a 40-bit capture memory of up to 2M words, a roll FIFO, a frequency
// counter, two EEPROM calibration blocks, relays, four 10-bit converters and a Run key.
// Register map and behaviour: BEHAVIOUR.md.
class MsoInstrument final : public ScopeInstrument {
public:
    static constexpr int kLogicChannels = 18;
    static constexpr double kOpenLevelPodA = 0.5; // volts at an open input of pod A
    static constexpr double kOpenLevelPodB = 0.0; // ... of pod B
    static constexpr std::uint8_t kDeviceId = 0x37;
    // The analog trigger comparator's hysteresis, AD-relative: a rising edge needs the input to
    // pass from below level - half of it to above level + half of it.
    static constexpr double kComparatorHysteresis = 0.0065;

    struct Inputs {
        Signal analog;
        std::array<Signal, kLogicChannels> logic;
        Signal external;
    };

    // Where this instrument departs from an ideal one; the self-calibration measures these.
    // Analog values are AD-relative (1.0 = the converter's full scale, ten divisions). The values
    // below are the model's typical errors; each unit has its own (unitErrors).
    struct Errors {
        double offsetAfterAmplifier = 0.004;
        double offsetBeforeAmplifier = 0.0002; // multiplied by the amplifier's gain
        double offsetConverterGain = 0.01;     // relative error of the offset converter
        double triggerComparatorOffset = -0.006;
        double thresholdA = 0.12; // volts, the pods' comparator offsets
        double thresholdB = 0.08;
    };

    // The demo signals are made for the capture the host takes at its default settings: 2048
    // samples at 100 MHz (5 ns per division, the smallest memory), 20.48 us. The sine runs about
    // five periods in it, at +-1.2 divisions of the default range (5 V per division at the input);
    // the top bit of each counter changes at least once. Like a real source, the sine is not on a
    // round multiple of any sample rate: a slow sweep (the auto-set's first look) sees its whole
    // amplitude, not the same phase in every sample.
    static constexpr double kDemoSineHz = 251.3e3;
    static constexpr double kDemoSineVolts = 6.0;
    static constexpr double kDemoCounterStepA = 100e-9; // pod A: 8 bits, top bit every 12.8 us
    static constexpr double kDemoCounterStepB = 160e-9; // pod B: 7 bits, top bit every 10.24 us

    static Identity defaultIdentity(int instance);
    // The errors of the unit with this serial: each typical error scaled by 0.5 to 1.5 with
    // either sign, always the same for one serial. A new instrument starts with them.
    static Errors unitErrors(const std::array<std::uint8_t, 8>& serial);
    // Edges on every logic input: on pod A a 5 MHz clock (channel 0) and the counter it steps
    // (channels 1-8); on pod B a 500 kHz and a 1 MHz clock (channels 9, 10) and a counter
    // (channels 11-17). The demo sine on the analog input, a 100 kHz square wave on the external
    // input. The threshold self-calibration wants channels 0 and 9 open, as a real instrument
    // wants its probes off: open them before it.
    static Inputs demoInputs();
    static std::shared_ptr<MsoInstrument> create(SimBus& bus);
    // The instrument-list name of an instrument whose logic inputs the user has disconnected (the
    // pods' probes off, as the self-calibration asks): the demo analog and external signals, every
    // logic input open.
    static constexpr const char* kLogicDisconnectedModel = "mso-nologic";
    static std::shared_ptr<MsoInstrument> createLogicDisconnected(SimBus& bus);

    explicit MsoInstrument(Identity identity = defaultIdentity(1));
    ~MsoInstrument() override;
    std::string modelName() const override { return "mso"; }

    // The signals at the connectors; a capture takes them as they are when it starts.
    void setInputs(const Inputs& inputs);
    Inputs inputs() const;
    void setAnalogInput(const Signal& signal);
    void setLogicInput(int channel, const Signal& signal);
    // The user pulls the probes off both pods: every logic input open.
    void disconnectLogicInputs();
    void setExternalInput(const Signal& signal);
    void setErrors(const Errors& errors);
    Errors errors() const;
    // The registers cannot tell 400 MHz from 100 MHz (clock code 0x80 without double mode).
    // With this option the instrument samples pod A at 400 MHz for that code.
    void setFastClockIs400MHz(bool on);

    // Inspection for tests.
    std::uint8_t relays() const;

protected:
    // Relays and converters hang on the analog supply.
    void onAnalogPower(bool on) override;
    bool frontEndPowered() const override;
    bool isWritable(std::uint8_t reg) const override;
    bool isReadOnly(std::uint8_t reg) const override;
    bool readModelRegister(std::uint8_t reg, std::uint8_t& value) override;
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
    enum class Layout { Normal, Double, Fast400 };

    std::shared_ptr<Setup> makeSetup() const;
    // Words first .. first + count - 1 of the capture memory.
    void fillWords(std::int64_t first, std::int64_t count, std::uint64_t* out) const;

    std::uint8_t m_relays = 0;
    Inputs m_inputs;
    Errors m_errors;
    bool m_fast400 = false;
};

} // namespace corvanta::usbsim
