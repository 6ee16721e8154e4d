// The analysis bar over devices made in the test: its pages and strip, the spectrum of known
// blocks (peak, read-outs, zoom, chooser, printing, a device that is writing) and the measurement
// page (formats, add and remove, rows, refresh rate, renames).
#include "FrameTestSupport.h"

#include "shell/AnalysisBar.h"
#include "shell/AnalysisHost.h"
#include "shell/AnalysisTabCtrl.h"
#include "shell/AutoCalStatusDlg.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundInfoButton.h"
#include "shell/SingleCheckTreeCtrl.h"
#include "shell/UnitFormatter.h"

#include "controls/BarStyles.h"
#include "controls/ImageComboBox.h"
#include "display/ScrollCode.h"
#include "display/analysis/SpectrumWindow.h"
#include "kit/AutoCalResultStatus.h"
#include "messages/Messages.h"
#include "text/ColorRefQt.h"
#include "text/UnitText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using namespace corvanta;
using namespace corvanta::bars;
using frametest::settle;

namespace {

constexpr double kSampleRate = 1.0e6;
constexpr int kBlock = 2048;
constexpr int kSineBin = 100; // 100 x 1 MHz / 2048 = 48.828125 kHz
constexpr double kAmplitude = 0.3;
constexpr double kVoltsPerLevel = 5.0; // the channel's volts per AD-relative level
constexpr COLORREF kTrace = 0x00FFFF;  // yellow

struct FakeChannel {
    std::string name;
    COLORREF colour = kTrace;
    int shown = 0;
    std::vector<double> block;
};

struct FakeDevice {
    std::string sketch;
    std::vector<FakeChannel> channels;
    std::vector<std::unique_ptr<AutoCalResultStatus>> results;
    std::vector<std::unique_ptr<SignalLabel>> labels;
    bool writing = false; // its acquisition thread holds the store
};

class FakeHost : public AnalysisHost {
public:
    int deviceCount() const override { return static_cast<int>(devices.size()); }
    std::string deviceSketchName(int d) const override { return at(d) ? at(d)->sketch : std::string(); }
    double deviceSampleRate(int d) const override { return at(d) ? kSampleRate : 0.0; }
    int spectrumChannelCount(int d) const override { return at(d) ? static_cast<int>(at(d)->channels.size()) : 0; }
    int spectrumShown(int d, int c) const override { return channel(d, c) ? channel(d, c)->shown : 0; }
    void setSpectrumShown(int d, int c, int show) override {
        if (FakeChannel* ch = channel(d, c))
            ch->shown = show;
    }
    COLORREF spectrumColor(int d, int c) const override { return channel(d, c) ? channel(d, c)->colour : 0; }
    std::string spectrumChannelName(int d, int c) const override {
        return channel(d, c) ? channel(d, c)->name : std::string();
    }
    double levelToVolts(int, int, double level) const override { return level * kVoltsPerLevel; }
    double differenceToVolts(int, int, double level) const override { return level * kVoltsPerLevel; }
    bool readSpectrumInput(int d, int c, const std::function<void(const double*, int)>& read) override {
        if (!at(d) || at(d)->writing)
            return false;
        const FakeChannel* ch = channel(d, c);
        read(ch && !ch->block.empty() ? ch->block.data() : nullptr, ch ? static_cast<int>(ch->block.size()) : 0);
        ++spectrumReads;
        return true;
    }
    bool readMeasurement(const AutoCalResultStatus* record, const std::function<void()>& read) override {
        for (const auto& device : devices)
            for (const auto& r : device->results)
                if (r.get() == record) {
                    if (device->writing)
                        return false;
                    read();
                    return true;
                }
        return false;
    }
    CViewSettings& viewSettings() override { return settings; }
    void showWaitError(const std::string& tag) override { errors.push_back(tag); }
    int runAnalysisDialog(QDialog& dialog) override { return answer ? answer(dialog) : QDialog::Rejected; }

    FakeDevice* at(int d) const {
        return d >= 0 && d < deviceCount() ? devices[static_cast<std::size_t>(d)].get() : nullptr;
    }
    FakeChannel* channel(int d, int c) const {
        FakeDevice* device = at(d);
        return device && c >= 0 && c < static_cast<int>(device->channels.size())
                   ? &device->channels[static_cast<std::size_t>(c)]
                   : nullptr;
    }

    std::vector<std::unique_ptr<FakeDevice>> devices;
    CViewSettings settings;
    std::vector<std::string> errors;
    std::function<int(QDialog&)> answer;
    int spectrumReads = 0;
};

std::vector<double> sineBlock(int n, double amplitude, double cycles) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * M_PI * cycles * i / n);
    return v;
}

class AnalysisBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = std::make_unique<BundleScope>("YMSO_ENU");
        host.settings.LoadStrings();
        host.settings.ClearAutoCalList();
        auto scope = std::make_unique<FakeDevice>();
        scope->sketch = "MSO0";
        scope->channels.push_back({"CH A", kTrace, 1, sineBlock(kBlock, kAmplitude, kSineBin)});
        host.devices.push_back(std::move(scope));
        frame = frametest::makeFrame(QSize(1000, 700));
        bar = new CAnalysisBar(&host, frame.get());
        ASSERT_TRUE(bar->Create(QStringLiteral("Analysis"), frame.get(), QSize(1000, 420), true, true,
                                CAnalysisBar::BarId, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        bar->SetMaxSize(1000, 420);
        bar->EnableDocking(CBRS_ALIGN_ANY);
        bar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
        frame->show();
        settle(10);
    }
    void TearDown() override {
        host.settings.ClearAutoCalList();
        frame.reset();
    }

    void showSpectrum() {
        bar->SelectPage(CAnalysisBar::SpectrumPage);
        bar->client()->repaint();
        settle();
    }
    // The topmost pixel of the trace colour in the plot: its column and row.
    QPoint peakPixel() const {
        const QImage& plot = bar->plotBitmap();
        QPoint best(-1, plot.height());
        for (int x = 0; x < plot.width(); ++x)
            for (int y = 0; y < best.y(); ++y)
                if (plot.pixel(x, y) == toQColor(kTrace).rgb()) {
                    best = QPoint(x, y);
                    break;
                }
        return best;
    }
    CRoundInfoButton* entryButton(int n) {
        return OwnedWidget::of<CRoundInfoButton>(host.settings.GetAutoCalItem(n)->window);
    }
    // A result of the first device with a peak-to-peak voltage.
    AutoCalResultStatus* addVppResult() {
        auto result = std::make_unique<AutoCalResultStatus>();
        result->Vpp = {1.0, 1};
        host.devices[0]->results.push_back(std::move(result));
        return host.devices[0]->results.back().get();
    }

    std::unique_ptr<BundleScope> bundle;
    FakeHost host;
    std::unique_ptr<QMainWindow> frame;
    CAnalysisBar* bar = nullptr;
};

// ---- Pages and strip -------------------------------------------------------------------------------

TEST_F(AnalysisBarTest, EachTabShowsExactlyTheControlsOfItsPage) {
    const std::vector<int> spectrumIds = {212, 211, 205, 206, 207, 208};
    const auto shown = [&](int id) {
        QWidget* w = bar->client()->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
        return w && w->isVisible();
    };
    host.settings.AddAutoCalItem(4);
    bar->client()->repaint();
    ASSERT_EQ(bar->page(), CAnalysisBar::MeasurementPage);
    EXPECT_TRUE(shown(209) && shown(210) && shown(174));
    for (int id : spectrumIds)
        EXPECT_FALSE(shown(id)) << id;

    QTest::mouseClick(bar->tabStrip(), Qt::LeftButton, {}, bar->tabStrip()->tabRect(1).center());
    settle();
    EXPECT_EQ(bar->page(), CAnalysisBar::SpectrumPage);
    EXPECT_FALSE(shown(209) || shown(210) || shown(174));
    for (int id : spectrumIds)
        EXPECT_TRUE(shown(id)) << id;
    // The spectrum page area leaves out the button row and the vertical bar.
    EXPECT_EQ(bar->pageArea().top(), bar->addButton()->height());
    EXPECT_EQ(bar->tabStrip()->tabText(0), "Measurements");
    EXPECT_EQ(bar->tabStrip()->tabText(1), "Spectrum");

    bar->SelectPage(CAnalysisBar::MeasurementPage);
    settle();
    EXPECT_TRUE(shown(209) && shown(210) && shown(174));
    for (int id : spectrumIds)
        EXPECT_FALSE(shown(id)) << id;
}

TEST_F(AnalysisBarTest, TheGripKeepsTheStripBetween120AndTheClientWidthLessEight) {
    const QRect grip = bar->gripRect();
    EXPECT_EQ(grip.left(), 120);
    EXPECT_EQ(grip.width(), CAnalysisBar::GripWidth);
    QWidget* client = bar->client();
    QTest::mousePress(client, Qt::LeftButton, {}, grip.center());
    QMouseEvent move(QEvent::MouseMove, QPointF(400, grip.center().y()), client->mapToGlobal(QPointF(400, 0)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(client, &move);
    QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(400, grip.center().y()));
    EXPECT_EQ(bar->stripWidth(), 400);
    EXPECT_EQ(bar->tabStrip()->width(), 400);
    EXPECT_EQ(bar->horizontalBar()->geometry().left(), 408);

    bar->DragGripTo(-50);
    EXPECT_EQ(bar->stripWidth(), 120);
    bar->DragGripTo(5000);
    EXPECT_EQ(bar->stripWidth(), client->width() - 8);
}

// ---- Spectrum ----------------------------------------------------------------------------------------

TEST_F(AnalysisBarTest, ASineOnABinPeaksAtItsFrequencyAndTheCrosshairReadsIt) {
    showSpectrum();
    const QPoint peak = peakPixel();
    ASSERT_GE(peak.x(), 0) << "no trace drawn";
    // Bin 100 at x = 60 + 100 at the first zoom.
    EXPECT_NEAR(peak.x(), 160, 1);
    const SpectrumMapping m = bar->mapping();
    EXPECT_NEAR(m.frequencyAtX(peak.x()), kSineBin * kSampleRate / kBlock, kSampleRate / kBlock);

    // The sine's RMS value, whatever the window: read per N/2 and converted to volts.
    const double expected = kAmplitude / std::sqrt(2.0) * kVoltsPerLevel;
    EXPECT_NEAR(m.readoutAtY(peak.y()) * kVoltsPerLevel, expected, 0.01 * expected + 2.0 * kVoltsPerLevel / 1024);

    // The crosshair over the peak reads its frequency and value at the plot's top right.
    const QPoint at = bar->plotRect().topLeft() + peak;
    bar->OnPointerMove(at);
    EXPECT_TRUE(bar->crosshairShown());
    EXPECT_EQ(bar->frequencyReadout(),
              QString::fromStdString(CUnitFormatter::FormatFrequencyValue(m.frequencyAtX(peak.x()))).trimmed());
    std::string volts;
    FormatVoltsText(m.readoutAtY(peak.y()) * kVoltsPerLevel, volts);
    EXPECT_EQ(bar->valueReadout(), QString::fromStdString(volts));
    saveScreenshot(*frame, QStringLiteral("analysis-bar-spectrum-fake.png"));
    // Less than 35 pixels above the plot bottom the value is 0; left of the bins the frequency.
    bar->OnPointerMove(bar->plotRect().bottomLeft() + QPoint(30, -10));
    EXPECT_EQ(bar->frequencyReadout(), QString::fromStdString(CUnitFormatter::FormatFrequencyValue(0)).trimmed());
    EXPECT_EQ(bar->valueReadout(), "0.00pV");
    bar->OnPointerMove(QPoint(2, 2)); // the button row: no crosshair
    EXPECT_FALSE(bar->crosshairShown());
    // The pointer moved by the user from the plot straight onto a button takes the crosshair and
    // its read-outs away.
    QPushButton* zoomIn = bar->client()->findChild<QPushButton*>(QStringLiteral("205"));
    ASSERT_NE(zoomIn, nullptr);
    QTest::mouseMove(bar->client(), at);
    ASSERT_TRUE(waitUntil([&] { return bar->crosshairShown(); }));
    QTest::mouseMove(zoomIn, zoomIn->rect().center());
    EXPECT_TRUE(waitUntil([&] { return !bar->crosshairShown(); }, 2000));
    EXPECT_TRUE(zoomIn->underMouse());

    // With no channel shown the crosshair does not appear.
    host.devices[0]->channels[0].shown = 0;
    bar->OnPointerMove(at);
    EXPECT_FALSE(bar->crosshairShown());
}

TEST_F(AnalysisBarTest, ANewWindowWaitsForTheNextCaptureAndABusyDeviceKeepsThePicture) {
    showSpectrum();
    const QImage before = bar->plotBitmap().copy();
    bar->windowCombo()->setCurrentIndex(WindowRectangular);
    bar->client()->repaint();
    EXPECT_EQ(bar->plotBitmap(), before);
    EXPECT_EQ(bar->engine().windowInUse(), WindowHanning);

    // The device writes a capture while the refresh comes: nothing is read, the picture stays.
    host.devices[0]->writing = true;
    const int reads = host.spectrumReads;
    bar->windowMessage(WMU_ANALYSIS_REFRESH, 0, 0);
    EXPECT_EQ(host.spectrumReads, reads);
    EXPECT_EQ(bar->plotBitmap(), before);

    // The next capture: drawn with the rectangular window (the one bin of the sine, no leakage into
    // its neighbours), the peak as high as with Hanning.
    host.devices[0]->writing = false;
    bar->windowMessage(WMU_ANALYSIS_REFRESH, 0, 0);
    EXPECT_EQ(bar->engine().windowInUse(), WindowRectangular);
    EXPECT_NE(bar->plotBitmap(), before);
    const double* m = bar->engine().magnitudes();
    EXPECT_NEAR(m[kSineBin] / (kBlock / 2), kAmplitude / std::sqrt(2.0), 1e-6);
}

TEST_F(AnalysisBarTest, ZoomButtonsStopAtTheAxisLimitsAndScaleTheScrollRanges) {
    showSpectrum();
    QPushButton* in = bar->client()->findChild<QPushButton*>(QStringLiteral("205"));
    QPushButton* out = bar->client()->findChild<QPushButton*>(QStringLiteral("206"));
    QPushButton* axis = bar->client()->findChild<QPushButton*>(QStringLiteral("211"));
    ASSERT_TRUE(in && out && axis);
    EXPECT_EQ(axis->text(), "Value Axis");
    for (int i = 0; i < 8; ++i)
        bar->OnZoomIn();
    EXPECT_EQ(bar->zoom().value, 256.0);
    EXPECT_FALSE(in->isEnabled());
    EXPECT_TRUE(out->isEnabled());
    for (int i = 0; i < 20; ++i)
        bar->OnZoomOut();
    EXPECT_EQ(bar->zoom().value, 1.0 / 64.0);
    EXPECT_FALSE(out->isEnabled());

    QTest::mouseClick(axis, Qt::LeftButton);
    EXPECT_EQ(axis->text(), "Frequency Axis");
    EXPECT_TRUE(in->isEnabled());
    // 2048 bins do not fit at 8 pixels per bin: the frequency bar appears and pans by bins.
    for (int i = 0; i < 3; ++i)
        bar->OnZoomIn();
    EXPECT_FALSE(in->isEnabled());
    bar->client()->repaint();
    EXPECT_TRUE(bar->horizontalBar()->isVisible());
    bar->OnHScroll(SB_PAGEDOWN);
    const std::int64_t shown = bar->plotRect().width() - SpectrumBinsLeft;
    EXPECT_EQ(bar->frequencyPosition(), shown);
    bar->OnHScroll(SB_LINEUP);
    EXPECT_EQ(bar->frequencyPosition(), shown - shown / 10);
    bar->client()->repaint();
    // The first shown bin is the scroll position: bin 100 is left of it now.
    EXPECT_EQ(bar->mapping().firstBin, bar->frequencyPosition());
    for (int i = 0; i < 20; ++i)
        bar->OnZoomOut();
    EXPECT_EQ(bar->zoom().frequency, 1.0 / 2560.0);
    EXPECT_FALSE(out->isEnabled());
    EXPECT_TRUE(host.errors.empty());
}

// Zoomed in on the value axis, panning moves one screen of values per page and a tenth of one
// per line; the axis keeps its labels and the read-out under the pointer follows the drawing.
TEST_F(AnalysisBarTest, ValuePanningAtZoomEightMovesOneScreenPerPage) {
    showSpectrum();
    for (int i = 0; i < 3; ++i)
        bar->OnZoomIn();
    EXPECT_EQ(bar->zoom().value, 8.0);
    bar->windowMessage(WMU_ANALYSIS_REFRESH, 0, 0);
    bar->client()->repaint();
    ASSERT_TRUE(bar->verticalBar()->isVisible()); // the peak does not fit at zoom 8
    const int screen = bar->plotRect().height() - SpectrumBaseRaise;
    const QPoint at = bar->plotRect().topLeft() + QPoint(300, screen / 2);
    const auto valueAt = [&] {
        bar->OnPointerMove(at);
        return bar->mapping().readoutAtY(at.y() - bar->plotRect().top()) * kVoltsPerLevel;
    };
    const double voltsPerPixel = kVoltsPerLevel / (kBlock / 2) / 8.0;
    const double start = valueAt();

    bar->OnVScroll(SB_LINEUP);
    bar->client()->repaint();
    EXPECT_NEAR(valueAt() - start, screen / 10 * voltsPerPixel, 1e-9);
    bar->OnVScroll(SB_LINEDOWN);
    bar->OnVScroll(SB_PAGEUP);
    bar->client()->repaint();
    EXPECT_NEAR(valueAt() - start, screen * voltsPerPixel, 1e-9);
    std::string volts;
    FormatVoltsText(valueAt(), volts);
    EXPECT_EQ(bar->valueReadout(), QString::fromStdString(volts));
    // The value axis still has labelled ticks on the screen, and the curve is drawn.
    int labelled = 0;
    for (const SpectrumTick& t : ValueAxisTicks(bar->mapping()))
        labelled += t.major ? 1 : 0;
    EXPECT_GE(labelled, 1);
    EXPECT_GE(peakPixel().x(), 0);
    saveScreenshot(*frame, QStringLiteral("analysis-bar-spectrum-panned.png"));
}

TEST_F(AnalysisBarTest, TheChooserSetsTheShownChannelsUnlessItEndsWithEscape) {
    host.devices[0]->channels[0].shown = 0;
    auto second = std::make_unique<FakeDevice>();
    second->sketch = "DSO0";
    second->channels.push_back({"CH1", 0xFF00FF, 0, sineBlock(1024, 0.2, 30)});
    second->channels.push_back({"CH2", 0x00FF00, 0, sineBlock(1024, 0.2, 60)});
    host.devices.push_back(std::move(second));
    auto unnamed = std::make_unique<FakeDevice>(); // no sketch name: not offered
    unnamed->channels.push_back({"X", 0, 0, {}});
    host.devices.push_back(std::move(unnamed));
    showSpectrum();

    bar->OpenChannelChooser();
    CSingleCheckTreeCtrl* tree = bar->channelChooser();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "DSO0");
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 2);
    const QRect button = bar->client()->findChild<QWidget*>(QStringLiteral("212"))->geometry();
    EXPECT_EQ(tree->geometry().topLeft(), QPoint(button.left(), button.bottom() + 1));
    EXPECT_GE(tree->width(), 2 * button.width());
    EXPECT_EQ(tree->height(), 5 * button.height());

    tree->ToggleLeaf(tree->topLevelItem(1)->child(1));
    QTest::keyClick(tree, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return bar->channelChooser() == nullptr; }));
    EXPECT_EQ(host.devices[1]->channels[1].shown, 0);

    bar->OpenChannelChooser();
    tree = bar->channelChooser();
    tree->ToggleLeaf(tree->topLevelItem(1)->child(1));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->channelChooser() == nullptr; }));
    EXPECT_EQ(host.devices[1]->channels[1].shown, 1);
    EXPECT_EQ(host.devices[0]->channels[0].shown, 0);
    bar->client()->repaint();
    // DSO0 CH2: 60 cycles in 1024 samples at bin 60, drawn in its colour.
    const QImage& plot = bar->plotBitmap();
    int column = -1;
    for (int y = 0; y < plot.height() && column < 0; ++y)
        for (int x = 0; x < plot.width(); ++x)
            if (plot.pixel(x, y) == toQColor(0x00FF00).rgb()) {
                column = x;
                break;
            }
    EXPECT_NEAR(column, 60 + 60, 1);

    // Closed with its own button (which takes no focus): the ticks apply as well.
    QPushButton* channels = bar->client()->findChild<QPushButton*>(QStringLiteral("212"));
    ASSERT_NE(channels, nullptr);
    // Opens the chooser with the button, ticks a channel of DSO0 and ends the choice.
    const auto choose = [&](int channel, const std::function<void()>& end) {
        QTest::mouseClick(channels, Qt::LeftButton);
        CSingleCheckTreeCtrl* open = bar->channelChooser();
        ASSERT_NE(open, nullptr);
        open->ToggleLeaf(open->topLevelItem(1)->child(channel));
        end();
        ASSERT_TRUE(waitUntil([&] { return bar->channelChooser() == nullptr; }));
    };
    ASSERT_NO_FATAL_FAILURE(choose(0, [&] { QTest::mouseClick(channels, Qt::LeftButton); }));
    EXPECT_EQ(host.devices[1]->channels[0].shown, 1);
    EXPECT_EQ(host.devices[1]->channels[1].shown, 0);
    ASSERT_NO_FATAL_FAILURE(choose(1, [&] { QTest::keyClick(bar->channelChooser(), Qt::Key_Return); }));
    ASSERT_EQ(host.devices[1]->channels[1].shown, 1);

    // Unchecked again: the plot is empty, not the last picture.
    bar->OpenChannelChooser();
    tree = bar->channelChooser();
    tree->ToggleLeaf(tree->topLevelItem(1)->child(1));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->channelChooser() == nullptr; }));
    bar->client()->repaint();
    const QImage& empty = bar->plotBitmap();
    bool trace = false;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            trace |= empty.pixel(x, y) == toQColor(0x00FF00).rgb();
    EXPECT_FALSE(trace);
}

TEST_F(AnalysisBarTest, PrintingPutsThePlotIntoThePageSetupsAreaInPaperColours) {
    showSpectrum();
    PrintSettings& print = host.settings.print;
    print.whiteBackground = 1;
    print.blackInk = 1;
    print.keepProportions = 1;
    print.pageNumbers = 1;
    print.leftMargin = print.rightMargin = print.topMargin = print.bottomMargin = 20.0f;
    QImage page(827, 1169, QImage::Format_RGB32); // A4 at 100 dots per inch
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::lightGray);
    {
        QPainter printer(&page);
        bar->PrintSpectrum(printer, 1);
    }
    saveScreenshot(*frame, QStringLiteral("analysis-bar-after-print.png"));
    page.save(QDir(QString::fromLocal8Bit(qgetenv("CORVANTA_SCREENS_DIR"))).filePath("analysis-print-page.png"));
    // 20 mm is 79 dots: the plot starts there, as wide as the area (the proportions kept).
    const int margin = static_cast<int>(20.0 * 100 / 25.4);
    EXPECT_EQ(page.pixel(margin - 2, margin + 40), QColor(Qt::lightGray).rgb());
    EXPECT_EQ(page.pixel(margin + 5, margin + 40), QColor(Qt::white).rgb());
    EXPECT_EQ(page.pixel(827 - margin + 1, margin + 40), QColor(Qt::lightGray).rgb());
    const double aspect = static_cast<double>(bar->plotBitmap().height()) / bar->plotBitmap().width();
    int bottom = margin;
    while (bottom < page.height() && page.pixel(margin + 5, bottom) != QColor(Qt::lightGray).rgb())
        ++bottom;
    EXPECT_NEAR(bottom - margin, (827 - 2 * margin) * aspect, 3);
    // Black ink: the curve is black, nothing of the trace colour is left.
    bool black = false, trace = false;
    for (int y = margin; y < bottom; ++y)
        for (int x = margin; x < 827 - margin; ++x) {
            black |= page.pixel(x, y) == QColor(Qt::black).rgb();
            trace |= page.pixel(x, y) == toQColor(kTrace).rgb();
        }
    EXPECT_TRUE(black);
    EXPECT_FALSE(trace);
    // The screen draws its own colours again.
    bar->client()->repaint();
    EXPECT_EQ(bar->plotBitmap().pixel(5, 5), toQColor(CAnalysisBar::PlotBackground).rgb());
}

// ---- Measurement page --------------------------------------------------------------------------------

TEST(AnalysisBarFormat, EachMeasurementTypeHasItsText) {
    AutoCalResultStatus r;
    r.Vpp = {2.5, 1};
    r.Vmin = {-0.0025, 1};
    r.Vamp = 1.2;
    r.VampValid = 1;
    r.Overshoot = {12.345, 1};
    r.RiseTime = {2.5e-8, 1};
    r.Frequency = {48828.125, 1};
    r.Duty = {49.5, 1};
    r.PulseCount = {7, 1};
    r.Period = {1e-3, 0};
    struct Row {
        int type;
        std::string text;
    };
    for (const Row& row :
         {Row{AUTOCAL_VPP, "2.50 V"}, Row{AUTOCAL_VMIN, "-2.50mV"}, Row{AUTOCAL_VAMP, "1.20 V"},
          Row{AUTOCAL_OVERSHOOT, "12.35%"}, Row{AUTOCAL_RISE_TIME, "25.00ns"}, Row{AUTOCAL_FREQUENCY, " 48.82812KHz"},
          Row{AUTOCAL_DUTY, "49.50"}, Row{AUTOCAL_PULSE_COUNT, "7.00"}, Row{AUTOCAL_PERIOD, "?"},
          Row{AUTOCAL_VMAX, "?"}, Row{22, "?"}, Row{-1, "?"}}) {
        std::string text = "old";
        CAnalysisBar::FormatResultText(&r, row.type, text);
        EXPECT_EQ(text, row.text) << row.type;
    }
    std::string kept = "kept";
    CAnalysisBar::FormatResultText(nullptr, AUTOCAL_VPP, kept);
    EXPECT_EQ(kept, "kept");
}

TEST_F(AnalysisBarTest, TwentyEntriesDisableAddAndRemovingOneEnablesItAgain) {
    host.answer = [](QDialog&) { return QDialog::Rejected; };
    EXPECT_FALSE(bar->removeButton()->isEnabled());
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(bar->addButton(), Qt::LeftButton);
    EXPECT_EQ(host.settings.GetAutoCalCount(), 20);
    EXPECT_FALSE(bar->addButton()->isEnabled());
    bar->OnAddEntry(); // a full list takes nothing more
    EXPECT_EQ(host.settings.GetAutoCalCount(), 20);
    QTest::mouseClick(bar->removeButton(), Qt::LeftButton);
    EXPECT_EQ(host.settings.GetAutoCalCount(), 19);
    EXPECT_TRUE(bar->addButton()->isEnabled());
    for (int i = 0; i < 19; ++i)
        bar->OnRemoveEntry();
    EXPECT_FALSE(bar->removeButton()->isEnabled());
}

TEST_F(AnalysisBarTest, EntriesFlowInRowsThatScrollAndShowTheirResults) {
    FakeDevice& scope = *host.devices[0];
    auto label = std::make_unique<SignalLabel>();
    label->Name = "CH A";
    label->BusColor = 0x00C0FF;
    auto result = std::make_unique<AutoCalResultStatus>();
    result->pSignal = label.get();
    result->Frequency = {1000.0, 1};
    result->Vpp = {3.0, 1};
    AutoCalResultStatus* record = result.get();
    scope.results.push_back(std::move(result));
    scope.labels.push_back(std::move(label));

    for (int i = 0; i < 20; ++i)
        host.settings.AddAutoCalItem(i);
    host.settings.SetAutoCalItem(0, record, AUTOCAL_FREQUENCY);
    host.settings.SetAutoCalItem(1, record, AUTOCAL_VPP);
    bar->client()->repaint();
    ASSERT_NE(entryButton(0), nullptr);
    EXPECT_EQ(entryButton(0)->objectName(), "174");
    EXPECT_EQ(entryButton(0)->bottomText(), QString::fromStdString(CUnitFormatter::FormatFrequencyValue(1000.0)));
    EXPECT_EQ(entryButton(0)->middleText(),
              QString::fromStdString(host.settings.GetAutoCalTypeName(AUTOCAL_FREQUENCY)));
    EXPECT_EQ(entryButton(0)->cellColour(), 0x00C0FFu);
    EXPECT_EQ(entryButton(1)->bottomText(), "3.00 V");
    // Without a result: grey, and the value text stays empty.
    EXPECT_EQ(entryButton(2)->cellColour(), CAnalysisBar::NoResultColour);
    EXPECT_TRUE(entryButton(2)->bottomText().isEmpty());
    // A device writing a capture: the last text stays.
    record->Vpp = {4.0, 1};
    scope.writing = true;
    bar->client()->repaint();
    EXPECT_EQ(entryButton(1)->bottomText(), "3.00 V");
    scope.writing = false;

    // A narrow bar: more rows; they do not all fit, so the bar scrolls by rows.
    EXPECT_LE(host.settings.GetAutoCalItem(19)->spare, 2);
    EXPECT_FALSE(bar->verticalBar()->isVisible());
    bar->setFixedSize(260, 200);
    settle(10);
    bar->client()->repaint();
    bar->client()->repaint();
    const int lastRow = host.settings.GetAutoCalItem(19)->spare;
    EXPECT_GT(lastRow, 1);
    ASSERT_TRUE(bar->verticalBar()->isVisible());
    EXPECT_EQ(bar->verticalBar()->maximum(), lastRow);
    const int h = bar->addButton()->height();
    bar->OnVScroll(SB_LINEDOWN);
    bar->client()->repaint();
    int firstOfRow1 = -1;
    for (int n = 0; n < 20 && firstOfRow1 < 0; ++n)
        if (host.settings.GetAutoCalItem(n)->spare == 1)
            firstOfRow1 = n;
    ASSERT_GT(firstOfRow1, 0);
    EXPECT_EQ(host.settings.GetAutoCalItem(firstOfRow1)->rect.top, h + 2);
    EXPECT_FALSE(entryButton(0)->isVisible());
    saveScreenshot(*frame, QStringLiteral("analysis-bar-rows.png"));

    // A new name in the instrument tree becomes the caption of the entries of that signal.
    host.settings.services().autoCalResultText = [](const AutoCalResultStatus* r) {
        return std::optional<std::string>(r->pSignal->Name);
    };
    host.devices[0]->labels[0]->Name = "Clock";
    bar->windowMessage(WMU_SIGNAL_NAMES_CHANGED, 0, 0);
    EXPECT_EQ(host.settings.GetAutoCalItem(1)->text, "Clock");
    EXPECT_NE(host.settings.GetAutoCalItem(2)->text, "Clock");
}

TEST_F(AnalysisBarTest, AFloodOfRefreshesRepaintsTheMeasurementPageOncePerTimerPeriod) {
    // The test owns the period: the bar's timer is held, and a period ends where the test says so.
    bar->refreshTimer().stop();
    // The frame paints every widget's pending repaint in one go: once a repaint of its central
    // widget asked for now has been made, so has every repaint the bar asked for before it.
    QWidget* witness = frame->centralWidget();
    PaintCounter paints;
    paints.watch(witness);
    const auto repaintsMade = [&] {
        const int before = paints[witness];
        witness->update();
        return waitUntil([&] { return paints[witness] > before; });
    };
    host.settings.AddAutoCalItem(0);
    bar->client()->repaint();
    // A period that ended before the hold is used up.
    bar->windowMessage(WMU_ANALYSIS_REFRESH, 0, 0);
    ASSERT_TRUE(repaintsMade());
    const int before = bar->paintCount();

    for (int i = 0; i < 50; ++i)
        bar->windowMessage(WMU_ANALYSIS_REFRESH, 0, 0);
    ASSERT_TRUE(repaintsMade());
    EXPECT_EQ(bar->paintCount(), before); // no period has ended

    bar->OnRefreshTimer();
    for (int i = 0; i < 50; ++i)
        bar->windowMessage(WMU_ANALYSIS_REFRESH, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return bar->paintCount() > before; }));
    ASSERT_TRUE(repaintsMade());
    EXPECT_EQ(bar->paintCount(), before + 1);
}

TEST_F(AnalysisBarTest, TheDialogChoosesAnEntrysResultOrRemovesTheEntry) {
    AutoCalResultStatus* record = addVppResult();
    for (int i = 0; i < 3; ++i)
        host.settings.AddAutoCalItem(0);
    bar->client()->repaint();

    // OK with "every entry": the chosen result goes to all entries, the type only to this one.
    host.answer = [record](QDialog& dialog) {
        auto& d = static_cast<CAutoCalStatusDlg&>(dialog);
        d.SetSelection(record, AUTOCAL_VPP);
        d.applyToAllBox()->setChecked(true);
        d.typeCombo()->setCurrentIndex(AUTOCAL_VPP);
        d.accept();
        return d.result();
    };
    QTest::mouseClick(entryButton(1), Qt::LeftButton);
    EXPECT_EQ(host.settings.GetAutoCalItem(1)->type, AUTOCAL_VPP);
    EXPECT_EQ(host.settings.GetAutoCalItem(0)->type, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host.settings.GetAutoCalItem(i)->result, record) << i;

    host.answer = [](QDialog&) { return CAutoCalStatusDlg::RemoveEntry; };
    bar->EditEntry(0);
    EXPECT_EQ(host.settings.GetAutoCalCount(), 2);
    EXPECT_EQ(host.settings.GetAutoCalItem(0)->type, AUTOCAL_VPP);
}

TEST_F(AnalysisBarTest, ARefreshAfterAResultWentShowsItsEntriesWithoutIt) {
    AutoCalResultStatus* record = addVppResult();
    for (int i = 0; i < 2; ++i)
        host.settings.AddAutoCalItem(0);
    host.settings.SetAutoCalItem(0, record, AUTOCAL_VPP);
    bar->client()->repaint();
    ASSERT_FALSE(entryButton(0)->bottomText().isEmpty()); // the value

    // The device goes: its results are released, then the bar is refreshed. The entry is
    // painted again, without the value.
    PaintCounter paints;
    paints.watch(entryButton(0));
    host.settings.ReleaseAutoCalResult(record);
    bar->OnAnalysisRefresh(-1);
    ASSERT_TRUE(waitUntil([&] { return paints[entryButton(0)] > 0; }));
    EXPECT_TRUE(entryButton(0)->bottomText().isEmpty());
    EXPECT_EQ(entryButton(0)->topText(), entryButton(1)->topText());
}

} // namespace
