// The automatic measurements of a channel, checked against a plain second reading of the same
// rules and on the cases that decide what is valid.
#include "DsoTestFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/AmplitudeReadings.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

USB_DEVICE_ALL_ID absentIdentity() {
    USB_DEVICE_ALL_ID id{};
    id.VendorId = corvanta::usbids::kVendorId;
    id.ProductId = corvanta::usbids::kProductDso;
    id.SerialNumber[0] = 0x55;
    return id;
}

// The rules read plainly: one loop per quantity, nothing shared.
struct Oracle {
    unsigned maxCode = 0, minCode = 255;
    bool highValid = false, lowValid = false;
    unsigned highCode = 0, lowCode = 0;
    double h = 0, l = 0;
    long runs = 0;
    double mean = 0, rms = 0; // in converter volts minus the DC level

    bool cut = false; // a code at either end of the converter's range

    Oracle(const std::vector<std::uint32_t>& v, double dc) {
        bool bottom = false, top = false;
        for (unsigned x : v) {
            maxCode = std::max(maxCode, x);
            minCode = std::min(minCode, x);
            bottom = bottom || x == 0;
            top = top || x == 255;
        }
        cut = bottom || top;
        const unsigned mid = minCode + (maxCode - minCode) / 2;
        double hs = 0, hc = 0, ls = 0, lc = 0;
        for (unsigned x : v) {
            if (x > mid) {
                hs += x;
                hc += 1;
            } else if (x < mid) {
                ls += x;
                lc += 1;
            }
        }
        highValid = hs != 0 && hc != 0;
        lowValid = ls != 0 && lc != 0;
        highCode = highValid ? static_cast<unsigned>(hs / hc) : 0;
        lowCode = lowValid ? static_cast<unsigned>(ls / lc) : 0;
        // Classes without the values on the middle, then the runs between transitions.
        std::vector<std::pair<int, std::size_t>> changes; // (class, index where it began)
        int level = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const int c = v[i] > mid ? 1 : v[i] < mid ? -1 : 0;
            if (c != 0 && c != level) {
                changes.push_back({c, i});
                level = c;
            }
        }
        double highLen = 0, lowLen = 0;
        long highRuns = 0, lowRuns = 0;
        for (std::size_t k = 1; k + 1 < changes.size(); ++k) { // the first run and the last one do not count
            const double len = static_cast<double>(changes[k + 1].second - changes[k].second);
            if (changes[k].first > 0) {
                highLen += len;
                ++highRuns;
            } else {
                lowLen += len;
                ++lowRuns;
            }
        }
        h = highRuns ? highLen / highRuns : 0;
        l = lowRuns ? lowLen / lowRuns : 0;
        runs = (highRuns + lowRuns) / 2;
        double s = 0, q = 0;
        for (unsigned x : v) {
            const double y = x / 256.0 - 0.5 - dc;
            s += y;
            q += y * y;
        }
        mean = s / static_cast<double>(v.size());
        rms = std::sqrt(q / static_cast<double>(v.size()));
    }
};

class DsoMeasureTest : public DsoDeviceTest {
protected:
    void SetUp() override {
        DsoDeviceTest::SetUp();
        Device& d = addDevice(absentIdentity());
        app = d.app.get();
        app->InitialThisDeviceAutoCalResult();
        app->Setting().CH[0].nDSOCHnVoltage_Per_DIV = 5; // 0.1 V/div
        app->Setting().CH[0].nDSOCHnProbe_Mux = 0;
        app->GetThisDeviceVoltageCursorSptr(0)->Voltage = 0.0;
        ASSERT_TRUE(app->ReAlloc_Memory_Length_Form_Memory_Number());
    }

    const AutoCalResultStatus& measure(const std::vector<std::uint32_t>& v, double period = 1e-6) {
        EXPECT_EQ(app->OSCO_Value_AutoCal(0, v.data(), static_cast<int>(v.size()), v.data(), static_cast<int>(v.size()),
                                          period),
                  1);
        return *app->GetThisDeviceAutoCalResultSPtr(0);
    }

    // Input volts of a code at 0.1 V/div and no DC offset: 1 V is the converter's span.
    static double volts(unsigned code) { return code / 256.0 - 0.5; }

    CDSO5300App* app = nullptr;
};

} // namespace

TEST_F(DsoMeasureTest, RecordAgreesWithAPlainReadingOfTheRules) {
    std::mt19937 rng(7);
    std::vector<std::vector<std::uint32_t>> signals;
    // A noisy sine, a square wave with ragged edges, random codes, a slow ramp.
    std::vector<std::uint32_t> sine(2048), square(2048), noise(2048), ramp(2048);
    std::normal_distribution<double> jitter(0.0, 1.5);
    for (int i = 0; i < 2048; ++i) {
        sine[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(std::clamp(128 + 90 * std::sin(i * 0.037) + jitter(rng), 0.0, 255.0));
        square[static_cast<std::size_t>(i)] = (i / 150) % 2 ? 200u + rng() % 3 : 40u + rng() % 3;
        noise[static_cast<std::size_t>(i)] = rng() % 256;
        ramp[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i / 9);
    }
    signals = {sine, square, noise, ramp};
    for (std::size_t n = 0; n < signals.size(); ++n) {
        const auto& v = signals[n];
        const Oracle o(v, 0.0);
        const AutoCalResultStatus& r = measure(v);
        SCOPED_TRACE(n);
        EXPECT_EQ(r.MaxCode, o.maxCode);
        EXPECT_EQ(r.MinCode, o.minCode);
        EXPECT_EQ(r.Vpp.Valid, !o.cut);
        EXPECT_NEAR(r.Vpp.Value, volts(o.maxCode) - volts(o.minCode), 1e-12);
        EXPECT_EQ(r.Vtop.Valid, o.highValid && !o.cut);
        EXPECT_NEAR(r.Vtop.Value, o.highValid ? volts(o.highCode) : 0.0, 1e-12);
        EXPECT_EQ(r.Vbase.Valid, o.lowValid && !o.cut);
        EXPECT_NEAR(r.Vbase.Value, o.lowValid ? volts(o.lowCode) : 0.0, 1e-12);
        EXPECT_NEAR(r.PositiveWidth.Value, o.h * 1e-6, 1e-15);
        EXPECT_NEAR(r.NegativeWidth.Value, o.l * 1e-6, 1e-15);
        // A cut trace's middle code need not be the signal's: no widths, no duty.
        EXPECT_EQ(r.PositiveWidth.Valid, !o.cut);
        EXPECT_EQ(r.NegativeWidth.Valid, !o.cut);
        EXPECT_EQ(r.Duty.Valid, !o.cut && o.h != 0 && o.l != 0);
        EXPECT_EQ(r.PulseCount.Value, o.runs);
        EXPECT_NEAR(r.Vmean.Value, o.mean, 1e-12);
        EXPECT_NEAR(r.Vrms.Value, o.rms, 1e-12);
        if (o.highValid && o.lowValid) {
            const int d = (static_cast<int>(o.highCode) - static_cast<int>(o.lowCode)) / 10;
            EXPECT_EQ(r.TopCode, o.highCode - d); // the thresholds move inwards by a tenth
            EXPECT_EQ(r.BaseCode, o.lowCode + d);
        }
        // The spectrum input is the same block in converter volts without the DC level.
        ASSERT_EQ(app->GetThisDeviceSpectrumDataLength(0), 2048);
        EXPECT_NEAR(app->GetThisDeviceSpectrumDataPtr(0)[100], volts(v[100]), 1e-12);
    }
}

TEST_F(DsoMeasureTest, SquareWaveCountsOnlyItsCompleteRuns) {
    // Three complete periods of 100 samples (50 high, 50 low) between a partial run at each end.
    std::vector<std::uint32_t> v;
    v.insert(v.end(), 20, 60u);
    for (int p = 0; p < 3; ++p) {
        v.insert(v.end(), 50, 200u);
        v.insert(v.end(), 50, 60u);
    }
    v.insert(v.end(), 30, 200u);
    const AutoCalResultStatus& r = measure(v, 1e-6);
    ASSERT_TRUE(r.Period.Valid);
    EXPECT_NEAR(r.Period.Value, 100e-6, 1e-12);
    EXPECT_NEAR(r.Frequency.Value, 1e4, 1e-6);
    EXPECT_NEAR(r.PositiveWidth.Value, 50e-6, 1e-12);
    EXPECT_NEAR(r.Duty.Value, 50.0, 1e-9);
    EXPECT_EQ(r.PulseCount.Value, 3.0); // three high and three low runs
    EXPECT_NEAR(r.Vamp, volts(200) - volts(60), 1e-12);
    EXPECT_NEAR(r.Overshoot.Value, 0.0, 1e-12);
}

TEST_F(DsoMeasureTest, ConstantSignalLeavesTheShapeMeasurementsInvalid) {
    const AutoCalResultStatus& r = measure(std::vector<std::uint32_t>(500, 140u));
    EXPECT_EQ(r.MaxCode, 140u);
    EXPECT_FALSE(r.VampValid);
    EXPECT_FALSE(r.Overshoot.Valid);
    EXPECT_FALSE(r.Preshoot.Valid);
    EXPECT_FALSE(r.Period.Valid);
    EXPECT_FALSE(r.Duty.Valid);
    EXPECT_TRUE(r.PulseCount.Valid);
    EXPECT_EQ(r.PulseCount.Value, 0.0);
    EXPECT_TRUE(r.PositiveWidth.Valid);
    EXPECT_EQ(r.PositiveWidth.Value, 0.0);
    EXPECT_FALSE(r.RiseTime.Valid);
}

TEST_F(DsoMeasureTest, ALowLevelOfCodeZeroIsNotALevel) {
    std::vector<std::uint32_t> v;
    for (int p = 0; p < 4; ++p) {
        v.insert(v.end(), 10, 1u);
        v.insert(v.end(), 10, 100u);
    }
    const AutoCalResultStatus& r = measure(v);
    EXPECT_TRUE(r.Vbase.Valid);
    // Code 0 sums to nothing: no low level. (It is the converter's end as well, which leaves no
    // level readings at all.)
    for (std::uint32_t& x : v)
        x = x == 1u ? 0u : x;
    measure(v);
    EXPECT_FALSE(r.Vtop.Valid);
    EXPECT_FALSE(r.Vbase.Valid);
    EXPECT_FALSE(r.VampValid);
    EXPECT_TRUE(r.Period.Valid);
}

TEST_F(DsoMeasureTest, LowSpeedLeavesBothChannelsUnmeasuredAndDoubleModeOnlyCH2) {
    const std::vector<std::uint32_t> v(100, 100u);
    app->Setting().bTime_FrequenceModeSel = 0;
    app->Setting().nSampleRate = 3; // 10 Hz: low speed
    app->UpdateThisDeviceSampleMode();
    EXPECT_EQ(app->OSCO_Value_AutoCal(0, v.data(), 100, v.data(), 100, 1e-6), 0);
    EXPECT_FALSE(app->GetThisDeviceAutoCalResultSPtr(0)->Vmax.Valid);
    app->Setting().nSampleRate = 25; // 200 MHz: both converters on CH1
    app->UpdateThisDeviceSampleMode();
    EXPECT_EQ(app->OSCO_Value_AutoCal(0, v.data(), 100, v.data(), 100, 1e-6), 1);
    EXPECT_EQ(app->OSCO_Value_AutoCal(1, v.data(), 100, v.data(), 100, 1e-6), 0);
}

TEST_F(DsoMeasureTest, RiseTimeNeedsAFastRateAndAFoundEdge) {
    std::vector<std::uint32_t> v;
    v.insert(v.end(), 30, 40u);
    for (unsigned c = 40; c <= 200; c += 20)
        v.push_back(c); // 40, 60 .. 200: nine samples up
    v.insert(v.end(), 30, 200u);
    measure(v, 1e-8);
    const AutoCalResultStatus& r = *app->GetThisDeviceAutoCalResultSPtr(0);
    // Levels 43 and 196 make the thresholds 58 and 181: from the last sample at or below 58 (index
    // 30) to the first at 181 or above (index 38).
    ASSERT_EQ(r.BaseCode, 58u);
    ASSERT_EQ(r.TopCode, 181u);
    app->CalRisingTime(0, 34, v.data(), static_cast<int>(v.size()), 1e-8);
    ASSERT_TRUE(r.RiseTime.Valid);
    EXPECT_NEAR(r.RiseTime.Value, 8 * 1e-8, 1e-15);
    // Slower than 100 MHz: not measured.
    measure(v, 1e-7);
    app->CalRisingTime(0, 34, v.data(), static_cast<int>(v.size()), 1e-7);
    EXPECT_FALSE(app->GetThisDeviceAutoCalResultSPtr(0)->RiseTime.Valid);
}

TEST_F(DsoMeasureTest, ACaptureIsMeasuredAsItsSamplesAloneWouldBe) {
    // Known capture bytes: a sine with a little noise on CH1, a square wave on CH2.
    std::uint32_t seed = 3;
    const std::int64_t pairs = app->Capture().rawLength() / 2;
    for (std::int64_t k = 0; k < pairs; ++k) {
        const double s = 128 + 90 * std::sin(2 * 3.14159265358979 * static_cast<double>(k) / 300.0);
        seed = seed * 1103515245u + 12345u;
        app->Capture().rawBytes()[static_cast<std::size_t>(2 * k)] =
            static_cast<std::uint8_t>(std::lround(s) + (seed >> 30) - 1);
        app->Capture().rawBytes()[static_cast<std::size_t>(2 * k + 1)] = (k / 100) % 2 ? 200 : 40;
    }
    for (DSO_CHn_Struct& ch : app->Setting().CH)
        ch.nDSOCHnInputMode = 1;
    app->Setting().bDSONyquist = 0;
    app->Setting().bForcedTrigger = 1; // the software trigger search: nothing to ask the instrument
    app->Clear_All_AutoCal_Value();
    ASSERT_EQ(app->ConvertRawCapture(), 1);
    const AutoCalResultStatus fused[2] = {*app->GetThisDeviceAutoCalResultSPtr(0),
                                          *app->GetThisDeviceAutoCalResultSPtr(1)};

    const double period = 1.0 / app->GetThisDeviceSampleRate();
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::span<const std::uint32_t> held = app->Capture().samples(c);
        ASSERT_EQ(static_cast<std::int64_t>(held.size()), pairs);
        const std::vector<std::uint32_t> samples(held.begin(), held.end());

        // The spectrum's block is worked out when asked for, from the capture's samples.
        ASSERT_EQ(app->GetThisDeviceSpectrumDataLength(c), static_cast<int>(held.size()));
        const double* block = app->GetThisDeviceSpectrumDataPtr(c);
        ASSERT_NE(block, nullptr);
        for (std::size_t k = 0; k < samples.size(); ++k)
            ASSERT_NEAR(block[k], samples[k] / 256.0 - 0.5 - app->DCOffsetLevel(c), 1e-12) << k;

        app->Clear_All_AutoCal_Value();
        ASSERT_EQ(app->OSCO_Value_AutoCal(c, samples.data(), static_cast<int>(samples.size()), samples.data(),
                                          static_cast<int>(samples.size()), period),
                  1);
        const AutoCalResultStatus& alone = *app->GetThisDeviceAutoCalResultSPtr(c);
        const AutoCalResultStatus& f = fused[c];
        const std::pair<const AutoCalValue*, const AutoCalValue*> values[] = {{&f.Vpp, &alone.Vpp},
                                                                              {&f.Vmax, &alone.Vmax},
                                                                              {&f.Vmin, &alone.Vmin},
                                                                              {&f.Vmean, &alone.Vmean},
                                                                              {&f.Vrms, &alone.Vrms},
                                                                              {&f.Vtop, &alone.Vtop},
                                                                              {&f.Vbase, &alone.Vbase},
                                                                              {&f.Overshoot, &alone.Overshoot},
                                                                              {&f.Preshoot, &alone.Preshoot},
                                                                              {&f.Period, &alone.Period},
                                                                              {&f.Frequency, &alone.Frequency},
                                                                              {&f.PositiveWidth, &alone.PositiveWidth},
                                                                              {&f.NegativeWidth, &alone.NegativeWidth},
                                                                              {&f.Duty, &alone.Duty},
                                                                              {&f.PulseCount, &alone.PulseCount}};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            EXPECT_EQ(values[i].first->Valid, values[i].second->Valid) << i;
            EXPECT_DOUBLE_EQ(values[i].first->Value, values[i].second->Value) << i;
        }
        EXPECT_TRUE(f.Period.Valid); // the shapes have whole runs to measure
        EXPECT_EQ(f.TopCode, alone.TopCode);
        EXPECT_EQ(f.BaseCode, alone.BaseCode);
        EXPECT_EQ(f.MaxCode, alone.MaxCode);
        EXPECT_EQ(f.MinCode, alone.MinCode);
    }
}

// A sine that stays within the converter's codes 1 to 254 is measured; the same sine reaching code
// 0 or 255 was cut there by the converter, so the readings that stand on its levels (its mean too)
// are invalid, while its frequency and period still hold. Cut anywhere (a graze of a code as much as
// a deep cut, on one side or on both, evenly or not), the middle between its highest and lowest
// codes need not be the sine's, and the trace cannot show how much was cut at each end: its widths
// and duty are invalid too. Both ways a channel is measured: its samples alone, and a whole
// capture's CH2 with the statistics taken while the bytes are copied (with and without the sin(x)/x
// interpolation).
TEST_F(DsoMeasureTest, ATraceCutAtTheConvertersEndsHasNoAmplitudeReadings) {
    struct Case {
        const char* name;
        double centre, amplitude;
        unsigned minCode, maxCode;
    };
    // The deep cuts take 115 of the sine's 300 codes of swing; the uneven ones on both ends cut 145
    // codes off one side and 45 off the other (a middle code of 127 then stands 50 codes off the
    // sine's centre: the widths counted there would read about 57 % and 43 %).
    const Case cases[] = {
        {"codes 1 to 254", 127.5, 126.5, 1, 254},
        {"both ends", 127.5, 129.0, 0, 255},
        {"both ends, deeply", 127.5, 200.0, 0, 255},
        {"both ends, more at the top", 177.5, 222.5, 0, 255},
        {"both ends, more at the bottom", 77.5, 222.5, 0, 255},
        {"the top only", 129.5, 126.5, 3, 255},
        {"the bottom only", 125.5, 126.5, 0, 252},
        {"the top only, deeply", 220.0, 150.0, 70, 255},
        {"the bottom only, deeply", 35.0, 150.0, 0, 185},
    };
    // 300 samples a period: the samples come within 0.01 code of the sine's peaks.
    const auto sineCodes = [](const Case& c, std::int64_t n) {
        std::vector<std::uint32_t> v(static_cast<std::size_t>(n));
        for (std::int64_t k = 0; k < n; ++k)
            v[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(std::clamp(
                std::lround(c.centre + c.amplitude * std::sin(2 * 3.14159265358979 * static_cast<double>(k) / 300.0)),
                0L, 255L));
        return v;
    };
    // The readings of a trace whose codes run from minCode to maxCode, `period` a sample (of the
    // capture: the interpolated values are finer).
    const auto expectReadings = [](const AutoCalResultStatus& r, unsigned minCode, unsigned maxCode, double period) {
        const bool bottom = minCode == 0, top = maxCode == 255;
        corvanta::testing::expectAmplitudeReadings(r, !bottom && !top);
        EXPECT_TRUE(r.Period.Valid);
        EXPECT_NEAR(r.Period.Value, 300 * period, 2 * period);
        EXPECT_TRUE(r.Frequency.Valid);
        EXPECT_NEAR(r.Frequency.Value, 1.0 / (300 * period), 0.01 / (300 * period));
        EXPECT_TRUE(r.PulseCount.Valid);
        // 2048 samples hold 13.65 half periods: 13 or 14 crossings of any level, 12 or 13 whole runs.
        EXPECT_EQ(r.PulseCount.Value, 6.0);
        // Uncut, half a period each: the sine is centred on the middle code.
        corvanta::testing::expectEvenWidthReadings(r, !bottom && !top, 150 * period, period);
    };

    const std::int64_t pairs = app->Capture().rawLength() / 2;
    ASSERT_EQ(pairs, 2048) << "the interpolated path needs captures of 2048 samples";
    for (DSO_CHn_Struct& ch : app->Setting().CH)
        ch.nDSOCHnInputMode = 1;
    app->Setting().bForcedTrigger = 1; // the software trigger search: nothing to ask the instrument
    const double capturePeriod = 1.0 / app->GetThisDeviceSampleRate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> v = sineCodes(c, pairs);
        ASSERT_EQ(*std::min_element(v.begin(), v.end()), c.minCode);
        ASSERT_EQ(*std::max_element(v.begin(), v.end()), c.maxCode);
        {
            SCOPED_TRACE("the samples alone");
            app->Clear_All_AutoCal_Value(); // no counter frequency left from the capture before
            const AutoCalResultStatus& r = measure(v, 1e-6);
            expectReadings(r, c.minCode, c.maxCode, 1e-6);
            if (c.minCode != 0 && c.maxCode != 255) {
                EXPECT_NEAR(r.Vpp.Value, volts(254) - volts(1), 1e-12);
                // 6.8 periods: the partial one leaves a little of the sine in its mean.
                EXPECT_NEAR(r.Vmean.Value, volts(127) + 0.5 / 256.0, 0.01);
                EXPECT_NEAR(r.Vrms.Value, 126.5 / 256.0 / std::sqrt(2.0), 0.01);
            }
        }
        // The capture: a sine that fits on CH1, the case on CH2.
        const std::vector<std::uint32_t> ch1 = sineCodes(cases[0], pairs);
        for (std::int64_t k = 0; k < pairs; ++k) {
            const auto i = static_cast<std::size_t>(k);
            app->Capture().rawBytes()[2 * i] = static_cast<std::uint8_t>(ch1[i]);
            app->Capture().rawBytes()[2 * i + 1] = static_cast<std::uint8_t>(v[i]);
        }
        for (int nyquist : {0, 1}) {
            SCOPED_TRACE(nyquist ? "the capture, interpolated" : "the capture");
            app->Setting().bDSONyquist = nyquist;
            app->Clear_All_AutoCal_Value();
            ASSERT_EQ(app->ConvertRawCapture(), 1);
            expectReadings(*app->GetThisDeviceAutoCalResultSPtr(1), c.minCode, c.maxCode, capturePeriod);
            expectReadings(*app->GetThisDeviceAutoCalResultSPtr(0), cases[0].minCode, cases[0].maxCode, capturePeriod);
        }
    }
}
