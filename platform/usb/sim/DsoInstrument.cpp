#include "usb/sim/DsoInstrument.h"

#include "usb/UsbDeviceId.h"
#include "usb/sim/ClockCodes.h"
#include "usb/sim/Noise.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/TriggerScan.h"

#include <algorithm>
#include <cmath>

namespace corvanta::usbsim {

namespace {

constexpr std::int64_t kLongestPulse = std::int64_t(1) << 24; // instants looked back for a pulse's start

std::uint8_t reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b >> i & 1)
            r |= static_cast<std::uint8_t>(0x80 >> i);
    return r;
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

struct DsoInstrument::Setup : ScopeSetup {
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
    std::uint8_t type = 0;
    int source = 0;
    std::uint32_t t1 = 0, t2 = 0; // pulse-width times, 10 ns units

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
    id.serial = {0x0D,
                 0x05,
                 0x03,
                 0x00,
                 0x01,
                 0x02,
                 static_cast<std::uint8_t>(0x08 + instance),
                 static_cast<std::uint8_t>(instance)};
    id.productString = "USB-DSO-5300-128";
    return id;
}

DsoInstrument::Inputs DsoInstrument::demoInputs() {
    Inputs in;
    in.channel[0] = Signal::sine(kDemoSineHz, kDemoSineVolts);
    in.channel[1] = Signal::square(kDemoSquareHz, -kDemoSquareVolts, kDemoSquareVolts);
    in.external = Signal::square(100e3, 0.0, 3.3);
    return in;
}

std::shared_ptr<DsoInstrument> DsoInstrument::create(SimBus& bus) {
    return std::make_shared<DsoInstrument>(defaultIdentity(bus.nextInstanceNumber()));
}

DsoInstrument::Errors DsoInstrument::unitErrors(const std::array<std::uint8_t, 8>& serial) {
    Errors e;
    std::uint64_t which = 0;
    for (int c = 0; c < 2; ++c) {
        for (auto* field :
             {&e.offsetBeforeAmplifier, &e.offsetAfterAmplifier, &e.offsetConverterGain, &e.triggerComparatorOffset})
            (*field)[static_cast<std::size_t>(c)] *= unitErrorFactor(serial, which++);
    }
    e.laneOffset *= unitErrorFactor(serial, which);
    return e;
}

DsoInstrument::DsoInstrument(Identity identity)
    : ScopeInstrument(std::move(identity), Traits{.eepromBlocks = 4,
                                                  .smallestMemoryWords = 2048,
                                                  .largestMemoryCode = 6,
                                                  .bytesPerWord = 2, // CH1 and CH2, or two instants of CH1
                                                  .bytesPerRecord = 2,
                                                  .noiseCodes = 0.7,
                                                  .seedBase = 0x44534F}),
      m_inputs(demoInputs()), m_errors(unitErrors(this->identity().serial)) {}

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

void DsoInstrument::setErrors(const Errors& errors) {
    std::lock_guard lock(m_mutex);
    m_errors = errors;
}

DsoInstrument::Errors DsoInstrument::errors() const {
    std::lock_guard lock(m_mutex);
    return m_errors;
}

std::uint8_t DsoInstrument::relayModeByte() const {
    std::lock_guard lock(m_mutex);
    return reversed(m_relayChain[1]);
}

std::uint8_t DsoInstrument::relayInputByte() const {
    std::lock_guard lock(m_mutex);
    return reversed(m_relayChain[2]);
}

double DsoInstrument::channelGain(int channel) const {
    std::lock_guard lock(m_mutex);
    return gainOfCode(m_gainCode[static_cast<std::size_t>(channel & 1)]);
}

// A converter's output in volts: mask 1 is CH1's trigger level, 2 CH1's DC offset, 4 CH2's DC
// offset, 8 CH2's trigger level.
double DsoInstrument::dacVolts(int mask) const {
    return converterWord(mask) / 4096.0 * 2.5 - 1.25;
}

// --- Supply and relays -----------------------------------------------------------------------

void DsoInstrument::onFpgaPower(bool on) {
    // The front end hangs on the FPGA's supply: everything starts again from nothing.
    ScopeInstrument::onFpgaPower(on);
    m_relayChain = {};
    resetConverters();
    m_gainCode = {0x10, 0x10};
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

// --- Registers -------------------------------------------------------------------------------

bool DsoInstrument::isWritable(std::uint8_t reg) const {
    return (reg >= 19 && reg <= 21) || reg == 25 || reg == 32 || reg == 52 || reg == 53 || reg == 55 ||
           (reg >= 96 && reg <= 101) || (reg >= 128 && reg <= 133) || reg == 137 || (reg >= 140 && reg <= 143);
}

bool DsoInstrument::isReadOnly(std::uint8_t reg) const {
    return reg == 33 || (reg >= 35 && reg <= 37) || (reg >= 39 && reg <= 41) || (reg >= 48 && reg <= 50) ||
           reg == 170 || reg == 171;
}

// Writing 19 latches the gain codes of 20 (bit 0) and 21 (bit 1).
void DsoInstrument::onRegisterWritten(std::uint8_t reg, std::uint8_t value) {
    if (reg == 19) {
        if (value & 1)
            m_gainCode[0] = written(20);
        if (value & 2)
            m_gainCode[1] = written(21);
    }
}

// --- Capture and stream set-up ---------------------------------------------------------------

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
    s->noise = noiseCodes() / 256.0;
    s->laneOffset = m_errors.laneOffset;
    s->depthWords = memoryWords();
    s->type = written(137);
    s->source = (written(143) >> 2) & 3;
    s->t1 = le24(written(128), written(129), written(130));
    s->t2 = le24(written(131), written(132), written(133));
    return s;
}

void DsoInstrument::startCapture() {
    auto s = makeSetup();
    s->doubleMode = written(55) == 1;
    s->periodNs = clockCodePeriodNs(written(52)) / (s->doubleMode ? 2.0 : 1.0);

    AcquisitionPlan plan;
    plan.startNs = nowNs();
    plan.periodNs = s->periodNs;
    const std::int64_t position = planFromRegisters(plan, s->depthWords);
    plan.instantsPerWord = s->doubleMode ? 2 : 1;
    plan.armedInstants = s->doubleMode ? 2 * position + 1 : position + 1;
    bool edge = (s->type & 0xF8) == 0 && (s->type & 3) != 0;
    plan.triggerCount = edge && (s->type & 0x04) ? triggerCountRegisters() : 1;
    beginCapture(std::move(s), plan);
}

void DsoInstrument::startStream() {
    auto s = makeSetup();
    s->periodNs = clockCodePeriodNs(written(52));
    beginStream(std::move(s));
}

// --- Capture and trigger ---------------------------------------------------------------------

std::int64_t DsoInstrument::scan(std::int64_t from, std::int64_t to, bool& rising) {
    const Setup& s = *captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    const std::int64_t armed = capture.plan().armedInstants;
    if (s.source == 3)
        return -1;
    from = std::max(from, armed);
    if (from >= to)
        return -1;
    if (s.type == 0)
        return from == armed ? armed : -1; // any level: at once

    if (s.source < 2 && s.boundsKnown(s.source)) {
        double level = s.ch[static_cast<std::size_t>(s.source)].trigger;
        if (level + kComparatorHysteresis / 2 >= s.highest(s.source) ||
            level - kComparatorHysteresis / 2 < s.lowest(s.source))
            return -1; // the comparator never changes
    }

    const int low = s.type & 0x0F;
    const bool edge = (s.type & 0xF8) == 0 && (low & 3) != 0;
    if (!edge && low != 0x0A && low != 0x09)
        return -1; // no trigger type the instrument knows
    // The source's comparator: a channel's with its hysteresis, or the external input's.
    auto input = [&](std::int64_t n) {
        const double t = capture.instantTimeNs(n);
        return s.source == 2 ? s.inputs.external.value(t * 1e-9) : s.conv(s.source, t, n);
    };
    const double level = s.source == 2 ? kExternalThreshold : s.ch[static_cast<std::size_t>(s.source)].trigger;
    HysteresisComparator high(level, s.source == 2 ? 0.0 : kComparatorHysteresis, edge ? 4096 : kLongestPulse, input);

    if (edge) {
        const int kind = low & 3; // 1 rising, 2 falling, 3 either
        return scanEdge(
            from, to, kind, high, [](std::int64_t) { return true; }, rising);
    }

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
    bool previous = high(from - 1);
    std::int64_t began = -1; // where the present state began, once a pulse's width is needed
    for (std::int64_t n = from; n < to; ++n) {
        bool now = high(n);
        if (now == previous)
            continue;
        const std::int64_t width = n - (began >= 0 ? began : high.runStart(n - 1, previous));
        began = n;
        const bool endsHigh = previous && !now;
        previous = now;
        if ((endsHigh && positive && qualifies(width)) || (!endsHigh && negative && qualifies(width))) {
            rising = !endsHigh;
            return n;
        }
    }
    return -1;
}

// The trigger's place in time as the host reads it back: with the instant at the trigger
// position at -k x period + 15 + 0.435 x taps + 10 x periods (k = 4, or 10 in double mode),
// the crossing lies at time 0.
double DsoInstrument::triggerTimeNs() const {
    const Setup& s = *captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    const std::int64_t j = capture.triggerInstant();
    const double period = s.periodNs;
    const double reference = capture.instantTimeNs(capture.referenceInstant());
    double late = reference - capture.instantTimeNs(j);
    if (!capture.forced() && j >= 1 && period > 0.0 && s.type != 0) {
        const double t1 = capture.instantTimeNs(j - 1), t2 = capture.instantTimeNs(j);
        if (s.source == 2) {
            double tc = s.inputs.external.nextCrossing(t1 * 1e-9, kExternalThreshold, capture.risingEdge()) * 1e9;
            if (tc > t1 && tc <= t2)
                late = reference - tc;
        } else if (s.source < 2) {
            // The comparator switched past its hysteresis; the crossing is where the input passed
            // the level itself, a few instants earlier on a slow slope.
            const double level = s.ch[static_cast<std::size_t>(s.source)].trigger;
            auto at = [&](std::int64_t n) { return s.conv(s.source, capture.instantTimeNs(n), n); };
            const std::int64_t k = crossingInstant(j, level, capture.risingEdge(), at);
            const double a = at(k - 1), b = at(k);
            if (b != a)
                late =
                    reference - capture.instantTimeNs(k) + (1.0 - std::clamp((level - a) / (b - a), 0.0, 1.0)) * period;
        }
    }
    return late + (s.doubleMode ? 10.0 : 4.0) * period - 15.0;
}

// --- Capture memory --------------------------------------------------------------------------

// Byte 2k and byte 2k + 1 of the memory, as the low and the high byte.
std::uint16_t DsoInstrument::pairAt(std::int64_t k) const {
    const Setup* setup = captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    if (!setup || k >= capture.wordsWritten())
        return 0;
    const Setup& s = *setup;
    const std::int64_t n = capture.firstInstant() + k * capture.plan().instantsPerWord;
    if (s.doubleMode) {
        // both converters on CH1: the later instant in the even byte, the earlier in the odd one
        int earlier = converterCode(s.conv(0, capture.instantTimeNs(n), n));
        int later = converterCode(s.conv(0, capture.instantTimeNs(n + 1), n + 1));
        return static_cast<std::uint16_t>(later | earlier << 8);
    }
    double t = capture.instantTimeNs(n);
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

// --- FIFO stream and frequency counter -------------------------------------------------------

// A record holds the CH1 and the CH2 byte.
std::uint32_t DsoInstrument::streamRecord(std::int64_t n) const {
    const Setup& s = streamSetup<Setup>();
    double t = static_cast<double>(streamStartNs()) + n * s.periodNs;
    return static_cast<std::uint32_t>(converterCode(s.conv(0, t, n)) | converterCode(s.conv(1, t, n)) << 8);
}

// The counter counts the trigger source: a channel's comparator (it switches high past the upper
// edge of its hysteresis) or the external input. It counts every crossing of the input in its gate,
// as the signal gives them, not samples of it.
std::optional<std::int64_t> DsoInstrument::gateCrossings(double g0, double g1) const {
    auto s = makeSetup();
    std::int64_t count = 0;
    if (s->source == 2) {
        count = s->inputs.external.risingCrossings(g0, g1, kExternalThreshold);
    } else if (s->source < 2) {
        const auto& k = s->ch[static_cast<std::size_t>(s->source)];
        if (k.inputGain > 0.0)
            count = s->inputs.channel[static_cast<std::size_t>(s->source)].risingCrossings(
                g0, g1, (k.trigger + kComparatorHysteresis / 2 - k.offset) / k.inputGain + k.acShift);
    }
    return count;
}

} // namespace corvanta::usbsim
