#include "usb/sim/MsoInstrument.h"

#include "usb/UsbDeviceId.h"
#include "usb/sim/ClockCodes.h"
#include "usb/sim/Noise.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/TriggerScan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace corvanta::usbsim {

namespace {

// The amplifier's gain from its relays (bits 1, 2, 3 and 7 of the relay byte).
double amplifierGain(std::uint8_t relays) {
    switch (relays & 0x8E) {
    case 0x02:
        return 2.0;
    case 0x06:
        return 5.0;
    case 0x86:
        return 10.0;
    case 0x8A:
        return 20.0;
    case 0x8E:
        return 50.0;
    default:
        return 1.0;
    }
}

// The input divider from relays B and C; 0 when neither connects the input (ground).
double inputDivider(std::uint8_t relays) {
    switch (relays & 0x30) {
    case 0x30:
        return 100.0;
    case 0x10:
        return 10.0;
    case 0x20:
        return 1.0;
    default:
        return 0.0;
    }
}

int adcCode(double ad) {
    double c = 512.0 + 1024.0 * ad;
    if (!(c >= 0.0))
        return 0;
    return c >= 1023.0 ? 1023 : static_cast<int>(c); // truncation is floor here
}

} // namespace

// Everything a capture (or the FIFO stream) needs, taken when it starts.
struct MsoInstrument::Setup : ScopeSetup {
    Inputs inputs;
    bool analogPowered = false;
    double gain = 0.0;     // AD-relative units per input volt; 0 with the input grounded
    double acShift = 0.0;  // volts that AC coupling removes
    double offsetAd = 0.0; // converter input without signal and noise
    double noiseAd = 0.0;
    double triggerAd = 0.0; // comparator level, its offset included
    double thresholdA = 0.0;
    double thresholdB = 0.0;
    Layout layout = Layout::Normal;
    std::array<std::uint8_t, 5> pattern{};
    std::uint8_t edge = 0;
    std::uint8_t mode = 0;

    double analogAt(double tNs, std::int64_t n) const {
        if (!analogPowered)
            return -0.5;
        double v = offsetAd + noiseAd * unitNoise(seed, static_cast<std::uint64_t>(n));
        if (gain != 0.0)
            v += gain * (inputs.analog.value(tNs * 1e-9) - acShift);
        return v;
    }
    double logicVolts(int ch, double tSec) const {
        const Signal& s = inputs.logic[static_cast<std::size_t>(ch)];
        if (s.isOpen())
            return ch < 9 ? kOpenLevelPodA : kOpenLevelPodB;
        return s.value(tSec);
    }
    double threshold(int ch) const { return ch < 9 ? thresholdA : thresholdB; }
    bool logicHigh(int ch, double tSec) const { return analogPowered && logicVolts(ch, tSec) > threshold(ch); }
    std::uint32_t pod(int first, double tSec) const {
        std::uint32_t bits = 0;
        for (int i = 0; i < 9; ++i)
            if (logicHigh(first + i, tSec))
                bits |= 1u << i;
        return bits;
    }
    bool externalHigh(double tSec) const { return inputs.external.value(tSec) > kExternalThreshold; }
    // The analog values the trigger comparator can see (known for the described shapes).
    bool analogBoundsKnown() const {
        return !analogPowered || gain == 0.0 || inputs.analog.shape() != Signal::Shape::Custom;
    }
    double lowestAd() const {
        if (!analogPowered)
            return -0.5;
        return offsetAd + gain * (inputs.analog.minimum() - acShift) - kUnitNoiseBound * noiseAd;
    }
    double highestAd() const {
        if (!analogPowered)
            return -0.5;
        return offsetAd + gain * (inputs.analog.maximum() - acShift) + kUnitNoiseBound * noiseAd;
    }
};

MsoInstrument::Identity MsoInstrument::defaultIdentity(int instance) {
    Identity id;
    id.vendorId = usbids::kVendorId;
    id.productId = usbids::kProductMso;
    // The display name shows the first seven serial bytes, so instances differ there too.
    id.serial = {0x0A,
                 0x01,
                 0x03,
                 0x07,
                 0x00,
                 0x01,
                 static_cast<std::uint8_t>(0x02 + instance),
                 static_cast<std::uint8_t>(instance)};
    id.productString = "USB-MSO-3700-128";
    return id;
}

MsoInstrument::Inputs MsoInstrument::demoInputs() {
    Inputs in;
    in.analog = Signal::sine(kDemoSineHz, kDemoSineVolts);
    // Pod A: a clock and the counter it drives; pod B: two slower clocks and a slower counter.
    in.logic[0] = Signal::square(0.5 / kDemoCounterStepA, 0.0, 3.3);
    for (int bit = 0; bit < 8; ++bit)
        in.logic[static_cast<std::size_t>(1 + bit)] = Signal::counterBit(kDemoCounterStepA, bit, 0.0, 3.3);
    in.logic[9] = Signal::square(500e3, 0.0, 3.3);
    in.logic[10] = Signal::square(1e6, 0.0, 3.3);
    for (int bit = 0; bit < 7; ++bit)
        in.logic[static_cast<std::size_t>(11 + bit)] = Signal::counterBit(kDemoCounterStepB, bit, 0.0, 3.3);
    in.external = Signal::square(100e3, 0.0, 3.3);
    return in;
}

std::shared_ptr<MsoInstrument> MsoInstrument::create(SimBus& bus) {
    return std::make_shared<MsoInstrument>(defaultIdentity(bus.nextInstanceNumber()));
}

std::shared_ptr<MsoInstrument> MsoInstrument::createLogicDisconnected(SimBus& bus) {
    auto instrument = create(bus);
    instrument->disconnectLogicInputs();
    return instrument;
}

MsoInstrument::Errors MsoInstrument::unitErrors(const std::array<std::uint8_t, 8>& serial) {
    Errors e;
    double* fields[] = {&e.offsetAfterAmplifier, &e.offsetBeforeAmplifier,
                        &e.offsetConverterGain,  &e.triggerComparatorOffset,
                        &e.thresholdA,           &e.thresholdB};
    std::uint64_t which = 0;
    for (double* field : fields)
        *field *= unitErrorFactor(serial, which++);
    return e;
}

MsoInstrument::MsoInstrument(Identity identity)
    : ScopeInstrument(std::move(identity), Traits{.eepromBlocks = 2,
                                                  .smallestMemoryWords = 8192,
                                                  .largestMemoryCode = 8,
                                                  .bytesPerWord = 5, // 40 bits: pods and analog value
                                                  .bytesPerRecord = 4,
                                                  .noiseCodes = 1.5,
                                                  .seedBase = 0x4D534F}),
      m_inputs(demoInputs()), m_errors(unitErrors(this->identity().serial)) {}

MsoInstrument::~MsoInstrument() = default;

// --- Settings of the simulation --------------------------------------------------------------

void MsoInstrument::setInputs(const Inputs& inputs) {
    std::lock_guard lock(m_mutex);
    m_inputs = inputs;
}

MsoInstrument::Inputs MsoInstrument::inputs() const {
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

void MsoInstrument::setAnalogInput(const Signal& signal) {
    std::lock_guard lock(m_mutex);
    m_inputs.analog = signal;
}

void MsoInstrument::setLogicInput(int channel, const Signal& signal) {
    std::lock_guard lock(m_mutex);
    if (channel >= 0 && channel < kLogicChannels)
        m_inputs.logic[static_cast<std::size_t>(channel)] = signal;
}

void MsoInstrument::disconnectLogicInputs() {
    std::lock_guard lock(m_mutex);
    m_inputs.logic.fill(Signal::open());
}

void MsoInstrument::setExternalInput(const Signal& signal) {
    std::lock_guard lock(m_mutex);
    m_inputs.external = signal;
}

void MsoInstrument::setErrors(const Errors& errors) {
    std::lock_guard lock(m_mutex);
    m_errors = errors;
}

MsoInstrument::Errors MsoInstrument::errors() const {
    std::lock_guard lock(m_mutex);
    return m_errors;
}

void MsoInstrument::setFastClockIs400MHz(bool on) {
    std::lock_guard lock(m_mutex);
    m_fast400 = on;
}

std::uint8_t MsoInstrument::relays() const {
    std::lock_guard lock(m_mutex);
    return m_relays;
}

// --- Analog supply ---------------------------------------------------------------------------

void MsoInstrument::onAnalogPower(bool) {
    m_relays = 0;
    resetConverters();
}

bool MsoInstrument::frontEndPowered() const {
    return analogPowered();
}

// --- Relays ----------------------------------------------------------------------------------

bool MsoInstrument::setRelays(const std::uint8_t* bytes, int count) {
    if (count != 1)
        return false;
    m_relays = bytes[0];
    return true;
}

bool MsoInstrument::getRelay(std::uint8_t& value) {
    value = m_relays;
    return true;
}

// --- Registers -------------------------------------------------------------------------------

bool MsoInstrument::isWritable(std::uint8_t reg) const {
    return reg == 32 || reg == 52 || reg == 53 || reg == 55 || (reg >= 96 && reg <= 103) ||
           (reg >= 128 && reg <= 132) || reg == 137 || reg == 138 || (reg >= 140 && reg <= 143);
}

bool MsoInstrument::isReadOnly(std::uint8_t reg) const {
    return reg == 16 || (reg >= 33 && reg <= 41) || (reg >= 48 && reg <= 50) || reg == 170 || reg == 171;
}

// The device id, and beside the trigger time the tap count (34) and an unused byte (38).
bool MsoInstrument::readModelRegister(std::uint8_t reg, std::uint8_t& value) {
    switch (reg) {
    case 16:
        value = kDeviceId;
        return true;
    case 34: {
        update();
        const std::uint32_t fine = triggerTimeFineCode();
        int n = 0;
        while (n < 24 && (fine >> n & 1))
            ++n;
        value = static_cast<std::uint8_t>(n & 0x7F);
        return true;
    }
    case 38:
        update();
        value = 0;
        return true;
    default:
        return false;
    }
}

// --- Capture and stream set-up ---------------------------------------------------------------

std::shared_ptr<MsoInstrument::Setup> MsoInstrument::makeSetup() const {
    auto s = std::make_shared<Setup>();
    s->inputs = m_inputs;
    s->analogPowered = analogPowered();
    double divider = inputDivider(m_relays);
    double amplifier = amplifierGain(m_relays);
    s->gain = divider > 0.0 ? amplifier / divider : 0.0;
    s->acShift = (divider > 0.0 && (m_relays & 0x40)) ? m_inputs.analog.mean() : 0.0;
    // The converters are 10-bit: bits 2-11 of the word. Mask 1 is the trigger level, 2 the DC
    // offset, 4 and 8 the thresholds of pods A and B.
    auto level10 = [this](int mask) { return converterWord(mask) >> 2; };
    double offsetVolts = level10(2) / 409.6 - 1.25;
    s->offsetAd = offsetVolts * (1.0 + m_errors.offsetConverterGain) + m_errors.offsetAfterAmplifier +
                  m_errors.offsetBeforeAmplifier * amplifier;
    s->noiseAd = noiseCodes() / 1024.0;
    s->triggerAd = level10(1) / 409.6 - 1.25 + m_errors.triggerComparatorOffset;
    double dacA = level10(4) / 1024.0 * 18.75 - 9.375;
    double dacB = level10(8) / 1024.0 * 18.75 - 9.375;
    // Pod A's comparators see 0.5 V less the converter's voltage; pod B's reference has a
    // gain of 1 / 0.7.
    s->thresholdA = kOpenLevelPodA + m_errors.thresholdA - dacA;
    s->thresholdB = m_errors.thresholdB - dacB / 0.7;
    s->depthWords = memoryWords();
    for (int i = 0; i < 5; ++i)
        s->pattern[static_cast<std::size_t>(i)] = written(static_cast<std::uint8_t>(128 + i));
    s->edge = written(137);
    s->mode = written(138);
    return s;
}

void MsoInstrument::startCapture() {
    auto s = makeSetup();
    const std::int64_t now = nowNs();
    const std::uint8_t code = written(52);

    AcquisitionPlan plan;
    plan.startNs = now;
    if (code == 8 || code == 9) {
        const Signal& clock = m_inputs.external;
        double first = clock.nextCrossing(static_cast<double>(now) * 1e-9, kExternalThreshold, code == 8);
        if (clock.frequencyHz() > 0.0 && first >= 0.0) {
            plan.startNs = static_cast<std::int64_t>(std::ceil(first * 1e9));
            s->periodNs = 1e9 / clock.frequencyHz();
        }
    } else if (written(55) == 1) {
        s->layout = Layout::Double;
        s->periodNs = clockCodePeriodNs(code) / 2.0;
    } else if (m_fast400 && code == 0x80) {
        s->layout = Layout::Fast400;
        s->periodNs = 2.5;
    } else {
        s->periodNs = clockCodePeriodNs(code);
    }
    plan.periodNs = s->periodNs;

    const std::int64_t position = planFromRegisters(plan, s->depthWords);
    switch (s->layout) {
    case Layout::Normal:
        plan.instantsPerWord = 1;
        plan.armedInstants = position + 1;
        break;
    case Layout::Double:
        plan.instantsPerWord = 2;
        plan.armedInstants = 2 * position + 1;
        break;
    case Layout::Fast400:
        plan.instantsPerWord = 4;
        plan.armedInstants = 4 * (position + 1);
        break;
    }
    plan.triggerCount = (written(138) & 0x40) ? triggerCountRegisters() : 1;
    beginCapture(std::move(s), plan);
}

void MsoInstrument::startStream() {
    auto s = makeSetup();
    // An external clock gives the stream no sample period: it stays empty.
    s->periodNs = (written(52) == 8 || written(52) == 9) ? 0.0 : clockCodePeriodNs(written(52));
    beginStream(std::move(s));
}

// --- Capture and trigger ---------------------------------------------------------------------

std::int64_t MsoInstrument::scan(std::int64_t from, std::int64_t to, bool& rising) {
    const Setup& s = *captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    const AcquisitionPlan& plan = capture.plan();
    const std::int64_t armed = plan.armedInstants;
    const int source = (s.mode >> 4) & 3;
    if (source == 3)
        return -1;
    from = std::max(from, armed); // no trigger looks back beyond one instant
    if (from >= to)
        return -1;
    auto timeNs = [&](std::int64_t n) { return capture.instantTimeNs(n); };

    // Level and edge triggers on one input, as a function giving its state at an instant.
    auto oneInput = [&](auto high, int edgeKind, int levelCode) -> std::int64_t {
        if (edgeKind == 0) {
            if (levelCode != 0 && levelCode != 1)
                return from == armed ? armed : -1; // any level: at once
            const bool want = levelCode == 1;
            return scanCondition(from, to, armed, [&](std::int64_t n) { return high(n) == want; });
        }
        return scanEdge(
            from, to, edgeKind, high, [](std::int64_t) { return true; }, rising);
    };

    if (source == 1) {
        int edgeKind = s.mode & 3;
        int levelCode = (s.pattern[4] >> 4) & 3;
        // A level beyond everything the input can reach: decide without scanning.
        if (!s.analogBoundsKnown()) {
            // a custom signal: scan
        } else if (s.triggerAd + kComparatorHysteresis / 2 >= s.highestAd()) {
            if (edgeKind != 0 || levelCode == 1)
                return -1;
        } else if (s.triggerAd - kComparatorHysteresis / 2 < s.lowestAd()) {
            if (edgeKind != 0 || levelCode == 0)
                return -1;
            return from == armed ? armed : -1;
        }
        HysteresisComparator comparator(s.triggerAd, kComparatorHysteresis, 4096,
                                        [&](std::int64_t n) { return s.analogAt(timeNs(n), n); });
        return oneInput(std::ref(comparator), edgeKind, levelCode);
    }
    if (source == 2) {
        int edgeKind = (s.mode >> 2) & 3;
        int levelCode = (s.pattern[4] >> 6) & 3;
        return oneInput([&](std::int64_t n) { return s.externalHigh(timeNs(n) * 1e-9); }, edgeKind, levelCode);
    }

    // The logic pattern over the 18 channels and the analog and external inputs, with an
    // optional edge on one channel.
    struct Term {
        int input; // 0..17 logic, 18 analog, 19 external
        bool high;
    };
    Term terms[20];
    int termCount = 0;
    bool allConstant = true;
    for (int input = 0; input < 20; ++input) {
        int code = (s.pattern[static_cast<std::size_t>(input / 4)] >> (2 * (input % 4))) & 3;
        if (code > 1)
            continue;
        terms[termCount++] = {input, code == 1};
        const Signal& sig = input < 18 ? s.inputs.logic[static_cast<std::size_t>(input)]
                                       : (input == 18 ? s.inputs.analog : s.inputs.external);
        if (!(sig.isOpen() || sig.shape() == Signal::Shape::Dc) || input == 18)
            allConstant = false;
    }
    int edgeKind = s.edge >> 6;
    int edgeChannel = s.edge & 0x3F;
    if (edgeKind == 0 || edgeChannel >= kLogicChannels)
        edgeKind = 0;
    auto inputHigh = [&](int input, std::int64_t n) {
        double t = timeNs(n);
        if (input < 18)
            return s.logicHigh(input, t * 1e-9);
        if (input == 18)
            return s.analogAt(t, n) > s.triggerAd;
        return s.externalHigh(t * 1e-9);
    };
    auto pattern = [&](std::int64_t n) {
        for (int i = 0; i < termCount; ++i)
            if (inputHigh(terms[i].input, n) != terms[i].high)
                return false;
        return true;
    };
    if (edgeKind == 0) {
        if (allConstant)
            return (from == armed && pattern(armed)) ? armed : -1;
        return scanCondition(from, to, armed, pattern);
    }
    const Signal& edgeSignal = s.inputs.logic[static_cast<std::size_t>(edgeChannel)];
    if (edgeSignal.isOpen() || edgeSignal.shape() == Signal::Shape::Dc)
        return -1;
    return scanEdge(
        from, to, edgeKind, [&](std::int64_t n) { return inputHigh(edgeChannel, n); }, pattern, rising);
}

// The trigger's place in time, in the form the host reads back: a thermometer code of 0.435 ns
// taps and a count of 10 ns periods such that, with the instant at the trigger position at
// -period + 20 + 0.435 x taps + 10 x periods, the crossing lies at time 0.
double MsoInstrument::triggerTimeNs() const {
    const Setup& s = *captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    const std::int64_t j = capture.triggerInstant();
    const double period = s.periodNs;
    // The host takes the instant at the trigger position for the trigger instant; in double
    // mode the edge may lie one instant later.
    const double reference = capture.instantTimeNs(capture.referenceInstant());
    double late = reference - capture.instantTimeNs(j); // from the crossing to the reference
    if (!capture.forced() && j >= 1 && period > 0.0) {
        const double t1 = capture.instantTimeNs(j - 1), t2 = capture.instantTimeNs(j);
        const int source = (s.mode >> 4) & 3;
        auto crossing = [&](const Signal& sig, double level) {
            double tc = sig.nextCrossing(t1 * 1e-9, level, capture.risingEdge()) * 1e9;
            if (tc > t1 && tc <= t2)
                late = reference - tc;
        };
        if (source == 1 && (s.mode & 3) != 0) {
            // The comparator switched past its hysteresis; the crossing is where the input passed
            // the level itself.
            auto at = [&](std::int64_t n) { return s.analogAt(capture.instantTimeNs(n), n); };
            const std::int64_t k = crossingInstant(j, s.triggerAd, capture.risingEdge(), at);
            const double a = at(k - 1), b = at(k);
            if (b != a)
                late = reference - capture.instantTimeNs(k) +
                       (1.0 - std::clamp((s.triggerAd - a) / (b - a), 0.0, 1.0)) * period;
        } else if (source == 2 && ((s.mode >> 2) & 3) != 0) {
            crossing(s.inputs.external, kExternalThreshold);
        } else if (source == 0 && (s.edge >> 6) != 0 && (s.edge & 0x3F) < kLogicChannels) {
            int ch = s.edge & 0x3F;
            crossing(s.inputs.logic[static_cast<std::size_t>(ch)], s.threshold(ch));
        }
    }
    return late + period - 20.0;
}

// --- Capture memory --------------------------------------------------------------------------

void MsoInstrument::fillWords(std::int64_t first, std::int64_t count, std::uint64_t* out) const {
    std::fill(out, out + count, 0);
    const Setup* setup = captureSetup<Setup>();
    const Acquisition& capture = this->capture();
    if (!setup)
        return;
    count = std::min(count, capture.wordsWritten() - first);
    if (count <= 0)
        return;
    const Setup& s = *setup;
    const int perWord = capture.plan().instantsPerWord;
    const std::int64_t n0 = capture.firstInstant() + first * perWord;
    const std::size_t instants = static_cast<std::size_t>(count * perWord);
    const double start = static_cast<double>(capture.plan().startNs);
    std::vector<double> volts(instants);

    // Logic channels: the bit of instant i goes to word i / perWord at the lane's place.
    const int channels = s.layout == Layout::Fast400 ? 9 : kLogicChannels;
    for (int ch = 0; ch < channels; ++ch) {
        const Signal& sig = s.inputs.logic[static_cast<std::size_t>(ch)];
        if (sig.isOpen())
            std::fill(volts.begin(), volts.end(), ch < 9 ? kOpenLevelPodA : kOpenLevelPodB);
        else
            sig.values(start, s.periodNs, n0, instants, volts.data());
        const double threshold = s.threshold(ch);
        for (std::size_t i = 0; i < instants; ++i) {
            if (!s.analogPowered || !(volts[i] > threshold))
                continue;
            const std::size_t lane = i % static_cast<std::size_t>(perWord);
            const int bit = s.layout == Layout::Normal   ? ch
                            : s.layout == Layout::Double ? ch + 18 * static_cast<int>(lane)
                                                         : ch + 9 * static_cast<int>(lane);
            out[i / static_cast<std::size_t>(perWord)] |= std::uint64_t(1) << bit;
        }
    }
    if (s.layout != Layout::Normal)
        return;
    if (s.analogPowered && s.gain != 0.0)
        s.inputs.analog.values(start, s.periodNs, n0, instants, volts.data());
    for (std::size_t i = 0; i < instants; ++i) {
        const std::int64_t n = n0 + static_cast<std::int64_t>(i);
        double v = -0.5;
        if (s.analogPowered) {
            v = s.offsetAd + s.noiseAd * unitNoise(s.seed, static_cast<std::uint64_t>(n));
            if (s.gain != 0.0)
                v += s.gain * (volts[i] - s.acShift);
        }
        out[i] |= static_cast<std::uint64_t>(adcCode(v)) << 18;
    }
}

void MsoInstrument::readBulk(std::uint8_t, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) {
    update();
    copyWordBytes(offset, buffer, length, [this](std::int64_t first, std::int64_t count, std::uint64_t* words) {
        fillWords(first, count, words);
    });
}

// --- Roll FIFO and frequency counter ---------------------------------------------------------

// A record is bits 0-31 of the normal word: the pods and the analog value.
std::uint32_t MsoInstrument::streamRecord(std::int64_t n) const {
    const Setup& s = streamSetup<Setup>();
    double tNs = static_cast<double>(streamStartNs()) + n * s.periodNs;
    return s.pod(0, tNs * 1e-9) | s.pod(9, tNs * 1e-9) << 9 |
           static_cast<std::uint32_t>(adcCode(s.analogAt(tNs, n))) << 18;
}

// The counter counts the analog comparator (it switches high past the upper edge of its
// hysteresis), the external input, or with the logic source the edge channel (channel 0 without
// one), every crossing in its gate as the signal gives them. Its inputs hang on the analog supply.
std::optional<std::int64_t> MsoInstrument::gateCrossings(double g0, double g1) const {
    if (!analogPowered())
        return std::nullopt;
    auto s = makeSetup();
    std::int64_t count = 0;
    switch ((s->mode >> 4) & 3) {
    case 1:
        if (s->gain > 0.0)
            count = s->inputs.analog.risingCrossings(
                g0, g1, (s->triggerAd + kComparatorHysteresis / 2 - s->offsetAd) / s->gain + s->acShift);
        break;
    case 2:
        count = s->inputs.external.risingCrossings(g0, g1, kExternalThreshold);
        break;
    case 0: {
        int ch = (s->edge >> 6) != 0 && (s->edge & 0x3F) < kLogicChannels ? (s->edge & 0x3F) : 0;
        const Signal& sig = s->inputs.logic[static_cast<std::size_t>(ch)];
        if (!sig.isOpen())
            count = sig.risingCrossings(g0, g1, s->threshold(ch));
        break;
    }
    default:
        break;
    }
    return count;
}

} // namespace corvanta::usbsim
