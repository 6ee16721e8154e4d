/*
 * Simulates the generator as a 256-byte register file, a DDS output and two counters whose results
 * are worked out lazily from signal crossings. Writes to the control, gate and mode registers call
 * updateCounting, which opens gates or measurements at the bus time now(). Reading the status
 * register calls advanceCounters, which latches every gate that has ended since then. FC0 either
 * counts an external input over a gate or times one period or pulse of the low-frequency input in
 * clock ticks. FC1 counts the DDS output's cycles. Switching the FPGA supply either way zeroes all
 * of it.
 */
#include "usb/sim/FgInstrument.h"

#include "usb/UsbDeviceId.h"
#include "usb/sim/SimBus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta::usbsim {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Registers (decimal).
enum : std::uint8_t {
    RegControl = 32,
    RegStatus = 33,
    RegFc0Gate = 52,
    RegFc1Gate = 53,
    RegCounterMode = 64,
    RegFc1Result = 74, // 74, 75, 76
    RegSetupStrobe = 80,
    RegSetupWord = 84, // 80 .. 84
    RegFc0Result = 90, // 90, 91, 92
    RegDdsControl = 96,
    RegDdsWordLow = 99, // 96 .. 99
    RegCommandFirst = 112,
    RegCommandLast = 117,
    RegTriggerOut = 143,
};

// A gate or clock code: bits 7-3 count decades of 10 ns, bits 2-0 pick x1, x2 or x4.
double codeSeconds(std::uint8_t code) {
    // Selects 3 to 7 fall back to x1. Example: code 0x1A has select 2 (x4) and decade 3, giving
    // 1e-8 * 1000 * 4 = 40 us.
    const int select = code & 7;
    const double factor = select == 1 ? 2.0 : select == 2 ? 4.0 : 1.0;
    return 1e-8 * std::pow(10.0, code >> 3) * factor;
}

// FC0's automatic ranges: gates in frequency mode, clocks in period and width modes.
constexpr double kAutoGates[4] = {10.0, 1.0, 0.2, 0.1};
// Both tables are indexed by FC0's range. A fresh Counter starts at range 3, so frequency mode
// opens with a 0.1 s gate and the period modes with a 1 us clock.
constexpr double kAutoClocks[4] = {1e-8, 2e-8, 1e-7, 1e-6};
// The fewest counts a gate of the automatic range should give.
constexpr double kAutoMinimumCounts = 1000.0;
// Gates or measurements worked through one by one before the rest is skipped to the last ones.
constexpr int kMaxSteps = 4096;

} // namespace

FgInstrument::Identity FgInstrument::defaultIdentity(int instance) {
    Identity id;
    id.vendorId = usbids::kVendorId;
    id.productId = usbids::kProductGenerator;
    // The display name shows the first seven serial bytes, so instances differ there too.
    id.serial = {0x0F,
                 0x06,
                 0x04,
                 0x00,
                 0x01,
                 0x02,
                 static_cast<std::uint8_t>(0x03 + instance),
                 static_cast<std::uint8_t>(instance)};
    id.productString = "USB-YFG-6040";
    return id;
}

FgInstrument::Inputs FgInstrument::demoInputs() {
    Inputs in;
    in.lowFrequency = Signal::square(kDemoLowHz, 0.0, 5.0, kDemoLowDuty);
    in.highFrequency = Signal::square(kDemoHighHz, 0.0, 3.3);
    return in;
}

std::shared_ptr<FgInstrument> FgInstrument::create(SimBus& bus) {
    return std::make_shared<FgInstrument>(defaultIdentity(bus.nextInstanceNumber()));
}

FgInstrument::FgInstrument(Identity identity) : Instrument(std::move(identity), 0), m_inputs(demoInputs()) {}

FgInstrument::~FgInstrument() = default;

void FgInstrument::setInputs(const Inputs& inputs) {
    std::lock_guard lock(m_mutex);
    m_inputs = inputs;
    // A gate or measurement under way starts again on the new inputs.
    m_fc0.counting = false;
    updateCounting();
}

FgInstrument::Inputs FgInstrument::inputs() const {
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

Signal FgInstrument::outputSignal() const {
    return Signal::modelled(m_dds.tap());
}

double FgInstrument::outputVolts(double seconds) const {
    return m_dds.tap()->value(seconds);
}

double FgInstrument::outputFrequencyNow() const {
    std::lock_guard lock(m_mutex);
    return m_dds.plan()->frequencyAt(now());
}

double FgInstrument::outputStart() const {
    std::lock_guard lock(m_mutex);
    const auto plan = m_dds.plan();
    return plan->on ? plan->start : 0.0;
}

std::uint16_t FgInstrument::ddsControlWord() const {
    std::lock_guard lock(m_mutex);
    return m_dds.controlWord();
}

std::uint32_t FgInstrument::ddsStartWord() const {
    std::lock_guard lock(m_mutex);
    return m_dds.startWord();
}

std::uint32_t FgInstrument::ddsDeltaWord() const {
    std::lock_guard lock(m_mutex);
    return m_dds.deltaWord();
}

int FgInstrument::ddsIncrements() const {
    std::lock_guard lock(m_mutex);
    return m_dds.increments();
}

std::uint16_t FgInstrument::ddsIntervalWord() const {
    std::lock_guard lock(m_mutex);
    return m_dds.intervalWord();
}

std::uint16_t FgInstrument::ddsBurstWord() const {
    std::lock_guard lock(m_mutex);
    return m_dds.burstWord();
}

bool FgInstrument::ctrlPin() const {
    std::lock_guard lock(m_mutex);
    return m_dds.ctrl();
}

std::uint8_t FgInstrument::registerValue(std::uint8_t reg) const {
    std::lock_guard lock(m_mutex);
    return m_regs[reg];
}

// ---- Supplies -------------------------------------------------------------------------------------

void FgInstrument::onFpgaPower(bool) {
    // Switching the supply either way clears the registers, the DDS and the counters.
    m_regs.fill(0);
    m_dds.clear(now());
    m_fc0 = Counter{};
    m_fc1 = Counter{};
}

// ---- Registers ------------------------------------------------------------------------------------

bool FgInstrument::writeRegister(std::uint8_t reg, std::uint8_t value) {
    // The DDS reset and the CTRL pin take this same instant.
    const double t = now();
    switch (reg) {
    case RegControl:
        m_regs[reg] = value;
        if (value & 0x01) {
            // The reset pulse: both counters start afresh, their results and status cleared, and
            // FC0's automatic range begins again with its first gate of 100 ms.
            m_fc0 = Counter{};
            m_fc1 = Counter{};
        }
        // counting() is false while bit 0 is set, so the counters stay stopped until a later write
        // clears bit 0 with bit 1 set.
        updateCounting();
        return true;
    case RegFc0Gate:
    case RegFc1Gate:
    case RegCounterMode: {
        // Rewriting the same value leaves the gate in progress alone. A change to the counter mode
        // restarts FC0, not FC1.
        const bool changed = m_regs[reg] != value;
        m_regs[reg] = value;
        if (changed) {
            // The counter starts its gates again with the new setting.
            (reg == RegFc1Gate ? m_fc1 : m_fc0).counting = false;
        }
        updateCounting();
        return true;
    }
    case RegDdsControl:
        m_regs[reg] = value;
        // Within one write the DDS is reset first, then the word from registers 98 (high byte) and
        // 99 is latched, then CTRL is set.
        if (value & 0x08)
            m_dds.reset(t);
        if (value & 0x01) // every write with bit 0 set latches the word, not only a rising bit
            m_dds.latchWord(static_cast<std::uint16_t>(m_regs[98] << 8 | m_regs[99]));
        m_dds.setCtrl((value & 0x04) != 0, t);
        return true;
    default:
        break;
    }
    // These are registers 80 to 84, 97 to 99, 112 to 117 and 143; registers 98 and 99 feed the DDS
    // latch above. Any other register is refused.
    if ((reg >= RegSetupStrobe && reg <= RegSetupWord) || (reg > RegDdsControl && reg <= RegDdsWordLow) ||
        (reg >= RegCommandFirst && reg <= RegCommandLast) || reg == RegTriggerOut) {
        m_regs[reg] = value; // kept, with no effect of their own
        return true;
    }
    return false;
}

bool FgInstrument::readRegister(std::uint8_t reg, std::uint8_t& value) {
    switch (reg) {
    case RegStatus:
        // The counters are brought up to now first, so the finished and overflow bits cover every
        // gate that has ended. Bits 0 and 1 are FC0's finished and overflow bits, bits 2 and 3 are
        // FC1's.
        advanceCounters();
        value = static_cast<std::uint8_t>((m_fc0.finished ? 0x01 : 0) | (m_fc0.overflow ? 0x02 : 0) |
                                          (m_fc1.finished ? 0x04 : 0) | (m_fc1.overflow ? 0x08 : 0) |
                                          (takeRunKey() ? 0x80 : 0));
        return true;
    case RegCounterMode:
        // Reads back the range of the latched result, not the value written.
        value = static_cast<std::uint8_t>(m_fc0.resultRange & 3);
        return true;
    case RegFc0Result:
    case RegFc0Result + 1:
    case RegFc0Result + 2:
        // Little-endian: for result 0x123456, register 90 gives 0x56, 91 gives 0x34 and 92 gives
        // 0x12. Only reading the top byte clears the finished bit.
        value = static_cast<std::uint8_t>(m_fc0.result >> (8 * (reg - RegFc0Result)));
        if (reg == RegFc0Result + 2)
            m_fc0.finished = false;
        return true;
    case RegFc1Result:
    case RegFc1Result + 1:
    case RegFc1Result + 2:
        value = static_cast<std::uint8_t>(m_fc1.result >> (8 * (reg - RegFc1Result)));
        if (reg == RegFc1Result + 2)
            m_fc1.finished = false;
        return true;
    default:
        return false;
    }
}

// ---- Counters -------------------------------------------------------------------------------------

bool FgInstrument::counting() const {
    // Needs control bit 1 set, control bit 0 (reset) clear and counter-mode bit 0 clear.
    return (m_regs[RegControl] & 0x02) && !(m_regs[RegControl] & 0x01) && !(m_regs[RegCounterMode] & 0x01);
}

bool FgInstrument::fc0FrequencyMode() const {
    const std::uint8_t mode = m_regs[RegCounterMode];
    // With the high-frequency input, FC0 always counts frequency. With the low-frequency input,
    // bits 3-2 pick the quantity: 0 frequency, 1 period, 2 positive width, 3 negative width.
    return !(mode & 0x02) || ((mode >> 2) & 3) == 0;
}

double FgInstrument::fc0GateSeconds() const {
    // Counter-mode bit 4 selects the automatic range; otherwise register 52 gives the gate here
    // and the clock below.
    if (m_regs[RegCounterMode] & 0x10)
        return kAutoGates[m_fc0.range & 3];
    return codeSeconds(m_regs[RegFc0Gate]);
}

double FgInstrument::fc0ClockSeconds() const {
    if (m_regs[RegCounterMode] & 0x10)
        return kAutoClocks[m_fc0.range & 3];
    return codeSeconds(m_regs[RegFc0Gate]);
}

bool FgInstrument::nextMeasurement(double t, double& begin, double& end) const {
    const Signal& in = m_inputs.lowFrequency;
    // The negated test also rejects a NaN frequency.
    if (!(in.frequencyHz() > 0.0))
        return false;
    const int quantity = (m_regs[RegCounterMode] >> 2) & 3;
    // Period: rising to rising; positive width: rising to falling; negative width: falling to rising.
    const bool startRising = quantity != 3;
    const bool endRising = quantity == 1 || quantity == 3;
    begin = in.nextCrossing(t, kInputThreshold, startRising);
    // A negative time is taken as no crossing.
    if (begin < 0.0)
        return false;
    // The search starts a millionth of a period past the start so the same crossing is not found
    // again.
    end = in.nextCrossing(begin + 1e-6 / in.frequencyHz(), kInputThreshold, endRising);
    return end > begin;
}

int FgInstrument::frequencyRange(double countsPerSecond) {
    for (int r = 3; r > 0; --r)
        if (countsPerSecond * kAutoGates[r] >= kAutoMinimumCounts)
            return r;
    return 0;
}

// Picks the finest clock whose count of the duration stays within 24 bits, else range 3. Example:
// the demo period of 810 us is 81000 ticks of 10 ns, so it takes range 0.
int FgInstrument::periodRange(double seconds) {
    for (int r = 0; r < 3; ++r)
        if (seconds / kAutoClocks[r] <= static_cast<double>(kCountLimit))
            return r;
    return 3;
}

void FgInstrument::updateCounting() {
    // Stopping keeps the latched results and flags. Starting opens a new gate only for a counter
    // not already counting; gates in progress keep their times.
    const bool on = counting();
    const double t = now();
    if (!on) {
        m_fc0.counting = false;
        m_fc1.counting = false;
        return;
    }
    if (!m_fc1.counting) {
        m_fc1.counting = true;
        m_fc1.begin = t;
        m_fc1.nextEnd = t + codeSeconds(m_regs[RegFc1Gate]);
    }
    if (!m_fc0.counting) {
        m_fc0.counting = true;
        if (fc0FrequencyMode()) {
            m_fc0.begin = t;
            m_fc0.nextEnd = t + fc0GateSeconds();
        } else if (!nextMeasurement(t, m_fc0.begin, m_fc0.nextEnd)) {
            // With an infinite end, advanceFc0 latches nothing until FC0 is restarted.
            m_fc0.nextEnd = kInfinity; // no period or pulse to measure: no result
        }
    }
}

void FgInstrument::latch(Counter& c, double count) {
    // Counts are clamped to 24 bits and to no less than zero. An unread result is overwritten.
    // resultRange records the range this result was measured with, before the caller picks the
    // next one.
    c.overflow = count > static_cast<double>(kCountLimit);
    c.result = c.overflow ? kCountLimit : static_cast<std::int64_t>(std::max(0.0, count));
    c.finished = true;
    c.resultRange = c.range;
}

void FgInstrument::advanceFc0(double t) {
    if (!m_fc0.counting)
        return;
    const bool automatic = (m_regs[RegCounterMode] & 0x10) != 0;
    if (fc0FrequencyMode()) {
        const bool high = !(m_regs[RegCounterMode] & 0x02);
        const Signal& in = high ? m_inputs.highFrequency : m_inputs.lowFrequency;
        const double firstGate = m_fc0.nextEnd - m_fc0.begin;
        // More than 4096 gates behind: the gate moves forward so t lies one to two gate lengths
        // past its end, and about two gates are then counted.
        if (t - m_fc0.nextEnd > kMaxSteps * firstGate) { // long unread: only the last gates are counted
            const double skip = std::floor((t - m_fc0.nextEnd) / firstGate) - 1.0;
            m_fc0.begin += skip * firstGate;
            m_fc0.nextEnd += skip * firstGate;
        }
        while (m_fc0.nextEnd <= t) {
            const double gate = m_fc0.nextEnd - m_fc0.begin;
            const auto crossings = static_cast<double>(in.risingCrossings(m_fc0.begin, m_fc0.nextEnd, kInputThreshold));
            // The high-frequency input counts in thousands. Example: 12.3456 MHz over 0.1 s is
            // about 1,234,560 crossings, which latches 1234.
            latch(m_fc0, high ? std::floor(crossings / 1000.0) : crossings);
            if (automatic)
                m_fc0.range = frequencyRange((high ? crossings / 1000.0 : crossings) / gate);
            m_fc0.begin = m_fc0.nextEnd;
            m_fc0.nextEnd = m_fc0.begin + fc0GateSeconds();
        }
        return;
    }
    for (int steps = 0; m_fc0.nextEnd <= t; ++steps) {
        const double duration = m_fc0.nextEnd - m_fc0.begin;
        // A clock edge counts when it falls inside; the millionth absorbs the rounding of the times.
        latch(m_fc0, std::floor(duration / fc0ClockSeconds() + 1e-6));
        if (automatic)
            m_fc0.range = periodRange(duration);
        double from = m_fc0.nextEnd;
        // After 4096 measurements the next search starts no earlier than three durations before t,
        // so the loop ends soon.
        if (steps >= kMaxSteps) // long unread: the next measurement is one of the last ones
            from = std::max(from, t - 3.0 * duration);
        if (!nextMeasurement(from, m_fc0.begin, m_fc0.nextEnd))
            m_fc0.nextEnd = kInfinity;
    }
}

void FgInstrument::advanceFc1(double t) {
    if (!m_fc1.counting)
        return;
    // The plan is read once, so every gate counted in this pass is measured against the plan now
    // in force.
    const std::shared_ptr<const DdsOutput::Plan> plan = m_dds.plan();
    const double gate = codeSeconds(m_regs[RegFc1Gate]);
    if (t - m_fc1.nextEnd > kMaxSteps * gate) { // long unread: only the last gates are counted
        const double skip = std::floor((t - m_fc1.nextEnd) / gate) - 1.0;
        m_fc1.begin += skip * gate;
        m_fc1.nextEnd += skip * gate;
    }
    while (m_fc1.nextEnd <= t) {
        // Counts the whole cycles the plan gives at the end of the gate less those at its start.
        latch(m_fc1, std::floor(plan->cycles(m_fc1.nextEnd)) - std::floor(plan->cycles(m_fc1.begin)));
        m_fc1.begin = m_fc1.nextEnd;
        m_fc1.nextEnd = m_fc1.begin + gate;
    }
}

void FgInstrument::advanceCounters() {
    const double t = now();
    // Both counters are advanced to the same instant.
    advanceFc0(t);
    advanceFc1(t);
}

} // namespace corvanta::usbsim
