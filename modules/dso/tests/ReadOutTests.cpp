// Read-out and processing: the store writers, the trigger search and sin(x)/x on known data, and
// whole captures of known signals on the simulated instrument decoded back from the store.
#include "DsoTestFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/SectionReopen.h"
#include "store/StoreHandOver.h"
#include "usb/sim/Signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::Signal;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stream's first `samples` samples, all of them in its ring.
corvanta::StreamTimeline firstSamples(std::int64_t samples) {
    corvanta::StreamTimeline timeline;
    timeline.received(samples, samples);
    return timeline;
}

// A device whose instrument is absent: settings, buffers and store, nothing to talk to.
USB_DEVICE_ALL_ID absentIdentity() {
    USB_DEVICE_ALL_ID id{};
    id.VendorId = corvanta::usbids::kVendorId;
    id.ProductId = corvanta::usbids::kProductDso;
    id.SerialNumber[0] = 0x77;
    return id;
}

} // namespace

// ---- Writers on known bytes ----------------------------------------------------------------------

TEST_F(DsoDeviceTest, NormalWriterStoresOnlyTheBitsThatChange) {
    Device& d = addDevice(absentIdentity());
    const std::uint8_t raw[] = {0x00, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x03, 0x7F};
    d.app->RealDataToVCD_Format_Normal(d.block.get(), raw, sizeof raw, -10, 5, 0, 0, 0, 0);
    const ValueChangeStore& s = *d.block->pSharedMem;
    ASSERT_EQ(s.TimeCount, 3); // the third instant changes nothing
    EXPECT_EQ(s.ChangeTime[0], -10);
    EXPECT_EQ(s.FirstValueIndex[1], 16); // every bit gets its first level
    EXPECT_EQ(s.ChangeTime[1], -5);
    EXPECT_EQ(s.FirstValueIndex[2] - s.FirstValueIndex[1], 1);
    EXPECT_EQ(s.ValueSourceId[16], 0);
    EXPECT_EQ(s.ValueLevel[16], '1');
    EXPECT_EQ(s.ChangeTime[2], 5);
    ASSERT_EQ(s.FirstValueIndex[3] - s.FirstValueIndex[2], 2); // bit 1 of CH1, then bit 7 of CH2
    EXPECT_EQ(s.ValueSourceId[17], 1);
    EXPECT_EQ(s.ValueSourceId[18], 15);
    EXPECT_EQ(s.ValueLevel[18], '0');
    EXPECT_EQ(s.EndTime, 10);
    EXPECT_EQ(s.ChangeTime[3], 10);
    EXPECT_DOUBLE_EQ(s.TimeBase, 5.0);

    // A channel in GND coupling is a flat line at its DC code.
    d.app->RealDataToVCD_Format_Normal(d.block.get(), raw, sizeof raw, 0, 5, 0, 0, 1, 0x80);
    const auto decoded = decodeStore(s);
    ASSERT_FALSE(decoded.empty());
    for (const StoreInstant& i : decoded)
        EXPECT_EQ(i.ch2, 0x80);
}

TEST_F(DsoDeviceTest, InterleavedWriterPutsTheSecondByteOfAPairFirst) {
    Device& d = addDevice(absentIdentity());
    const std::uint8_t raw[] = {0x02, 0x01, 0x04, 0x03};
    d.app->RealDataToVCD_Format_200MHz(d.block.get(), raw, sizeof raw, 100, 5, 0, 0);
    const auto decoded = decodeStore(*d.block->pSharedMem);
    ASSERT_EQ(decoded.size(), 4u);
    const int expected[] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(decoded[i].time, 100 + 5 * static_cast<std::int64_t>(i));
        EXPECT_EQ(decoded[i].ch1, expected[i]);
        EXPECT_EQ(decoded[i].ch2, -1); // CH2 is not captured
    }
    EXPECT_EQ(d.block->pSharedMem->EndTime, 120);

    // In GND coupling both lanes carry the DC code.
    d.app->RealDataToVCD_Format_200MHz(d.block.get(), raw, sizeof raw, 0, 5, 1, 0x42);
    const auto flat = decodeStore(*d.block->pSharedMem);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].ch1, 0x42);
}

TEST_F(DsoDeviceTest, FifoRewriteStartsAtTimeZeroWithTheOldestPairAndWraps) {
    Device& d = addDevice(absentIdentity());
    CDSO5300App& app = *d.app;
    ASSERT_TRUE(app.ReAlloc_Memory_Length_Form_Memory_Number());
    const std::span<std::uint8_t> raw = app.Capture().rawBytes();
    const std::size_t n = raw.size();
    raw[n - 2] = 0x10;
    raw[n - 1] = 0x20;
    raw[0] = 0x11;
    raw[1] = 0x21;
    app.Capture().RealFIFODataToVCD_Format_Normal(d.block.get(), raw, static_cast<int>(n - 2), 4, firstSamples(2),
                                                  1000);
    const auto decoded = decodeStore(*d.block->pSharedMem);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].time, 0);
    EXPECT_EQ(decoded[0].ch1, 0x10);
    EXPECT_EQ(decoded[0].ch2, 0x20);
    EXPECT_EQ(decoded[1].time, 1000);
    EXPECT_EQ(decoded[1].ch1, 0x11);
    EXPECT_EQ(decoded[1].ch2, 0x21);
}

TEST_F(DsoDeviceTest, WritersStopAtTheStoreCapacityAndMarkTheCaptureCut) {
    Device& d = addDevice(absentIdentity());
    // Alternating bytes change every bit of both channels at every instant.
    std::vector<std::uint8_t> raw(2 * 200000);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = (i / 2) % 2 ? 0xFF : 0x00;
    d.app->RealDataToVCD_Format_Normal(d.block.get(), raw.data(), static_cast<std::int64_t>(raw.size()), 0, 10, 0, 0, 0,
                                       0);
    const ValueChangeStore& s = *d.block->pSharedMem;
    EXPECT_TRUE(d.block->CaptureCut);
    EXPECT_LE(s.ValueWriteCount, ValueChangeStore::ValueSlots);
    EXPECT_EQ(s.FirstValueIndex[s.TimeWriteCount], s.ValueWriteCount);
    EXPECT_EQ(s.ValueWriteCount, 16 * s.TimeWriteCount); // only whole instants stay
    EXPECT_EQ(s.EndTime, d.block->CaptureCutTime);
}

// The store every writer must leave, worked out plainly: a record at each instant where any bit
// changes (every bit is new at the first instant), holding CH1's changed bits and then CH2's, each
// in ascending order.
struct PlainStore {
    std::vector<std::int64_t> times, firsts;
    std::vector<std::int32_t> ids;
    std::string levels;
};

PlainStore plainChanges(const std::vector<std::array<int, 2>>& instants, int channels, std::int64_t t0,
                        std::int64_t step) {
    PlainStore p;
    std::array<int, 2> last = {-1, -1};
    for (std::size_t i = 0; i < instants.size(); ++i) {
        bool record = false;
        for (int c = 0; c < channels; ++c)
            for (int bit = 0; bit < 8; ++bit) {
                const int now = instants[i][static_cast<std::size_t>(c)] >> bit & 1;
                if (last[static_cast<std::size_t>(c)] >= 0 && (last[static_cast<std::size_t>(c)] >> bit & 1) == now)
                    continue;
                if (!record) {
                    p.times.push_back(t0 + static_cast<std::int64_t>(i) * step);
                    p.firsts.push_back(static_cast<std::int64_t>(p.ids.size()));
                    record = true;
                }
                p.ids.push_back(8 * c + bit);
                p.levels.push_back(now ? '1' : '0');
            }
        for (int c = 0; c < channels; ++c)
            last[static_cast<std::size_t>(c)] = instants[i][static_cast<std::size_t>(c)];
    }
    return p;
}

void expectStoreHolds(const ValueChangeStore& s, const PlainStore& p, std::int64_t end) {
    ASSERT_EQ(s.TimeCount, static_cast<std::int64_t>(p.times.size()));
    ASSERT_EQ(s.ValueCount, static_cast<std::int64_t>(p.ids.size()));
    for (std::size_t m = 0; m < p.times.size(); ++m) {
        ASSERT_EQ(s.ChangeTime[m], p.times[m]) << m;
        ASSERT_EQ(s.FirstValueIndex[m], p.firsts[m]) << m;
    }
    EXPECT_EQ(s.FirstValueIndex[p.times.size()], static_cast<std::int64_t>(p.ids.size()));
    for (std::size_t v = 0; v < p.ids.size(); ++v) {
        ASSERT_EQ(s.ValueSourceId[v], p.ids[v]) << v;
        ASSERT_EQ(s.ValueLevel[v], p.levels[v]) << v;
    }
    EXPECT_EQ(s.EndTime, end);
}

TEST_F(DsoDeviceTest, WritersLeaveExactlyThePlainChangesOfEveryInstant) {
    Device& d = addDevice(absentIdentity());
    CDSO5300App& app = *d.app;
    std::uint32_t seed = 7;
    auto next = [&seed] { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 24); };

    struct Case {
        const char* name;
        std::vector<std::array<int, 2>> instants;
    };
    std::vector<Case> cases;
    {
        Case c{"EveryInstantChanges", {}};
        for (int i = 0; i < 1001; ++i)
            c.instants.push_back({next(), next()});
        cases.push_back(c);
    }
    {
        // Long quiet stretches with changes on both sides of the 64-instant blocks the writers
        // work in, and at the very end.
        Case c{"QuietWithChangesAtBlockEdges", std::vector<std::array<int, 2>>(300, {0x5A, 0xA5})};
        for (int at : {1, 63, 64, 65, 127, 128, 191, 299})
            for (std::size_t i = static_cast<std::size_t>(at); i < c.instants.size(); ++i)
                c.instants[i][at % 2] ^= 1 << (at % 8);
        cases.push_back(c);
    }
    {
        Case c{"OnlyCH2Moves", {}};
        for (int i = 0; i < 500; ++i)
            c.instants.push_back({0x33, (i / 7) & 0xFF});
        cases.push_back(c);
    }
    cases.push_back({"OneInstant", {{0x81, 0x18}}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> raw;
        for (const auto& i : c.instants) {
            raw.push_back(static_cast<std::uint8_t>(i[0]));
            raw.push_back(static_cast<std::uint8_t>(i[1]));
        }
        const auto n = static_cast<std::int64_t>(c.instants.size());
        app.RealDataToVCD_Format_Normal(d.block.get(), raw.data(), static_cast<std::int64_t>(raw.size()), -40, 8, 0, 0,
                                        0, 0);
        expectStoreHolds(*d.block->pSharedMem, plainChanges(c.instants, 2, -40, 8), -40 + 8 * n);

        // The same bytes as one interleaved channel: the odd byte of a pair is the earlier sample.
        std::vector<std::array<int, 2>> single;
        for (std::size_t k = 0; k < raw.size(); ++k)
            single.push_back({raw[k ^ 1], 0});
        app.RealDataToVCD_Format_200MHz(d.block.get(), raw.data(), static_cast<std::int64_t>(raw.size()), 0, 2, 0, 0);
        expectStoreHolds(*d.block->pSharedMem, plainChanges(single, 1, 0, 2), 2 * 2 * n);

        // Both channels from sample arrays, as after sin(x)/x.
        std::vector<std::uint32_t> ch1, ch2;
        for (const auto& i : c.instants) {
            ch1.push_back(static_cast<std::uint32_t>(i[0]));
            ch2.push_back(static_cast<std::uint32_t>(i[1]));
        }
        app.TwoCH_nyquistDataToVCD_Format(d.block.get(), ch1.data(), ch2.data(), static_cast<int>(n), 100, 1);
        expectStoreHolds(*d.block->pSharedMem, plainChanges(c.instants, 2, 100, 1), 100 + n);
    }

    // The low-speed stream from its ring, wrapping past the ring's end over several blocks.
    ASSERT_TRUE(app.ReAlloc_Memory_Length_Form_Memory_Number());
    const std::span<std::uint8_t> ring = app.Capture().rawBytes();
    for (auto& b : ring)
        b = static_cast<std::uint8_t>(next() & 0x0F); // few bits change: quiet and busy instants mixed
    const int start = static_cast<int>(ring.size()) - 60, bytes = 400;
    std::vector<std::array<int, 2>> streamed;
    for (int k = 0; k < bytes; k += 2) {
        const std::size_t at = static_cast<std::size_t>(start + k) % ring.size();
        streamed.push_back({ring[at], ring[(at + 1) % ring.size()]});
    }
    app.Capture().RealFIFODataToVCD_Format_Normal(d.block.get(), ring, start, bytes, firstSamples(bytes / 2), 1000);
    expectStoreHolds(*d.block->pSharedMem, plainChanges(streamed, 2, 0, 1000), 1000 * (bytes / 2));
}

// ---- Trigger search --------------------------------------------------------------------------------

TEST_F(DsoDeviceTest, TriggerSearchPlacesTheCrossingBetweenSamplesInTenths) {
    Device& d = addDevice(absentIdentity());
    CDSO5300App& app = *d.app;
    app.Setting().ucOSCO_Trigger_Set = 3; // rising, level 0 V = code 128
    const std::uint32_t rising[] = {50, 200, 200, 200};
    // From sample 0 at 50 to sample 1 at 200 the line reaches 128 at 0.52: counted as 0.6, so the
    // crossing lies 0.4 of a sample before sample 1. Starting at sample 1 the search never looks
    // before sample 0.
    EXPECT_EQ(app.SearchTrigger(0, rising, 4, 1, 10, 20, 100, 1e-7), 40);
    // Found one sample later than the start: one more step.
    EXPECT_EQ(app.SearchTrigger(0, rising, 4, 0, 10, 20, 100, 1e-7), 40 - 100);

    app.Setting().ucOSCO_Trigger_Set = 4;
    const std::uint32_t falling[] = {200, 50, 50, 50};
    EXPECT_EQ(app.SearchTrigger(0, falling, 4, 1, 10, 20, 100, 1e-7), 60);

    // Either edge: the direction the instrument saw.
    app.Setting().ucOSCO_Trigger_Set = 5;
    app.Registers().StatusReg = 0x60;
    EXPECT_EQ(app.SearchTrigger(0, rising, 4, 1, 10, 20, 100, 1e-7), 40);
    app.Registers().StatusReg = 0x20;
    EXPECT_EQ(app.SearchTrigger(0, falling, 4, 1, 10, 20, 100, 1e-7), 60);
    app.Registers().StatusReg = 0x00;
    EXPECT_EQ(app.SearchTrigger(0, rising, 4, 1, 10, 20, 100, 1e-7), 0);

    // No crossing in the window, a level condition, or CH2 of an interleaved capture: no correction.
    app.Setting().ucOSCO_Trigger_Set = 3;
    const std::uint32_t flat[] = {200, 200, 200, 200};
    EXPECT_EQ(app.SearchTrigger(0, flat, 4, 2, 10, 20, 100, 1e-7), 0);
    EXPECT_EQ(app.SearchTrigger(0, rising, 4, 40, 10, 20, 100, 1e-7), 0); // start beyond the samples
    app.Setting().ucOSCO_Trigger_Set = 0;
    EXPECT_EQ(app.SearchTrigger(0, rising, 4, 1, 10, 20, 100, 1e-7), 0);
    app.Setting().ucOSCO_Trigger_Set = 3;
    app.Setting().bTime_FrequenceModeSel = 0;
    app.Setting().nSampleRate = 25; // 200 MHz: both converters on CH1
    app.UpdateThisDeviceSampleMode();
    EXPECT_EQ(app.SearchTrigger(1, rising, 4, 1, 10, 20, 100, 1e-7), 0);
}

// ---- sin(x)/x ----------------------------------------------------------------------------------------

TEST_F(DsoDeviceTest, InterpolationCopiesEveryFifthValueAndTheEdgesAndClampsOvershoot) {
    Device& d = addDevice(absentIdentity());
    CDSO5300App& app = *d.app;
    ASSERT_TRUE(app.ReAlloc_Memory_Length_Form_Memory_Number());
    const int n = 60;
    std::vector<std::uint32_t> square(n);
    for (int k = 0; k < n; ++k)
        square[static_cast<std::size_t>(k)] = (k / 4) % 2 ? 255u : 0u; // a full-scale square wave
    app.Capture().setSamples(0, square);
    app.nyquist(0, 100);
    const std::span<const std::uint32_t> samples = app.Capture().samples(0);
    const std::span<const std::uint32_t> interpolated = app.Capture().interpolated(0);
    ASSERT_EQ(interpolated.size(), 5u * n);
    bool clippedHigh = false, clippedLow = false;
    for (int i = 0; i < 5 * n; ++i) {
        const int k = i / 5;
        const std::uint32_t v = interpolated[static_cast<std::size_t>(i)];
        if (i % 5 == 0 || k < 10 || k + 10 >= n) {
            EXPECT_EQ(v, samples[static_cast<std::size_t>(k)]) << i;
        }
        EXPECT_LE(v, 255u) << i; // overshoot is clamped, never wrapped
        if (i % 5 != 0 && k >= 10 && k + 10 < n) {
            clippedHigh |= v == 255u;
            clippedLow |= v == 0u;
        }
    }
    EXPECT_TRUE(clippedHigh);
    EXPECT_TRUE(clippedLow);
}

// ---- Whole captures on the simulated instrument ---------------------------------------------------

struct CaptureCase {
    const char* name;
    int rateCode;    // 21: 10 MHz, 25: 200 MHz interleaved on CH1
    double signalHz; // ten (or twenty) samples per period
    bool interleaved;
    bool sinc;         // sin(x)/x on
    bool hardwareTime; // the instrument's fine and coarse trigger time instead of the search
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class DsoCaptureCases : public DsoDeviceTest, public ::testing::WithParamInterface<CaptureCase> {};

// A 0.3 V sine on CH1 and a 0 .. 0.3 V square wave of the same frequency on CH2, both rising at the
// same instants; 0.1 V/div at x1 makes 1 V of input the converter's span, so the sine spans codes
// 128 +- 76.8 and the square 128 .. 204. The trigger is CH1 rising through 0 V.
TEST_P(DsoCaptureCases, KnownSignalsDecodeToTheirLevelsAndEdgesWithTheTriggerAtTimeZero) {
    const CaptureCase& c = GetParam();
    auto dso = plugDso(1);
    const double f = c.signalHz, amplitude = 0.3;
    DsoInstrument::Inputs in;
    in.channel[0] = Signal::sine(f, amplitude);
    in.channel[1] = Signal::square(f, 0.0, amplitude);
    in.external = Signal::open();
    dso->setInputs(in);

    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    auto& s = app.Setting();
    s.bTime_FrequenceModeSel = 0;
    s.nSampleRate = c.rateCode;
    s.nDSORunType = 1;
    s.nSel_Trigger_Source = 0;
    s.ucOSCO_Trigger_Set = 3;
    s.usTrigger_Count = 1;
    s.bDSONyquist = c.sinc ? 1 : 0;
    s.nDSODrawLineMode = c.hardwareTime ? 1 : 0;
    for (DSO_CHn_Struct& ch : s.CH) {
        ch.nDSOCHnInputMode = 1;
        ch.nDSOCHnVoltage_Per_DIV = 5;
        ch.nDSOCHnProbe_Mux = 0;
    }
    ASSERT_TRUE(captureOnce(app));

    const ValueChangeStore& store = *d.block->pSharedMem;
    const auto decoded = decodeStore(store);
    ASSERT_GT(decoded.size(), 1000u);
    const double tps = 1e9 / CDSO5300App::SampleRateOfCode(c.rateCode); // ns per sample
    const auto step = static_cast<std::int64_t>(store.TimeBase);
    EXPECT_EQ(step, static_cast<std::int64_t>(c.sinc ? tps / 5 : tps));

    // Every stored point lies on the sine as the trigger put it: the crossing at time 0.
    // Samples: the converter floors, and the trigger time is good to a tenth of a sample.
    // sin(x)/x: each sample brings up to one code of flooring, the 21 weights of a point add up
    // to less than 2.6 in magnitude, the sum is truncated (one code) and the cut-off tails of the
    // window cost under half a code at ten samples per period: 4 codes, at a tenth of the
    // interpolated step.
    const double slack = c.sinc ? 4.0 : 1.0;
    // The instrument's own trigger time is good to about a nanosecond (0.435 ns taps, whole ns).
    const double window = c.sinc ? 0.05 * tps : c.hardwareTime ? std::max(1.5, 0.05 * tps) : 0.15 * tps;
    auto sine = [&](double tNs) { return 128.0 + 256.0 * amplitude * std::sin(2 * kPi * f * tNs * 1e-9); };
    int checked = 0, lowest = 255, highest = 0;
    for (const StoreInstant& p : decoded) {
        ASSERT_GE(p.ch1, 0);
        const double t = static_cast<double>(p.time);
        double lo = 1e9, hi = -1e9;
        for (int k = -4; k <= 4; ++k) {
            const double v = sine(t + window * k / 4.0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(p.ch1, std::floor(lo) - slack) << "t = " << p.time;
        EXPECT_LE(p.ch1, std::floor(hi) + slack) << "t = " << p.time;
        lowest = std::min(lowest, p.ch1);
        highest = std::max(highest, p.ch1);
        ++checked;
    }
    EXPECT_GT(checked, 1000);
    // At ten samples per period the sample nearest a peak may lie 18 degrees off it.
    EXPECT_NEAR(highest, 204, 4);
    EXPECT_NEAR(lowest, 51, 4);
    // The capture holds the trigger position's instants before time 0.
    const double first = static_cast<double>(decoded.front().time);
    const double pre = (c.interleaved ? 2 * 1023 + 1 : 1023 + 1) * tps;
    EXPECT_NEAR(first, -pre, 2 * tps);

    if (c.interleaved) {
        for (const StoreInstant& p : decoded)
            EXPECT_EQ(p.ch2, -1); // CH2 is not captured while both converters sample CH1
        return;
    }
    // CH2's square wave: its two levels, and rising edges one period apart with one at time 0.
    int edges = 0, squareLow = 255, squareHigh = 0;
    int previous = -1;
    for (const StoreInstant& p : decoded) {
        ASSERT_GE(p.ch2, 0);
        squareLow = std::min(squareLow, p.ch2);
        squareHigh = std::max(squareHigh, p.ch2);
        if (previous >= 0 && previous < 166 && p.ch2 >= 166) {
            const double periods = static_cast<double>(p.time) * 1e-9 * f;
            EXPECT_NEAR(periods, std::round(periods), 1.2 * tps * 1e-9 * f) << "edge at " << p.time;
            ++edges;
        }
        previous = p.ch2;
    }
    const double span = static_cast<double>(store.EndTime - decoded.front().time) * 1e-9;
    EXPECT_NEAR(edges, span * f, 1.5);
    if (c.sinc) {
        EXPECT_LE(squareLow, 130); // ringing at the edges passes the levels
        EXPECT_GE(squareHigh, 202);
    } else {
        EXPECT_EQ(squareLow, 128);
        EXPECT_EQ(squareHigh, 204);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DsoCaptureCases,
                         ::testing::Values(CaptureCase{"normal", 21, 1e6, false, false, false},
                                           CaptureCase{"normal_hardware_time", 21, 1e6, false, false, true},
                                           CaptureCase{"normal_sinx_x", 21, 1e6, false, true, false},
                                           CaptureCase{"interleaved", 25, 10e6, true, false, false},
                                           CaptureCase{"interleaved_hardware_time", 25, 10e6, true, false, true},
                                           CaptureCase{"interleaved_sinx_x", 25, 10e6, true, true, false}),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

TEST_F(DsoDeviceTest, ChannelInGroundCouplingIsAFlatLineAtItsOffset) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    app.Setting().bTime_FrequenceModeSel = 0;
    app.Setting().nSampleRate = 21;
    app.Setting().nDSORunType = 1;
    app.Setting().ucOSCO_Trigger_Set = 3;
    app.Setting().CH[0].nDSOCHnInputMode = 1;
    app.Setting().CH[0].nDSOCHnVoltage_Per_DIV = 5;
    app.Setting().CH[1].nDSOCHnInputMode = 0;
    app.GetThisDeviceVoltageCursorSptr(4)->Voltage = 0.25; // CH2's DC offset: code 192
    ASSERT_TRUE(captureOnce(app));
    EXPECT_EQ(app.Capture().samples(1).size(), 2048u);
    EXPECT_TRUE(std::all_of(app.Capture().samples(1).begin(), app.Capture().samples(1).end(),
                            [](std::uint32_t v) { return v == 192u; }));
    for (const StoreInstant& p : decodeStore(*d.block->pSharedMem))
        EXPECT_EQ(p.ch2, 192);
}

// A capture is converted by what the instrument was programmed with: settings changed while it
// ran (trigger level, volts per division, coupling, sin(x)/x) take effect with the next capture.
TEST_F(DsoDeviceTest, ACaptureIsConvertedByTheSettingsItWasTakenWith) {
    auto dso = plugDso(1);
    const double f = 1e6, amplitude = 0.3;
    DsoInstrument::Inputs in;
    in.channel[0] = Signal::sine(f, amplitude);
    in.channel[1] = Signal::square(f, 0.0, amplitude);
    dso->setInputs(in);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    auto& s = app.Setting();
    s.bTime_FrequenceModeSel = 0;
    s.nSampleRate = 21; // 10 MHz: ten samples a period
    s.nDSORunType = 1;
    s.ucOSCO_Trigger_Set = 3; // CH1 rising through 0 V (code 128)
    for (DSO_CHn_Struct& ch : s.CH) {
        ch.nDSOCHnInputMode = 1;
        ch.nDSOCHnVoltage_Per_DIV = 5; // 0.1 V/div
        ch.nDSOCHnProbe_Mux = 0;
    }
    app.InitialThisDeviceAutoCalResult();
    const AutoCalResultStatus* record = app.GetThisDeviceAutoCalResultSPtr(0);
    ASSERT_TRUE(captureOnce(app, [&] {
        std::lock_guard lock(app.SettingsMutex());
        app.GetThisDeviceVoltageCursorSptr(1)->Voltage = 0.1; // a crossing a sample or two later
        s.CH[0].nDSOCHnVoltage_Per_DIV = 4;                   // 0.2 V/div
        s.CH[1].nDSOCHnInputMode = 0;                         // ground
        s.bDSONyquist = 1;
    }));

    const ValueChangeStore& store = *d.block->pSharedMem;
    EXPECT_DOUBLE_EQ(store.TimeBase, 100.0); // no sin(x)/x: ten samples a period
    const auto decoded = decodeStore(store);
    ASSERT_GT(decoded.size(), 100u);
    // CH1 crosses the level the instrument triggered on at time 0.
    const StoreInstant* before = nullptr;
    const StoreInstant* after = nullptr;
    for (const StoreInstant& p : decoded) {
        if (p.time <= 0)
            before = &p;
        else if (!after)
            after = &p;
    }
    ASSERT_TRUE(before && after);
    EXPECT_LE(before->ch1, 128 + 2);
    EXPECT_GE(after->ch1, 128 - 2);
    // CH2 is the square wave it was, not a grounded line.
    int lowest = 255, highest = 0;
    for (const StoreInstant& p : decoded) {
        lowest = std::min(lowest, p.ch2);
        highest = std::max(highest, p.ch2);
    }
    EXPECT_EQ(lowest, 128);
    EXPECT_EQ(highest, 204);
    // CH1's volts are those of 0.1 V/div (the samples nearest the peaks lie up to 18 degrees off).
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Vpp.Valid);
    EXPECT_NEAR(record->Vpp.Value, 2 * amplitude, 0.04);
}

TEST_F(DsoDeviceTest, LowSpeedStreamKeepsTheNewestSamplesAtTheTimesTheyWereTaken) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    app.Setting().bTime_FrequenceModeSel = 0;
    app.Setting().nSampleRate = 6; // 100 Hz
    app.Setting().nDSORunType = 0;
    app.Setting().CH[0].nDSOCHnInputMode = 1;
    ASSERT_TRUE(app.GetDevice());
    ASSERT_TRUE(app.Reset_Device());
    ASSERT_TRUE(app.Config_Device(0));
    ASSERT_TRUE(app.Initial_Device());
    app.InitialFIFOReadSetData(d.block.get(), 1, 1e7);
    ASSERT_TRUE(app.Start_Device());
    ASSERT_TRUE(app.IsRunIn_LowSpeedMode());

    corvanta::deviceSleepMs(600); // about 60 samples
    ASSERT_EQ(app.Read_RAM_Data(0), 1);
    EXPECT_GE(app.Capture().ringCount(), 100); // at least half the rate in bytes: drawn
    EXPECT_EQ(app.Capture().ringStart(), 0);
    const ValueChangeStore& s = *d.block->pSharedMem;
    EXPECT_EQ(s.ChangeTime[0], 0);
    EXPECT_DOUBLE_EQ(s.TimeBase, 1e7);
    EXPECT_EQ(s.EndTime, std::int64_t{10000000} * (app.Capture().ringCount() / 2));

    // Past the ring's size only the newest raw-length bytes stay, oldest first, each sample at the
    // time it was taken: the store spans the ring and ends with the last sample the stream took
    // (the one it is taking now, or the one before).
    for (int i = 0; i < 4; ++i) {
        corvanta::deviceSleepMs(10000);
        ASSERT_EQ(app.Read_RAM_Data(0), 1);
    }
    EXPECT_EQ(app.Capture().ringCount(), app.Capture().rawLength());
    EXPECT_GT(app.Capture().ringStart(), 0);
    EXPECT_EQ(s.EndTime - s.ChangeTime[0], std::int64_t{10000000} * (app.Capture().rawLength() / 2));
    const std::int64_t now = dso->streamRecordAt(static_cast<double>(corvanta::deviceClock()->nowNs()) * 1e-9);
    EXPECT_GT(now, app.Capture().rawLength() / 2);
    EXPECT_NEAR(static_cast<double>(s.EndTime), static_cast<double>(now) * 1e7, 1e7);
}

TEST_F(DsoDeviceTest, AFailedTransferLeavesTheStoreAsItWas) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    app.Setting().CH[0].nDSOCHnInputMode = 1;
    app.Setting().nDSORunType = 1;
    app.Setting().ucOSCO_Trigger_Set = 0;
    ASSERT_TRUE(captureOnce(app));
    const std::int64_t times = d.block->pSharedMem->TimeCount, end = d.block->pSharedMem->EndTime;
    ASSERT_GT(times, 0);
    bus->faults().failNext(corvanta::usbsim::UsbOp::BulkRead, -1, 1);
    EXPECT_FALSE(captureOnce(app));
    EXPECT_EQ(d.block->pSharedMem->TimeCount, times);
    EXPECT_EQ(d.block->pSharedMem->EndTime, end);
}

TEST_F(DsoDeviceTest, SamplesComeBackFromTheStoreAsTheyWent) {
    Device& d = addDevice(absentIdentity());
    CDSO5300App& app = *d.app;
    ASSERT_TRUE(app.ReAlloc_Memory_Length_Form_Memory_Number());
    // CH1 changes at the first and third instant only, CH2 at every one: CH1's value must hold
    // through the instant where only CH2 changed.
    const std::uint8_t raw[] = {5, 1, 5, 2, 6, 3, 6, 3};
    app.RealDataToVCD_Format_Normal(d.block.get(), raw, sizeof raw, -20, 10, 0, 0, 0, 0);
    ASSERT_EQ(app.CopyDeviceVCDDataToOSCODataArray(0, 0, 10), 1);
    ASSERT_EQ(app.CopyDeviceVCDDataToOSCODataArray(1, 8, 10), 1);
    const std::span<const std::uint32_t> ch1 = app.Capture().samples(0);
    const std::span<const std::uint32_t> ch2 = app.Capture().samples(1);
    ASSERT_EQ(ch1.size(), 4u);
    ASSERT_EQ(ch2.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ch1[static_cast<std::size_t>(k)], raw[2 * k]) << k;
        EXPECT_EQ(ch2[static_cast<std::size_t>(k)], raw[2 * k + 1]) << k;
    }

    // A whole capture of noise goes there and back unchanged, and never past the buffer.
    std::vector<std::uint8_t> noisy(app.Capture().rawBytes().size());
    std::uint32_t seed = 12345;
    for (auto& b : noisy)
        b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    app.RealDataToVCD_Format_Normal(d.block.get(), noisy.data(), static_cast<std::int64_t>(noisy.size()), 0, 5, 0, 0, 0,
                                    0);
    ASSERT_EQ(app.CopyDeviceVCDDataToOSCODataArray(1, 8, 5), 1);
    const std::span<const std::uint32_t> back = app.Capture().samples(1);
    ASSERT_EQ(back.size(), 2048u);
    for (std::size_t k = 0; k < 2048; ++k)
        ASSERT_EQ(back[k], noisy[2 * k + 1]) << k;
    EXPECT_EQ(app.CopyDeviceVCDDataToOSCODataArray(1, 8, 0), 0);
}

// ---- A capture in a document -------------------------------------------------------------------------

// The widest layout (200 MHz, both converters on CH1) at the largest memory, saved as a document
// holds it and read into a device made afresh for the document: every record comes back and the
// reader has nothing to tell, also after the memory and the rate were changed once the capture was
// taken (the capture keeps its own sample step).
TEST_F(DsoDeviceTest, TheWidestCaptureAtTheLargestMemoryReopensWholeFromADocument) {
    auto dso = plugDso(1);
    DsoInstrument::Inputs in;
    in.channel[0] = Signal::sine(1e6, 0.3);
    in.channel[1] = Signal::square(1e6, 0.0, 0.3);
    in.external = Signal::open();
    dso->setInputs(in);
    Device& d = addDevice(identityOf(*dso));
    std::vector<VoltageCursorData_Struct*> cursors;
    finishAdding(d, cursors);
    CDSO5300App& app = *d.app;
    auto& s = app.Setting();
    s.bTime_FrequenceModeSel = 0;
    s.nSampleRate = 25;
    s.usMemory_Size_Number = 6; // the largest memory
    s.nDSORunType = 1;
    s.nSel_Trigger_Source = 0;
    s.ucOSCO_Trigger_Set = 3;
    s.usTrigger_Count = 1;
    for (DSO_CHn_Struct& ch : s.CH) {
        ch.nDSOCHnInputMode = 1;
        ch.nDSOCHnVoltage_Per_DIV = 5;
        ch.nDSOCHnProbe_Mux = 0;
    }
    app.UpdateThisDeviceSampleMode();
    ASSERT_TRUE(captureOnce(app));
    const ValueChangeStore& store = *d.block->pSharedMem;
    ASSERT_GT(store.TimeCount, 1000);
    EXPECT_GE(store.EndTime - store.ChangeTime[0], 131072 * 5 - 10); // the whole memory at 5 ns
    corvanta::StoreHandOver::makeFree(d.block.get());
    Device& fresh = addDevice(identityOf(*plugDso(9)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, d.block.get(), *fresh.app, fresh.block.get()));

    // The memory and the rate changed after the capture was taken.
    s.nSampleRate = 21;
    s.usMemory_Size_Number = 0;
    app.UpdateThisDeviceSampleMode();
    Device& later = addDevice(identityOf(*plugDso(10)));
    EXPECT_TRUE(corvanta::testing::reopensWhole(app, d.block.get(), *later.app, later.block.get()));
}
