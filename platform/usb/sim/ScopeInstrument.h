#pragma once
#include "usb/sim/Acquisition.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/Signal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvanta::usbsim {

// What a capture or a FIFO stream takes from the instrument when it starts, as far as the
// shared machinery needs it. Each model's set-up derives from it and adds its front end and
// trigger.
struct ScopeSetup {
    double periodNs = 0.0;       // between two instants; 0: no sample clock
    std::int64_t depthWords = 0; // capture memory, in words
    std::uint64_t seed = 0;      // the noise of this capture or stream
};

// What the oscilloscope models have in common (BEHAVIOUR.md, "Both oscilloscopes"): the set-up
// registers and their read-back, the control register's state machine, the status register,
// the capture's life and the trigger-time registers, the FIFO stream, the frequency counter,
// the four 12-bit converters and the noise seeds. A model gives its register map, its memory
// geometry, its front end, what a capture or stream start takes, its trigger search and the
// bytes of its memory words and FIFO records.
class ScopeInstrument : public Instrument {
public:
    static constexpr double kExternalThreshold = 1.4; // volts where the external input switches
    static constexpr int kFifoRecords = 4096;

    // Converter noise in codes (standard deviation).
    void setNoise(double codesRms);

    // Inspection for tests.
    std::uint8_t registerValue(std::uint8_t reg) const;
    // The 12-bit word at a converter's output (mask 1, 2, 4 or 8).
    int converterOutput(int mask) const;
    // The FIFO stream gives at most `records` records from its start, then no more (a stream of a
    // known length); negative, as after construction: no end. Streams started later keep it.
    void limitStream(std::int64_t records);
    // The record of the stream under way taken at `seconds` (device clock): the nearest of
    // start + n x period; -1 without a stream.
    std::int64_t streamRecordAt(double seconds) const;
    // An input that changes at known records of this instrument's streams: `low` before the first
    // of `records` (ascending), then high and low in turn from each of them on.
    Signal streamRecordSteps(std::vector<std::int64_t> records, double low, double high) const;

protected:
    // Where the models differ in what this class does for them.
    struct Traits {
        int eepromBlocks = 0;
        std::int64_t smallestMemoryWords = 0; // memory code (register 53) 0
        int largestMemoryCode = 0;            // larger codes count as this one
        int bytesPerWord = 0;                 // of the capture memory (register 160)
        int bytesPerRecord = 0;               // of a FIFO record, after its status byte
        double noiseCodes = 0.0;              // until setNoise
        std::uint64_t seedBase = 0;           // mixed with the serial for the instrument's noise
    };

    ScopeInstrument(Identity identity, const Traits& traits);
    ~ScopeInstrument() override;

    // --- What each model supplies ----------------------------------------------------------
    // The register map: registers that take a value and read it back, and those that can only
    // be read. Anything else fails.
    virtual bool isWritable(std::uint8_t reg) const = 0;
    virtual bool isReadOnly(std::uint8_t reg) const = 0;
    // A read-only register only the model has; false when reg is none of them.
    virtual bool readModelRegister(std::uint8_t reg, std::uint8_t& value) { return false; }
    // After a set-up register (not the control register) took a value.
    virtual void onRegisterWritten(std::uint8_t reg, std::uint8_t value) {}
    // A capture or a stream is asked for: the model takes its set-up and calls beginCapture
    // or beginStream.
    virtual void startCapture() = 0;
    virtual void startStream() = 0;
    // The trigger search (Acquisition::Scanner) over the capture's set-up.
    virtual std::int64_t scan(std::int64_t from, std::int64_t to, bool& rising) = 0;
    // Once the capture has triggered: the time the host adds to its own estimate of the
    // trigger instant to land on the crossing (ns), the value the trigger-time registers are
    // to hold.
    virtual double triggerTimeNs() const = 0;
    // Record n of the stream under way, its bytes from the lowest.
    virtual std::uint32_t streamRecord(std::int64_t n) const = 0;
    // Rising crossings of the frequency counter's input between g0 and g1 (seconds); none
    // when the counter has no input at all (its registers then read 0).
    virtual std::optional<std::int64_t> gateCrossings(double g0, double g1) const = 0;

    // --- For the models --------------------------------------------------------------------
    // The value last written to a set-up register (0 after power-on).
    std::uint8_t written(std::uint8_t reg) const { return m_regs[reg]; }
    // Words of capture memory the memory code (register 53) asks for.
    std::int64_t memoryWords() const;
    double noiseCodes() const { return m_noiseCodes; }
    // A converter's output word; 0 while it sleeps.
    int converterWord(int mask) const;
    void resetConverters();

    const Acquisition& capture() const { return m_capture; }
    // The set-up of the capture under way or last made (null before the first), and of the
    // stream; each model reads its own set-up type back.
    template <class Setup> const Setup* captureSetup() const { return static_cast<const Setup*>(m_setup.get()); }
    template <class Setup> const Setup& streamSetup() const { return static_cast<const Setup&>(*m_streamSetup); }
    std::int64_t streamStartNs() const { return m_streamStartNs; }
    std::uint32_t triggerTimeFineCode() const { return m_fineCode; }

    // Fills in what the set-up registers fix alike on every model: the trigger position P
    // (99-101, at most the memory less one), the words recorded (P + 1 + the delay of 96-98,
    // at most the memory) and a force written before the start (142). Returns P; the samples
    // per word and the pre-trigger samples are the model's.
    std::int64_t planFromRegisters(AcquisitionPlan& plan, std::int64_t depthWords) const;
    // The trigger count of registers 140-141 (0 counts as 1).
    std::int64_t triggerCountRegisters() const;
    // Starts the capture or stream with the model's set-up; each gets a noise seed of its own.
    void beginCapture(std::shared_ptr<ScopeSetup> setup, const AcquisitionPlan& plan);
    void beginStream(std::shared_ptr<ScopeSetup> setup);
    // Brings the capture up to the clock's time.
    void update();
    // Bytes [offset, offset + length) of a capture memory of words of bytesPerWord bytes each, the
    // lowest byte first; fill(first, count, words) gives the 64-bit words first .. first + count - 1.
    template <class Fill>
    void copyWordBytes(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length, Fill&& fill) const {
        constexpr std::int64_t kChunk = 4096;
        std::uint64_t words[kChunk];
        const std::uint64_t per = static_cast<std::uint64_t>(m_traits.bytesPerWord);
        const std::uint64_t end = offset + length;
        std::uint64_t pos = offset;
        while (pos < end) {
            const std::int64_t k0 = static_cast<std::int64_t>(pos / per);
            const std::int64_t count =
                std::min<std::int64_t>(kChunk, static_cast<std::int64_t>((end - 1) / per) - k0 + 1);
            fill(k0, count, words);
            for (std::int64_t k = 0; k < count && pos < end; ++k)
                for (std::uint64_t b = pos % per; b < per && pos < end; ++b, ++pos)
                    *buffer++ = static_cast<std::uint8_t>(words[k] >> (8 * b));
        }
    }

    // --- Instrument hooks served here ------------------------------------------------------
    // Clears what the FPGA forgets with its supply; a model whose front end hangs on the same
    // supply clears that too.
    void onFpgaPower(bool on) override;
    bool writeRegister(std::uint8_t reg, std::uint8_t value) override;
    bool readRegister(std::uint8_t reg, std::uint8_t& value) override;
    bool canSelect(std::uint8_t reg) const override;
    bool readStreamByte(std::uint8_t reg, std::uint8_t& value) override;
    std::uint64_t bulkBytes(std::uint8_t reg) override;
    bool setConverter(int mask, bool sleep, bool reset, bool load, int value) override;
    void onReadPointerReset() override;
    void onSuspend() override;
    void onUnplugged() override;

private:
    struct Converter {
        int input = 0;
        int output = 0;
        bool asleep = false;
    };

    void writeControl(std::uint8_t value);
    void resetPulse();
    std::uint8_t statusByte();
    void latchTriggerTime();
    std::uint8_t fifoStatus(bool clearOverflow);
    void measureFrequency();
    std::uint64_t nextSeed();

    const Traits m_traits;
    std::array<std::uint8_t, 256> m_regs{};
    std::uint8_t m_control = 0;
    std::array<Converter, 4> m_dac{};
    double m_noiseCodes = 0.0;
    std::uint64_t m_seed = 0;
    std::uint64_t m_captureNumber = 0;
    std::int64_t m_powerOnNs = 0;

    // The capture under way or last made.
    Acquisition m_capture;
    std::shared_ptr<const ScopeSetup> m_setup;
    bool m_triggerTimeLatched = false;
    std::uint32_t m_fineCode = 0;
    std::uint32_t m_coarseCount = 0;

    // FIFO stream.
    bool m_streaming = false;
    std::shared_ptr<const ScopeSetup> m_streamSetup;
    std::int64_t m_streamStartNs = 0;
    std::int64_t m_nextRecord = 0;
    std::int64_t m_streamLimit = -1; // records a stream gives at most; negative: no end
    bool m_overflow = false;
    int m_groupByte = 0; // position within [status, record bytes]
    std::uint32_t m_groupRecord = 0;

    // Frequency counter, latched when register 48 is read.
    std::uint8_t m_counter[3] = {};
};

} // namespace corvanta::usbsim
