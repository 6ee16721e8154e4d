// The simulated sweep generator through a transport: its DDS words and CTRL pin, its output, and its
// two counters against the inputs and the output they measure.
#include "FgHost.h"

#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace corvanta;
using namespace corvanta::usbsim;

namespace {

constexpr double kHzPerStep = 50e6 / 16777216.0;

class FgInstrumentTest : public ::testing::Test, protected fghost::Host {
protected:
    void SetUp() override {
        bus = SimBus::makeVirtual();
        SimBus::setCurrent(bus);
        fg = FgInstrument::create(*bus);
        bus->plug(fg);
        usb = makeTransport();
        attach(*usb);
        const USB_DEVICE_ALL_ID id = fg->usbId();
        ASSERT_TRUE(usb->GetUSBDevice(&id));
        ASSERT_TRUE(usb->Set_FPGA_Power_On());
    }
    void TearDown() override { SimBus::setCurrent(nullptr); }

    double now() const { return static_cast<double>(bus->clock().nowNs()) * 1e-9; }
    void sleep(double seconds) { bus->clock().sleepNs(static_cast<std::int64_t>(seconds * 1e9)); }

    // Polls the status every 10 ms until the bit is set; false after `seconds`.
    bool waitStatus(int bit, double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.01) {
            if (read(33) & bit)
                return true;
            sleep(0.01);
        }
        return false;
    }

    std::shared_ptr<SimBus> bus;
    std::shared_ptr<FgInstrument> fg;
    std::unique_ptr<CCablor> usb;
};

TEST_F(FgInstrumentTest, IdentityAndRegisterMap) {
    EXPECT_EQ(fg->identity().productString, "USB-YFG-6040");
    EXPECT_EQ(fg->identity().productId, usbids::kProductGenerator);
    unsigned char v = 0;
    EXPECT_FALSE(usb->ReadEPPByte(16, &v)) << "no identification register";
    EXPECT_FALSE(usb->WriteEPPByte(24, 1));
    EXPECT_FALSE(usb->ReadEPPByte(52, &v)) << "the gate registers are write-only";
    for (int reg : {80, 81, 82, 83, 84, 112, 113, 114, 115, 116, 117, 143})
        EXPECT_TRUE(usb->WriteEPPByte(static_cast<unsigned char>(reg), 0x5A)) << reg;
    EXPECT_EQ(fg->registerValue(117), 0x5A);
    EXPECT_TRUE(usb->Set_FPGA_Power_Off());
    EXPECT_FALSE(usb->WriteEPPByte(96, 0)) << "registers need the FPGA supply";
}

// A fixed 250 kHz sine (word 83886), continuous, automatic: the start pulse runs it until the DDS
// is reset; FC1 counts it over its 200 ms gate.
TEST_F(FgInstrumentTest, AFixedSineRunsFromTheStartPulseUntilTheReset) {
    const std::uint32_t start = 83886;
    const double hz = start * kHzPerStep;
    program(0x78F, start, 0, 0, 0x4000, 0x8000, false);
    EXPECT_EQ(fg->ddsControlWord(), 0x78F);
    EXPECT_EQ(fg->ddsStartWord(), start);
    EXPECT_EQ(fg->outputFrequencyNow(), 0.0) << "no CTRL pulse, no output";
    write(96, 4);
    write(96, 0);
    const double t0 = fg->outputStart();
    EXPECT_GT(t0, 0.0);
    EXPECT_DOUBLE_EQ(fg->outputFrequencyNow(), hz);
    // A sine of that frequency and the 3 V amplitude, phase 0 at the start.
    for (double q : {0.25, 0.5, 0.75})
        EXPECT_NEAR(fg->outputVolts(t0 + q / hz), 3.0 * std::sin(2 * M_PI * q), 1e-6) << q;

    count(0x12, 0x40, 0x39);
    ASSERT_TRUE(waitStatus(0x04, 0.5));
    EXPECT_NEAR(fc1() * 5.0, hz, 5.0) << "count x 5 Hz";
    EXPECT_EQ(read(33) & 0x04, 0) << "reading the result clears FC1's finished bit";

    write(96, 8);
    write(96, 0);
    EXPECT_EQ(fg->outputFrequencyNow(), 0.0);
    EXPECT_EQ(fg->outputVolts(now() + 1e-7), 0.0);
}

// FC0 on the demo inputs: 1234.5 Hz, a quarter high, on the low-frequency input; 12.3456 MHz on the
// high-frequency one, counted in thousands. Each reading within one count of the true value.
TEST_F(FgInstrumentTest, CountersReadTheKnownInputs) {
    struct Case {
        const char* what;
        int mode, code;
        double expected; // the count
    };
    const Case cases[] = {
        {"frequency, 1 s gate", 0x02, 0x40, 1234.5},
        {"frequency, 10 ms gate", 0x02, 0x30, 12.345},
        {"high-frequency input, 1 s gate", 0x00, 0x40, 12345.6},
        {"high-frequency input ignores the quantity", 0x0C, 0x40, 12345.6},
        {"period at 100 MHz", 0x06, 0x00, 1e8 / 1234.5},
        {"period at 1 MHz", 0x06, 0x10, 1e6 / 1234.5},
        {"positive width at 100 MHz", 0x0A, 0x00, 0.25e8 / 1234.5},
        {"negative width at 10 MHz", 0x0E, 0x08, 0.75e7 / 1234.5},
    };
    for (const Case& c : cases) {
        write(32, 0x01);
        write(32, 0x00);
        count(c.mode, c.code, 0x40);
        ASSERT_TRUE(waitStatus(0x01, 2.0)) << c.what;
        const int n = fc0();
        EXPECT_NEAR(n, c.expected, 1.0) << c.what;
        EXPECT_EQ(read(33) & 0x02, 0) << c.what << ": no overflow";
    }
}

// The automatic range: the first gate of 100 ms, then the range that gives at least 1000 counts; in
// period mode the fastest clock whose count fits 24 bits. Register 64 reads the range of the result.
TEST_F(FgInstrumentTest, AutomaticRangeChoosesTheGateOrClock) {
    count(0x12, 0x10, 0x40);
    ASSERT_TRUE(waitStatus(0x01, 0.2));
    EXPECT_EQ(read(64), 3);
    EXPECT_NEAR(fc0(), 123.45, 1.0);
    EXPECT_EQ(read(33) & 0x01, 0) << "reading the result clears FC0's finished bit";
    ASSERT_TRUE(waitStatus(0x01, 1.2));
    EXPECT_EQ(read(64), 1) << "1234.5 counts per second need the 1 s gate";
    EXPECT_NEAR(fc0(), 1234.5, 1.0);

    write(32, 0x01);
    write(32, 0x00);
    FgInstrument::Inputs slow = FgInstrument::demoInputs();
    slow.lowFrequency = Signal::square(1.0, 0.0, 5.0); // a 1 s period
    fg->setInputs(slow);
    count(0x16, 0x10, 0x40);
    ASSERT_TRUE(waitStatus(0x01, 5.0));
    fc0();
    ASSERT_TRUE(waitStatus(0x01, 5.0));
    EXPECT_EQ(read(64), 2) << "1 s at 100 MHz or 50 MHz overflows; 10 MHz fits";
    EXPECT_NEAR(fc0(), 1e7, 1.0);
}

// The reset starts the automatic range again: after a period measurement (which left the range of
// the 10 MHz clock, 2, or the 100 MHz one, 0) the first automatic gate is 100 ms again, not the
// 10 s gate that range 0 stands for in frequency mode.
TEST_F(FgInstrumentTest, AResetStartsTheAutomaticRangeAgain) {
    FgInstrument::Inputs fast = FgInstrument::demoInputs();
    fast.lowFrequency = Signal::square(10e3, 0.0, 5.0); // 10 kHz: the 100 MHz clock fits
    fg->setInputs(fast);
    count(0x16, 0x10, 0x40); // automatic period
    ASSERT_TRUE(waitStatus(0x01, 0.5));
    fc0();
    ASSERT_TRUE(waitStatus(0x01, 0.5));
    ASSERT_EQ(read(64), 0) << "the 100 MHz clock";
    fc0();

    write(32, 0x01);
    write(32, 0x00);
    const double start = now();
    count(0x12, 0x10, 0x40); // automatic frequency
    ASSERT_TRUE(waitStatus(0x01, 11.0));
    EXPECT_NEAR(now() - start, 0.1, 0.02) << "the first gate";
    EXPECT_EQ(read(64), 3);
    EXPECT_NEAR(fc0(), 1000.0, 1.0); // 10 kHz over 100 ms
}

TEST_F(FgInstrumentTest, OverflowAndCountingOnlyWhileReleased) {
    FgInstrument::Inputs fast = FgInstrument::demoInputs();
    fast.lowFrequency = Signal::square(20e6, 0.0, 5.0);
    fg->setInputs(fast);
    write(64, 0x03); // held in reset
    write(52, 0x41); // 2 s
    write(32, 0x02);
    sleep(3.0);
    EXPECT_EQ(read(33) & 0x01, 0) << "held counters give nothing";
    write(64, 0x02);
    ASSERT_TRUE(waitStatus(0x01, 2.5));
    EXPECT_EQ(read(33) & 0x02, 0x02) << "40 million counts overflow";
    EXPECT_EQ(fc0(), 0xFFFFFF);

    write(32, 0x00);
    sleep(3.0);
    EXPECT_EQ(read(33) & 0x01, 0) << "control bit 1 clear: no counting";
}

// A staircase sweep in steps of 100 output periods: 1 kHz, 2 kHz, 3 kHz, then from the start again.
TEST_F(FgInstrumentTest, AStaircaseSweepStepsAndRepeats) {
    const std::uint32_t start = 336, delta = 336; // about 1001.4 Hz
    program(0x79F, start, 2, delta, 0x4000 | 100, 0x8000, true);
    const double t0 = fg->outputStart();
    const double f0 = start * kHzPerStep;
    const double d0 = 100 / f0, d1 = 100 / (2 * f0), d2 = 100 / (3 * f0);
    const double cycle = d0 + d1 + d2;
    const double probes[][2] = {{0.5 * d0, 1}, {d0 + 0.5 * d1, 2}, {d0 + d1 + 0.5 * d2, 3}, {cycle + 0.5 * d0, 1}};
    for (const auto& p : probes) {
        bus->virtualClock()->advanceNs(static_cast<std::int64_t>((t0 + p[0] - now()) * 1e9));
        EXPECT_NEAR(fg->outputFrequencyNow(), p[1] * f0, 1e-6) << p[0];
    }
}

// A triangle sweep (no staircase bit) goes up and back down; bursts of 3 periods every 2 us clocks.
TEST_F(FgInstrumentTest, ATriangleSweepOfBurstsGoesUpAndDown) {
    const std::uint32_t start = 33554; // about 100 kHz
    // Burst output, automatic; interval 100 clocks (2 us), bursts of 3 periods.
    program(0x70F, start, 2, start, 0x6000 | 100, 0x8003, true);
    const double t0 = fg->outputStart();
    const double f[] = {start * kHzPerStep, 2 * start * kHzPerStep, 3 * start * kHzPerStep};
    const int order[] = {0, 1, 2, 1, 0};
    double at = 0;
    for (int k : order) {
        const double burst = 3 / f[k];
        EXPECT_NEAR(fg->outputVolts(t0 + at + 0.25 / f[k]), 3.0, 1e-6) << "burst " << k << " at its first peak";
        EXPECT_EQ(fg->outputVolts(t0 + at + burst + 1e-6), 0.0) << "silent after the burst " << k;
        at += burst + 2e-6;
    }
}

// Manual stepping: each rising CTRL edge one burst at the next step's frequency; semi-automatic
// bursts run only while CTRL is high.
TEST_F(FgInstrumentTest, CtrlEdgesStepByHandOrGateTheSweep) {
    const std::uint32_t start = 33554;
    const double f0 = start * kHzPerStep;
    program(0x72F, start, 1, start, 0x4001, 0x8002, false); // manual, bursts of 2 periods
    for (int click = 0; click < 3; ++click) {
        write(96, 4);
        const double t = fg->outputStart();
        const double f = (click % 2 + 1) * f0;
        EXPECT_NEAR(fg->outputVolts(t + 0.25 / f), 3.0, 1e-6) << click;
        EXPECT_EQ(fg->outputVolts(t + 2.5 / f), 0.0) << "one burst only, click " << click;
        write(96, 0);
        sleep(0.001);
    }

    program(0x76F, start, 0, 0, 0x4001, 0x8001, false); // semi-automatic bursts
    write(96, 4);
    const double running = fg->outputStart();
    EXPECT_NEAR(fg->outputVolts(running + 0.25 / f0), 3.0, 1e-6);
    sleep(0.001);
    write(96, 0);
    const double paused = now();
    EXPECT_EQ(fg->outputVolts(paused + 0.25 / f0), 0.0) << "CTRL low pauses";
}

TEST_F(FgInstrumentTest, RunKeyLatchesUntilTheStatusIsRead) {
    fg->pressRunKey();
    EXPECT_EQ(read(33) & 0x80, 0x80);
    EXPECT_EQ(read(33) & 0x80, 0);
}

TEST_F(FgInstrumentTest, UnplugFailsEveryCallUntilOpenedAgain) {
    write(96, 0);
    bus->unplug(*fg);
    unsigned char v = 0;
    EXPECT_FALSE(usb->ReadEPPByte(33, &v));
    bus->plug(fg);
    EXPECT_FALSE(usb->ReadEPPByte(33, &v)) << "the handle of before stays dead";
    const USB_DEVICE_ALL_ID id = fg->usbId();
    ASSERT_TRUE(usb->GetUSBDevice(&id));
    ASSERT_TRUE(usb->Set_FPGA_Power_On());
    EXPECT_TRUE(usb->ReadEPPByte(33, &v));

    bus->faults().add({.op = UsbOp::ReadRegister, .reg = 33, .count = 1});
    EXPECT_FALSE(usb->ReadEPPByte(33, &v)) << "a fault rule fails the status read once";
    EXPECT_TRUE(usb->ReadEPPByte(33, &v));
}

// The instrument list can wire the generator's output to an oscilloscope's input.
TEST(FgWiring, TheListWiresTheOutputToAnOscilloscopeInput) {
    auto bus = SimBus::makeVirtual();
    const auto unknown = attachInstruments(*bus, {"dso", "fg>dso.ch2", "fg>mso.analog", "fg>dso.ch9"});
    EXPECT_EQ(unknown, (std::vector<std::string>{"fg>mso.analog", "fg>dso.ch9"}));
    const auto all = bus->instruments();
    ASSERT_EQ(all.size(), 4u);
    auto dso = std::dynamic_pointer_cast<DsoInstrument>(all[0]);
    auto fg = std::dynamic_pointer_cast<FgInstrument>(all[1]);
    ASSERT_TRUE(dso && fg);
    const Signal ch2 = dso->inputs().channel[1];
    EXPECT_EQ(ch2.shape(), Signal::Shape::Modelled);
    EXPECT_EQ(ch2.value(5.0), 0.0) << "a stopped generator gives 0 V";

    // Started by hand through a transport, the oscilloscope's input follows the output.
    SimBus::setCurrent(bus);
    auto usb = makeTransport();
    const USB_DEVICE_ALL_ID id = fg->usbId();
    ASSERT_TRUE(usb->GetUSBDevice(&id));
    ASSERT_TRUE(usb->Set_FPGA_Power_On());
    for (int w : {0x078F, 0xC000 | 0x147B, 0xD000 | 0x1}) { // word 0x147B + 0x1000 = 9339, ~27.8 kHz
        usb->WriteEPPByte(98, static_cast<unsigned char>(w >> 8));
        usb->WriteEPPByte(99, static_cast<unsigned char>(w & 0xFF));
        usb->WriteEPPByte(97, 2);
        usb->WriteEPPByte(96, 1);
    }
    usb->WriteEPPByte(96, 4);
    const double t = static_cast<double>(bus->clock().nowNs()) * 1e-9 + 1e-6;
    EXPECT_NE(ch2.value(t), 0.0);
    EXPECT_DOUBLE_EQ(ch2.value(t), fg->outputVolts(t));
    SimBus::setCurrent(nullptr);
}

} // namespace
