// The generator's programming against the simulated instrument: golden register logs worked out by
// hand, and Config_Device stopping at its first failure.
#include "FgTestFixture.h"

#include "usb/sim/SimBus.h"

#include <string>
#include <vector>

using corvanta::usbsim::FgInstrument;

namespace {

class FgConfigTest : public FgDeviceTest {
protected:
    void SetUp() override {
        FgDeviceTest::SetUp();
        fg = plugFg(1);
        dev = &addDevice(identityOf(*fg));
        app = dev->app.get();
    }

    std::vector<std::string> programmedLog() {
        dev->usb->clearWrites();
        EXPECT_TRUE(app->GetDevice());
        EXPECT_TRUE(app->Reset_Device());
        EXPECT_TRUE(app->Config_Device(0));
        EXPECT_TRUE(app->Initial_Device());
        EXPECT_TRUE(app->Start_Device());
        return dev->usb->writes();
    }

    std::shared_ptr<FgInstrument> fg;
    Device* dev = nullptr;
    CFG6040App* app = nullptr;
};

std::vector<std::string> w(std::initializer_list<std::pair<int, int>> writes) {
    std::vector<std::string> lines;
    char line[32];
    for (auto [reg, value] : writes) {
        std::snprintf(line, sizeof line, "write %d 0x%02x", reg, value);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ddsWord(int word) {
    return w({{98, word >> 8}, {99, word & 0xFF}, {97, 2}, {96, 1}});
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// A fresh device (FC0 on the low-frequency input, counting frequency, automatic range, the 1 s gate)
// programmed for a fixed 1 kHz sine: the whole start of a run as the instrument receives it.
TEST_F(FgConfigTest, GoldenLogOfAFixedFrequencyStart) {
    app->Setting().ulStartWord = 335; // "1kHz"
    const auto expected = join({
        w({{32, 0x01}, {32, 0x00}}),                                           // Reset_Device
        w({{64, 0x13}, {82, 0x00}, {83, 0x00}, {84, 0x06}, {81, 3}, {80, 5}}), // counters held
        w({{113, 0x5A}, {114, 0x00}, {115, 0x08}, {117, 3}, {112, 1}}),        // the fixed commands
        w({{113, 0x18}, {114, 0x01}, {115, 0x20}, {116, 0x00}, {117, 4}, {112, 1}}),
        w({{53, 0x40}, {52, 0x40}}), // FC1's 1 s gate for word 335, FC0's gate index 2
        w({{64, 0x12}, {80, 4}}),    // the counter set-up words
        w({{82, 0x00}, {83, 0x7C}, {84, 0xC3}, {81, 3}, {80, 5}}),
        w({{82, 0x02}, {83, 0x0F}, {84, 0xA0}, {81, 3}, {80, 5}}),
        w({{82, 0x00}, {83, 0x08}, {84, 0x91}, {81, 3}, {80, 5}}),
        w({{96, 8}, {96, 0}}), // the DDS
        ddsWord(0x078F),
        ddsWord(0xC14F),
        ddsWord(0xD000),
        ddsWord(0x1000),
        ddsWord(0x2000),
        ddsWord(0x3000),
        ddsWord(0x4000),
        ddsWord(0x8000),
        w({{96, 4}, {96, 0}}),
        w({{143, 0x00}}),            // the trigger output
        w({{64, 0x12}}),             // counters released
        w({{32, 0x02}, {32, 0x02}}), // Initial_Device, Start_Device
    });
    EXPECT_EQ(programmedLog(), expected);
    EXPECT_EQ(fg->ddsControlWord(), 0x78F);
    EXPECT_EQ(fg->ddsStartWord(), 335u);
    EXPECT_NEAR(fg->outputFrequencyNow(), 998.378, 0.01) << "the start pulse runs the output";
}

// The high-frequency input and a period quantity: bits 1-3 of register 64 clear, FC0 in frequency
// mode (the 1 s gate code, not the clock's); a start word of 34 takes FC1's 2 s gate; a burst of
// 0x234 periods goes into the second fixed command.
TEST_F(FgConfigTest, CounterModeGatesAndBurstFollowTheSettings) {
    FgDeviceSetting& s = app->Setting();
    s.bFC0LowFreqInput = 0;
    s.nFC0Quantity = FgDeviceSetting::Period;
    s.bFC0AutoMode = 0;
    s.nFC0ClockIndex = 3;
    s.ulStartWord = 34;
    s.usBurstPeriods = 0x234;
    s.bEnableTriggerOut = 1;
    s.nTriggerOutSignal = 1;
    app->GetDevice();
    dev->usb->clearWrites();
    ASSERT_TRUE(app->Config_Device(0));
    EXPECT_EQ(dev->usb->writesOf(64), (std::vector<int>{0x01, 0x00, 0x00}));
    EXPECT_EQ(dev->usb->writesOf(53), std::vector<int>{0x41});
    EXPECT_EQ(dev->usb->writesOf(52), std::vector<int>{0x40});
    EXPECT_EQ(dev->usb->writesOf(115), (std::vector<int>{0x08, 0x22}));
    EXPECT_EQ(dev->usb->writesOf(116), std::vector<int>{0x34});
    EXPECT_EQ(dev->usb->writesOf(143), std::vector<int>{0x03});
    EXPECT_EQ(app->Setting().nFC1GateIndex, 1);
    // The low-frequency input measuring the period: its clock code.
    s.bFC0LowFreqInput = 1;
    dev->usb->clearWrites();
    ASSERT_TRUE(app->Config_Device(0));
    EXPECT_EQ(dev->usb->writesOf(52), std::vector<int>{0x08});
    EXPECT_EQ(dev->usb->writesOf(64).back(), 0x06);
}

// Config_Device stops at its first failing step: the DDS is then not programmed.
TEST_F(FgConfigTest, ConfigStopsAtTheFirstFailedStep) {
    app->GetDevice();
    bus->faults().add({.op = corvanta::usbsim::UsbOp::WriteRegister, .reg = 113, .count = 1});
    dev->usb->clearWrites();
    EXPECT_EQ(app->Config_Device(0), 0);
    EXPECT_TRUE(dev->usb->writesOf(96).empty());
    EXPECT_TRUE(dev->usb->writesOf(143).empty());
}

// The control word is written once per run: a second programming leaves it out; after the run ended
// the next start writes it again.
TEST_F(FgConfigTest, TheControlWordIsWrittenOncePerRun) {
    app->GetDevice();
    ASSERT_TRUE(app->Config_Device(0));
    dev->usb->clearWrites();
    app->Setting().ulStartWord = 0x123456;
    ASSERT_TRUE(app->Config_Device(0));
    EXPECT_EQ(dev->usb->writesOf(98).front(), 0xC4) << "the start word first: no control word";
    app->Device_EndThread(0);
    EXPECT_EQ(app->Setting().usDDSControlWord, 0xFFFF);
    app->GetDevice();
    dev->usb->clearWrites();
    ASSERT_TRUE(app->Config_Device(0));
    EXPECT_EQ(dev->usb->writesOf(98).front(), 0x07) << "the control word again";
}

// Closing resets the DDS before the run bit goes: the output stops.
TEST_F(FgConfigTest, ClosingStopsTheOutput) {
    app->Setting().ulStartWord = 83886;
    programmedLog();
    ASSERT_GT(fg->outputFrequencyNow(), 0.0);
    dev->usb->clearWrites();
    EXPECT_TRUE(app->Close_Device());
    EXPECT_EQ(dev->usb->writes(), w({{96, 8}, {96, 0}, {32, 0x00}}));
    EXPECT_EQ(fg->outputFrequencyNow(), 0.0);
}
