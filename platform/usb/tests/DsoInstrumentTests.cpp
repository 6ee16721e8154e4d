// The two-channel oscilloscope driven through the host's register sequences.
#include "DsoHost.h"
#include "ScopeTestFixture.h"

#include "usb/DeviceNotifications.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvanta;
using namespace corvanta::usbsim;
using dsohost::Settings;

namespace {

class DsoTest : public ScopeTestFixture<DsoInstrument, dsohost::Host> {
protected:
    // One capture of the whole memory.
    std::vector<std::uint8_t> capture(const Settings& s) {
        return ScopeTestFixture::capture(s, dsohost::samples(s.memoryNumber));
    }

    // Reads the hardware trigger time and gives the time of instant `reference` under the
    // host's formula.
    double referenceTime(double step, double instantsBefore) {
        TriggerTime t;
        readTriggerTime(t);
        return std::trunc(t.taps * 0.435 - instantsBefore * step + 15) + (t.coarse ? 10.0 * t.coarse : 0.0);
    }

    std::shared_ptr<DsoInstrument>& dso = instrument; // the instrument under test, by its model's name
};

struct SquareCase {
    int memoryNumber;
    std::int64_t position;
    int source;
    int condition;
};

class DsoSquareTest : public DsoTest, public ::testing::WithParamInterface<SquareCase> {};

} // namespace

// A 100 kHz square wave on both channels (CH2 inverted), sampled at 10 MHz: the edges are
// 50 samples apart, with the triggering edge between sample P and sample P + 1.
TEST_P(DsoSquareTest, SquareWaveDecodesToItsEdgesAroundTheTriggerPosition) {
    const SquareCase c = GetParam();
    dso->setChannelInput(0, Signal::square(100e3, -1.0, 1.0));
    dso->setChannelInput(1, Signal::square(100e3, 0.5, -0.5));
    Settings s;
    s.memoryNumber = c.memoryNumber;
    s.position = c.position;
    s.source = c.source;
    s.condition = c.condition;
    const std::int64_t L = dsohost::samples(c.memoryNumber), P = dsohost::positionOf(s);
    auto bytes = capture(s);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(2 * L));
    // The trigger channel rises at P + 1 for a rising trigger: CH1 is then high, CH2 low.
    bool ch1HighAfter = (c.condition == 3) == (c.source == 0);
    for (std::int64_t k = 0; k < L; ++k) {
        std::int64_t phase = ((k - (P + 1)) % 100 + 100) % 100;
        bool ch1High = (phase < 50) == ch1HighAfter;
        int ch1 = bytes[static_cast<std::size_t>(2 * k)], ch2 = bytes[static_cast<std::size_t>(2 * k + 1)];
        ASSERT_TRUE(ch1High ? ch1 > 145 : ch1 < 111) << "sample " << k << " CH1 " << ch1;
        ASSERT_TRUE(ch1High ? ch2 < 124 : ch2 > 132) << "sample " << k << " CH2 " << ch2;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, DsoSquareTest,
                         ::testing::Values(SquareCase{0, -1, 0, 3}, SquareCase{1, 100, 0, 4}, SquareCase{2, 6000, 1, 3},
                                           SquareCase{6, 65535, 1, 4}, SquareCase{0, 0, 0, 3}));

// Double mode: both converters sample CH1; byte 2k + 1 holds the earlier instant of pair k,
// byte 2k the later. The triggering edge lies at instant 2P + 1 or the one after it.
TEST_F(DsoTest, DoubleModeInterleavesCh1WithTheEarlierSampleInTheOddByte) {
    dso->setChannelInput(0, Signal::square(1e6, -1.0, 1.0)); // 200 instants of 5 ns
    Settings s;
    s.rateCode = 25;
    const std::int64_t L = 2048, P = 1023;
    auto bytes = capture(s);
    auto high = [&](std::int64_t instant) {
        std::size_t byte = static_cast<std::size_t>(instant % 2 == 0 ? instant + 1 : instant - 1);
        return bytes[byte] > 128;
    };
    std::int64_t edge = high(2 * P + 1) ? 2 * P + 1 : 2 * P + 2;
    EXPECT_FALSE(high(edge - 1));
    EXPECT_TRUE(high(edge));
    for (std::int64_t instant = 0; instant < 2 * L; ++instant)
        ASSERT_EQ(high(instant), ((instant - edge) % 200 + 200) % 200 < 100) << "instant " << instant;

    // On a flat input the two converters differ by the lane offset.
    dso->setChannelInput(0, Signal::dc(0.0));
    s.condition = 0;
    bytes = capture(s);
    double later = 0, earlier = 0;
    for (std::int64_t k = 0; k < L; ++k) {
        later += bytes[static_cast<std::size_t>(2 * k)];
        earlier += bytes[static_cast<std::size_t>(2 * k + 1)];
    }
    EXPECT_NEAR((earlier - later) / L, dso->errors().laneOffset * 256, 0.3);
}

TEST_F(DsoTest, GroundedChannelShowsItsOffsetLevelAndAcCouplingRemovesTheMean) {
    dso->setErrors(DsoInstrument::Errors{{0, 0}, {0, 0}, {0, 0}, {0, 0}, 0});
    dso->setNoise(0);
    dso->setChannelInput(0, Signal::sine(1000.0, 1.0, 2.0));
    dso->setChannelInput(1, Signal::square(5000.0, 1.0, 3.0));
    Settings s;
    s.condition = 0;
    s.ch[0].coupling = 0;
    s.ch[0].dcOffset = 0.25;
    s.ch[1].vdiv = 1; // 2 V/div: 0.05 converter volts per input volt
    s.ch[1].coupling = 2;
    auto bytes = capture(s);
    const double offsetVolts = dsohost::dacCode(0.25) / 4096.0 * 2.5 - 1.25; // as the converter makes it
    const int grounded = 128 + static_cast<int>(std::floor(256 * offsetVolts));
    double mean2 = 0;
    for (std::int64_t k = 0; k < 2048; ++k) {
        ASSERT_EQ(bytes[static_cast<std::size_t>(2 * k)], grounded) << "GND: the DC offset alone";
        mean2 += bytes[static_cast<std::size_t>(2 * k + 1)];
    }
    // 2048 samples at 100 ns are 0.2 ms: one whole period of the 5 kHz square wave
    EXPECT_NEAR(mean2 / 2048, 128, 1.0) << "AC coupling: no mean left";
}

struct PulseCase {
    int condition; // 6 positive pulse, 7 negative pulse
    int comparison;
    double width1Ns, width2Ns;
    int expectedWidth; // samples of the pulse that ends at sample P + 1
};

class DsoPulseTest : public DsoTest, public ::testing::WithParamInterface<PulseCase> {};

// A burst of pulses 10, 20, ..., 50 samples wide (positive, separated by 100 samples at the low
// level); the pulse-width trigger picks the first that qualifies and fires at its end.
TEST_P(DsoPulseTest, PulseWidthTriggerFiresAtTheEndOfTheFirstQualifyingPulse) {
    const PulseCase c = GetParam();
    const bool positive = c.condition == 6;
    const double step = 100e-9;
    const double burst = static_cast<double>(bus->clock().nowNs()) * 1e-9 + 0.05;
    dso->setChannelInput(0, Signal::custom([=](double t) {
                             double x = (t - burst) / step;
                             double start = 0.5;
                             for (int i = 0; i < 5; ++i) {
                                 double w = 10.0 * (i + 1);
                                 if (x >= start && x < start + w)
                                     return positive ? 1.0 : -1.0;
                                 start += w + 100.0;
                             }
                             return positive ? -1.0 : 1.0;
                         }));
    Settings s;
    s.condition = c.condition;
    s.comparison = c.comparison;
    s.width1Ns = c.width1Ns;
    s.width2Ns = c.width2Ns;
    auto bytes = capture(s);
    auto inPulse = [&](std::int64_t k) { return (bytes[static_cast<std::size_t>(2 * k)] > 128) == positive; };
    EXPECT_FALSE(inPulse(1024)) << "the pulse ended";
    std::int64_t width = 0;
    while (inPulse(1023 - width))
        ++width;
    EXPECT_EQ(width, c.expectedWidth);
}

INSTANTIATE_TEST_SUITE_P(Comparisons, DsoPulseTest,
                         ::testing::Values(PulseCase{6, 0, 2500, 0, 30},    // longer than 2.5 us
                                           PulseCase{6, 6, 3500, 4500, 40}, // within 3.5 .. 4.5 us
                                           PulseCase{7, 0, 3500, 0, 40},    // negative, longer than 3.5 us
                                           PulseCase{7, 4, 1500, 0, 10},    // shorter than 1.5 us
                                           PulseCase{6, 5, 1000, 0, 20}));  // other than 1 us

TEST_F(DsoTest, EdgeCountTakesTheNthEdge) {
    dso->setChannelInput(0, pulseBurst(100e-9));
    Settings s;
    s.triggerCount = 3;
    auto bytes = capture(s);
    std::int64_t width = 0;
    while (bytes[static_cast<std::size_t>(2 * (1024 + width))] > 128)
        ++width;
    EXPECT_EQ(width, 30);
}

// The hardware trigger time puts the crossing at time 0 under the host's formula, for a
// channel and for the external input (whose edge is also fed to CH1 to see it).
TEST_F(DsoTest, TriggerTimeRegistersPlaceTheCrossingAtTimeZero) {
    dso->setErrors(DsoInstrument::Errors{{0, 0}, {0, 0}, {0, 0}, {0, 0}, 0});
    dso->setNoise(0);
    dso->setChannelInput(0, Signal::triangle(10e3, -0.45, 0.45));
    dso->setExternalInput(Signal::triangle(10e3, 1.4 - 0.45, 1.4 + 0.45));
    Settings s;
    s.rateCode = 19; // 400 ns
    s.ch[0].vdiv = 10;
    for (int source : {0, 2}) {
        s.source = source;
        for (int round = 0; round < 3; ++round) {
            auto bytes = capture(s);
            const double step = 400.0;
            double sampleTime = referenceTime(step, 4); // of sample P + 1
            double a = bytes[2 * 1023] + 0.5, b = bytes[2 * 1024] + 0.5;
            ASSERT_LT(a, 128);
            ASSERT_GT(b, 128);
            double crossing = sampleTime - (b - 128) / (b - a) * step;
            EXPECT_NEAR(crossing, 0.0, 5.0) << "source " << source << " round " << round;
        }
    }
}

// A 3 V sine at 5 V/div is about 15 codes high; with the converter's noise of 0.7 codes a falling
// slope often steps up by a code. The comparator's hysteresis keeps such steps from firing a
// rising-edge trigger: in 100 captures in a row the trace rises through the trigger point.
TEST_F(DsoTest, ARisingEdgeTriggerFiresOnlyOnRisingSlopesOfANoisySine) {
    dso->setErrors(DsoInstrument::Errors{{0, 0}, {0, 0}, {0, 0}, {0, 0}, 0});
    dso->setChannelInput(0, Signal::sine(DsoInstrument::kDemoSineHz, 3.0));
    Settings s;
    s.rateCode = 24; // 10 ns: about four periods, 0.2 codes a sample at the crossing
    s.ch[0].vdiv = 0;
    for (int round = 0; round < 100; ++round) {
        auto bytes = capture(s);
        auto ch1 = [&](std::int64_t k) { return static_cast<double>(bytes[static_cast<std::size_t>(2 * k)]); };
        // The trigger lies between samples 1023 and 1024.
        EXPECT_GT(slopeOver(1004, 1043, ch1), 0.1) << "capture " << round;
        EXPECT_NEAR((ch1(1022) + ch1(1023) + ch1(1024) + ch1(1025)) / 4, 128.0, 4.0) << "capture " << round;
    }
}

TEST_F(DsoTest, FifoStreamsChannelPairsAtLowRates) {
    dso->setChannelInput(0, Signal::sine(1000.0, 1.0));
    Settings s;
    s.rateCode = 4; // 25 Hz
    s.runType = 0;
    ASSERT_TRUE(host->reset() && host->config(s) && host->enable() && host->start(true));
    EXPECT_EQ(host->ctrl, 0x42);
    deviceSleepMs(2000);
    ASSERT_TRUE(host->control(host->ctrl | 0x10) && host->control(host->ctrl & ~0x10));
    ASSERT_TRUE(usb->WriteEPPAddress(170));
    int records = 0;
    for (;;) {
        unsigned char st, a, b;
        ASSERT_TRUE(usb->ReadEPPByte(&st) && usb->ReadEPPByte(&a) && usb->ReadEPPByte(&b));
        if ((st & 0x04) || ((st & 0x01) && !(st & 0x0A)))
            break;
        ++records;
        EXPECT_NEAR(a, 128, 40) << "the 1 V sine at 1 V/div";
    }
    EXPECT_GE(records, 50);
    EXPECT_LE(records, 52);
}

TEST_F(DsoTest, FrequencyCounterMeasuresTheSourceChannel) {
    dso->setChannelInput(1, Signal::square(5000.0, -1.0, 2.0));
    Settings s;
    s.source = 1;
    ASSERT_TRUE(host->arm(s));
    deviceSleepMs(250);
    int state = 0;
    EXPECT_EQ(counterHz(&state), 5000);
    EXPECT_EQ(state & 0x03, 0x01);
    s.source = 0;
    s.ch[0].coupling = 0;
    ASSERT_TRUE(host->config(s));
    EXPECT_EQ(counterHz(), 0) << "a grounded channel counts nothing";
}

TEST_F(DsoTest, FourEepromBlocksRoundTripWithSignMagnitudeValues) {
    std::uint8_t block[256] = {'A', 'D', 'J', '0', '0', '1', 0x80, 0x05, 0x01, 0x2C};
    for (int b = 1; b <= 4; ++b) {
        block[255] = static_cast<std::uint8_t>(b);
        for (int a = 0; a < 256; a += 16)
            ASSERT_TRUE(usb->Write_USB_EEPROM_Data(0, b, a, block + a));
    }
    for (int b = 1; b <= 4; ++b) {
        std::uint8_t back[256];
        for (int a = 0; a < 256; a += 16)
            ASSERT_TRUE(usb->Read_USB_EEPROM_Data(0, b, a, back + a));
        block[255] = static_cast<std::uint8_t>(b);
        EXPECT_EQ(std::memcmp(block, back, 256), 0) << "block " << b;
    }
    std::uint8_t page[16];
    EXPECT_FALSE(usb->Read_USB_EEPROM_Data(0, 5, 0, page));
    EXPECT_FALSE(usb->Write_USB_EEPROM_Data(0, 0, 0, page));
}

TEST_F(DsoTest, UnplugMidCaptureFailsTheNextCallAndIsReported) {
    struct Removed : DeviceNotificationListener {
        int count = 0;
        std::uint16_t product = 0;
        void deviceRemoved(const USB_DEVICE_ALL_ID& id) override {
            ++count;
            product = id.ProductId;
        }
    } removed;
    bus->addListener(&removed);
    dso->setChannelInput(0, Signal::sine(1000.0, 1.0));
    Settings s;
    s.ch[0].triggerLevel = 1.0; // beyond the sine: waits
    ASSERT_TRUE(host->arm(s));
    deviceSleepMs(5);
    EXPECT_EQ(host->status() & 0x21, 0);
    bus->unplug(*dso);
    EXPECT_EQ(host->status(), -1);
    EXPECT_FALSE(usb->WriteEPPByte(142, 1));
    EXPECT_EQ(removed.count, 1);
    EXPECT_EQ(removed.product, dso->identity().productId);
    bus->removeListener(&removed);
}

TEST_F(DsoTest, BadRequestsFailAndChangeNothing) {
    unsigned char v = 0;
    EXPECT_FALSE(usb->ReadEPPByte(16, &v)) << "no id register on this model";
    EXPECT_FALSE(usb->ReadEPPByte(34, &v)) << "no tap count register on this model";
    EXPECT_FALSE(usb->ReadEPPByte(38, &v));
    EXPECT_FALSE(usb->WriteEPPByte(138, 0)) << "no trigger mode register on this model";
    EXPECT_FALSE(usb->Set_OSCO_Relay(0x22)) << "three relay bytes";
    ASSERT_TRUE(usb->WriteEPPByte(53, 6));
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    EXPECT_FALSE(usb->BulkReadEPPHeader(2 * 131072 + 2));
    EXPECT_TRUE(usb->BulkReadEPPHeader(2 * 131072));
    ASSERT_TRUE(usb->USBDeviceSuspend());
    EXPECT_FALSE(usb->WriteEPPByte(52, 0x80)) << "suspended";
    ASSERT_TRUE(usb->USBDeviceResume());
    ASSERT_TRUE(usb->Set_FPGA_Power_Off());
    EXPECT_FALSE(usb->Set_OSCO_Relay(0, 0, 0)) << "the front end hangs on the FPGA supply";
    EXPECT_FALSE(usb->ReadEPPByte(33, &v));
}

// The front end hangs on the FPGA's supply: switching it on again clears the registers, the
// relays, the converters and the latched gains alike.
TEST_F(DsoTest, TheFpgaSupplyClearsTheWholeFrontEnd) {
    ASSERT_TRUE(usb->WriteEPPByte(52, 0x90));
    ASSERT_TRUE(usb->Set_OSCO_Relay(0, 0x04, 0x20));
    ASSERT_TRUE(usb->Set_DA_I2C_Data(2, 0, 0, 1, 3000));
    ASSERT_TRUE(usb->WriteEPPByte(20, 0xB0) && usb->WriteEPPByte(19, 1));
    ASSERT_EQ(dso->converterOutput(2), 3000);
    ASSERT_DOUBLE_EQ(dso->channelGain(0), 20.0);
    ASSERT_TRUE(usb->Set_FPGA_Power_Off() && usb->Set_FPGA_Power_On());
    EXPECT_EQ(dso->registerValue(52), 0);
    EXPECT_EQ(dso->relayInputByte(), 0);
    EXPECT_EQ(dso->converterOutput(2), 0);
    EXPECT_DOUBLE_EQ(dso->channelGain(0), 1.0);
}

TEST_F(DsoTest, VgaGainIsLatchedByTheLatchRegister) {
    ASSERT_TRUE(usb->WriteEPPByte(20, 0xB0));
    EXPECT_DOUBLE_EQ(dso->channelGain(0), 1.0) << "not yet latched";
    ASSERT_TRUE(usb->WriteEPPByte(19, 1));
    EXPECT_DOUBLE_EQ(dso->channelGain(0), 20.0);
    EXPECT_DOUBLE_EQ(dso->channelGain(1), 1.0);
}

// The host's phase-2 search and trigger sweep converge on this instrument's errors: the
// offset error (in offset-converter codes) reaches zero, and the triggering window of a
// grounded, noisy input is centred on the comparator's offset.
TEST_F(DsoTest, SelfCalibrationStepsConverge) {
    const DsoInstrument::Errors e = dso->errors();
    auto offsetError = [&](const Settings& s, int c) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(host->arm(s, 3));
        EXPECT_GT(host->waitDone(), 0);
        EXPECT_TRUE(host->readOut(bytes, 2048));
        double a = bytes[static_cast<std::size_t>(c)];
        for (std::int64_t k = 1; k < 2048; ++k)
            a = (a + bytes[static_cast<std::size_t>(2 * k + c)]) / 2;
        double v = std::trunc(static_cast<float>(a)) / 256.0 - 0.5;
        double g = dsohost::gain(s.ch[static_cast<std::size_t>(c)].vdiv);
        return dsohost::dacCode(v / g) - dsohost::dacCode(0.0);
    };
    Settings s;
    s.condition = 0;
    s.ch[0].coupling = s.ch[1].coupling = 0;
    s.ch[0].vdiv = s.ch[1].vdiv = 9;
    for (int c = 0; c < 2; ++c) {
        auto& ch = s.ch[static_cast<std::size_t>(c)];
        int first = offsetError(s, c), direction = first > 0 ? 1 : -1, i = 0;
        ASSERT_NE(first, 0) << "the instrument has an offset error to find";
        ch.phase2 = direction;
        for (; i < 256; ++i) {
            int err = offsetError(s, c);
            if (err == 0 || (direction > 0) != (err > 0))
                break;
            ch.phase2 += direction;
        }
        EXPECT_LT(i, 256);
        EXPECT_LE(std::abs(offsetError(s, c)), 1) << "channel " << c;
        double expected = (e.offsetBeforeAmplifier[static_cast<std::size_t>(c)] +
                           e.offsetAfterAmplifier[static_cast<std::size_t>(c)] / 20.0) /
                          (2.5 / 4096);
        EXPECT_NEAR(ch.phase2, expected, 2.0) << "channel " << c;
    }

    // Trigger sweep on CH1 at 50 mV/div with the corrections found so far.
    s.ch[0].vdiv = 6;
    s.condition = 3;
    s.runType = 0;
    auto triggers = [&](int code) {
        s.ch[0].triggerLevel = code / 4096.0 * 2.5 - 1.25;
        if (!host->reset() || !host->config(s, 2) || !host->enable() || !host->start())
            return false;
        for (int poll = 0; poll < 2; ++poll) {
            int st = host->status();
            if (st < 0)
                return false;
            if (!(st & 0x01) && (st & 0x20))
                return true;
            if (st & 0x01)
                return true;
            deviceSleepMs(1);
        }
        return false;
    };
    int a = -1, b = -1;
    for (int p = 1920; p < 2176; ++p) {
        bool t = triggers(p);
        if (t && a < 0)
            a = p;
        if (!t && a >= 0 && b < 0)
            b = p;
    }
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The grounded input sits at the residual offset of the converter at gain 2.
    double residual = 2 * (e.offsetBeforeAmplifier[0] - s.ch[0].phase2 * 2.5 / 4096 * (1 + e.offsetConverterGain[0])) +
                      e.offsetAfterAmplifier[0];
    double expected = (residual - e.triggerComparatorOffset[0]) / (2.5 / 4096);
    EXPECT_NEAR((a + b) / 2 - 2048, expected, 3.0);
}
