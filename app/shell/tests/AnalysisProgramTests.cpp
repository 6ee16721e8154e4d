// The analysis bar in the running program over the simulated mixed-signal oscilloscope: a sine of
// known frequency and amplitude on its analog input peaks in the spectrum at that frequency, and
// the measurement page shows that frequency and amplitude.
#include "ProgramTestSupport.h"

#include "settings/ViewSettings.h"
#include "shell/AnalysisBar.h"
#include "shell/AnalysisTabCtrl.h"
#include "shell/MenuTemplates.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundInfoButton.h"
#include "shell/SingleCheckTreeCtrl.h"
#include "shell/UnitFormatter.h"

#include "controls/BarStyles.h"
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "device/Vemora_MApp.h"
#include "kit/AutoCalResultStatus.h"
#include "store/SharedMemControlHandle.h"
#include "text/Numbers.h"
#include "text/UnitText.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <QTest>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;

namespace {

constexpr double kSineHz = 1.0e6;
constexpr double kSineVolts = 2.0; // amplitude, at 1 V per division

class AnalysisProgram : public ProgramTest {};

TEST_F(AnalysisProgram, TheSimulatedSinePeaksAtItsFrequencyAndItsMeasurementsAreListed) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1400, 1000);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
    SharedMemControlHandle* device = GetDevicePtr(0);

    std::shared_ptr<MsoInstrument> instrument;
    for (const auto& plugged : app.GetInstrumentBus()->instruments())
        if (plugged->modelName() == "mso")
            instrument = std::dynamic_pointer_cast<MsoInstrument>(plugged);
    ASSERT_NE(instrument, nullptr);
    // The sine and nothing else: no offsets in the front end, a known converter noise.
    constexpr double noiseCodes = 1.5;
    instrument->setAnalogInput(Signal::sine(kSineHz, kSineVolts));
    instrument->setErrors(MsoInstrument::Errors{0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    instrument->setNoise(noiseCodes);
    auto* mso = static_cast<CVemora_MApp*>(device->pDeviceApp);
    {
        std::lock_guard lock(mso->SettingsMutex());
        mso->Setting().InputMode = 1; // coupled straight through
        mso->Setting().VoltPerDivIndex = 2;
        mso->Setting().ProbeIndex = 0;
    }

    // The user brings the analysis bar to the bottom edge, opens the spectrum page and chooses the
    // instrument's analog channel.
    ASSERT_NO_FATAL_FAILURE(showSpectrumOfFirstChannel(frame, QSize(1400, 380)));
    CAnalysisBar* bar = frame->GetAnalysisBar();
    ASSERT_EQ(GetDeviceSpectrumShowWave(0, 0), 1);

    // Run, a few captures, stop: each capture refreshed the spectrum page through the frame.
    const int before = frame->newDataMessages();
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return frame->newDataMessages() >= before + 3; }, 15000));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 5000));
    settle(10);
    EXPECT_GT(bar->engine().size(), 0) << "no capture reached the spectrum page";
    frame->OnZoomAllToFit();
    settle(10);

    bar->OnAnalysisRefresh(-1);
    bar->client()->repaint();
    const double rate = GetDeviceSampleRate(0);
    const int n = bar->engine().size();
    ASSERT_GT(n, 0);
    const double binHz = rate / n;
    std::printf("rate %g n %d bin %g Hz\n", rate, n, binHz);
    // The largest bin (leaving out the DC bin) is the sine's.
    const double* m = bar->engine().magnitudes();
    int peak = 1;
    for (int k = 2; k < n / 2; ++k)
        if (m[k] > m[peak])
            peak = k;
    EXPECT_NEAR(peak * binHz, kSineHz, binHz);

    // Zoomed in on both axes (values only as far as the peak stays on the plot), the drawn curve's
    // highest point is the sine's frequency.
    bar->OnZoomIn();
    bar->OnZoomAxisToggle();
    for (int i = 0; i < 2; ++i)
        bar->OnZoomIn();
    bar->client()->repaint();
    const QImage& plot = bar->plotBitmap();
    const QRgb trace = corvanta::toQColor(GetDeviceSpectrumWaveColor(0, 0)).rgb();
    QPoint top(-1, plot.height());
    for (int x = 0; x < plot.width(); ++x)
        for (int y = 0; y < top.y(); ++y)
            if (plot.pixel(x, y) == trace) {
                top = QPoint(x, y);
                break;
            }
    ASSERT_GE(top.x(), 0) << "no trace drawn";
    const corvanta::SpectrumMapping mapping = bar->mapping();
    EXPECT_NEAR(mapping.frequencyAtX(top.x()), kSineHz, binHz);
    // The crosshair on it reads that frequency.
    bar->OnPointerMove(bar->plotRect().topLeft() + top);
    EXPECT_EQ(bar->frequencyReadout(),
              QString::fromStdString(CUnitFormatter::FormatFrequencyValue(mapping.frequencyAtX(top.x()))).trimmed());
    saveScreenshot(*frame, QStringLiteral("analysis-spectrum.png"));
    bar->OnPointerLeave();

    // The measurement page with four entries of the instrument's record.
    CViewSettings& settings = *app.viewSettings;
    settings.ClearAutoCalList();
    AutoCalResultStatus* record = GetDeviceAutoCalResultSPtr(0, 0);
    ASSERT_NE(record, nullptr);
    const int types[] = {AUTOCAL_FREQUENCY, AUTOCAL_VPP, AUTOCAL_VMAX, AUTOCAL_VRMS};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(settings.AddAutoCalItem(0));
        settings.SetAutoCalItem(i, record, types[i]);
    }
    QTest::mouseClick(bar->tabStrip(), Qt::LeftButton, {}, bar->tabStrip()->tabRect(0).center());
    settle();
    bar->client()->repaint();
    const auto shown = [&](int n) {
        auto* button = OwnedWidget::of<CRoundInfoButton>(settings.GetAutoCalItem(n)->window);
        return button && button->isVisible() ? button->bottomText().toStdString() : std::string("(none)");
    };
    // The texts read back: a number with an SI prefix before the unit.
    const auto valueOf = [](std::string text, const std::string& unit) {
        text.erase(0, text.find_first_not_of(' '));
        if (text.size() < unit.size() + 1 || text.compare(text.size() - unit.size(), unit.size(), unit) != 0)
            return -1.0e99;
        const char prefix = text[text.size() - unit.size() - 1];
        double scale = 1.0;
        switch (prefix) {
        case 'K':
            scale = 1e3;
            break;
        case 'M':
            scale = 1e6;
            break;
        case 'm':
            scale = 1e-3;
            break;
        case 'u':
            scale = 1e-6;
            break;
        default:
            break;
        }
        return corvanta::text::leadingDouble(text) * scale;
    };
    // The frequency to the resolution of one sample period in a period. The voltages to the
    // converter's step (ten divisions over 1024 codes, 9.8 mV at 1 V per division) and the noise
    // the simulated converter adds (its peaks stay within 3.5 standard deviations; the extremes
    // take them, the RMS value averages them out); the texts round to 10 mV.
    const double period = 1.0 / rate;
    const double code = 10.0 / 1024;
    const double peaks = 3.5 * noiseCodes * code;
    EXPECT_NEAR(valueOf(shown(0), "Hz"), kSineHz, kSineHz * kSineHz * period);
    EXPECT_NEAR(valueOf(shown(1), "V"), 2 * kSineVolts, 2 * peaks + code + 0.005);
    EXPECT_NEAR(valueOf(shown(2), "V"), kSineVolts, peaks + code + 0.005);
    EXPECT_NEAR(valueOf(shown(3), "V"), kSineVolts / std::sqrt(2.0), code + 0.005);
    saveScreenshot(*frame, QStringLiteral("analysis-measurements.png"));

    frame->close();
    app.ExitInstance();
}

} // namespace
