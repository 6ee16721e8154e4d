// The register protocol: the whole set-up in its order, worked out by hand, and the encodings.
#include "LaTestFixture.h"

#include <string>
#include <vector>

using corvanta::usbsim::LaInstrument;

namespace {

class LaProgrammingTest : public LaDeviceTest {
protected:
    // Opens the instrument and sends the thread's start: reset, the set-up, enable, start.
    std::vector<std::string> startLog(Device& d) {
        d.usb->clearWrites();
        CTiko_LAApp& app = *d.app;
        EXPECT_TRUE(app.GetDevice() && app.Reset_Device() && app.Config_Device() && app.Initial_Device() &&
                    app.Start_Device());
        return d.usb->writes();
    }

    std::shared_ptr<LaInstrument> la;
};

std::vector<std::string> writes(std::initializer_list<std::pair<int, int>> regs) {
    std::vector<std::string> out;
    char line[32];
    for (auto [reg, value] : regs) {
        std::snprintf(line, sizeof line, "write %d 0x%02x", reg, value);
        out.push_back(line);
    }
    return out;
}

} // namespace

// A new analyzer's first capture with the model defaults (threshold 5.0 V, 100 MHz, 2K, the trigger in
// the middle, every channel don't care, the external input rising, count 1, output off).
TEST_F(LaProgrammingTest, FirstConfigurationWritesTheDefaultsInOrder) {
    Device& d = addLa(la);
    EXPECT_EQ(startLog(d), writes({{32, 0x01},  {32, 0x00},               // reset pulse
                                   {24, 0xFF},                            // 5.0 V: trunc(258.6) limited to 255
                                   {52, 0x80},  {55, 0x00},               // 100 MHz, not double
                                   {53, 0x00},                            // 2K
                                   {99, 0xFF},  {100, 0x03}, {101, 0x00}, // 1023 before the trigger
                                   {96, 0x00},  {97, 0x04},  {98, 0x00},  // 1024 after it
                                   {142, 0x00}, {140, 0x01}, {141, 0x00}, {143, 0x00},
                                   {128, 0xFF}, {129, 0xFF}, {130, 0x0F}, // all don't care
                                   {137, 0x40},                           // external rising
                                   {138, 0x00},                           // source: the channels
                                   {32, 0x02},  {32, 0x06}}));
    EXPECT_EQ(d.app->Capture().memorySamples(), 2048);
    EXPECT_EQ(d.app->Capture().bufferBytes(), 2048u * 5);
}

// 200 MHz, 4K, the trigger at sample 3000, channel 0 low, channel 3 rising, channel 8 high, the
// external input falling as the source, count 300, the 1 kHz output on, 3.3 V.
TEST_F(LaProgrammingTest, EverySettingReachesItsRegister) {
    Device& d = addLa(la);
    {
        LaDeviceSetting& s = d.app->Setting();
        s.nSampleRateIndex = 26;
        s.usMemorySizeNumber = 1;
        s.llTriggerBar = 3000;
        s.pTriggerStatus = {1, 0, 0, 3, 0, 0, 0, 0, 2};
        s.ucEXTTriggerSet = 4;
        s.nTriggerSource = 1;
        s.usTriggerCount = 300;
        s.bEnableTriggerOut = 1;
        s.nTriggerOutSignal = 1;
        s.fTriggerVoltage = 3.3f;
    }
    EXPECT_EQ(startLog(d), writes({{32, 0x01},  {32, 0x00},  {24, 0xAA},  {52, 0x80},  {55, 0x01},  {53, 0x01},
                                   {99, 0xB8},  {100, 0x0B}, {101, 0x00}, {96, 0x47},  {97, 0x04},  {98, 0x00},
                                   {142, 0x00}, {140, 0x2C}, {141, 0x01}, {143, 0x03}, {128, 0xFD}, {129, 0xFF},
                                   {130, 0x0C}, {137, 0x93}, {138, 0x02}, {32, 0x02},  {32, 0x06}}));
    EXPECT_EQ(d.app->Setting().nFrequence, 26) << "the chosen index is the one in effect";
    EXPECT_EQ(d.app->ThisDeviceSampleModeIsDoubleMode(), 1);
    EXPECT_EQ(d.app->Setting().llTriggerDelay, 1095);
    EXPECT_EQ(d.app->Capture().bufferBytes(), 4096u * 5);

    // A trigger position beyond the memory leaves the delay as it was; the stream starts with bit 6.
    d.app->Setting().usMemorySizeNumber = 0;
    d.app->Setting().nSampleRateIndex = 3; // 5 Hz: low speed
    d.app->Setting().nRunType = 0;
    startLog(d);
    EXPECT_EQ(d.app->Setting().llTriggerDelay, 1095);
    EXPECT_EQ(d.usb->writesOf(32).back(), 0x42);
    EXPECT_EQ(d.usb->writesOf(52).back(), 0xF1);
}

struct TriggerCase {
    std::array<std::uint8_t, 9> states;
    std::uint8_t external;
    std::array<int, 3> pattern;
    int edge;
};

class LaTriggerEncodingTest : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(LaTriggerEncodingTest, StatesBecomePatternAndEdgeRegisters) {
    const TriggerCase c = GetParam();
    std::uint8_t regs[3];
    LaProgramming::TriggerPatternRegisters(c.states.data(), 9, c.external, regs);
    EXPECT_EQ(regs[0], c.pattern[0]);
    EXPECT_EQ(regs[1], c.pattern[1]);
    EXPECT_EQ(regs[2], c.pattern[2]);
    EXPECT_EQ(LaProgramming::EdgeRegister(c.states.data(), 9, c.external), c.edge);
}

INSTANTIATE_TEST_SUITE_P(States, LaTriggerEncodingTest,
                         ::testing::Values(TriggerCase{{0, 0, 0, 3, 0, 0, 0, 0, 0}, 0, {0xFF, 0xFF, 0x0F}, 0x13},
                                           TriggerCase{{1, 0, 0, 0, 0, 0, 0, 0, 2}, 4, {0xFD, 0xFF, 0x0C}, 0x80},
                                           // Two edge channels: only the lower one is encoded.
                                           TriggerCase{{0, 0, 4, 0, 0, 0, 3, 0, 0}, 0, {0xFF, 0xFF, 0x0F}, 0x22},
                                           TriggerCase{{2, 2, 2, 2, 1, 1, 1, 1, 5}, 5, {0x00, 0x55, 0x0F}, 0xF8},
                                           // The external input's level: low gives 1, high 0.
                                           TriggerCase{{0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, {0xFF, 0xFF, 0x07}, 0x00}));

TEST(LaThreshold, VoltagesCodesAndPresets) {
    struct Case {
        float volts;
        int code;
        int preset;
    };
    for (const Case c :
         {Case{5.0f, 255, 0}, Case{3.3f, 170, 1}, Case{2.5f, 129, 4}, Case{1.8f, 93, 5}, Case{1.2f, 62, 6},
          Case{4.0f, 206, 9}, Case{4.95f, 255, 9}, Case{0.0f, 0, 9}, Case{-1.0f, 0, 9}}) {
        EXPECT_EQ(LaProgramming::LA_TriggerVoltageToInt(c.volts), c.code) << c.volts;
        EXPECT_EQ(LaProgramming::LA_TriggerVoltageTo_CurSel_Int(c.volts), c.preset) << c.volts;
    }
    EXPECT_DOUBLE_EQ(LaProgramming::IntToLA_TriggerVoltage(255), 255 * 4.95 / 256);
    EXPECT_DOUBLE_EQ(LaProgramming::LA_TriggerVoltage_CurSel_IntToVoltage(3, 4.2), 3.3f);
    EXPECT_DOUBLE_EQ(LaProgramming::LA_TriggerVoltage_CurSel_IntToVoltage(9, 4.2), 4.2);
    EXPECT_DOUBLE_EQ(LaProgramming::LA_TriggerVoltage_CurSel_IntToVoltage(17, 4.2), 4.2);
}

// The external clock's code follows the sampling edge.
TEST_F(LaProgrammingTest, ExternalClockCodeFollowsTheEdge) {
    Device& d = addLa(la);
    d.app->Setting().nSampleRateIndex = 0;
    for (auto [edge, code] : {std::pair{3, 0x09}, std::pair{4, 0x08}}) {
        d.app->Setting().ucEXTClockEdge = static_cast<std::uint8_t>(edge);
        startLog(d);
        EXPECT_EQ(d.usb->writesOf(52).back(), code) << "edge " << edge;
    }
    EXPECT_EQ(d.app->ThisDeviceSampleModeIsEXTClockMode(), 1);
}

// A failed register write ends the set-up at once: nothing after it is written.
TEST_F(LaProgrammingTest, ConfigStopsAtTheFirstFailedWrite) {
    Device& d = addLa(la);
    ASSERT_TRUE(d.app->GetDevice());
    bus->faults().failNext(corvanta::usbsim::UsbOp::WriteRegister, 99);
    d.usb->clearWrites();
    EXPECT_EQ(d.app->Config_Device(), 0);
    EXPECT_EQ(d.usb->writes().back(), "write 99 0xff");
    EXPECT_TRUE(d.usb->writesOf(96).empty());
}
