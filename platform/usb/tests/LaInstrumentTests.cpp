// The logic analyzer driven through the logic-analyzer module's register sequences.
#include "LaHost.h"
#include "ScopeTestFixture.h"

#include "usb/sim/LaInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace corvanta;
using namespace corvanta::usbsim;
using lahost::Settings;

namespace {

class LaTest : public ScopeTestFixture<LaInstrument, lahost::Host> {
protected:
    void SetUp() override {
        ScopeTestFixture::SetUp();
        LaInstrument::Inputs quiet; // every input open unless a test connects it
        la->setInputs(quiet);
    }

    std::vector<std::uint8_t> capture(const Settings& s) {
        return ScopeTestFixture::capture(s, lahost::samples(s.memoryNumber));
    }

    // A square wave whose level changes every `half` samples of periodNs, its edges a quarter of a
    // sample off every instant a capture can start on (starts fall on whole nanoseconds).
    static Signal edgesEvery(int half, double periodNs, double high = 3.3) {
        return Signal::square(1e9 / (2.0 * half * periodNs), 0.0, high, 0.5, 0.2469134 / (2.0 * half));
    }

    // Channel ch of word k (normal layout: one sample a word).
    static bool bit(const std::vector<std::uint8_t>& bytes, std::int64_t k, int bitIndex) {
        const std::uint64_t at = static_cast<std::uint64_t>(5 * k + bitIndex / 8);
        return (bytes[at] >> (bitIndex % 8)) & 1;
    }

    std::shared_ptr<LaInstrument>& la = instrument;
};

struct ClockCase {
    int clockCode;
    double periodNs;
    int memoryNumber;
    std::int64_t position;
};

class LaClockTest : public LaTest, public ::testing::WithParamInterface<ClockCase> {};

} // namespace

// A rising-edge trigger on channel 3 of a square wave that changes every 10 samples: the edge lies
// between word P and word P + 1 (the host's time 0), and every other edge falls 10 samples from
// the one before. A constant high channel reads 1, an open one 0, and no bit beyond channel 8 is set.
TEST_P(LaClockTest, EdgeTriggerPutsTheEdgeJustAfterThePositionAtEveryClockAndDepth) {
    const ClockCase c = GetParam();
    la->setLogicInput(3, edgesEvery(10, c.periodNs));
    la->setLogicInput(5, Signal::dc(3.3));
    Settings s;
    s.clockCode = c.clockCode;
    s.memoryNumber = c.memoryNumber;
    s.position = c.position;
    s.edgeChannel = 3;
    s.edgeKind = 1;
    const std::int64_t L = lahost::samples(c.memoryNumber), P = lahost::positionOf(s);
    const auto bytes = capture(s);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(5 * L));
    for (std::int64_t k = 0; k < L; ++k) {
        const bool high = (((k - (P + 1)) % 20 + 20) % 20) < 10;
        ASSERT_EQ(bit(bytes, k, 3), high) << "word " << k;
        ASSERT_TRUE(bit(bytes, k, 5)) << "word " << k;
        ASSERT_FALSE(bit(bytes, k, 7)) << "word " << k;
        ASSERT_EQ(bytes[static_cast<std::size_t>(5 * k + 1)] & 0xFE, 0);
        ASSERT_EQ(bytes[static_cast<std::size_t>(5 * k + 2)] | bytes[static_cast<std::size_t>(5 * k + 3)] |
                      bytes[static_cast<std::size_t>(5 * k + 4)],
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, LaClockTest,
                         ::testing::Values(ClockCase{0x80, 10, 0, -1}, ClockCase{0x91, 200, 1, 100},
                                           ClockCase{0xA0, 1000, 3, 0}, ClockCase{0xD0, 1e6, 0, 2047},
                                           ClockCase{0x82, 40, 2, 6000}));

// Double mode: two samples of 5 ns a word, the earlier one in bits 0-8. The rising edge lies at
// the second sample of word P or at the first of word P + 1.
TEST_F(LaTest, DoubleModeHoldsTwoSamplesAWordAroundTheTrigger) {
    la->setLogicInput(0, edgesEvery(10, 5.0));
    la->setLogicInput(8, Signal::dc(3.3));
    Settings s;
    s.doubleMode = true;
    s.edgeChannel = 0;
    s.edgeKind = 1;
    const std::int64_t L = 2048, P = 1023;
    const auto bytes = capture(s);
    auto high = [&](std::int64_t instant) { return bit(bytes, instant / 2, (instant % 2) * 9); };
    const std::int64_t edge = high(2 * P + 1) ? 2 * P + 1 : 2 * P + 2;
    EXPECT_FALSE(high(edge - 1));
    for (std::int64_t instant = 0; instant < 2 * L; ++instant) {
        ASSERT_EQ(high(instant), ((instant - edge) % 20 + 20) % 20 < 10) << "instant " << instant;
        ASSERT_TRUE(bit(bytes, instant / 2, 8 + (instant % 2) * 9)) << "channel 8 in both samples";
    }
}

// The demo signals at the default capture (100 MHz): channel 0 a 5 MHz clock (a level change every
// 10 samples) and channels 1-4 the counter it steps once a period, on its rising edge.
TEST_F(LaTest, TheDemoCounterStepsOnTheRisingEdgesOfA5MHzClock) {
    la->setInputs(LaInstrument::demoInputs());
    const Settings s;
    const auto bytes = capture(s);
    const std::int64_t L = lahost::samples(s.memoryNumber);
    auto counter = [&](std::int64_t k) {
        int v = 0;
        for (int b = 0; b < 4; ++b)
            v |= bit(bytes, k, 1 + b) << b;
        return v;
    };
    std::vector<std::int64_t> changes, rises, steps;
    for (std::int64_t k = 1; k < L; ++k) {
        if (bit(bytes, k, 0) != bit(bytes, k - 1, 0))
            changes.push_back(k);
        if (bit(bytes, k, 0) && !bit(bytes, k - 1, 0))
            rises.push_back(k);
        if (counter(k) != counter(k - 1)) {
            steps.push_back(k);
            EXPECT_EQ(counter(k), (counter(k - 1) + 1) % 16) << k;
        }
    }
    ASSERT_GT(changes.size(), 150u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR(static_cast<double>(changes[i] - changes[i - 1]), 10.0, 1.0) << changes[i];
    ASSERT_NEAR(static_cast<double>(steps.size()), static_cast<double>(rises.size()), 1.0);
    for (std::int64_t step : steps)
        EXPECT_TRUE(std::any_of(rises.begin(), rises.end(), [step](std::int64_t r) { return std::abs(step - r) <= 1; }))
            << "a step without a rising edge at " << step;
}

// A pattern trigger (channel 1 high and channel 2 low) fires where the pattern becomes true: channel
// 1 rises 50 ms after arming, channel 2 falls 10 samples later. The external input's falling edge
// as the source ignores the channels' pattern.
TEST_F(LaTest, PatternAndExternalTriggersFireWhereTheirConditionBegins) {
    const double burst = static_cast<double>(bus->clock().nowNs()) * 1e-9 + 0.05;
    la->setLogicInput(1, Signal::custom([burst](double t) { return t >= burst + 5.5e-9 ? 3.3 : 0.0; }));
    la->setLogicInput(2, Signal::custom([burst](double t) { return t < burst + 105.5e-9 ? 3.3 : 0.0; }));
    Settings s;
    s.pattern[1] = 0; // high
    s.pattern[2] = 1; // low
    const std::int64_t P = 1023;
    auto bytes = capture(s);
    EXPECT_TRUE(bit(bytes, P + 1, 1) && !bit(bytes, P + 1, 2));
    EXPECT_TRUE(bit(bytes, P, 1) && bit(bytes, P, 2)) << "channel 1 rose ten samples before";
    EXPECT_FALSE(bit(bytes, P - 10, 1));

    la->setExternalInput(Signal::square(1e9 / 300.0, 0.0, 3.3, 0.5, 0.01234567 / 30));
    la->setLogicInput(4, Signal::square(1e9 / 300.0, 0.0, 3.3, 0.5, 0.01234567 / 30));
    s.externalSource = true;
    s.externalEdge = 2; // falling
    bytes = capture(s);
    EXPECT_TRUE(bit(bytes, P, 4));
    EXPECT_FALSE(bit(bytes, P + 1, 4));
    EXPECT_TRUE(bit(bytes, P + 16, 4)) << "the next rising edge 15 samples on";
    EXPECT_FALSE(bit(bytes, P + 15, 4));
}

// The trigger count takes the n-th qualifying edge after arming: five pulses of 10, 20, 30, 40 and
// 50 samples, and count 3 puts the 30-sample pulse at time 0.
TEST_F(LaTest, TriggerCountTakesTheNthEdge) {
    const double burst = static_cast<double>(bus->clock().nowNs()) * 1e-9 + 0.05;
    la->setLogicInput(6, Signal::custom([burst](double t) {
                          const double x = (t - burst) / 10e-9;
                          for (int i = 0; i < 5; ++i)
                              if (x >= 100.0 * i + 0.55 && x < 100.0 * i + 0.55 + 10.0 * (i + 1))
                                  return 3.3;
                          return 0.0;
                      }));
    Settings s;
    s.edgeChannel = 6;
    s.edgeKind = 1;
    s.triggerCount = 3;
    const std::int64_t P = 1023;
    const auto bytes = capture(s);
    for (std::int64_t k = P + 1; k <= P + 30; ++k)
        ASSERT_TRUE(bit(bytes, k, 6)) << "word " << k;
    EXPECT_FALSE(bit(bytes, P, 6));
    EXPECT_FALSE(bit(bytes, P + 31, 6));
}

// Status: waiting (bit 2) from the start, pre-trigger memory full (bit 4) once P + 1 samples are
// in, triggered (bit 5) and finished (bit 0) after a forced trigger, which reports no rising edge
// (bit 6); a rising edge trigger reports bit 6, a falling one does not. The reset clears the force.
TEST_F(LaTest, StatusFollowsTheCaptureAndAForcedTriggerEndsAWaitingOne) {
    Settings s;
    s.pattern[0] = 0;   // channel 0 high: open, never
    s.clockCode = 0xD0; // 1 kHz: the pre-trigger part takes a second
    ASSERT_TRUE(host->arm(s));
    EXPECT_EQ(host->status(), 0x04);
    deviceSleepMs(1100);
    EXPECT_EQ(host->status(), 0x14);
    ASSERT_TRUE(host->write(142, 1));
    EXPECT_EQ(host->status() & 0x25, 0x20);
    EXPECT_EQ(host->waitDone(10) & 0x61, 0x21);
    ASSERT_TRUE(host->reset());
    EXPECT_EQ(la->registerValue(142), 0);
    EXPECT_EQ(host->status(), 0);

    la->setLogicInput(2, edgesEvery(10, 10.0));
    for (int kind : {1, 2, 3}) {
        Settings e;
        e.edgeChannel = 2;
        e.edgeKind = kind;
        ASSERT_TRUE(host->arm(e));
        const int st = host->waitDone();
        ASSERT_GT(st, 0);
        if (kind != 3) {
            EXPECT_EQ(st & 0x40, kind == 1 ? 0x40 : 0) << "edge kind " << kind;
        }
    }
}

// The threshold converter decides what a level reads: 1.5 V is high at code 128 (1.24 V) and low
// at code 200 (1.93 V); the presets' codes put a 3.3 V logic high above the threshold of a 5 V
// family only because the comparators see half the converter's voltage.
TEST_F(LaTest, ThresholdConverterDecidesTheLevel) {
    la->setLogicInput(0, Signal::dc(1.5));
    la->setLogicInput(1, Signal::dc(3.3));
    Settings s;
    s.dacCode = 128;
    auto bytes = capture(s);
    EXPECT_TRUE(bit(bytes, 5, 0));
    s.dacCode = 200;
    bytes = capture(s);
    EXPECT_FALSE(bit(bytes, 5, 0));
    s.dacCode = 255; // "TTL(5V)": 4.93 V at the converter
    bytes = capture(s);
    EXPECT_TRUE(bit(bytes, 5, 1));
    EXPECT_DOUBLE_EQ(LaInstrument::thresholdVolts(255), 255 * 4.95 / 512);
}

// The external clock samples on its rising (0x09) or falling (0x08) edges; a channel toggling at
// half the clock's rate alternates from sample to sample either way. Without a clock the capture
// never takes a sample.
TEST_F(LaTest, ExternalClockSamplesOnTheChosenEdge) {
    la->setClockInput(Signal::square(1e6, 0.0, 3.3));
    la->setLogicInput(0, Signal::square(0.5e6, 0.0, 3.3, 0.5, 0.125));
    for (int code : {0x09, 0x08}) {
        Settings s;
        s.clockCode = code;
        const auto bytes = capture(s);
        for (std::int64_t k = 1; k < 2048; ++k)
            ASSERT_NE(bit(bytes, k, 0), bit(bytes, k - 1, 0)) << "code " << code << " word " << k;
    }
    la->setClockInput(Signal());
    Settings s;
    s.clockCode = 0x09;
    ASSERT_TRUE(host->arm(s));
    deviceSleepMs(100);
    EXPECT_EQ(host->status(), 0x04) << "waiting, nothing sampled";
}

// The FIFO stream delivers one group a sample period: a status byte and four data bytes, channels
// 0-7 in the first and channel 8 in bit 0 of the second. An empty FIFO's status is 0x04 and its
// group four zero bytes.
TEST_F(LaTest, FifoStreamDeliversOneRecordASamplePeriod) {
    la->setLogicInput(0, Signal::dc(3.3));
    la->setLogicInput(3, Signal::dc(3.3));
    la->setLogicInput(8, Signal::dc(3.3));
    Settings s;
    s.clockCode = 0xE1; // 50 Hz
    ASSERT_TRUE(host->reset() && host->config(s) && host->enable() && host->start(true));
    EXPECT_EQ(host->ctrl, 0x42);
    deviceSleepMs(2000);
    unsigned char fifo = 0;
    ASSERT_TRUE(usb->ReadEPPByte(171, &fifo));
    EXPECT_EQ(fifo & 0x05, 0) << "data present";
    ASSERT_TRUE(host->control(host->ctrl | 0x10) && host->control(host->ctrl & ~0x10));
    ASSERT_TRUE(usb->WriteEPPAddress(170));
    int records = 0;
    for (;;) {
        unsigned char g[5];
        for (unsigned char& b : g)
            ASSERT_TRUE(usb->ReadEPPByte(&b));
        if ((g[0] & 0x04) || ((g[0] & 0x01) && !(g[0] & 0x0A))) {
            EXPECT_EQ(g[0], 0x04);
            EXPECT_EQ(g[1] | g[2] | g[3] | g[4], 0);
            break;
        }
        ++records;
        ASSERT_EQ(g[1], 0x09);
        ASSERT_EQ(g[2], 0x01);
        ASSERT_EQ(g[3] | g[4], 0);
    }
    EXPECT_GE(records, 100);
    EXPECT_LE(records, 106) << "and the few that came while the FIFO was read";
}

// What the analyzer does not have fails: the oscilloscopes' trigger-time, counter and id registers,
// EEPROM blocks, relays and converters; a bulk read longer than the memory.
TEST_F(LaTest, BadRequestsFail) {
    unsigned char v = 0;
    for (int reg : {16, 35, 39, 48, 131, 25})
        EXPECT_FALSE(usb->ReadEPPByte(static_cast<unsigned char>(reg), &v)) << "register " << reg;
    EXPECT_FALSE(usb->WriteEPPByte(131, 0));
    EXPECT_TRUE(usb->WriteEPPByte(24, 77));
    EXPECT_TRUE(usb->ReadEPPByte(24, &v));
    EXPECT_EQ(v, 77);
    std::uint8_t page[16] = {};
    EXPECT_FALSE(usb->Read_USB_EEPROM_Data(0, 1, 0, page));
    EXPECT_FALSE(usb->Set_OSCO_Relay(0x22));
    EXPECT_FALSE(usb->Set_DA_I2C_Data(1, 0, 0, 1, 100));
    ASSERT_TRUE(usb->WriteEPPByte(53, 10));
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    EXPECT_FALSE(usb->BulkReadEPPHeader(5 * 2097152 + 5));
    EXPECT_TRUE(usb->BulkReadEPPHeader(5 * 2097152));
}

// Hot-plug: an unplug kills the handle mid-capture, a fault rule can unplug on the bulk read, and
// the default instrument list attaches one analyzer.
TEST_F(LaTest, UnplugMidCaptureAndTheModelByName) {
    Settings s;
    s.pattern[0] = 0; // waits
    ASSERT_TRUE(host->arm(s));
    bus->unplug(*la);
    EXPECT_EQ(host->status(), -1);
    ASSERT_TRUE(bus->plug(la));
    ASSERT_TRUE(host->open(la->usbId()));
    ASSERT_TRUE(host->arm(Settings{}));
    ASSERT_GT(host->waitDone(), 0);
    bus->faults().unplugOn(UsbOp::BulkRead);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(host->readOut(bytes, 2048));
    EXPECT_TRUE(bus->instruments().empty());

    auto other = SimBus::makeVirtual();
    EXPECT_TRUE(attachInstruments(*other, parseInstrumentSetting("")).empty());
    int analyzers = 0;
    for (const auto& i : other->instruments())
        if (i->modelName() == "la") {
            ++analyzers;
            EXPECT_EQ(i->identity().productString, "USB-YLA-407");
        }
    EXPECT_EQ(analyzers, 1);
}
