#include "usb/sim/LaInstrument.h"

#include "usb/UsbDeviceId.h"
#include "usb/sim/ClockCodes.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/TriggerScan.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvanta::usbsim {

namespace {

// Clock codes with bit 7 clear and bit 3 set sample on the external clock input; bit 0 picks the
// rising edge.
bool externalClockCode(std::uint8_t code) {
    return !(code & 0x80) && (code & 0x08);
}

} // namespace

// Everything a capture (or the FIFO stream) needs, taken when it starts.
struct LaInstrument::Setup : ScopeSetup {
    Inputs inputs;
    bool powered = false; // the comparators hang on the analog supply
    double threshold = 0.0;
    std::array<std::uint8_t, 3> pattern{};
    std::uint8_t edge = 0;
    std::uint8_t mode = 0;

    bool high(int ch, double tSec) const {
        const Signal& s = inputs.logic[static_cast<std::size_t>(ch)];
        return powered && !s.isOpen() && s.value(tSec) > threshold;
    }
    // The nine channels at a time, channel 0 in bit 0.
    std::uint32_t sample(double tSec) const {
        std::uint32_t bits = 0;
        for (int ch = 0; ch < kChannels; ++ch)
            if (high(ch, tSec))
                bits |= 1u << ch;
        return bits;
    }
    bool externalHigh(double tSec) const { return powered && inputs.external.value(tSec) > kExternalThreshold; }
    static bool constant(const Signal& s) { return s.isOpen() || s.shape() == Signal::Shape::Dc; }
};

LaInstrument::Identity LaInstrument::defaultIdentity(int instance) {
    Identity id;
    id.vendorId = usbids::kVendorId;
    id.productId = usbids::kProductLa;
    // The display name shows the first seven serial bytes, so instances differ there too.
    id.serial = {0x07,
                 0x04,
                 0x00,
                 0x01,
                 0x02,
                 0x03,
                 static_cast<std::uint8_t>(0x04 + instance),
                 static_cast<std::uint8_t>(instance)};
    id.productString = "USB-YLA-407";
    return id;
}

LaInstrument::Inputs LaInstrument::demoInputs() {
    Inputs in;
    // A 5 MHz clock: the counter steps on each of its rising edges.
    in.logic[0] = Signal::square(1.0 / kDemoCounterStep, 0.0, kDemoHigh);
    for (int bit = 0; bit < 4; ++bit)
        in.logic[static_cast<std::size_t>(1 + bit)] = Signal::counterBit(kDemoCounterStep, bit, 0.0, kDemoHigh);
    in.logic[5] = Signal::square(1e6, 0.0, kDemoHigh, 0.3);
    in.logic[6] = Signal::square(250e3, 0.0, kDemoHigh);
    in.logic[7] = Signal::counterBit(kDemoSlowStep, 0, 0.0, kDemoHigh);
    in.logic[8] = Signal::counterBit(kDemoSlowStep, 1, 0.0, kDemoHigh);
    in.external = Signal::square(100e3, 0.0, kDemoHigh);
    in.clock = Signal::square(100e6, 0.0, kDemoHigh);
    return in;
}

std::shared_ptr<LaInstrument> LaInstrument::create(SimBus& bus) {
    return std::make_shared<LaInstrument>(defaultIdentity(bus.nextInstanceNumber()));
}

double LaInstrument::thresholdVolts(int code) {
    return std::clamp(code, 0, 255) * 4.95 / 256.0 / 2.0;
}

LaInstrument::LaInstrument(Identity identity)
    : ScopeInstrument(std::move(identity), Traits{.eepromBlocks = 0,
                                                  .smallestMemoryWords = 2048,
                                                  .largestMemoryCode = 10,
                                                  .bytesPerWord = 5, // one sample (two in double mode)
                                                  .bytesPerRecord = 4,
                                                  .noiseCodes = 0.0,
                                                  .seedBase = 0x544C41}),
      m_inputs(demoInputs()) {}

LaInstrument::~LaInstrument() = default;

// --- Settings of the simulation --------------------------------------------------------------

void LaInstrument::setInputs(const Inputs& inputs) {
    std::lock_guard lock(m_mutex);
    m_inputs = inputs;
}

LaInstrument::Inputs LaInstrument::inputs() const {
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

void LaInstrument::setLogicInput(int channel, const Signal& signal) {
    std::lock_guard lock(m_mutex);
    if (channel >= 0 && channel < kChannels)
        m_inputs.logic[static_cast<std::size_t>(channel)] = signal;
}

void LaInstrument::setExternalInput(const Signal& signal) {
    std::lock_guard lock(m_mutex);
    m_inputs.external = signal;
}

void LaInstrument::setClockInput(const Signal& signal) {
    std::lock_guard lock(m_mutex);
    m_inputs.clock = signal;
}

// --- Registers -------------------------------------------------------------------------------

bool LaInstrument::isWritable(std::uint8_t reg) const {
    return reg == 24 || reg == 32 || reg == 52 || reg == 53 || reg == 55 || (reg >= 96 && reg <= 101) ||
           (reg >= 128 && reg <= 130) || reg == 137 || reg == 138 || (reg >= 140 && reg <= 143);
}

bool LaInstrument::isReadOnly(std::uint8_t reg) const {
    return reg == 33 || reg == 170 || reg == 171;
}

// --- Capture and stream set-up ---------------------------------------------------------------

std::shared_ptr<LaInstrument::Setup> LaInstrument::makeSetup() const {
    auto s = std::make_shared<Setup>();
    s->inputs = m_inputs;
    s->powered = analogPowered();
    s->threshold = thresholdVolts(written(24));
    s->depthWords = memoryWords();
    for (int i = 0; i < 3; ++i)
        s->pattern[static_cast<std::size_t>(i)] = written(static_cast<std::uint8_t>(128 + i));
    s->edge = written(137);
    s->mode = written(138);
    return s;
}

void LaInstrument::startCapture() {
    auto s = makeSetup();
    const std::int64_t now = nowNs();
    const std::uint8_t code = written(52);
    const bool doubleMode = written(55) == 1 && !externalClockCode(code);

    AcquisitionPlan plan;
    plan.startNs = now;
    if (externalClockCode(code)) {
        const Signal& clock = s->inputs.clock;
        const double first = clock.nextCrossing(static_cast<double>(now) * 1e-9, kExternalThreshold, (code & 1) != 0);
        if (s->powered && clock.frequencyHz() > 0.0 && first >= 0.0) {
            plan.startNs = static_cast<std::int64_t>(std::ceil(first * 1e9));
            s->periodNs = 1e9 / clock.frequencyHz();
        }
    } else {
        s->periodNs = clockCodePeriodNs(code) / (doubleMode ? 2.0 : 1.0);
    }
    plan.periodNs = s->periodNs;
    const std::int64_t position = planFromRegisters(plan, s->depthWords);
    plan.instantsPerWord = doubleMode ? 2 : 1;
    plan.armedInstants = doubleMode ? 2 * position + 1 : position + 1;
    plan.triggerCount = triggerCountRegisters();
    beginCapture(std::move(s), plan);
}

void LaInstrument::startStream() {
    auto s = makeSetup();
    // An external clock gives the stream no sample period: it stays empty.
    s->periodNs = externalClockCode(written(52)) ? 0.0 : clockCodePeriodNs(written(52));
    beginStream(std::move(s));
}

// --- Trigger ---------------------------------------------------------------------------------

// Source EXT (138 bit 1): the external input's edge (137 bits 6-7), else its level (130 bits 2-3).
// Source LA: the pattern of the nine channels (1 low, 0 high, 2 and 3 any) must hold; with an edge
// channel (137 bits 0-3, the kind in bits 4-5) the trigger is that edge while the pattern holds,
// else the pattern becoming true.
std::int64_t LaInstrument::scan(std::int64_t from, std::int64_t to, bool& rising) {
    const Setup& s = *captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    const std::int64_t armed = capture.plan().armedInstants;
    from = std::max(from, armed);
    if (from >= to)
        return -1;
    auto timeSec = [&](std::int64_t n) { return capture.instantTimeNs(n) * 1e-9; };
    auto always = [](std::int64_t) { return true; };

    if (s.mode & 0x02) {
        auto high = [&](std::int64_t n) { return s.externalHigh(timeSec(n)); };
        const int edgeKind = s.edge >> 6;
        if (edgeKind != 0)
            return Setup::constant(s.inputs.external) ? -1 : scanEdge(from, to, edgeKind, high, always, rising);
        const int level = (s.pattern[2] >> 2) & 3;
        if (level > 1)
            return from == armed ? armed : -1; // any level: at once
        return scanCondition(from, to, armed, [&](std::int64_t n) { return high(n) == (level == 0); });
    }

    std::uint32_t mask = 0, want = 0;
    bool allConstant = true;
    for (int ch = 0; ch < kChannels; ++ch) {
        const int code = (s.pattern[static_cast<std::size_t>(ch / 4)] >> (2 * (ch % 4))) & 3;
        if (code > 1)
            continue;
        mask |= 1u << ch;
        if (code == 0)
            want |= 1u << ch;
        if (!Setup::constant(s.inputs.logic[static_cast<std::size_t>(ch)]))
            allConstant = false;
    }
    auto pattern = [&](std::int64_t n) { return (s.sample(timeSec(n)) & mask) == want; };
    int edgeKind = (s.edge >> 4) & 3;
    const int edgeChannel = s.edge & 0x0F;
    if (edgeChannel >= kChannels)
        edgeKind = 0;
    if (edgeKind == 0) {
        if (allConstant)
            return (from == armed && pattern(armed)) ? armed : -1;
        return scanCondition(from, to, armed, pattern);
    }
    if (Setup::constant(s.inputs.logic[static_cast<std::size_t>(edgeChannel)]))
        return -1;
    return scanEdge(
        from, to, edgeKind, [&](std::int64_t n) { return s.high(edgeChannel, timeSec(n)); }, pattern, rising);
}

// --- Capture memory --------------------------------------------------------------------------

// A word holds channel k of its first sample in bit k and, in double mode, of its second sample in
// bit k + 9.
void LaInstrument::fillWords(std::int64_t first, std::int64_t count, std::uint64_t* out) const {
    std::fill(out, out + count, 0);
    const Setup* setup = captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    if (!setup || !setup->powered)
        return;
    count = std::min(count, capture.wordsWritten() - first);
    if (count <= 0)
        return;
    const int perWord = capture.plan().instantsPerWord;
    const std::int64_t n0 = capture.firstInstant() + first * perWord;
    const std::size_t instants = static_cast<std::size_t>(count * perWord);
    std::vector<double> volts(instants);
    for (int ch = 0; ch < kChannels; ++ch) {
        const Signal& sig = setup->inputs.logic[static_cast<std::size_t>(ch)];
        if (sig.isOpen())
            continue; // an open input reads low
        sig.values(static_cast<double>(capture.plan().startNs), setup->periodNs, n0, instants, volts.data());
        for (std::size_t i = 0; i < instants; ++i) {
            if (!(volts[i] > setup->threshold))
                continue;
            const int lane = static_cast<int>(i % static_cast<std::size_t>(perWord));
            out[i / static_cast<std::size_t>(perWord)] |= std::uint64_t(1) << (ch + kChannels * lane);
        }
    }
}

void LaInstrument::readBulk(std::uint8_t, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) {
    update();
    copyWordBytes(offset, buffer, length, [this](std::int64_t first, std::int64_t count, std::uint64_t* words) {
        fillWords(first, count, words);
    });
}

// --- FIFO stream -----------------------------------------------------------------------------

// A record is the first two bytes of a memory word (channels 0-7, channel 8) and two zero bytes.
std::uint32_t LaInstrument::streamRecord(std::int64_t n) const {
    const Setup& s = streamSetup<Setup>();
    const double tNs = static_cast<double>(streamStartNs()) + static_cast<double>(n) * s.periodNs;
    return s.sample(tNs * 1e-9);
}

} // namespace corvanta::usbsim
