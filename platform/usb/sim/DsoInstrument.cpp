#include "usb/sim/DsoInstrument.h"

#include "usb/UsbDeviceId.h"
#include "usb/sim/ClockCodes.h"
#include "usb/sim/Noise.h"
#include "usb/sim/SimBus.h"

#include <algorithm>
#include <cmath>

namespace corvanta::usbsim {

namespace {

constexpr std::int64_t kCounterGateNs = 100'000'000;
constexpr std::int64_t kLongestPulse = std::int64_t(1) << 24; // instants looked back for a pulse's start

std::uint8_t reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            r |= static_cast<std::uint8_t>(0x80 >> i);
    return r;
}

int converterIndex(int mask) {
    switch (mask) {
    case 1:
        return 0; // CH1 trigger level
    case 2:
        return 1; // CH1 DC offset
    case 4:
        return 2; // CH2 DC offset
    default:
        return 3; // CH2 trigger level
    }
}

// The amplifier's gain for a gain code; between the codes of the table the gain follows a
// straight line.
double gainOfCode(std::uint8_t code) {
    static const std::pair<int, double> table[] = {{0x00, 0.25}, {0x08, 0.5},  {0x10, 1.0},  {0x21, 2.0},
                                                   {0x43, 5.0},  {0x98, 10.0}, {0xB0, 20.0}, {0xFF, 50.0}};
    for (std::size_t i = 1; i < std::size(table); ++i)
        if (code <= table[i].first) {
            const auto& [c0, g0] = table[i - 1];
            const auto& [c1, g1] = table[i];
            return g0 + (g1 - g0) * (code - c0) / (c1 - c0);
        }
    return 50.0;
}

int converterCode(double volts) {
    double c = 128.0 + 256.0 * volts;
    if (!(c >= 0.0))
        return 0;
    return c >= 255.0 ? 255 : static_cast<int>(c); // truncation is floor here
}

} // namespace

struct DsoInstrument::Setup {
    struct Channel {
        double inputGain = 0.0; // converter volts per input volt; 0 in GND coupling
        double acShift = 0.0;
        double offset = 0.0;  // converter volts without signal and noise
        double trigger = 0.0; // comparator level, its offset included
    };
    Inputs inputs;
    std::array<Channel, 2> ch;
    double noise = 0.0;
    double laneOffset = 0.0;
    bool doubleMode = false;
    double periodNs = 0.0;
    std::int64_t depthWords = 2048;
    std::uint8_t type = 0;
    int source = 0;
    std::uint32_t t1 = 0, t2 = 0; // pulse-width times, 10 ns units
    std::uint64_t seed = 0;

    // Converter volts of a channel at an instant; in double mode the even instants come from
    // the second converter.
    double conv(int c, double tNs, std::int64_t n) const {
        const Channel& k = ch[static_cast<std::size_t>(c)];
        double v = k.offset + noise * unitNoise(seed ^ (c ? 0xC2C2C2C2ull : 0), static_cast<std::uint64_t>(n));
        if (k.inputGain != 0.0)
            v += k.inputGain * (inputs.channel[static_cast<std::size_t>(c)].value(tNs * 1e-9) - k.acShift);
        if (doubleMode && c == 0 && n % 2 == 0)
            v += laneOffset;
        return v;
    }
    bool externalHigh(double tSec) const { return inputs.external.value(tSec) > kExternalThreshold; }
    bool boundsKnown(int c) const {
        return ch[static_cast<std::size_t>(c)].inputGain == 0.0 ||
               inputs.channel[static_cast<std::size_t>(c)].shape() != Signal::Shape::Custom;
    }
    double lowest(int c) const {
        const Channel& k = ch[static_cast<std::size_t>(c)];
        double lane = doubleMode && c == 0 ? std::min(0.0, laneOffset) : 0.0;
        return k.offset + k.inputGain * (inputs.channel[static_cast<std::size_t>(c)].minimum() - k.acShift) -
               kUnitNoiseBound * noise + lane;
    }
    double highest(int c) const {
        const Channel& k = ch[static_cast<std::size_t>(c)];
        double lane = doubleMode && c == 0 ? std::max(0.0, laneOffset) : 0.0;
        return k.offset + k.inputGain * (inputs.channel[static_cast<std::size_t>(c)].maximum() - k.acShift) +
               kUnitNoiseBound * noise + lane;
    }
};

DsoInstrument::Identity DsoInstrument::defaultIdentity(int instance) {
    Identity id;
    id.vendorId = usbids::kVendorId;
    id.productId = usbids::kProductDso;
    // The display name shows the first seven serial bytes, so instances differ there too.
    id.serial = {0x0D, 0x05, 0x03, 0x00, 0x01, 0x02, static_cast<std::uint8_t>(0x08 + instance), static_cast<std::uint8_t>(instance)};
    id.productString = "USB-DSO-5300-128";
    return id;
}

DsoInstrument::Inputs DsoInstrument::demoInputs() {
    Inputs in;
    in.channel[0] = Signal::sine(1000.0, 1.0);
    in.channel[1] = Signal::square(5000.0, 0.0, 2.0);
    in.external = Signal::square(1000.0, 0.0, 3.3);
    return in;
}

std::shared_ptr<DsoInstrument> DsoInstrument::create(SimBus& bus) {
    return std::make_shared<DsoInstrument>(defaultIdentity(bus.nextInstanceNumber()));
}

DsoInstrument::DsoInstrument(Identity identity) : Instrument(std::move(identity), 4), m_inputs(demoInputs()) {
    std::uint64_t seed = 0x44534F;
    for (std::uint8_t b : this->identity().serial)
        seed = mix64(seed ^ b);
    m_seed = seed;
}

DsoInstrument::~DsoInstrument() = default;

// --- Settings of the simulation --------------------------------------------------------------

void DsoInstrument::setInputs(const Inputs& inputs) {
    std::lock_guard lock(m_mutex);
    m_inputs = inputs;
}

DsoInstrument::Inputs DsoInstrument::inputs() const {
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

void DsoInstrument::setChannelInput(int channel, const Signal& signal) {
    std::lock_guard lock(m_mutex);
    if (channel == 0 || channel == 1)
        m_inputs.channel[static_cast<std::size_t>(channel)] = signal;
}

void DsoInstrument::setExternalInput(const Signal& signal) {
    std::lock_guard lock(m_mutex);
    m_inputs.external = signal;
}

void DsoInstrument::setNoise(double codesRms) {
    std::lock_guard lock(m_mutex);
    m_noiseCodes = std::max(0.0, codesRms);
}

void DsoInstrument::setErrors(const Errors& errors) {
    std::lock_guard lock(m_mutex);
    m_errors = errors;
}

DsoInstrument::Errors DsoInstrument::errors() const {
    std::lock_guard lock(m_mutex);
    return m_errors;
}

std::uint8_t DsoInstrument::registerValue(std::uint8_t reg) const {
    std::lock_guard lock(m_mutex);
    return reg == 32 ? m_control : m_regs[reg];
}

std::uint8_t DsoInstrument::relayModeByte() const {
    std::lock_guard lock(m_mutex);
    return reversed(m_relayChain[1]);
}

std::uint8_t DsoInstrument::relayInputByte() const {
    std::lock_guard lock(m_mutex);
    return reversed(m_relayChain[2]);
}

int DsoInstrument::converterOutput(int mask) const {
    std::lock_guard lock(m_mutex);
    const Converter& c = m_dac[static_cast<std::size_t>(converterIndex(mask))];
    return c.asleep ? 0 : c.output;
}

double DsoInstrument::channelGain(int channel) const {
    std::lock_guard lock(m_mutex);
    return gainOfCode(m_gainCode[static_cast<std::size_t>(channel & 1)]);
}

double DsoInstrument::dacVolts(int mask) const {
    const Converter& c = m_dac[static_cast<std::size_t>(converterIndex(mask))];
    return (c.asleep ? 0 : c.output) / 4096.0 * 2.5 - 1.25;
}

// --- Supplies, relays and converters ---------------------------------------------------------

void DsoInstrument::onFpgaPower(bool) {
    // The front end hangs on the FPGA's supply: everything starts again from nothing.
    m_regs.fill(0);
    m_control = 0;
    m_relayChain = {};
    m_dac = {};
    m_gainCode = {0x10, 0x10};
    m_capture = Acquisition();
    m_setup.reset();
    m_triggerTimeLatched = false;
    m_fineCode = m_coarseCount = 0;
    m_streaming = false;
    m_streamSetup.reset();
    m_overflow = false;
    m_groupByte = 0;
    std::fill(std::begin(m_counter), std::end(m_counter), 0);
    m_powerOnNs = nowNs();
}

bool DsoInstrument::setRelays(const std::uint8_t* bytes, int count) {
    if (count != 3)
        return false;
    std::copy(bytes, bytes + 3, m_relayChain.begin());
    return true;
}

bool DsoInstrument::getRelay(std::uint8_t& value) {
    value = m_relayChain[2];
    return true;
}

bool DsoInstrument::setConverter(int mask, bool sleep, bool reset, bool load, int value) {
    Converter& c = m_dac[static_cast<std::size_t>(converterIndex(mask))];
    if (reset) {
        c = Converter();
        return true;
    }
    if (sleep) {
        c.asleep = true;
        return true;
    }
    c.input = value;
    if (load)
        for (Converter& each : m_dac) {
            each.output = each.input;
            each.asleep = false;
        }
    return true;
}

// --- Registers -------------------------------------------------------------------------------

namespace {

bool isWritable(std::uint8_t reg) {
    return (reg >= 19 && reg <= 21) || reg == 25 || reg == 32 || reg == 52 || reg == 53 || reg == 55 ||
           (reg >= 96 && reg <= 101) || (reg >= 128 && reg <= 133) || reg == 137 || (reg >= 140 && reg <= 143);
}

bool isReadOnly(std::uint8_t reg) {
    return reg == 33 || (reg >= 35 && reg <= 37) || (reg >= 39 && reg <= 41) || (reg >= 48 && reg <= 50) ||
           reg == 170 || reg == 171;
}

} // namespace

bool DsoInstrument::writeRegister(std::uint8_t reg, std::uint8_t value) {
    if (!isWritable(reg))
        return false;
    if (reg == 32) {
        writeControl(value);
        return true;
    }
    m_regs[reg] = value;
    if (reg == 19) {
        if (value & 1)
            m_gainCode[0] = m_regs[20];
        if (value & 2)
            m_gainCode[1] = m_regs[21];
    }
    if (reg == 142 && (value & 1) && m_capture.waitingForTrigger()) {
        update();
        m_capture.force();
        update();
    }
    return true;
}

bool DsoInstrument::readRegister(std::uint8_t reg, std::uint8_t& value) {
    if (reg == 33) {
        update();
        std::uint8_t status = 0;
        if (m_capture.started()) {
            if (m_capture.waitingForTrigger())
                status |= 0x04;
            if (m_capture.pretriggerFull())
                status |= 0x10;
            if (m_capture.triggered())
                status |= 0x20;
            if (m_capture.triggered() && m_capture.risingEdge())
                status |= 0x40;
            if (m_capture.done())
                status |= 0x01;
        }
        if (takeRunKey())
            status |= 0x80;
        value = status;
        return true;
    }
    switch (reg) {
    case 35:
    case 36:
    case 37:
        update();
        value = static_cast<std::uint8_t>(m_fineCode >> (8 * (reg - 35)));
        return true;
    case 39:
    case 40:
    case 41:
        update();
        value = static_cast<std::uint8_t>(m_coarseCount >> (8 * (reg - 39)));
        return true;
    case 48:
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
    if (!isWritable(reg))
        return false;
    value = reg == 32 ? m_control : m_regs[reg];
    return true;
}

bool DsoInstrument::canSelect(std::uint8_t reg) const {
    return reg == 160 || isWritable(reg) || isReadOnly(reg);
}

// --- Control register ------------------------------------------------------------------------

void DsoInstrument::writeControl(std::uint8_t value) {
    std::uint8_t old = m_control;
    m_control = value;
    if (value & 0x01) {
        resetPulse();
        return;
    }
    // Bit 7 re-locks the sample clock's PLL; the simulated clock is always locked.
    if ((value & ~old) & 0x10)
        resetReadPointer();
    bool runBefore = (old & 0x06) == 0x06, runNow = (value & 0x06) == 0x06;
    bool streamBefore = (old & 0x42) == 0x42, streamNow = (value & 0x42) == 0x42;
    if (runBefore && !runNow && m_capture.active()) {
        update();
        m_capture.abort();
    }
    if (!streamNow)
        m_streaming = false;
    if (runNow && !runBefore)
        startCapture();
    if (streamNow && !streamBefore)
        startStream();
}

void DsoInstrument::resetPulse() {
    update();
    m_capture.reset();
    m_regs[142] = 0;
    m_streaming = false;
    m_overflow = false;
    m_groupByte = 0;
    resetReadPointer();
}

std::int64_t DsoInstrument::memoryWords() const {
    return std::int64_t(2048) << std::min<int>(m_regs[53], 6);
}

std::shared_ptr<DsoInstrument::Setup> DsoInstrument::makeSetup() const {
    auto s = std::make_shared<Setup>();
    s->inputs = m_inputs;
    const std::uint8_t input = reversed(m_relayChain[2]);
    for (int c = 0; c < 2; ++c) {
        auto& k = s->ch[static_cast<std::size_t>(c)];
        int atten = c == 0 ? (input >> 2) & 3 : (input >> 4) & 3;
        // CH1: 1 = x1, 2 = /10, 3 = /100. CH2's bits run the other way: 2 = x1, 1 = /10.
        double factor = 0.0;
        if (c == 0)
            factor = atten == 1 ? 1.0 : atten == 2 ? 0.1 : atten == 3 ? 0.01 : 0.0;
        else
            factor = atten == 2 ? 1.0 : atten == 1 ? 0.1 : atten == 3 ? 0.01 : 0.0;
        bool ac = c == 0 ? (input & 0x02) : (input & 0x40);
        double gain = gainOfCode(m_gainCode[static_cast<std::size_t>(c)]);
        k.inputGain = factor * gain;
        k.acShift = (factor > 0.0 && ac) ? m_inputs.channel[static_cast<std::size_t>(c)].mean() : 0.0;
        double offsetVolts = dacVolts(c == 0 ? 2 : 4);
        std::size_t i = static_cast<std::size_t>(c);
        k.offset = gain * (offsetVolts * (1.0 + m_errors.offsetConverterGain[i]) + m_errors.offsetBeforeAmplifier[i]) +
                   m_errors.offsetAfterAmplifier[i];
        k.trigger = dacVolts(c == 0 ? 1 : 8) + m_errors.triggerComparatorOffset[i];
    }
    s->noise = m_noiseCodes / 256.0;
    s->laneOffset = m_errors.laneOffset;
    s->depthWords = memoryWords();
    s->type = m_regs[137];
    s->source = (m_regs[143] >> 2) & 3;
    s->t1 = le24(m_regs[128], m_regs[129], m_regs[130]);
    s->t2 = le24(m_regs[131], m_regs[132], m_regs[133]);
    return s;
}

void DsoInstrument::startCapture() {
    auto s = makeSetup();
    s->seed = mix64(m_seed + ++m_captureNumber);
    s->doubleMode = m_regs[55] == 1;
    s->periodNs = clockCodePeriodNs(m_regs[52]) / (s->doubleMode ? 2.0 : 1.0);

    AcquisitionPlan plan;
    plan.startNs = nowNs();
    plan.periodNs = s->periodNs;
    std::int64_t position = le24(m_regs[99], m_regs[100], m_regs[101] & 0x7F);
    position = std::min(position, s->depthWords - 1);
    std::int64_t delay = le24(m_regs[96], m_regs[97], m_regs[98]);
    plan.instantsPerWord = s->doubleMode ? 2 : 1;
    plan.armedInstants = s->doubleMode ? 2 * position + 1 : position + 1;
    plan.recordedWords = std::min(position + 1 + delay, s->depthWords);
    bool edge = (s->type & 0xF8) == 0 && (s->type & 3) != 0;
    plan.triggerCount = edge && (s->type & 0x04) ? std::max(1, m_regs[140] | m_regs[141] << 8) : 1;
    plan.forceAtArm = (m_regs[142] & 1) != 0;

    m_setup = s;
    m_capture.start(plan);
    m_triggerTimeLatched = false;
    m_fineCode = m_coarseCount = 0;
    update();
}

void DsoInstrument::startStream() {
    auto s = makeSetup();
    s->seed = mix64(m_seed + ++m_captureNumber);
    s->periodNs = clockCodePeriodNs(m_regs[52]);
    m_streamSetup = s;
    m_streamStartNs = nowNs();
    m_nextRecord = 0;
    m_overflow = false;
    m_groupByte = 0;
    m_streaming = true;
}

void DsoInstrument::onReadPointerReset() {
    m_groupByte = 0;
}

void DsoInstrument::onSuspend() {
    update();
    m_capture.reset();
    m_streaming = false;
}

void DsoInstrument::onUnplugged() {
    m_capture.reset();
    m_streaming = false;
}

// --- Capture and trigger ---------------------------------------------------------------------

void DsoInstrument::update() {
    if (!m_setup || !m_capture.active())
        return;
    m_capture.update(nowNs(),
                     [this](std::int64_t from, std::int64_t to, bool& rising) { return scan(from, to, rising); });
    if (m_capture.triggered() && !m_triggerTimeLatched)
        latchTriggerTime();
}

std::int64_t DsoInstrument::scan(std::int64_t from, std::int64_t to, bool& rising) {
    const Setup& s = *m_setup;
    const std::int64_t armed = m_capture.plan().armedInstants;
    if (s.source == 3)
        return -1;
    from = std::max(from, armed);
    if (from >= to)
        return -1;
    if (s.type == 0)
        return from == armed ? armed : -1; // any level: at once

    auto high = [&](std::int64_t n) {
        double t = m_capture.instantTimeNs(n);
        if (s.source == 2)
            return s.externalHigh(t * 1e-9);
        return s.conv(s.source, t, n) > s.ch[static_cast<std::size_t>(s.source)].trigger;
    };
    if (s.source < 2 && s.boundsKnown(s.source)) {
        double level = s.ch[static_cast<std::size_t>(s.source)].trigger;
        if (level >= s.highest(s.source) || level < s.lowest(s.source))
            return -1; // the comparator never changes
    }

    const int low = s.type & 0x0F;
    if ((s.type & 0xF8) == 0 && (low & 3) != 0) {
        const int kind = low & 3; // 1 rising, 2 falling, 3 either
        bool previous = high(from - 1);
        for (std::int64_t n = from; n < to; ++n) {
            bool now = high(n);
            bool up = !previous && now, down = previous && !now;
            previous = now;
            if ((up && (kind & 1)) || (down && (kind & 2))) {
                rising = up;
                return n;
            }
        }
        return -1;
    }
    if (low != 0x0A && low != 0x09)
        return -1; // no trigger type the instrument knows

    // Pulse width: the trigger falls on the edge that ends a qualifying pulse.
    const bool positive = low == 0x0A || (s.type & 0x80);
    const bool negative = low == 0x09 || (s.type & 0x80);
    const int comparison = (s.type >> 4) & 7;
    auto qualifies = [&](std::int64_t instants) {
        double width = instants * s.periodNs / 10.0; // in 10 ns units
        double t1 = s.t1, t2 = s.t2;
        switch (comparison) {
        case 1:
            return width > t1;
        case 2:
            return width < t1;
        case 3:
            return width >= t1 && width <= t2;
        case 7:
            return width < t2 || width > t1;
        case 0:
            return std::fabs(width - t1) > 1.0;
        default:
            return false;
        }
    };
    auto widthBefore = [&](std::int64_t end, bool level) {
        std::int64_t n = end - 1;
        while (n > 0 && end - n < kLongestPulse && high(n - 1) == level)
            --n;
        return end - n;
    };
    bool previous = high(from - 1);
    for (std::int64_t n = from; n < to; ++n) {
        bool now = high(n);
        bool endsHigh = previous && !now, endsLow = !previous && now;
        previous = now;
        if ((endsHigh && positive && qualifies(widthBefore(n, true))) ||
            (endsLow && negative && qualifies(widthBefore(n, false)))) {
            rising = endsLow;
            return n;
        }
    }
    return -1;
}

// The trigger's place in time as the host reads it back: with the instant at the trigger
// position at -k x period + 15 + 0.435 x taps + 10 x periods (k = 4, or 10 in double mode),
// the crossing lies at time 0.
void DsoInstrument::latchTriggerTime() {
    m_triggerTimeLatched = true;
    const Setup& s = *m_setup;
    const std::int64_t j = m_capture.triggerInstant();
    const double period = s.periodNs;
    const double reference = m_capture.instantTimeNs(m_capture.referenceInstant());
    double late = reference - m_capture.instantTimeNs(j);
    if (!m_capture.forced() && j >= 1 && period > 0.0 && s.type != 0) {
        const double t1 = m_capture.instantTimeNs(j - 1), t2 = m_capture.instantTimeNs(j);
        if (s.source == 2) {
            double tc = s.inputs.external.nextCrossing(t1 * 1e-9, kExternalThreshold, m_capture.risingEdge()) * 1e9;
            if (tc > t1 && tc <= t2)
                late = reference - tc;
        } else if (s.source < 2) {
            double level = s.ch[static_cast<std::size_t>(s.source)].trigger;
            double a = s.conv(s.source, t1, j - 1), b = s.conv(s.source, t2, j);
            if (b != a)
                late = reference - t2 + (1.0 - std::clamp((level - a) / (b - a), 0.0, 1.0)) * period;
        }
    }
    double rest = late + (s.doubleMode ? 10.0 : 4.0) * period - 15.0;
    if (rest <= 0.0) {
        m_fineCode = m_coarseCount = 0;
        return;
    }
    double periods = std::floor(rest / 10.0);
    m_coarseCount = static_cast<std::uint32_t>(std::min(periods, 16777215.0));
    rest -= 10.0 * m_coarseCount;
    int taps = static_cast<int>(std::clamp(std::lround(rest / 0.435), 0L, 24L));
    m_fineCode = taps == 0 ? 0 : (1u << taps) - 1;
}

// --- Capture memory --------------------------------------------------------------------------

std::uint64_t DsoInstrument::bulkBytes(std::uint8_t reg) {
    if (reg != 160)
        return 0;
    return static_cast<std::uint64_t>(m_setup ? m_setup->depthWords : memoryWords()) * 2;
}

// Byte 2k and byte 2k + 1 of the memory, as the low and the high byte.
std::uint16_t DsoInstrument::pairAt(std::int64_t k) const {
    if (!m_setup || k >= m_capture.wordsWritten())
        return 0;
    const Setup& s = *m_setup;
    const std::int64_t n = m_capture.firstInstant() + k * m_capture.plan().instantsPerWord;
    if (s.doubleMode) {
        // both converters on CH1: the later instant in the even byte, the earlier in the odd one
        int earlier = converterCode(s.conv(0, m_capture.instantTimeNs(n), n));
        int later = converterCode(s.conv(0, m_capture.instantTimeNs(n + 1), n + 1));
        return static_cast<std::uint16_t>(later | earlier << 8);
    }
    double t = m_capture.instantTimeNs(n);
    return static_cast<std::uint16_t>(converterCode(s.conv(0, t, n)) | converterCode(s.conv(1, t, n)) << 8);
}

void DsoInstrument::readBulk(std::uint8_t, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) {
    update();
    for (std::uint64_t pos = offset, end = offset + length; pos < end;) {
        std::uint16_t pair = pairAt(static_cast<std::int64_t>(pos / 2));
        for (std::uint64_t b = pos % 2; b < 2 && pos < end; ++b, ++pos)
            *buffer++ = static_cast<std::uint8_t>(pair >> (8 * b));
    }
}

// --- FIFO stream -----------------------------------------------------------------------------

std::uint16_t DsoInstrument::recordAt(const Setup& s, std::int64_t n) const {
    double t = static_cast<double>(m_streamStartNs) + n * s.periodNs;
    return static_cast<std::uint16_t>(converterCode(s.conv(0, t, n)) | converterCode(s.conv(1, t, n)) << 8);
}

std::uint8_t DsoInstrument::fifoStatus(bool clearOverflow) {
    std::int64_t level = 0;
    if (m_streaming && m_streamSetup) {
        std::int64_t now = nowNs();
        std::int64_t produced = 0;
        if (now >= m_streamStartNs)
            produced = static_cast<std::int64_t>(std::floor((now - m_streamStartNs) / m_streamSetup->periodNs)) + 1;
        if (produced - m_nextRecord > kFifoRecords) {
            m_nextRecord = produced - kFifoRecords;
            m_overflow = true;
        }
        level = produced - m_nextRecord;
    }
    std::uint8_t status = level <= 0 ? 0x04 : 0x00;
    if (level >= kFifoRecords / 2)
        status |= 0x02;
    if (m_overflow)
        status |= 0x08;
    if (clearOverflow)
        m_overflow = false;
    return status;
}

bool DsoInstrument::readStreamByte(std::uint8_t reg, std::uint8_t& value) {
    if (reg != 170)
        return readRegister(reg, value);
    if (m_groupByte == 0) {
        std::uint8_t status = fifoStatus(true);
        m_groupRecord = fifoStatusEmpty(status) ? 0 : recordAt(*m_streamSetup, m_nextRecord++);
        value = status;
        m_groupByte = 1;
        return true;
    }
    value = static_cast<std::uint8_t>(m_groupRecord >> (8 * (m_groupByte - 1)));
    m_groupByte = (m_groupByte + 1) % 3;
    return true;
}

// --- Frequency counter -----------------------------------------------------------------------

void DsoInstrument::measureFrequency() {
    std::fill(std::begin(m_counter), std::end(m_counter), 0);
    std::int64_t gates = (nowNs() - m_powerOnNs) / kCounterGateNs;
    if (gates < 1)
        return;
    double g0 = static_cast<double>(m_powerOnNs + (gates - 1) * kCounterGateNs) * 1e-9;
    double g1 = g0 + kCounterGateNs * 1e-9;
    auto s = makeSetup();
    std::int64_t count = 0;
    if (s->source == 2) {
        count = s->inputs.external.risingCrossings(g0, g1, kExternalThreshold);
    } else if (s->source < 2) {
        const auto& k = s->ch[static_cast<std::size_t>(s->source)];
        if (k.inputGain > 0.0)
            count = s->inputs.channel[static_cast<std::size_t>(s->source)].risingCrossings(
                g0, g1, (k.trigger - k.offset) / k.inputGain + k.acShift);
    }
    encodeFrequency(static_cast<double>(count) * 1e9 / kCounterGateNs, m_counter);
}

} // namespace corvanta::usbsim
