// The generator's output wired to an oscilloscope's input: the output's own count of its crossings,
// and what both oscilloscopes read of it. Their hardware counters count every crossing of the
// output in their gates, from what the generator does over time (its frequency, its sweep), at any
// frequency; their captures sample the same output.
#include "DsoHost.h"
#include "FgHost.h"
#include "MsoHost.h"
#include "ScopeTestFixture.h"

#include "usb/Clock.h"
#include "usb/sim/DdsOutput.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace corvanta;
using namespace corvanta::usbsim;

namespace {

std::uint32_t frequencyWord(double hz) {
    return static_cast<std::uint32_t>(std::lround(hz / DdsOutput::kHzPerStep));
}

// ---- The output's own count of its crossings -------------------------------------------------------

// Rising crossings of level within (t0, t1] in samples dense enough to see every one: the oracle.
std::int64_t sampledCrossings(const DdsOutput::Tap& tap, double t0, double t1, double step, double level) {
    const auto n = static_cast<std::size_t>(std::ceil((t1 - t0) / step));
    std::vector<double> v(n + 1);
    tap.values(t0 * 1e9, step * 1e9, 0, n, v.data());
    v[n] = tap.value(t1);
    std::int64_t count = 0;
    for (std::size_t k = 1; k <= n; ++k)
        count += v[k - 1] <= level && v[k] > level;
    return count;
}

struct OutputCase {
    const char* name;
    std::uint16_t control;
    double startHz;
    int increments;
    double deltaHz;
    std::uint16_t interval, burst;
    double shortestPeriod; // seconds
    // What happens after the start (at the time given), if anything.
    std::function<void(DdsOutput&, double start)> later;
};

class DdsCrossingTest : public ::testing::TestWithParam<OutputCase> {};

} // namespace

// The count the output gives of its crossings agrees with a dense sampling of it, for fixed outputs,
// sweeps that run through many cycles within the window, bursts that end mid-period (the output
// falls to 0 V through negative levels), a pause and a new output taking over.
TEST_P(DdsCrossingTest, ItsCountOfCrossingsAgreesWithADenseSampling) {
    const OutputCase c = GetParam();
    DdsOutput dds;
    const std::uint32_t start = frequencyWord(c.startHz), delta = frequencyWord(c.deltaHz);
    for (std::uint16_t w :
         {c.control, static_cast<std::uint16_t>(0xC000 | (start & 0xFFF)),
          static_cast<std::uint16_t>(0xD000 | (start >> 12 & 0xFFF)), static_cast<std::uint16_t>(0x1000 | c.increments),
          static_cast<std::uint16_t>(0x2000 | (delta & 0xFFF)),
          static_cast<std::uint16_t>(0x3000 | (delta >> 12 & 0xFFF)), c.interval, c.burst})
        dds.latchWord(w);
    const double t = 0.0123;
    dds.setCtrl(true, t);
    if (c.later)
        c.later(dds, t);
    const DdsOutput::Tap& tap = *dds.tap();
    const double step = c.shortestPeriod / 256;
    const std::pair<double, double> windows[] = {
        {t - 1e-4, t + 1.1e-3}, {t + 1.7e-6, t + 0.3337e-3}, {t + 0.41e-3, t + 0.9871e-3}};
    for (double level : {0.0, 1.7, -0.4, -2.9})
        for (const auto& [t0, t1] : windows)
            EXPECT_EQ(tap.risingCrossings(t0, t1, level), sampledCrossings(tap, t0, t1, step, level))
                << "level " << level << " window " << (t0 - t) << " .. " << (t1 - t);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DdsCrossingTest,
    ::testing::Values(
        OutputCase{"FixedSine", 0x078F, 250e3, 0, 0, 0x4001, 0x8001, 4e-6, {}},
        OutputCase{"FixedTriangle", 0x058F, 1e6, 0, 0, 0x4001, 0x8001, 1e-6, {}},
        // 10 us steps of 100 .. 350 kHz, a cycle of 60 us repeated.
        OutputCase{"StaircaseSweepOfManyCycles", 0x079F, 100e3, 5, 50e3, 0x6000 | 500, 0x8001, 1 / 350e3, {}},
        // Up and back down, each step seven periods long.
        OutputCase{"TriangleUpAndDownSweep", 0x058F, 200e3, 3, 100e3, 0x4000 | 7, 0x8001, 1 / 500e3, {}},
        // Bursts of 3.02 us (not whole periods) with 6 us of 0 V after each.
        OutputCase{"BurstsEndingMidPeriod", 0x020F, 300e3, 2, 100e3, 0x6000 | 300, 0xA000 | 151, 1 / 500e3, {}},
        // A semi-automatic sweep paused by CTRL for 0.2 ms, then going on with its next step.
        OutputCase{"SemiAutomaticPause", 0x02EF, 300e3, 3, 70e3, 0x6000 | 400, 0xA000 | 160, 1 / 510e3,
                   [](DdsOutput& dds, double t) {
                       dds.setCtrl(false, t + 0.3e-3);
                       dds.setCtrl(true, t + 0.5e-3);
                   }},
        // A new frequency 0.4 ms after the start: the output jumps where the new one takes over.
        OutputCase{"ANewOutputTakesOver", 0x078F, 250e3, 0, 0, 0x4001, 0x8001, 1e-6,
                   [](DdsOutput& dds, double t) {
                       const double at = t + 0.4e-3 + 0.37e-6;
                       dds.reset(at);
                       const std::uint32_t w = frequencyWord(1e6);
                       dds.latchWord(static_cast<std::uint16_t>(0xC000 | (w & 0xFFF)));
                       dds.latchWord(static_cast<std::uint16_t>(0xD000 | (w >> 12 & 0xFFF)));
                       dds.setCtrl(false, at);
                       dds.setCtrl(true, at);
                   }}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// ---- Both oscilloscopes with the generator wired --------------------------------------------------

namespace {

// What differs between the two models for these tests: the input the generator feeds, the set-up
// that triggers on it at 1 V per division, and the trace's samples.
struct DsoWiring {
    using Model = DsoInstrument;
    using Host = dsohost::Host;
    static constexpr const char* kInput = "ch2";
    static constexpr double kMiddle = 128.0; // the code of 0 V
    static constexpr double kBand = 10.0;    // codes around it a crossing of the trace passes
    // rateCode: the oscilloscope's sample-rate code.
    static dsohost::Settings settings(int rateCode) {
        dsohost::Settings s;
        s.rateCode = rateCode;
        s.source = 1;
        s.ch[1].vdiv = 2;
        return s;
    }
    static double periodNs(int rateCode) { return dsohost::periodNs(rateCode); }
    static double sample(const std::vector<std::uint8_t>& bytes, std::int64_t k) {
        return bytes[static_cast<std::size_t>(2 * k + 1)];
    }
};

struct MsoWiring {
    using Model = MsoInstrument;
    using Host = msohost::Host;
    static constexpr const char* kInput = "analog";
    static constexpr double kMiddle = 512.0;
    static constexpr double kBand = 40.0;
    // The mixed-signal instrument's frequency index is one above the oscilloscope's sample-rate code.
    static msohost::Settings settings(int rateCode) {
        msohost::Settings s;
        s.rateIndex = rateCode + 1;
        s.vdiv = 2;
        return s;
    }
    static double periodNs(int rateCode) { return msohost::periodNs(rateCode + 1); }
    static double sample(const std::vector<std::uint8_t>& bytes, std::int64_t k) {
        return msohost::analogCode(msohost::word(bytes, k));
    }
};

template <class Wiring>
class GeneratorInputTest : public ScopeTestFixture<typename Wiring::Model, typename Wiring::Host> {
protected:
    using Fixture = ScopeTestFixture<typename Wiring::Model, typename Wiring::Host>;

    void SetUp() override {
        Fixture::SetUp();
        fg = FgInstrument::create(*this->bus);
        this->bus->plug(fg);
        ASSERT_TRUE(wireOutput(*fg, *this->instrument, Wiring::kInput));
        fgUsb = makeTransport();
        generator.attach(*fgUsb);
        const USB_DEVICE_ALL_ID id = fg->usbId();
        ASSERT_TRUE(fgUsb->GetUSBDevice(&id));
        ASSERT_TRUE(fgUsb->Set_FPGA_Power_On());
    }

    // The generator's own counter of its output, FC1, over its 200 ms gate: the frequency in Hz
    // (5 Hz steps).
    int fc1Hz() {
        generator.count(0, 0x38, 0x39);
        deviceSleepMs(450);
        EXPECT_EQ(generator.read(33) & 0x04, 0x04) << "FC1 finished a gate";
        return generator.fc1() * 5;
    }

    // The mean period of the trace in seconds from its rising crossings of the middle.
    static double tracePeriod(const std::vector<std::uint8_t>& bytes, std::int64_t samples, double periodNs) {
        std::int64_t first = -1, last = -1, crossings = 0;
        bool low = false;
        for (std::int64_t k = 0; k < samples; ++k) {
            const double v = Wiring::sample(bytes, k);
            if (v < Wiring::kMiddle - Wiring::kBand) {
                low = true;
            } else if (low && v > Wiring::kMiddle) {
                low = false;
                last = k;
                if (first < 0)
                    first = k;
                ++crossings;
            }
        }
        return crossings < 2 ? 0.0
                             : static_cast<double>(last - first) / static_cast<double>(crossings - 1) * periodNs * 1e-9;
    }

    std::shared_ptr<FgInstrument> fg;
    std::unique_ptr<CCablor> fgUsb;
    fghost::Host generator;
};

using Wirings = ::testing::Types<DsoWiring, MsoWiring>;
TYPED_TEST_SUITE(GeneratorInputTest, Wirings);

} // namespace

// Sines from 1 kHz to 10 MHz: the counter reads the generator's FC1 within its resolution, and the
// trace, sampled about 10 to 50 times a period, has the same period.
TYPED_TEST(GeneratorInputTest, TheCounterReadsTheGeneratorsFrequencyAndTheTraceItsPeriod) {
    struct Case {
        double hz;
        int rateCode;
    };
    for (const Case c :
         {Case{1e3, 14}, Case{25e3, 18}, Case{250e3, 21}, Case{1e6, 23}, Case{3.3e6, 24}, Case{10e6, 24}}) {
        SCOPED_TRACE(c.hz);
        this->generator.sine(frequencyWord(c.hz));
        const int fc1 = this->fc1Hz();
        ASSERT_NEAR(fc1, c.hz, 5.0 + 1.5);

        const auto s = TypeParam::settings(c.rateCode);
        const auto bytes = this->capture(s, 2048);
        const double period = this->tracePeriod(bytes, 2048, TypeParam::periodNs(c.rateCode));
        EXPECT_NEAR(period * fc1, 1.0, 0.01) << "the trace's period";

        deviceSleepMs(250);
        int state = 0;
        const int reading = this->counterHz(&state);
        static const int kScale[4] = {1, 10, 100, 1000};               // Hz a unit of the value in each range
        const int resolution = std::max(10, kScale[(state >> 2) & 3]); // a 0.1 s gate counts in 10 Hz
        EXPECT_EQ(state & 0x03, 0x01) << "a reading without overflow";
        EXPECT_NEAR(reading, fc1, resolution + 5) << "the counter";
    }
}

// A staircase sweep of 1 to 5 kHz, each step 2000 periods long: whenever the output has kept its
// frequency over the counter's last gates, the counter reads that frequency; it reads every step.
TYPED_TEST(GeneratorInputTest, TheCounterFollowsASweep) {
    this->generator.program(0x079F, frequencyWord(1e3), 4, frequencyWord(1e3), 0x4000 | 2000, 0x8001, true);
    ASSERT_TRUE(this->host->arm(TypeParam::settings(21)));
    std::vector<std::pair<double, double>> output; // (time, frequency) at each poll
    std::set<long> stepsRead;
    const double startTime = static_cast<double>(this->bus->clock().nowNs()) * 1e-9;
    for (int poll = 0; poll < 100; ++poll) {
        deviceSleepMs(50);
        const double now = static_cast<double>(this->bus->clock().nowNs()) * 1e-9;
        const double hz = this->fg->outputFrequencyNow();
        output.emplace_back(now, hz);
        const int reading = this->counterHz();
        // The counter's last complete gate lies within the last 0.2 s.
        bool steady = now - startTime > 0.25;
        for (const auto& [when, f] : output)
            if (when >= now - 0.25 && std::fabs(f - hz) > 1.0)
                steady = false;
        if (steady) {
            EXPECT_NEAR(reading, hz, 10.0 + 1.0) << "at " << (now - startTime) << " s";
            stepsRead.insert(std::lround(hz / 1e3));
        }
        EXPECT_LE(reading, 5000 + 10) << "at " << (now - startTime) << " s";
    }
    EXPECT_EQ(stepsRead, (std::set<long>{1, 2, 3, 4, 5}));
}
