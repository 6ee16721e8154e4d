// Automatic measurements and the spectrum input of captures of known analog signals, and the
// trigger placement on an analog edge.
#include "CaptureFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/VoltageCursorData.h"
#include "kit/testing/AmplitudeReadings.h"
#include "usb/Clock.h"

#include <algorithm>
#include <string>

using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;

namespace {

class MsoMeasureTest : public MsoCaptureTest {
protected:
    // An ideal instrument (no offsets, no noise) at 0.5 V per division with a x1 probe (10 divisions:
    // +-2.5 V),
    // DC coupled, triggered on a rising analog edge at the trigger cursor.
    void makeMeasuringDevice(int frequencyIndex, double triggerVolts) {
        makeDevice();
        mso->setErrors(MsoInstrument::Errors{0, 0, 0, 0, 0, 0});
        mso->setNoise(0.0);
        acquisition(frequencyIndex, 0, 2);
        settings([&](CVemora_MApp& a) {
            a.Setting().VoltPerDivIndex = 3;
            a.Setting().ProbeIndex = 0; // x1: the volts at the input
            a.Setting().TriggerSource = 1;
            a.Setting().DSOTriggerCondition = 3;
            a.GetThisDeviceVoltageCursorSptr(1)->Voltage = a.RealDifVoltageToAD_DifVoltage(triggerVolts);
        });
    }
    const AutoCalResultStatus& result() { return *app->GetThisDeviceAutoCalResultSPtr(0); }

    // Volts of one converter code at this setting.
    static constexpr double kCode = 5.0 / 1024.0;
};

void expectValid(const AutoCalValue& v, double expected, double tolerance, const char* name) {
    EXPECT_TRUE(v.Valid) << name;
    EXPECT_NEAR(v.Value, expected, tolerance) << name;
}

TEST_F(MsoMeasureTest, ASineIsMeasuredWithinTheCapturesResolution) {
    makeMeasuringDevice(17, 0.0); // 250 kS/s: 4 us a sample, 2048 samples = 8.2 periods of 1 kHz
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    ASSERT_TRUE(singleCapture());
    const AutoCalResultStatus& r = result();
    const double amplitude = 1.5;
    expectValid(r.Vmax, amplitude, 2 * kCode, "Vmax");
    expectValid(r.Vmin, -amplitude, 2 * kCode, "Vmin");
    expectValid(r.Vpp, 2 * amplitude, 3 * kCode, "Vpp");
    expectValid(r.Vmean, 0.0, 0.02, "Vmean"); // 8.2 periods: the partial one leaves a little
    expectValid(r.Vrms, amplitude / std::sqrt(2.0), 0.02, "Vrms");
    // The mean of each half wave: 2 A / pi, give or take the part period the capture ends with.
    expectValid(r.Vtop, 2 * amplitude / std::numbers::pi, 0.02, "Vtop");
    expectValid(r.Vbase, -2 * amplitude / std::numbers::pi, 0.02, "Vbase");
    EXPECT_TRUE(r.VampValid);
    EXPECT_NEAR(r.Vamp, 4 * amplitude / std::numbers::pi, 0.04);
    const double sample = 4e-6;
    expectValid(r.Period, 1e-3, 2 * sample, "Period");
    expectValid(r.Frequency, 1000.0, 10.0, "Frequency"); // the counter's 0.1 s gate: 10 Hz
    expectValid(r.PositiveWidth, 0.5e-3, 2 * sample, "PositiveWidth");
    expectValid(r.NegativeWidth, 0.5e-3, 2 * sample, "NegativeWidth");
    expectValid(r.Duty, 50.0, 1.0, "Duty");
    // 16.4 half periods around the trigger: 16 complete runs between the first and last crossing
    // (one fewer when a crossing falls right at an end).
    expectValid(r.PulseCount, 8.0, 1.0, "PulseCount");
    EXPECT_FALSE(r.RiseTime.Valid); // below 100 MS/s
    // The spectrum input: AD-relative levels without the offset, one per sample.
    ASSERT_EQ(app->GetThisDeviceSpectrumDataLength(0), 2048);
    const double* spectrum = app->GetThisDeviceSpectrumDataPtr(0);
    const double scale = 0.5 * 10;
    for (int i = 0; i < 2048; i += 101)
        EXPECT_NEAR(spectrum[i] * scale, r.Vmin.Value + double(app->Capture().analogData()[i] - r.MinCode) * kCode,
                    1e-9);
}

TEST_F(MsoMeasureTest, ASquareWaveGivesItsLevelsWidthsAndDuty) {
    makeMeasuringDevice(17, 1.0);
    mso->setAnalogInput(Signal::square(1000.0, 0.0, 2.0, 0.3, 0.0123));
    ASSERT_TRUE(singleCapture());
    const AutoCalResultStatus& r = result();
    const double sample = 4e-6;
    expectValid(r.Vtop, 2.0, 2 * kCode, "Vtop");
    expectValid(r.Vbase, 0.0, 2 * kCode, "Vbase");
    EXPECT_NEAR(r.Vamp, 2.0, 3 * kCode);
    expectValid(r.Vpp, 2.0, 3 * kCode, "Vpp");
    expectValid(r.Overshoot, 0.0, 0.5, "Overshoot");
    expectValid(r.Preshoot, 0.0, 0.5, "Preshoot");
    expectValid(r.PositiveWidth, 0.3e-3, 2 * sample, "PositiveWidth");
    expectValid(r.NegativeWidth, 0.7e-3, 2 * sample, "NegativeWidth");
    expectValid(r.Duty, 30.0, 1.0, "Duty");
    expectValid(r.Period, 1e-3, 2 * sample, "Period");
    expectValid(r.Frequency, 1000.0, 10.0, "Frequency");
    expectValid(r.Vmean, 0.6, 0.02, "Vmean");
}

TEST_F(MsoMeasureTest, RiseAndFallTimesAreMeasuredAtFullSpeedOnly) {
    makeMeasuringDevice(25, 1.0); // 100 MS/s
    // 100 kHz trapezoid: 200 ns rising and falling edges between 0 and 2 V.
    mso->setAnalogInput(Signal::custom(
        [](double t) {
            const double phase = std::fmod(t * 1e5 + 0.0123, 1.0) * 1e4; // ns into the period
            if (phase < 200.0)
                return 2.0 * phase / 200.0;
            if (phase < 5000.0)
                return 2.0;
            if (phase < 5200.0)
                return 2.0 * (1.0 - (phase - 5000.0) / 200.0);
            return 0.0;
        },
        1e5));
    ASSERT_TRUE(singleCapture());
    const AutoCalResultStatus& r = result();
    // 10 % to 90 % of a 200 ns edge: 160 ns, within a sample.
    expectValid(r.RiseTime, 160e-9, 20e-9, "RiseTime");

    settings([](CVemora_MApp& a) { a.Setting().DSOTriggerCondition = 4; });
    ASSERT_TRUE(singleCapture());
    expectValid(result().FallTime, 160e-9, 20e-9, "FallTime");
}

// A capture is converted by what the instrument was programmed with: settings changed while it
// ran (the trigger level, the volts per division) take effect with the next capture.
TEST_F(MsoMeasureTest, ACaptureIsConvertedByTheSettingsItWasTakenWith) {
    makeMeasuringDevice(17, 0.0); // rising through 0 V (code 512), 0.5 V/div
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    ASSERT_TRUE(app->Device_BeginCapture());
    bool complete = false;
    for (int poll = 0; poll < 100000 && !complete; ++poll) {
        ASSERT_TRUE(app->Get_Device_Status(0));
        complete = !app->Registers().Check_Device_Busy_Status();
        if (!complete)
            corvanta::deviceSleepMs(1);
    }
    ASSERT_TRUE(complete);
    settings([](CVemora_MApp& a) {
        // 0.3 V: a crossing eight samples after the one the instrument triggered on.
        a.GetThisDeviceVoltageCursorSptr(1)->Voltage = a.RealDifVoltageToAD_DifVoltage(0.3);
        a.Setting().VoltPerDivIndex = 2; // 1 V/div
    });
    ASSERT_TRUE(app->Read_RAM_Data(0));

    const ValueChangeStore& s = *block->pSharedMem;
    const std::int64_t step = std::llround(s.TimeBase);
    const std::int64_t atZero = -s.ChangeTime[0] / step; // the sample at the trigger
    ASSERT_GT(atZero, 0);
    // The trace crosses the level the instrument triggered on at time 0, not the one set since.
    EXPECT_LE(app->Capture().analogData()[std::size_t(atZero - 1)], 512u + 2u);
    EXPECT_GE(app->Capture().analogData()[std::size_t(atZero + 1)], 512u - 2u);
    // Its volts are those of 0.5 V/div.
    expectValid(result().Vpp, 3.0, 3 * kCode, "Vpp");
    app->Stop_Device();
    app->CloseUSB();
}

TEST_F(MsoMeasureTest, AConstantTraceHasNoLevelsAndNoPulses) {
    makeMeasuringDevice(17, 0.0);
    mso->setAnalogInput(Signal::dc(0.7));
    settings([](CVemora_MApp& a) { a.Setting().DSOTriggerCondition = 0; }); // any level
    ASSERT_TRUE(singleCapture());
    const AutoCalResultStatus& r = result();
    expectValid(r.Vpp, 0.0, 1e-12, "Vpp");
    EXPECT_FALSE(r.Vtop.Valid);
    EXPECT_FALSE(r.Vbase.Valid);
    EXPECT_FALSE(r.VampValid);
    EXPECT_FALSE(r.Period.Valid);
    expectValid(r.PulseCount, 0.0, 0.0, "PulseCount");
}

TEST_F(MsoMeasureTest, OutsideNormalModeEveryMeasurementIsInvalid) {
    makeMeasuringDevice(17, 0.0);
    mso->setAnalogInput(Signal::sine(1000.0, 1.5));
    ASSERT_TRUE(singleCapture());
    ASSERT_TRUE(result().Vpp.Valid);
    struct Case {
        const char* name;
        int frequencyIndex;
        bool fast400;
    };
    for (const Case& c : {Case{"double", 26, false}, Case{"400 MHz", 27, true}, Case{"roll", 7, false}}) {
        SCOPED_TRACE(c.name);
        mso->setFastClockIs400MHz(c.fast400);
        acquisition(c.frequencyIndex, 0, c.frequencyIndex == 7 ? 0 : 2);
        settings([](CVemora_MApp& a) {
            a.Setting().TriggerSource = 0; // a logic pattern of "any": triggers at once
            a.Setting().pTriggerConditions.assign(a.Setting().pTriggerConditions.size(), 0);
        });
        if (c.frequencyIndex == 7) {
            ASSERT_TRUE(app->Run_Thread_Device());
            const int shown = ui.shown.load();
            ASSERT_TRUE(ui.waitShown(shown + 2));
            ASSERT_TRUE(app->Stop_Thread_Device(0));
        } else {
            ASSERT_TRUE(singleCapture());
        }
        const AutoCalResultStatus& r = result();
        for (int type = AUTOCAL_VPP; type < AUTOCAL_MEASURE_COUNT; ++type) {
            int valid = 1;
            ASSERT_TRUE(GetAutoCalValue(r, type, nullptr, &valid));
            EXPECT_FALSE(valid) << "measurement " << type;
        }
    }
}

// A sine that stays within the converter's codes 1 to 1022 is measured; the same sine reaching
// code 0 or 1023 was cut there by the converter, so the readings that stand on its levels (its mean
// too) are invalid, while its frequency and period still hold. Cut anywhere (a graze of a code as
// much as a deep cut, on one side or on both, evenly or not), the middle between its highest and
// lowest codes need not be the sine's, and the trace cannot show how much was cut at each end: its
// widths and duty are invalid too.
TEST_F(MsoMeasureTest, ATraceCutAtTheConvertersEndsHasNoAmplitudeReadings) {
    // At 0.5 V per division the ideal converter takes code floor(512 + 204.8 V): a sine of 510.5
    // codes spans codes 1 to 1022, its peaks half a code from either end.
    const double fits = 510.5 / 204.8;
    struct Case {
        const char* name;
        double amplitude, offset;
        unsigned minCode, maxCode;
    };
    // The deep one-sided cuts take 1.8 V of the sine's 4.8 V of swing, and leave it crossing the
    // trigger's 0 V. The uneven cuts on both ends take 1.6 V off one side and 0.4 V off the other
    // (the middle code then stands 0.6 V off the sine's centre: the widths counted there would
    // read about 55 % and 45 %).
    const Case cases[] = {
        {"codes 1 to 1022", fits, 0.0, 1, 1022},
        {"both ends", 2.6, 0.0, 0, 1023},
        {"both ends, deeply", 3.5, 0.0, 0, 1023},
        {"both ends, more at the top", 3.5, 0.6, 0, 1023},
        {"both ends, more at the bottom", 3.5, -0.6, 0, 1023},
        {"the top only", fits, 0.01, 3, 1023},
        {"the bottom only", fits, -0.01, 0, 1020},
        {"the top only, deeply", 2.4, 1.9, 409, 1023},
        {"the bottom only, deeply", 2.4, -1.9, 0, 614},
    };
    const double sample = 4e-6;
    makeMeasuringDevice(17, 0.0);      // 250 kS/s, 2048 samples: 8.2 periods of 1 kHz
    for (int interpolation : {0, 1}) { // 1: measured on the samples' sin(x)/x interpolation
        settings([&](CVemora_MApp& a) { a.Setting().InterpolationOn = interpolation; });
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (interpolation ? ", interpolated" : ""));
            mso->setAnalogInput(Signal::sine(1000.0, c.amplitude, c.offset));
            ASSERT_TRUE(singleCapture());
            const std::vector<unsigned>& samples = app->Capture().analogData();
            ASSERT_GE(samples.size(), 2048u);
            EXPECT_EQ(*std::min_element(samples.begin(), samples.begin() + 2048), c.minCode);
            EXPECT_EQ(*std::max_element(samples.begin(), samples.begin() + 2048), c.maxCode);
            const AutoCalResultStatus& r = result();
            const bool bottom = c.minCode == 0, top = c.maxCode == 1023;
            corvanta::testing::expectAmplitudeReadings(r, !bottom && !top);
            if (!bottom && !top) {
                expectValid(r.Vmax, c.amplitude, 2 * kCode, "Vmax");
                expectValid(r.Vmin, -c.amplitude, 2 * kCode, "Vmin");
                expectValid(r.Vmean, 0.0, 0.06, "Vmean"); // 8.2 periods: the partial one leaves a little
                expectValid(r.Vrms, c.amplitude / std::sqrt(2.0), 0.03, "Vrms");
            }
            expectValid(r.Frequency, 1000.0, 10.0, "Frequency");
            expectValid(r.Period, 1e-3, 2 * sample, "Period");
            // 16.4 half periods: 15 or 16 whole runs, wherever the middle code stands.
            expectValid(r.PulseCount, 7.5, 0.5, "PulseCount");
            // Uncut, half a period each: the sine is centred on the middle code.
            corvanta::testing::expectEvenWidthReadings(r, !bottom && !top, 0.5e-3, sample);
            // The extremes the auto-set reads stay.
            if (!interpolation) {
                EXPECT_EQ(r.MaxCode, c.maxCode);
            }
        }
    }
}

// The sample of the analog trace just before a rising crossing of code level, and where the
// straight line through it and the next one crosses, in samples.
double risingCrossing(const std::vector<unsigned>& v, std::size_t from, double level) {
    for (std::size_t i = from; i + 1 < v.size(); ++i)
        if (v[i] <= level && v[i + 1] > level)
            return double(i) + (level - double(v[i])) / (double(v[i + 1]) - double(v[i]));
    return -1;
}

TEST_F(MsoMeasureTest, AnAnalogEdgeIsPlacedAtTimeZeroBetweenTheSamples) {
    for (int drawLine : {0, 1}) { // 1: by the instrument's fine trigger time; 0: by the samples
        SCOPED_TRACE(drawLine ? "instrument's trigger time" : "interpolated samples");
        // 50 MS/s: the instrument's trigger time is counted from 20 ns minus a sample period
        // before the trigger sample, so the sample period must be at least 20 ns.
        makeMeasuringDevice(24, 0.4);
        mso->setAnalogInput(Signal::sine(1e6, 1.5, 0.0, 0.0123));
        settings([&](CVemora_MApp& a) { a.Setting().DrawLineMode = drawLine; });
        for (int capture = 0; capture < 3; ++capture) {
            ASSERT_TRUE(singleCapture());
            const std::int64_t start = block->pSharedMem->ChangeTime[0];
            const double level = 512.0 + 1024.0 * app->GetThisDeviceVoltageCursorSptr(1)->Voltage;
            const double x = risingCrossing(app->Capture().analogData(), 1000, level);
            ASSERT_GT(x, 0);
            const double crossingTime = double(start) + x * 20.0;
            EXPECT_LE(std::abs(crossingTime), 3.0) << "crossing at " << crossingTime << " ns";
            EXPECT_NEAR(double(start), -20.0 * 1024, 20.0);
        }
        app->Stop_Thread_ReadExtKey();
        ui.stopFrame();
        bus->unplug(*mso);
    }
}

} // namespace
