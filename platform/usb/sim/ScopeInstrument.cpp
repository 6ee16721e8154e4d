/*
 * Holds what the oscilloscope models share: the register file, the control-register state machine,
 * the capture's life with its trigger-time registers, the FIFO stream, the frequency counter and
 * the four converters. The derived model supplies the register map and the hooks declared pure
 * virtual in the header. A control write that starts a run or a stream calls the model's
 * startCapture or startStream, and the model then calls beginCapture or beginStream. Each status
 * or trigger-time read calls update(), which advances the Acquisition to nowNs() through the
 * model's scan and latches the trigger time once. Stream records are never stored: their count
 * follows from the time since the start, and register 170 hands them out as groups of a status
 * byte followed by the record bytes. The public inspection methods take m_mutex.
 */
#include "usb/sim/ScopeInstrument.h"

#include "usb/sim/ClockCodes.h"
#include "usb/sim/Noise.h"

#include <algorithm>
#include <cmath>

namespace corvanta::usbsim {

namespace {

// Length of one counter gate; register 48 reports the crossings of the last complete gate since
// FPGA power-on.
constexpr std::int64_t kCounterGateNs = 100'000'000; // 0.1 s

// Masks 1, 2, 4 and 8 address the converters 0 to 3.
std::size_t converterIndex(int mask) {
    // Any other mask, such as 0 or a combination like 3, selects converter 3.
    switch (mask) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return 3;
    }
}

} // namespace

ScopeInstrument::ScopeInstrument(Identity identity, const Traits& traits)
    : Instrument(std::move(identity), traits.eepromBlocks), m_traits(traits), m_noiseCodes(traits.noiseCodes) {
    // Each serial byte is folded into the model's base seed, so every unit has its own noise, and
    // that noise repeats from run to run.
    std::uint64_t seed = traits.seedBase;
    for (std::uint8_t b : this->identity().serial)
        seed = mix64(seed ^ b);
    m_seed = seed;
}

ScopeInstrument::~ScopeInstrument() = default;

void ScopeInstrument::setNoise(double codesRms) {
    std::lock_guard lock(m_mutex);
    // A negative rms is taken as no noise.
    m_noiseCodes = std::max(0.0, codesRms);
}

std::uint8_t ScopeInstrument::registerValue(std::uint8_t reg) const {
    std::lock_guard lock(m_mutex);
    // The control register lives in m_control, not in m_regs; reg is 8-bit, so it always indexes
    // within the 256-entry array.
    return reg == 32 ? m_control : m_regs[reg];
}

int ScopeInstrument::converterOutput(int mask) const {
    std::lock_guard lock(m_mutex);
    return converterWord(mask);
}

int ScopeInstrument::converterWord(int mask) const {
    const Converter& c = m_dac[converterIndex(mask)];
    // Sleep leaves the latched output in place, but only a load wakes the converter, and the load
    // replaces that output.
    return c.asleep ? 0 : c.output;
}

void ScopeInstrument::resetConverters() {
    m_dac = {};
}

std::int64_t ScopeInstrument::memoryWords() const {
    // Each code step doubles the memory. With 1024 words at code 0, code 3 gives 8192, and codes
    // above largestMemoryCode count as largestMemoryCode.
    return m_traits.smallestMemoryWords << std::min<int>(m_regs[53], m_traits.largestMemoryCode);
}

std::uint64_t ScopeInstrument::nextSeed() {
    // The pre-increment gives captures and streams the seeds of numbers 1, 2, 3 and so on, and
    // power cycles do not reset the count.
    return mix64(m_seed + ++m_captureNumber);
}

// --- Supplies and converters -----------------------------------------------------------------

void ScopeInstrument::onFpgaPower(bool) {
    // The FPGA forgets its configuration with its supply.
    m_regs.fill(0);
    m_control = 0;
    m_capture = Acquisition();
    m_setup.reset();
    m_triggerTimeLatched = false;
    m_fineCode = m_coarseCount = 0;
    m_streaming = false;
    m_streamSetup.reset();
    m_overflow = false;
    m_groupByte = 0;
    std::fill(std::begin(m_counter), std::end(m_counter), 0);
    // The counter's gates are counted from this instant.
    m_powerOnNs = nowNs();
}

bool ScopeInstrument::setConverter(int mask, bool sleep, bool reset, bool load, int value) {
    Converter& c = m_dac[converterIndex(mask)];
    // Reset takes precedence over sleep and over the value: the converter returns to input 0,
    // output 0, awake.
    if (reset) {
        c = Converter();
        return true;
    }
    if (sleep) {
        c.asleep = true;
        return true;
    }
    // Without load the value waits in the input. A load moves every converter's input to its
    // output at once and wakes all four.
    c.input = value;
    if (load)
        for (Converter& each : m_dac) {
            each.output = each.input;
            each.asleep = false;
        }
    return true;
}

// --- Registers -------------------------------------------------------------------------------

bool ScopeInstrument::writeRegister(std::uint8_t reg, std::uint8_t value) {
    if (!isWritable(reg))
        return false;
    if (reg == 32) {
        writeControl(value);
        return true;
    }
    m_regs[reg] = value;
    onRegisterWritten(reg, value);
    // A write of bit 0 to register 142 during the wait is handled here. The first update brings
    // the capture to now, force acts at that point, and the second update lets the capture proceed
    // and latches the trigger time.
    if (reg == 142 && (value & 1) && m_capture.waitingForTrigger()) {
        update();
        m_capture.force();
        update();
    }
    return true;
}

bool ScopeInstrument::readRegister(std::uint8_t reg, std::uint8_t& value) {
    // A model without the trigger-time or counter registers fails their reads too.
    if (!isWritable(reg) && !isReadOnly(reg))
        return false;
    switch (reg) {
    case 33:
        value = statusByte();
        return true;
    case 35:
    case 36:
    case 37:
        update();
        // The 24-bit value is read lowest byte first: register 35 gives bits 0-7, 36 gives 8-15
        // and 37 gives 16-23. The coarse count below is split the same way across 39-41.
        value = static_cast<std::uint8_t>(m_fineCode >> (8 * (reg - 35)));
        return true;
    case 39:
    case 40:
    case 41:
        update();
        value = static_cast<std::uint8_t>(m_coarseCount >> (8 * (reg - 39)));
        return true;
    case 48:
        // Only a read of register 48 takes a new measurement; 49 and 50 return the rest of that
        // same measurement, so 48 has to be read first.
        measureFrequency();
        value = m_counter[0];
        return true;
    case 49:
        value = m_counter[1];
        return true;
    case 50:
        value = m_counter[2];
        return true;
    case 170:
        return readStreamByte(reg, value);
    case 171:
        value = fifoStatus(false);
        return true;
    default:
        break;
    }
    if (readModelRegister(reg, value))
        return true;
    // A read-only register that neither this switch nor the model served fails.
    if (!isWritable(reg))
        return false;
    value = reg == 32 ? m_control : m_regs[reg];
    return true;
}

bool ScopeInstrument::canSelect(std::uint8_t reg) const {
    // Register 160 is the capture memory: it is selectable for bulk reads although it is neither
    // writable nor read-only.
    return reg == 160 || isWritable(reg) || isReadOnly(reg);
}

std::uint8_t ScopeInstrument::statusByte() {
    update();
    std::uint8_t status = 0;
    if (m_capture.started()) {
        if (m_capture.waitingForTrigger())
            status |= 0x04;
        if (m_capture.pretriggerFull())
            status |= 0x10;
        if (m_capture.triggered())
            status |= 0x20;
        // The edge bit means something only once the capture has triggered, so it stays clear
        // before then.
        if (m_capture.triggered() && m_capture.risingEdge())
            status |= 0x40;
        if (m_capture.done())
            status |= 0x01;
    }
    if (takeRunKey())
        status |= 0x80;
    return status;
}

// --- Control register ------------------------------------------------------------------------

void ScopeInstrument::writeControl(std::uint8_t value) {
    std::uint8_t old = m_control;
    m_control = value;
    // A reset pulse ignores the other bits of the same write, though the whole byte is stored.
    if (value & 0x01) {
        resetPulse();
        return;
    }
    // Bit 7 re-locks the oscilloscope's sample-clock PLL; the simulated clock is always locked.
    if ((value & ~old) & 0x10)
        resetReadPointer();
    // Run needs bits 1 and 2 together and stream needs bits 1 and 6, and only a transition acts.
    // Writing 0x06 after 0x02 starts a capture; writing 0x06 again does nothing.
    bool runBefore = (old & 0x06) == 0x06, runNow = (value & 0x06) == 0x06;
    bool streamBefore = (old & 0x42) == 0x42, streamNow = (value & 0x42) == 0x42;
    // The capture is brought up to now before the abort, so the abort acts on its state at this
    // instant.
    if (runBefore && !runNow && m_capture.active()) {
        update();
        m_capture.abort();
    }
    // The stream stops as soon as the pair is incomplete, whatever it was before.
    if (!streamNow)
        m_streaming = false;
    // When both start in one write, the capture starts before the stream.
    if (runNow && !runBefore)
        startCapture();
    if (streamNow && !streamBefore)
        startStream();
}

void ScopeInstrument::resetPulse() {
    update();
    m_capture.reset();
    // Clearing register 142 stops a force written earlier from reaching the next plan's
    // forceAtArm.
    m_regs[142] = 0;
    m_streaming = false;
    m_overflow = false;
    m_groupByte = 0;
    resetReadPointer();
}

void ScopeInstrument::onReadPointerReset() {
    // The next read of register 170 starts a new group with its status byte.
    m_groupByte = 0;
}

void ScopeInstrument::onSuspend() {
    // Suspend brings the capture to now before resetting it; unplugging resets it without an
    // update.
    update();
    m_capture.reset();
    m_streaming = false;
}

void ScopeInstrument::onUnplugged() {
    m_capture.reset();
    m_streaming = false;
}

// --- Capture ---------------------------------------------------------------------------------

std::int64_t ScopeInstrument::planFromRegisters(AcquisitionPlan& plan, std::int64_t depthWords) const {
    // The top bit of register 101 is masked, leaving a 23-bit position. With depth 4096, position
    // 5000 and delay 50: P becomes 4095 and the recorded words min(4146, 4096) = 4096.
    std::int64_t position = le24(m_regs[99], m_regs[100], m_regs[101] & 0x7F);
    position = std::min(position, depthWords - 1);
    std::int64_t delay = le24(m_regs[96], m_regs[97], m_regs[98]);
    plan.recordedWords = std::min(position + 1 + delay, depthWords);
    plan.forceAtArm = (m_regs[142] & 1) != 0;
    return position;
}

std::int64_t ScopeInstrument::triggerCountRegisters() const {
    // The 16-bit count sits low byte in 140 and high byte in 141.
    return std::max(1, m_regs[140] | m_regs[141] << 8);
}

void ScopeInstrument::beginCapture(std::shared_ptr<ScopeSetup> setup, const AcquisitionPlan& plan) {
    // The seed is set while the set-up is still writable; m_setup holds it as const.
    setup->seed = nextSeed();
    m_setup = std::move(setup);
    m_capture.start(plan);
    m_triggerTimeLatched = false;
    m_fineCode = m_coarseCount = 0;
    // Running update at once means a trigger that is already due, as with a force at arm, is found
    // before the next status read.
    update();
}

void ScopeInstrument::update() {
    if (!m_setup || !m_capture.active())
        return;
    m_capture.update(nowNs(),
                     [this](std::int64_t from, std::int64_t to, bool& rising) { return scan(from, to, rising); });
    // Latching happens once per capture; beginCapture clears the flag.
    if (m_capture.triggered() && !m_triggerTimeLatched)
        latchTriggerTime();
}

// The trigger time as the registers give it: a count of 10 ns periods (24 bits) and the rest
// as a thermometer code of 0.435 ns taps (up to 24); both 0 where the time would be negative.
void ScopeInstrument::latchTriggerTime() {
    m_triggerTimeLatched = true;
    double rest = triggerTimeNs();
    if (rest <= 0.0) {
        m_fineCode = m_coarseCount = 0;
        return;
    }
    double periods = std::floor(rest / 10.0);
    // For 123.4 ns the count is 12 and the rest 3.4 ns; 3.4 / 0.435 ≈ 7.8 rounds to 8 taps, giving
    // fine code 0xFF. The count saturates at 24 bits.
    m_coarseCount = static_cast<std::uint32_t>(std::min(periods, 16777215.0));
    rest -= 10.0 * m_coarseCount;
    int taps = static_cast<int>(std::clamp(std::lround(rest / 0.435), 0L, 24L));
    m_fineCode = taps == 0 ? 0 : (1u << taps) - 1;
}

std::uint64_t ScopeInstrument::bulkBytes(std::uint8_t reg) {
    if (reg != 160)
        return 0;
    // Before any capture this is the memory the register asks for; after one it is the depth of
    // the last capture.
    return static_cast<std::uint64_t>(m_setup ? m_setup->depthWords : memoryWords()) *
           static_cast<std::uint64_t>(m_traits.bytesPerWord);
}

// --- FIFO stream -----------------------------------------------------------------------------

void ScopeInstrument::beginStream(std::shared_ptr<ScopeSetup> setup) {
    setup->seed = nextSeed();
    m_streamSetup = std::move(setup);
    m_streamStartNs = nowNs();
    m_nextRecord = 0;
    m_overflow = false;
    m_groupByte = 0;
    // Without a sample clock (an external clock) the FIFO never fills.
    m_streaming = m_streamSetup->periodNs > 0.0;
}

void ScopeInstrument::limitStream(std::int64_t records) {
    std::lock_guard lock(m_mutex);
    m_streamLimit = records;
}

std::int64_t ScopeInstrument::streamRecordAt(double seconds) const {
    std::lock_guard lock(m_mutex);
    if (!m_streaming || !m_streamSetup)
        return -1;
    // With start 1000 ns, period 100 ns and seconds 1.26e-6: (1260 - 1000) / 100 = 2.6, which
    // rounds to record 3.
    return std::llround((seconds * 1e9 - static_cast<double>(m_streamStartNs)) / m_streamSetup->periodNs);
}

Signal ScopeInstrument::streamRecordSteps(std::vector<std::int64_t> records, double low, double high) const {
    // The instrument keeps its inputs, so it outlives the signal.
    return Signal::custom([this, records = std::move(records), low, high](double seconds) {
        const std::int64_t n = streamRecordAt(seconds);
        // Counts the listed records at or before n, and an odd count means high. With records {10,
        // 20}: n = 15 gives high, n = 20 gives low, and -1 (no stream) gives low.
        const auto passed = std::upper_bound(records.begin(), records.end(), n) - records.begin();
        return passed % 2 ? high : low;
    });
}

std::uint8_t ScopeInstrument::fifoStatus(bool clearOverflow) {
    std::int64_t level = 0;
    if (m_streaming && m_streamSetup) {
        std::int64_t now = nowNs();
        std::int64_t produced = 0;
        if (now >= m_streamStartNs)
            produced = static_cast<std::int64_t>(std::floor((now - m_streamStartNs) / m_streamSetup->periodNs)) + 1;
        if (m_streamLimit >= 0)
            produced = std::min(produced, m_streamLimit);
        // The FIFO holds kFifoRecords. Beyond that the read point jumps forward past the lost
        // records and the overflow flag is set.
        if (produced - m_nextRecord > kFifoRecords) {
            m_nextRecord = produced - kFifoRecords; // the oldest records are lost
            m_overflow = true;
        }
        level = produced - m_nextRecord;
    }
    // Bit 2 means empty and bit 1 means at least half full (2048 records). The overflow bit 3
    // stays set until a group's status byte is read.
    std::uint8_t status = level <= 0 ? 0x04 : 0x00;
    if (level >= kFifoRecords / 2)
        status |= 0x02;
    if (m_overflow)
        status |= 0x08;
    if (clearOverflow)
        m_overflow = false;
    return status;
}

bool ScopeInstrument::readStreamByte(std::uint8_t reg, std::uint8_t& value) {
    if (reg != 170)
        return readRegister(reg, value);
    if (m_groupByte == 0) {
        std::uint8_t status = fifoStatus(true);
        // An empty FIFO's group carries zero bytes and does not advance m_nextRecord.
        m_groupRecord = fifoStatusEmpty(status) ? 0 : streamRecord(m_nextRecord++);
        value = status;
        m_groupByte = 1;
        return true;
    }
    value = static_cast<std::uint8_t>(m_groupRecord >> (8 * (m_groupByte - 1)));
    // A group is bytesPerRecord + 1 long. With 3 record bytes the position runs 0 (status), 1, 2,
    // 3 and then wraps to 0.
    m_groupByte = (m_groupByte + 1) % (m_traits.bytesPerRecord + 1);
    return true;
}

// --- Frequency counter -----------------------------------------------------------------------

void ScopeInstrument::measureFrequency() {
    std::fill(std::begin(m_counter), std::end(m_counter), 0);
    // Counts whole gates since power-on. During the first 0.1 s there is none and all three
    // registers read 0.
    std::int64_t gates = (nowNs() - m_powerOnNs) / kCounterGateNs;
    if (gates < 1)
        return;
    // Start of the last complete gate, in device seconds.
    double g0 = static_cast<double>(m_powerOnNs + (gates - 1) * kCounterGateNs) * 1e-9;
    double g1 = g0 + kCounterGateNs * 1e-9;
    std::optional<std::int64_t> count = gateCrossings(g0, g1);
    if (!count)
        return;
    // Crossings per gate become hertz: 1234 crossings in 0.1 s is 12340 Hz.
    encodeFrequency(static_cast<double>(*count) * 1e9 / kCounterGateNs, m_counter);
}

} // namespace corvanta::usbsim
