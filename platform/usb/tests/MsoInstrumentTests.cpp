// The mixed-signal oscilloscope driven through the host's register sequences.
#include "MsoHost.h"
#include "ScopeTestFixture.h"

#include "usb/DeviceNotifications.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace corvanta;
using namespace corvanta::usbsim;
using msohost::Settings;

namespace {

class MsoTest : public ScopeTestFixture<MsoInstrument, msohost::Host> {
protected:
    std::shared_ptr<MsoInstrument>& mso = instrument; // the instrument under test, by its model's name
};

struct SquareCase {
    int memoryNumber;
    std::int64_t position;
    int condition; // 3 rising, 4 falling
};

class MsoSquareTest : public MsoTest, public ::testing::WithParamInterface<SquareCase> {};

} // namespace

// A 100 kHz square wave on the analog input and on one channel of each pod, sampled at 10 MHz:
// the memory holds its edges every 50 words, with the triggering edge between word P and word
// P + 1 for the position P the registers asked for.
TEST_P(MsoSquareTest, SquareWaveDecodesToItsEdgesAroundTheTriggerPosition) {
    const SquareCase c = GetParam();
    mso->setAnalogInput(Signal::square(100e3, -1.0, 1.0));
    mso->setLogicInput(3, Signal::square(100e3, 0.0, 3.3));
    mso->setLogicInput(12, Signal::square(100e3, 0.0, 3.3));

    Settings s;
    s.rateIndex = 22; // 100 ns
    s.memoryNumber = c.memoryNumber;
    s.position = c.position;
    s.vdiv = 2; // 1 V/div
    s.analogCondition = c.condition;
    const std::int64_t L = msohost::samples(c.memoryNumber);
    const std::int64_t P = msohost::positionOf(s);
    auto bytes = capture(s, L);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(5 * L));

    const bool rising = c.condition == 3;
    for (std::int64_t k = 0; k < L; ++k) {
        std::uint64_t w = msohost::word(bytes, k);
        std::int64_t phase = ((k - (P + 1)) % 100 + 100) % 100;
        bool high = (phase < 50) == rising;
        ASSERT_EQ(msohost::bit(w, 3), high) << "word " << k;
        ASSERT_EQ(msohost::bit(w, 12), high) << "word " << k;
        int code = msohost::analogCode(w);
        ASSERT_TRUE(high ? code > 600 : code < 424) << "word " << k << " code " << code;
        ASSERT_EQ(w >> 28, 0u) << "bits above the analog value are unused";
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, MsoSquareTest,
                         ::testing::Values(SquareCase{0, -1, 3}, SquareCase{1, 511, 4}, SquareCase{2, 100, 3},
                                           SquareCase{3, 16000, 4}, SquareCase{0, 0, 3}));

// Double mode: two instants of both pods per word. Words begin on even instants, so the
// triggering edge lies in word P, either between its two instants or just after it (the
// host's edge correction tells which).
TEST_F(MsoTest, DoubleModeWordsHoldTwoInstantsWithTheEdgeAtWordP) {
    mso->setLogicInput(3, Signal::square(1e6, 0.0, 3.3)); // 200 instants of 5 ns per period
    mso->setLogicInput(12, Signal::square(1e6, 3.3, 0.0));
    Settings s;
    s.rateIndex = 26;
    s.source = 0;
    s.conditions[3] = 3;
    const std::int64_t L = 2048, P = 1023;
    auto bytes = capture(s, L);
    auto level = [&](std::int64_t instant, int channel) {
        return msohost::bit(msohost::word(bytes, instant / 2), channel + 18 * static_cast<int>(instant % 2));
    };
    std::int64_t edge = !level(2 * P + 1, 3) ? 2 * P + 2 : 2 * P + 1;
    EXPECT_FALSE(level(edge - 1, 3));
    EXPECT_TRUE(level(edge, 3));
    for (std::int64_t instant = 0; instant < 2 * L; ++instant) {
        bool high = ((instant - edge) % 200 + 200) % 200 < 100;
        ASSERT_EQ(level(instant, 3), high) << "instant " << instant;
        ASSERT_EQ(level(instant, 12), !high) << "instant " << instant;
    }
}

TEST_F(MsoTest, FastClockOptionPacksFourInstantsOfPodA) {
    mso->setFastClockIs400MHz(true);
    mso->setLogicInput(5, Signal::square(10e6, 0.0, 3.3)); // 40 instants of 2.5 ns
    Settings s;
    s.rateIndex = 27;
    s.source = 0;
    s.conditions[5] = 3;
    const std::int64_t L = 2048, P = 1023;
    auto bytes = capture(s, L);
    auto level = [&](std::int64_t instant) {
        return msohost::bit(msohost::word(bytes, instant / 4), 5 + 9 * static_cast<int>(instant % 4));
    };
    std::int64_t edge = 4 * (P + 1);
    while (edge < 4 * (P + 2) && !level(edge))
        ++edge;
    ASSERT_LT(edge, 4 * (P + 2)) << "the edge lies in word P + 1";
    ASSERT_FALSE(level(edge - 1));
    for (std::int64_t instant = 0; instant < 4 * L; ++instant)
        ASSERT_EQ(level(instant), ((instant - edge) % 40 + 40) % 40 < 20) << "instant " << instant;
}

// A pattern trigger on the counting pods: the first word after the trigger position holds the
// pattern, and the counter counts on in steps of ten samples.
TEST_F(MsoTest, PatternTriggerStopsTheCounterOnItsValue) {
    Settings s; // 100 MHz: the demo counter on channels 1-8 steps every 10 samples
    s.source = 0;
    const int value = 0xA5;
    for (int bit = 0; bit < 8; ++bit)
        s.conditions[static_cast<std::size_t>(1 + bit)] = (value >> bit & 1) ? 1 : 2;
    auto bytes = capture(s, 2048);
    auto counter = [&](std::int64_t k) { return static_cast<int>((msohost::word(bytes, k) >> 1) & 0xFF); };
    EXPECT_EQ(counter(1024), value);
    EXPECT_NE(counter(1023), value);
    for (std::int64_t k = 1034; k < 2048; k += 10)
        ASSERT_EQ(counter(k), (counter(k - 10) + 1) & 0xFF) << k;
}

// The count register: the third rising edge after arming triggers. A burst of pulses 10, 20,
// 30, 40 and 50 samples wide (one at a time, 100 samples apart) shows the 30-sample pulse at
// the trigger position.
TEST_F(MsoTest, TriggerCountTakesTheNthEdge) {
    mso->setAnalogInput(pulseBurst(100e-9));
    Settings s;
    s.rateIndex = 22;
    s.vdiv = 2;
    s.runType = 1;
    s.triggerCount = 3;
    auto bytes = capture(s, 2048);
    std::int64_t width = 0;
    while (msohost::analogCode(msohost::word(bytes, 1024 + width)) > 600)
        ++width;
    EXPECT_EQ(width, 30);
    EXPECT_LT(msohost::analogCode(msohost::word(bytes, 1023)), 424);
}

// The status bits through a capture that only a forced trigger ends, then a reset.
TEST_F(MsoTest, StatusFollowsPretriggerForceAndReset) {
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    Settings s;
    s.rateIndex = 19; // 1 us: the pre-trigger part takes 1 ms
    s.vdiv = 2;
    s.triggerLevel = 0.45; // the sine never reaches it
    ASSERT_TRUE(host->arm(s));
    EXPECT_EQ(host->status(), 0x04) << "waiting for the trigger";
    deviceSleepMs(2);
    EXPECT_EQ(host->status(), 0x14) << "pre-trigger memory full";
    deviceSleepMs(100);
    EXPECT_EQ(host->status(), 0x14) << "the instrument never triggers by itself";
    ASSERT_TRUE(host->write(142, 1));
    int st = host->status();
    EXPECT_EQ(st & 0x24, 0x20) << "triggered by force";
    EXPECT_EQ(st & 0x40, 0) << "a forced trigger is no rising edge";
    EXPECT_GT(host->waitDone(), 0);

    ASSERT_TRUE(host->reset());
    EXPECT_EQ(host->status(), 0);
    EXPECT_EQ(mso->registerValue(142), 0) << "the reset releases the force";
    EXPECT_EQ(mso->registerValue(52), 0xA0) << "the set-up survives the reset";
    ASSERT_TRUE(host->enable() && host->start());
    deviceSleepMs(5);
    EXPECT_EQ(host->status(), 0x14) << "the next capture waits again";
}

// The auto-set's sensitivity step on a 1.5 V sine: raise the sensitivity while the trace stays
// inside 102.3 .. 920.7 codes, step back once it reaches a limit. It settles on 0.5 V/div.
TEST_F(MsoTest, AutoSetSensitivityStepSettlesOnASine) {
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    Settings s;
    s.rateIndex = 13; // 10 kHz: 200 ms, two hundred periods
    s.analogCondition = 3;
    s.vdiv = 0;
    for (int round = 0; round < 12; ++round) {
        auto bytes = capture(s, 2048);
        int lo = 1023, hi = 0;
        for (std::int64_t k = 0; k < 2048; ++k) {
            int code = msohost::analogCode(msohost::word(bytes, k));
            lo = std::min(lo, code);
            hi = std::max(hi, code);
        }
        if (hi < 920.7 && lo > 102.3 && s.vdiv < 10) {
            ++s.vdiv;
            continue;
        }
        if (hi >= 920.7 || lo <= 102.3)
            s.vdiv = std::max(0, s.vdiv - 1);
        break;
    }
    EXPECT_EQ(s.vdiv, 3);
}

TEST_F(MsoTest, RunKeyIsLatchedUntilTheStatusIsRead) {
    mso->pressRunKey();
    EXPECT_EQ(host->status() & 0x80, 0x80);
    EXPECT_EQ(host->status() & 0x80, 0);
}

// The fine and coarse trigger time registers put the crossing, as the samples show it, at
// time 0 under the host's formula: sample P + 1 lies at -step + 20 + 0.435 taps + 10 periods.
TEST_F(MsoTest, TriggerTimeRegistersPlaceTheCrossingAtTimeZero) {
    mso->setErrors(MsoInstrument::Errors{0, 0, 0, 0, 0, 0});
    mso->setNoise(0);
    mso->setAnalogInput(Signal::triangle(10e3, -0.45, 0.45));
    Settings s;
    s.rateIndex = 20; // 400 ns
    s.vdiv = 10;      // steep: a few hundred codes per sample at the crossing
    for (int round = 0; round < 5; ++round) {
        auto bytes = capture(s, 2048);
        TriggerTime t;
        ASSERT_NO_FATAL_FAILURE(readTriggerTime(t));
        const double step = 400.0;
        double sampleTime = -step + 20 + 0.435 * t.taps + 10.0 * t.coarse; // of word 1024
        // The comparator switches past its hysteresis: the word before it may lie above the level.
        auto code = [&](std::int64_t k) { return msohost::analogCode(msohost::word(bytes, k)) + 0.5; };
        std::int64_t below = 1023;
        while (below > 1020 && code(below) > 512)
            --below;
        double a = code(below), b = code(below + 1);
        ASSERT_LT(a, 512);
        ASSERT_GT(b, 512);
        double crossing = sampleTime - (1023 - below) * step - (b - 512) / (b - a) * step;
        EXPECT_NEAR(crossing, 0.0, 2.0) << "round " << round;
    }
}

// A 3 V sine at 5 V/div is about 60 codes high, its slope at the crossing under one code a sample
// against the converter's noise of 1.5 codes. The comparator's hysteresis keeps noise on a falling
// slope from firing a rising-edge trigger: in 100 captures in a row the trace rises through the
// trigger point.
TEST_F(MsoTest, ARisingEdgeTriggerFiresOnlyOnRisingSlopesOfANoisySine) {
    mso->setErrors(MsoInstrument::Errors{0, 0, 0, 0, 0, 0});
    mso->setAnalogInput(Signal::sine(MsoInstrument::kDemoSineHz, 3.0));
    Settings s; // 10 ns, 5 V/div, a rising edge at level 0
    for (int round = 0; round < 100; ++round) {
        auto bytes = capture(s, 2048);
        auto analog = [&](std::int64_t k) { return static_cast<double>(msohost::analogCode(msohost::word(bytes, k))); };
        EXPECT_GT(slopeOver(1004, 1043, analog), 0.4) << "capture " << round;
        EXPECT_NEAR((analog(1022) + analog(1023) + analog(1024) + analog(1025)) / 4, 512.0, 8.0) << "capture " << round;
    }
}

// Beside the registers both oscilloscopes share, this model answers its id (16), the tap count
// of the fine trigger time (34: the taps of the thermometer code in 35-37) and a spare byte (38).
TEST_F(MsoTest, ItsOwnRegistersReadBesideTheSharedOnes) {
    unsigned char v = 0;
    ASSERT_TRUE(usb->ReadEPPByte(16, &v));
    EXPECT_EQ(v, MsoInstrument::kDeviceId);
    EXPECT_FALSE(usb->WriteEPPByte(34, 1)) << "read-only";

    mso->setErrors(MsoInstrument::Errors{0, 0, 0, 0, 0, 0});
    mso->setNoise(0);
    // A period of no whole number of samples: the crossing, and the taps with it, moves from
    // capture to capture.
    mso->setAnalogInput(Signal::triangle(7.3e3, -0.45, 0.45));
    Settings s;
    s.rateIndex = 20; // 400 ns
    s.vdiv = 10;
    bool sawTaps = false;
    for (int round = 0; round < 5; ++round) {
        capture(s, 2048);
        TriggerTime t;
        ASSERT_NO_FATAL_FAILURE(readTriggerTime(t));
        unsigned char count = 0xFF, spare = 0xFF;
        ASSERT_TRUE(usb->ReadEPPByte(34, &count));
        ASSERT_TRUE(usb->ReadEPPByte(38, &spare));
        EXPECT_EQ(count, t.taps) << "round " << round;
        EXPECT_EQ(spare, 0) << "round " << round;
        sawTaps = sawTaps || t.taps > 0;
    }
    EXPECT_TRUE(sawTaps) << "no capture gave a fine time to count";
}

// The registers hang on the FPGA's supply, the relays and converters on the analog supply:
// switching one on again clears only what hangs on it.
TEST_F(MsoTest, EachSupplyClearsWhatHangsOnIt) {
    ASSERT_TRUE(usb->WriteEPPByte(52, 0x90));
    ASSERT_TRUE(usb->Set_OSCO_Relay(0x22));
    ASSERT_TRUE(usb->Set_DA_I2C_Data(4, 0, 0, 1, 1000));
    ASSERT_TRUE(usb->Set_FPGA_Power_Off() && usb->Set_FPGA_Power_On());
    EXPECT_EQ(mso->registerValue(52), 0);
    EXPECT_EQ(mso->relays(), 0x22);
    EXPECT_EQ(mso->converterOutput(4), 1000);
    ASSERT_TRUE(usb->Set_Analog_Power_Off() && usb->Set_Analog_Power_On());
    EXPECT_EQ(mso->relays(), 0);
    EXPECT_EQ(mso->converterOutput(4), 0);
}

TEST_F(MsoTest, RollFifoStreamsRecordsAtTheSampleRate) {
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    Settings s;
    s.rateIndex = 7; // 100 Hz
    s.vdiv = 2;
    ASSERT_TRUE(host->reset() && host->config(s) && host->enable() && host->start(true));
    EXPECT_EQ(host->ctrl, 0x42);
    deviceSleepMs(1000);

    auto drain = [&](std::vector<std::uint32_t>& records, int& firstStatus) {
        unsigned char st = 0;
        if (!host->control(host->ctrl | 0x10) || !host->control(host->ctrl & ~0x10) || !usb->WriteEPPAddress(170))
            return false;
        firstStatus = -1;
        for (;;) {
            if (!usb->ReadEPPByte(&st))
                return false;
            if (firstStatus < 0)
                firstStatus = st;
            bool empty = (st & 0x04) || ((st & 0x01) && !(st & 0x0A));
            std::uint32_t r = 0;
            for (int i = 0; i < 4; ++i) {
                unsigned char b;
                if (!usb->ReadEPPByte(&b))
                    return false;
                r |= static_cast<std::uint32_t>(b) << (8 * i);
            }
            if (empty)
                return true;
            records.push_back(r);
        }
    };
    unsigned char fifo = 0;
    ASSERT_TRUE(usb->ReadEPPByte(171, &fifo));
    EXPECT_EQ(fifo & 0x04, 0) << "data waiting";
    std::vector<std::uint32_t> records;
    int firstStatus = 0;
    ASSERT_TRUE(drain(records, firstStatus));
    EXPECT_GE(records.size(), 100u);
    EXPECT_LE(records.size(), 110u) << "a second of records and those that came during the drain";
    for (std::uint32_t r : records)
        EXPECT_LT(std::abs(static_cast<int>(r >> 18 & 0x3FF) - 512), 200) << "the 1.5 V sine at 1 V/div";
    ASSERT_TRUE(usb->ReadEPPByte(171, &fifo));
    EXPECT_EQ(fifo, 0x04) << "drained";

    deviceSleepMs(60'000); // far more than the FIFO holds
    records.clear();
    ASSERT_TRUE(drain(records, firstStatus));
    EXPECT_GE(records.size(), static_cast<std::size_t>(MsoInstrument::kFifoRecords));
    EXPECT_LT(records.size(), static_cast<std::size_t>(MsoInstrument::kFifoRecords) + 300u)
        << "the FIFO's depth and what came during the drain";
    EXPECT_EQ(firstStatus & 0x08, 0x08) << "the overflow is reported once";
    ASSERT_TRUE(host->stop());
    deviceSleepMs(1000);
    ASSERT_TRUE(usb->ReadEPPByte(171, &fifo));
    EXPECT_EQ(fifo, 0x04) << "closing stops the stream";
}

TEST_F(MsoTest, FrequencyCounterMeasuresTheTriggerSource) {
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    mso->setExternalInput(Signal::square(10e3, 0.0, 3.3));
    Settings s;
    s.vdiv = 2;
    ASSERT_TRUE(host->arm(s));
    deviceSleepMs(250);
    auto read = [&](int& state) { return counterHz(&state); };
    int state = 0;
    EXPECT_EQ(read(state), 1000) << "the sine";
    EXPECT_EQ(state & 0x03, 0x01);

    s.source = 2;
    ASSERT_TRUE(host->config(s));
    EXPECT_EQ(read(state), 10000) << "the square wave on the external input";
    mso->setExternalInput(Signal::square(1e6, 0, 3.3));
    deviceSleepMs(200);
    EXPECT_EQ(read(state), 1000000);
    EXPECT_EQ(state >> 2 & 3, 2) << "counted in hundreds";
    mso->setExternalInput(Signal::square(100e6, 0, 3.3));
    deviceSleepMs(200);
    read(state);
    EXPECT_EQ(state & 0x03, 0x03) << "overflow";

    s.source = 1;
    s.inputMode = 0;
    ASSERT_TRUE(host->config(s));
    EXPECT_EQ(read(state), 0) << "a grounded input counts nothing";
}

TEST_F(MsoTest, EepromCalibrationBlockRoundTrips) {
    std::uint8_t block[256];
    for (int i = 0; i < 256; ++i)
        block[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::memcpy(block, "ADJ001", 6);
    for (int a = 0; a < 256; a += 16)
        ASSERT_TRUE(usb->Write_USB_EEPROM_Data(0, 2, a, block + a));
    std::uint8_t back[256];
    for (int a = 0; a < 256; a += 16)
        ASSERT_TRUE(usb->Read_USB_EEPROM_Data(0, 2, a, back + a));
    EXPECT_EQ(std::memcmp(block, back, 256), 0);
    ASSERT_TRUE(usb->Read_USB_EEPROM_Data(0, 1, 0, back));
    EXPECT_EQ(back[0], 0xFF) << "block 1 untouched";
    EXPECT_FALSE(usb->Read_USB_EEPROM_Data(0, 3, 0, back)) << "two blocks only";

    ASSERT_TRUE(usb->CloseUSBDevice());
    auto again = makeTransport();
    auto id = mso->usbId();
    ASSERT_TRUE(again->GetUSBDevice(&id));
    ASSERT_TRUE(again->Read_USB_EEPROM_Data(0, 2, 0, back));
    EXPECT_EQ(std::memcmp(back, "ADJ001", 6), 0) << "kept across opens";
}

TEST_F(MsoTest, UnplugMidCaptureFailsTheNextCallAndIsReported) {
    struct Removed : DeviceNotificationListener {
        std::vector<USB_DEVICE_ALL_ID> ids;
        void deviceRemoved(const USB_DEVICE_ALL_ID& id) override { ids.push_back(id); }
    } removed;
    deviceNotifications().addListener(&removed);

    Settings s;
    s.triggerLevel = 0.45; // waits for ever
    ASSERT_TRUE(host->arm(s));
    EXPECT_GE(host->status(), 0);
    bus->faults().unplugOn(UsbOp::ReadRegister, 33, 2);
    EXPECT_GE(host->status(), 0);
    EXPECT_GE(host->status(), 0);
    EXPECT_EQ(host->status(), -1) << "the call that meets the unplug";
    EXPECT_EQ(host->status(), -1);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(host->readOut(bytes, 2048));
    EXPECT_FALSE(usb->GetUSBHandleStatus());
    ASSERT_EQ(removed.ids.size(), 1u);
    EXPECT_EQ(removed.ids[0].ProductId, mso->identity().productId);
    EXPECT_EQ(std::memcmp(removed.ids[0].SerialNumber, mso->identity().serial.data(), 8), 0);
    deviceNotifications().removeListener(&removed);
}

TEST_F(MsoTest, BadRequestsFailAndChangeNothing) {
    unsigned char v = 0;
    EXPECT_FALSE(usb->WriteEPPByte(200, 1)) << "unknown register";
    EXPECT_FALSE(usb->ReadEPPByte(200, &v));
    EXPECT_FALSE(usb->WriteEPPByte(33, 1)) << "the status cannot be written";
    EXPECT_FALSE(usb->WriteEPPAddress(200));
    EXPECT_TRUE(usb->WriteEPPByte(52, 0x90));
    EXPECT_TRUE(usb->ReadEPPByte(52, &v));
    EXPECT_EQ(v, 0x90) << "a set-up register reads back";
    EXPECT_FALSE(usb->Set_OSCO_Relay(0, 1, 2)) << "one relay byte";
    EXPECT_FALSE(usb->Set_DA_I2C_Data(3, 0, 0, 1, 0)) << "one converter at a time";

    ASSERT_TRUE(usb->WriteEPPByte(53, 0)); // 8192 words
    ASSERT_TRUE(usb->WriteEPPAddress(160));
    EXPECT_FALSE(usb->BulkReadEPPHeader(8192 * 5 + 1)) << "longer than the memory";
    EXPECT_TRUE(usb->BulkReadEPPHeader(8192 * 5));

    ASSERT_TRUE(usb->Set_Analog_Power_Off());
    EXPECT_FALSE(usb->Set_OSCO_Relay(0x22)) << "the front end is off";
    EXPECT_FALSE(usb->Set_DA_I2C_Data(1, 0, 0, 1, 0));
    ASSERT_TRUE(usb->Set_FPGA_Power_Off());
    EXPECT_FALSE(usb->WriteEPPByte(52, 0x80)) << "the FPGA is off";
    EXPECT_FALSE(usb->ReadEPPByte(33, &v));
    EXPECT_FALSE(usb->WriteEPPAddress(160));
}

// The calibration sweeps of the host find the instrument's errors: the trigger comparator's
// offset (a window of trigger codes in which the grounded, noisy input triggers), the
// threshold of pod A, and the offset error at one point of the table.
TEST_F(MsoTest, CalibrationSweepsFindTheInstrumentErrors) {
    // The threshold sweeps measure channels 0 and 9 with nothing connected.
    mso->setLogicInput(0, Signal::open());
    mso->setLogicInput(9, Signal::open());
    const MsoInstrument::Errors e = mso->errors();
    auto triggers = [&](const Settings& s) {
        if (!host->arm(s, 2))
            return false;
        int st = host->status();
        if (st >= 0 && (st & 0x21))
            return true;
        deviceSleepMs(1);
        st = host->status();
        return st >= 0 && (st & 0x21) != 0;
    };

    Settings s;
    s.inputMode = 0;
    s.rateIndex = 25;
    int first = -1, after = -1;
    for (int code = 480; code < 544; ++code) {
        s.triggerLevel = code / 409.6 - 1.25;
        bool t = triggers(s);
        if (t && first < 0)
            first = code;
        if (!t && first >= 0 && after < 0)
            after = code;
    }
    ASSERT_GE(first, 0) << "no code triggers";
    ASSERT_GE(after, 0) << "no code stops triggering";
    int triggerAdjust = (first + after) / 2 - 512;
    // The grounded input sits at the offset errors (amplifier gain 2 at index 0); the window is
    // centred where the trigger level plus the comparator's offset meets it.
    double grounded = e.offsetAfterAmplifier + 2 * e.offsetBeforeAmplifier;
    EXPECT_NEAR(triggerAdjust, (grounded - e.triggerComparatorOffset) * 409.6, 1.5);

    Settings la;
    la.source = 0;
    la.conditions[0] = 1;
    la.thresholdA = la.thresholdB = 0;
    int firstA = -1;
    for (int code = 0; code < 1024 && firstA < 0; code += 4) {
        la.thresholdA = code / 1024.0 * 18.75 - 9.375;
        if (triggers(la))
            firstA = code;
    }
    ASSERT_GE(firstA, 0);
    EXPECT_NEAR(firstA / 1024.0 * 18.75 - 9.375, e.thresholdA, 0.08) << "the open input finds the comparator offset";

    Settings offset;
    offset.inputMode = 0;
    offset.vdiv = 10;
    offset.dcOffset = 0.3;
    offset.analogCondition = 0; // any level: the capture ends at once
    ASSERT_TRUE(host->arm(offset, 1));
    ASSERT_GT(host->waitDone(), 0);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(host->readOut(bytes, 2048));
    double x = msohost::analogCode(msohost::word(bytes, 0));
    for (int k = 1; k < 2048; ++k)
        x = (x + msohost::analogCode(msohost::word(bytes, k))) * 0.5;
    int measured = msohost::offsetCode(std::trunc(x) / 1024.0 - 0.5) - msohost::offsetCode(0.3);
    double expected = (0.3 * e.offsetConverterGain + e.offsetAfterAmplifier + 50 * e.offsetBeforeAmplifier) * 409.6;
    EXPECT_NEAR(measured, expected, 2.0);
}
