// The main program over simulated instruments whose inputs are known. A mixed-signal instrument
// (a 1 MHz clock on pod A's first input, a counter stepping every microsecond on pod B, a 100 kHz
// sine on the analog input) is found, run and stopped, and the pane's pixels show the clock's edges
// where the time scale puts them, the counter's values in the bus row and the sine in the analog
// row. An oscilloscope beside it runs with Run All, and its channels are drawn on the same time
// axis. And the instruments a first start attaches, left with their own signals and settings, show
// moving traces on every row. A sweep generator wired to the oscilloscope's CH2 shows its sine there,
// its counter's bus on the same time axis.
#include "ProgramTestSupport.h"

#include "shell/DeviceButtonBar.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundInfoButton.h"

#include "core/Kivaro.h"
#include "core/VoltageCursorImageList.h"
#include "core/VoltageCursorRegistry.h"
#include "device/Vemora_MApp.h"
#include "display/InstrumentTreeCtrl.h"
#include "dso/DSO5300App.h"
#include "fg/FG6040App.h"
#include "kit/SignalLabel.h"
#include "la/Tiko_LAApp.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/DSO5300_Normal.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "text/PatternText.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/FgInstrument.h"
#include "usb/sim/LaInstrument.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>

#include <array>

using frametest::settle;
using namespace paneread;
namespace cmd = corvanta::shell::cmd;
using corvanta::BitsToPatternText;
using corvanta::toQColor;
using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::LaInstrument;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;

namespace {

constexpr double kClockHz = 1e6;
constexpr double kCounterStep = 1e-6;
constexpr double kSineHz = 100e3;
constexpr double kSineVolts = 2.0; // at 1 V per division: 2 of the 10 divisions the converter spans
constexpr double kSquareHz = 250e3;
constexpr int kSourceClock = 0;
constexpr int kFirstPodB = 9;
constexpr int kFirstAnalog = 18;

// The levels of a capture as read back from the device's store: each source's changes, the pod B
// value from each of its changes on, the analog code at each time record.
struct Capture {
    std::vector<std::pair<std::int64_t, int>> clock;       // time, new level (edges only)
    std::vector<std::pair<std::int64_t, int>> podB;        // time, new value (the first: the start)
    std::vector<std::pair<std::int64_t, int>> analogCodes; // time, code

    explicit Capture(const ValueChangeStore& s) {
        std::array<int, 28> level{};
        level.fill(-1);
        for (std::int64_t t = 0; t < s.TimeCount; ++t) {
            bool podBChanged = false, analogChanged = false;
            for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v) {
                const int source = s.ValueSourceId[v];
                if (source < 0 || source >= 28)
                    continue;
                const int bit = s.ValueLevel[v] == '1' ? 1 : 0;
                if (level[source] == bit)
                    continue;
                // The capture's first record gives every level: a clock edge only after that.
                if (source == kSourceClock && level[source] >= 0)
                    clock.emplace_back(s.ChangeTime[t], bit);
                level[source] = bit;
                podBChanged |= source >= kFirstPodB && source < kFirstAnalog;
                analogChanged |= source >= kFirstAnalog;
            }
            if (podBChanged)
                podB.emplace_back(s.ChangeTime[t], value(level, kFirstPodB, 9));
            if (analogChanged)
                analogCodes.emplace_back(s.ChangeTime[t], value(level, kFirstAnalog, 10));
        }
    }
    static int value(const std::array<int, 28>& level, int first, int bits) {
        int v = 0;
        for (int b = 0; b < bits; ++b)
            v |= (level[static_cast<std::size_t>(first + b)] == 1 ? 1 : 0) << b;
        return v;
    }
};

// The pixel rows of an analog label's wave area and, along it, the height of its trace: the mean
// row of the trace's pixels in every third column, with the time at that column; and the first and
// last column the trace reaches.
struct TracePoints {
    int top = 0;
    int bottom = 0;
    std::vector<std::array<double, 2>> points; // time, y
    int firstColumn = -1;
    int lastColumn = -1;
};

// The pixels of a label's voltage cursors that could pass for its trace: the line of a shown cursor
// drawn in the trace's colour, and the 9 x 9 marker at the left edge of a cursor whose picture
// holds that colour. Everywhere else the trace, drawn over the cursors, reads as itself, also where
// it runs along a cursor's line or through the markers.
class CursorPixels {
public:
    explicit CursorPixels(const SignalLabel& label) {
        const corvanta::VoltageCursorImageList* markers = GetDeviceVolCurImageListPtr();
        for (int i = 0; i < GetVoltageCursorBarArraySize(); ++i) {
            if (GetVoltageCursorSignalSPtr(i) != &label)
                continue;
            const int row = py(GetVoltageCursorY_OffsetPixel(0, i, 1));
            if (GetVoltageCursorBarShowFlag(i) && GetVoltageCursorColor(i) == label.BusColor)
                m_lines.push_back(row); // drawn two pixels wide
            const QImage marker = markers ? markers->image(GetVoltageCursorImageIndex(i)) : QImage();
            if (holds(marker, label.BusColor)) // its middle column is the cursor's x offset
                m_markers.push_back(QRect(px(GetVoltageCursorX_OffsetPixel(i)) - 5, row - 5, 11, 11));
        }
    }
    bool covers(int x, int y) const {
        return std::any_of(m_lines.begin(), m_lines.end(), [y](int row) { return std::abs(row - y) <= 1; }) ||
               std::any_of(m_markers.begin(), m_markers.end(), [x, y](const QRect& r) { return r.contains(x, y); });
    }

private:
    static bool holds(const QImage& image, corvanta::COLORREF c) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0 && near(image.pixel(x, y), c))
                    return true;
        return false;
    }
    std::vector<int> m_lines;
    std::vector<QRect> m_markers;
};

template <class TimeAt> TracePoints tracePoints(const QImage& img, const SignalLabel& label, TimeAt timeAt) {
    TracePoints trace;
    trace.top = py(label.RowEdge[0] + label.RowParam[0]);
    trace.bottom = py(label.RowEdge[0]);
    const CursorPixels cursors(label);
    for (int x = 0; x < img.width(); ++x) {
        double sum = 0;
        int n = 0;
        for (int y = std::max(trace.top, 0); y <= std::min(trace.bottom, img.height() - 1); ++y)
            if (!cursors.covers(x, y) && near(img.pixel(x, y), label.BusColor)) {
                sum += y;
                ++n;
            }
        if (n > 0) {
            trace.firstColumn = trace.firstColumn < 0 ? x : trace.firstColumn;
            trace.lastColumn = x;
        }
        if (n == 0 || n > 6 || x % 3 != 2 || x >= img.width() - 2)
            continue; // no trace here, a steep stretch, or not a column the heights are read in
        trace.points.push_back({timeAt(x), sum / n});
    }
    return trace;
}

// How often a trace crosses its row's middle: from clearly above it to clearly below it or back, so
// that the noise of a flat line on the middle counts for nothing.
int middleCrossings(const TracePoints& trace) {
    const double middle = (trace.top + trace.bottom) / 2.0;
    const double band = (trace.bottom - trace.top) / 40.0;
    int crossings = 0;
    int side = 0;
    for (const auto& point : trace.points) {
        const int now = point[1] < middle - band ? -1 : point[1] > middle + band ? 1 : 0;
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        if (now != 0)
            side = now;
    }
    return crossings;
}

// The pixel columns between x0 and x1 where a logic row's edge colour crosses the row's middle.
int edgeColumns(const QImage& img, const SignalLabel& label, int x0, int x1) {
    const int yMid = (py(label.RowHigh[0]) + py(label.RowLow2[0])) / 2;
    int edges = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
        edges += columnHas(img, x, yMid, yMid, label.NColor) ? 1 : 0;
    return edges;
}

// The least-squares fit of y = offset + b sin(w t) + c cos(w t) for a known period; the
// amplitude is hypot(b, c), the residual the fit's root mean square error (pixels).
struct SineFit {
    double offset = 0;
    double amplitude = 0;
    double residual = 1e9;
};

inline SineFit fitSine(const std::vector<std::array<double, 2>>& points, double period) {
    double s[3][3] = {}, r[3] = {};
    const auto terms = [period](double t, double f[3]) {
        f[0] = 1.0;
        f[1] = std::sin(2 * M_PI * t / period);
        f[2] = std::cos(2 * M_PI * t / period);
    };
    for (const auto& [t, y] : points) {
        double f[3];
        terms(t, f);
        for (int i = 0; i < 3; ++i) {
            r[i] += f[i] * y;
            for (int j = 0; j < 3; ++j)
                s[i][j] += f[i] * f[j];
        }
    }
    const auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    SineFit fit;
    const double d = det(s);
    if (std::abs(d) < 1e-9)
        return fit;
    double c[3];
    for (int k = 0; k < 3; ++k) { // Cramer's rule
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = j == k ? r[i] : s[i][j];
        c[k] = det(m) / d;
    }
    double squares = 0;
    for (const auto& [t, y] : points) {
        double f[3];
        terms(t, f);
        const double e = y - (c[0] * f[0] + c[1] * f[1] + c[2] * f[2]);
        squares += e * e;
    }
    fit.offset = c[0];
    fit.amplitude = std::hypot(c[1], c[2]);
    fit.residual = std::sqrt(squares / static_cast<double>(points.size()));
    return fit;
}

class ProgramPixels : public CapturingProgramTest {
protected:
    // The time at a pixel column (the scale is linear).
    double timeAt(int x) const {
        const auto exact = [&](std::int64_t t) {
            return pane->viewScale().positionToX(t) * corvanta::Himetric::dpiX() / 2540.0;
        };
        const double x0 = exact(-10000), x1 = exact(10000);
        return -10000.0 + (x - x0) * 20000.0 / (x1 - x0);
    }
    TracePoints traceOf(const SignalLabel& label) const {
        return tracePoints(img, label, [this](int x) { return timeAt(x); });
    }
};

TEST_F(ProgramPixels, AKnownMixedSignalCaptureIsDrawnWhereTheTimeScalePutsIt) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);

    // The instrument's inputs.
    const auto instrument = this->instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(instrument, nullptr);
    MsoInstrument::Inputs inputs;
    inputs.analog = Signal::sine(kSineHz, kSineVolts);
    inputs.logic[kSourceClock] = Signal::square(kClockHz, 0.0, 3.3);
    for (int bit = 0; bit < 9; ++bit)
        inputs.logic[static_cast<std::size_t>(kFirstPodB + bit)] = Signal::counterBit(kCounterStep, bit, 0.0, 3.3);
    instrument->setInputs(inputs);
    // The analog input coupled straight through (it starts grounded) at 1 V per division.
    auto* mso = static_cast<CVemora_MApp*>(device->pDeviceApp);
    {
        std::lock_guard lock(mso->SettingsMutex());
        mso->Setting().InputMode = 1;
        mso->Setting().VoltPerDivIndex = 2;
        mso->Setting().ProbeIndex = 0;
    }
    // Pod A's inputs in rows of their own.
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    SignalLabel* podA = labelOf(device, "Logic AnalyzerPOD A");
    SignalLabel* podB = labelOf(device, "Logic AnalyzerPOD B");
    SignalLabel* clock = labelOf(device, "Logic Analyzer_A0");
    SignalLabel* analog = labelOf(device, "DSO ");
    ASSERT_TRUE(podA && podB && clock && analog);
    ASSERT_NE(tree->FindSignalItem(0, podA), nullptr);
    tree->FindSignalItem(0, podA)->expanded = true;
    tree->repaint();

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 3));
    ASSERT_NE(device->pSharedMem, nullptr);
    const Capture capture(*device->pSharedMem);
    const double samplePeriod = device->pSharedMem->TimeBase;
    const std::int64_t end = device->pSharedMem->EndTime;
    ASSERT_GT(samplePeriod, 0.0);

    // The clock: an edge every half period (to a sample), drawn at its x with the level after it.
    {
        SCOPED_TRACE("clock");
        ASSERT_TRUE(clock->OnScreen[0]);
        ASSERT_GT(capture.clock.size(), 20u);
        const std::int64_t first = capture.clock.front().first;
        const double half = 0.5e9 / kClockHz;
        const int yHigh = py(clock->RowHigh[0]);
        const int yLow = py(clock->RowLow2[0]);
        const int yMid = (yHigh + yLow) / 2;
        int drawn = 0;
        for (std::size_t k = 0; k < capture.clock.size(); ++k) {
            const auto [t, level] = capture.clock[k];
            EXPECT_NEAR(static_cast<double>(t - first), static_cast<double>(k) * half, samplePeriod) << "edge " << k;
            if (k > 0) {
                EXPECT_NE(level, capture.clock[k - 1].second);
            }
            const int x = xOf(t);
            if (x < 2 || x > std::min(img.width(), xOf(end)) - 12)
                continue;
            EXPECT_TRUE(columnHas(img, x, yMid, yMid, clock->NColor) ||
                        columnHas(img, x + 1, yMid, yMid, clock->NColor))
                << "edge at " << t << " ns, x " << x;
            EXPECT_FALSE(columnHas(img, x + 8, yMid, yMid, clock->NColor)) << "after the edge at " << t << " ns";
            const int levelY = level ? yHigh : yLow;
            EXPECT_TRUE(columnHas(img, x + 8, levelY - 1, levelY + 1, level ? clock->HighColor : clock->LowColor))
                << "level after " << t << " ns";
            ++drawn;
        }
        EXPECT_GT(drawn, 30);
    }

    // Pod B: the counter steps by one every microsecond; each step's value is written in its cell.
    {
        SCOPED_TRACE("pod B");
        ASSERT_TRUE(podB->OnScreen[0]);
        ASSERT_GT(capture.podB.size(), 10u);
        QFont font;
        if (pane->LockMemoryDC()) {
            font = pane->memoryBitmap()->font;
            pane->UnlockMemoryDC();
        }
        const QFontMetrics metrics(font);
        // A value of all ones or all zeros is drawn as that level, its text on the row's background
        // with the grid's division lines running under it; any other value in a cell filled with the
        // bus colour (when the label fills its cells), which covers them. The counter passes 511 and
        // 0 in one capture of about twenty.
        const auto levelCell = [&](int value) { return !podB->Fill || value == 0 || value == 0x1FF; };
        std::vector<int> divisions;
        for (int x : pane->gridPositions())
            divisions.push_back(px(x));
        const auto onDivision = [&divisions](int x) {
            return std::any_of(divisions.begin(), divisions.end(), [x](int d) { return std::abs(d - x) <= 1; });
        };
        const auto ink = [](QRgb p, QRgb cell) {
            return std::abs(qRed(p) - qRed(cell)) + std::abs(qGreen(p) - qGreen(cell)) +
                       std::abs(qBlue(p) - qBlue(cell)) >
                   150;
        };
        const auto textOf = [&](int value) {
            std::string bits;
            for (int b = 8; b >= 0; --b)
                bits += ((value >> b) & 1) ? '1' : '0';
            std::string text;
            BitsToPatternText(podB->TextMode, bits, text);
            return QString::fromStdString(text);
        };
        // How well a text drawn alone, centred in the cell, covers the ink of the pane there: the
        // best of the placements up to one and a half pixels away in half-pixel steps (the cell's
        // ends round to whole pixels, and glyphs may sit between them).
        const auto overlap = [&](const QRect& box, const QString& text, bool level) {
            const QRgb cell = toQColor(level ? podB->BackColor : podB->BusFillColor).rgb();
            const QRect area =
                metrics.boundingRect(box, Qt::AlignCenter | Qt::TextSingleLine, text).adjusted(-3, -3, 3, 3) &
                img.rect().adjusted(1, 1, -1, -1);
            double best = 0;
            for (int step = 0; step < 49; ++step) {
                const double dx = (step % 7 - 3) * 0.5, dy = (step / 7 - 3) * 0.5;
                QImage expected(area.size(), QImage::Format_RGB32);
                expected.fill(cell);
                QPainter p(&expected);
                p.setFont(font);
                p.setPen(toQColor(podB->TextColor));
                p.translate(QPointF(dx - area.left(), dy - area.top()));
                p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
                p.end();
                int both = 0, either = 0;
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x) {
                        if (level && onDivision(area.left() + x))
                            continue;
                        const bool want = ink(expected.pixel(x, y), cell);
                        const bool got = ink(img.pixel(area.left() + x, area.top() + y), cell);
                        both += want && got ? 1 : 0;
                        either += want || got ? 1 : 0;
                    }
                best = std::max(best, either ? double(both) / either : 0.0);
            }
            return best;
        };
        int checked = 0;
        for (std::size_t k = 1; k + 1 < capture.podB.size(); ++k) {
            const auto [t, value] = capture.podB[k];
            const std::int64_t next = capture.podB[k + 1].first;
            EXPECT_EQ(value, (capture.podB[k - 1].second + 1) & 0x1FF) << "at " << t << " ns";
            EXPECT_NEAR(static_cast<double>(next - t), kCounterStep * 1e9, samplePeriod) << "at " << t << " ns";
            const int x1 = xOf(t), x2 = xOf(next);
            if (x1 < 0 || x2 > img.width())
                continue;
            const QRect box(QPoint(x1, py(podB->RowEdge[0] + podB->RowParam[0])), QPoint(x2, py(podB->RowEdge[0])));
            const bool level = levelCell(value);
            const double right = overlap(box, textOf(value), level);
            EXPECT_GT(right, 0.97) << "value " << value << " at " << t << " ns, x " << x1 << " to " << x2;
            for (int other : {value - 1, value + 1, value ^ 0x100})
                if (other >= 0 && other != value) {
                    EXPECT_GT(right, overlap(box, textOf(other), level) + 0.03) << value << " against " << other;
                }
            ++checked;
        }
        EXPECT_GE(checked, 10);
    }

    // The analog row: the trace's height along the pane is the sine of the input's frequency, the
    // input's amplitude at 1 V per division, around the row's middle.
    {
        SCOPED_TRACE("analog");
        ASSERT_TRUE(analog->OnScreen[0]);
        ASSERT_GT(capture.analogCodes.size(), 50u);
        const TracePoints trace = traceOf(*analog);
        ASSERT_GT(trace.points.size(), 100u);
        const SineFit fit = fitSine(trace.points, 1e9 / kSineHz);
        // Full scale (ten divisions) is 1.25 of the wave height, centred on the row's middle.
        const double height = trace.bottom - trace.top;
        const double expected = kSineVolts / 10.0 * height * 1.25;
        EXPECT_NEAR(fit.amplitude, expected, 0.1 * expected) << "height " << height;
        EXPECT_LT(fit.residual, 1.5) << "amplitude " << fit.amplitude;
        EXPECT_NEAR(fit.offset, trace.top + height / 2.0, 0.1 * height);
    }
    saveScreenshot(*frame, QStringLiteral("program-mso.png"));

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(ProgramPixels, AnOscilloscopeBesideTheMixedSignalInstrumentRunsWithRunAllOnTheSameTimeAxis) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,dso"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 1180);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000));

    // Found beside the mixed-signal instrument, listed and given its tab.
    SharedMemControlHandle* msoDevice = GetDevicePtr(0);
    SharedMemControlHandle* dsoDevice = GetDevicePtr(1);
    EXPECT_EQ(msoDevice->strSketchName, "MSO0");
    EXPECT_EQ(dsoDevice->strSketchName, "DSO0");
    ASSERT_TRUE(waitUntil([] { return pageShows(1, 1, "DSO0") && pageShows(1, 2, "Connected"); }));
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->tabText(2), "DSO0");

    // Known inputs: the same sine on the mixed-signal instrument's analog input and on CH1, a
    // square wave on CH2; every analog input coupled straight through at 1 V per division.
    const auto mso = instrument<MsoInstrument>(app, "mso");
    const auto dso = instrument<DsoInstrument>(app, "dso");
    ASSERT_TRUE(mso && dso);
    mso->setAnalogInput(Signal::sine(kSineHz, kSineVolts));
    dso->setChannelInput(0, Signal::sine(kSineHz, kSineVolts));
    dso->setChannelInput(1, Signal::square(kSquareHz, -1.0, 1.0));
    {
        auto* m = static_cast<CVemora_MApp*>(msoDevice->pDeviceApp);
        std::lock_guard lock(m->SettingsMutex());
        m->Setting().InputMode = 1;
        m->Setting().VoltPerDivIndex = 2;
        m->Setting().ProbeIndex = 0;
    }
    {
        auto* d = static_cast<CDSO5300App*>(dsoDevice->pDeviceApp);
        std::lock_guard lock(d->SettingsMutex());
        for (DSO_CHn_Struct& channel : d->Setting().CH) {
            channel.nDSOCHnInputMode = 1;
            channel.nDSOCHnVoltage_Per_DIV = 2;
            channel.nDSOCHnProbe_Mux = 0;
        }
    }
    SignalLabel* msoAnalog = labelOf(msoDevice, "DSO ");
    SignalLabel* ch1 = labelOf(dsoDevice, "DSO CH1");
    SignalLabel* ch2 = labelOf(dsoDevice, "DSO CH2");
    ASSERT_TRUE(msoAnalog && ch1 && ch2);

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 6));
    ASSERT_TRUE(msoAnalog->OnScreen[0] && ch1->OnScreen[0] && ch2->OnScreen[0]);
    EXPECT_TRUE(seenRunning[0] && seenRunning[1]);

    // One time axis: each trace runs from the x of its capture's first sample to the x of its end.
    const ValueChangeStore& msoStore = *msoDevice->pSharedMem;
    const ValueChangeStore& dsoStore = *dsoDevice->pSharedMem;
    ASSERT_GT(dsoStore.TimeCount, 100);
    const TracePoints msoTrace = traceOf(*msoAnalog);
    const TracePoints ch1Trace = traceOf(*ch1);
    const TracePoints ch2Trace = traceOf(*ch2);
    const std::pair<const TracePoints*, const ValueChangeStore*> traces[] = {
        {&msoTrace, &msoStore}, {&ch1Trace, &dsoStore}, {&ch2Trace, &dsoStore}};
    for (const auto& [trace, store] : traces) {
        ASSERT_GT(trace->points.size(), 100u);
        EXPECT_NEAR(trace->firstColumn, xOf(store->ChangeTime[0]), 4);
        EXPECT_NEAR(trace->lastColumn, xOf(store->EndTime), 4);
    }

    // CH1 and the mixed-signal instrument's input show the same sine at the same size.
    const double height = ch1Trace.bottom - ch1Trace.top;
    const double expected = kSineVolts / 10.0 * height * 1.25;
    for (const TracePoints* trace : {&msoTrace, &ch1Trace}) {
        const SineFit fit = fitSine(trace->points, 1e9 / kSineHz);
        EXPECT_NEAR(fit.amplitude, expected, 0.1 * expected);
        EXPECT_LT(fit.residual, 1.5) << "amplitude " << fit.amplitude;
        EXPECT_NEAR(fit.offset, trace->top + (trace->bottom - trace->top) / 2.0, 0.1 * height);
    }

    // CH2: the square wave's two levels, two volts apart, changing every half period.
    {
        double low = 1e9, high = -1e9;
        for (const auto& [t, y] : ch2Trace.points) {
            low = std::min(low, y);
            high = std::max(high, y);
        }
        EXPECT_NEAR(high - low, 2 * expected / kSineVolts, 0.15 * 2 * expected / kSineVolts);
        const double middle = (low + high) / 2;
        std::vector<double> changes;
        for (std::size_t k = 1; k < ch2Trace.points.size(); ++k) {
            const auto& [t0, y0] = ch2Trace.points[k - 1];
            const auto& [t1, y1] = ch2Trace.points[k];
            if ((y0 < middle) != (y1 < middle))
                changes.push_back((t0 + t1) / 2);
        }
        ASSERT_GE(changes.size(), 8u);
        for (std::size_t k = 1; k < changes.size(); ++k)
            EXPECT_NEAR(changes[k] - changes[k - 1], 0.5e9 / kSquareHz, 150) << "change " << k;
    }
    saveScreenshot(*frame, QStringLiteral("dso-capture.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The logic analyzer beside the mixed-signal instrument and the oscilloscope: found and listed, run
// with Run All, and its channels drawn on the same time axis as the others, the trigger at time 0.
TEST_F(ProgramPixels, ALogicAnalyzerBesideTheOtherInstrumentsRunsWithRunAllOnOneTimeAxis) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,dso,la"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 1500);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 3; }, 15000));
    SharedMemControlHandle* msoDevice = GetDevicePtr(0);
    SharedMemControlHandle* laDevice = GetDevicePtr(2);
    ASSERT_EQ(laDevice->DeviceTypeCode, DEVICE_TYPE_LA);
    EXPECT_EQ(laDevice->strSketchName, "LA0");
    ASSERT_TRUE(waitUntil([] { return pageShows(2, 1, "LA0") && pageShows(2, 2, "Connected"); }));
    EXPECT_EQ(frame->GetTreeBar()->GetTabCtrl()->tabText(3), "LA0");
    // Its control bar with the settings and channel pages, as the other instruments have theirs.
    EXPECT_EQ(laDevice->pDeviceApp->ThisDeviceCtrlBarIsWindow(), 1);

    // A 1 MHz clock on channel 3, triggering on its rising edge; the analyzer's bus opened in the tree.
    const auto la = instrument<LaInstrument>(app, "la");
    ASSERT_NE(la, nullptr);
    la->setLogicInput(3, Signal::square(kClockHz, 0.0, 3.3, 0.5, 0.0123));
    {
        auto* a = static_cast<CTiko_LAApp*>(laDevice->pDeviceApp);
        std::lock_guard lock(a->SettingsMutex());
        a->Setting().pTriggerStatus[3] = corvanta::LA_TRIGGER_RISING;
    }
    laDevice->pDeviceApp->UpdateProbeList();
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    SignalLabel* bus = labelOf(laDevice, "Logic AnalyzerPOD A");
    SignalLabel* clock = labelOf(laDevice, "Logic Analyzer_A3");
    ASSERT_TRUE(bus && clock);
    ASSERT_NE(tree->FindSignalItem(bus->DeviceIndex, bus), nullptr);
    tree->FindSignalItem(bus->DeviceIndex, bus)->expanded = true;
    tree->repaint();

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 9));
    EXPECT_TRUE(seenRunning[0] && seenRunning[1] && seenRunning[2]);
    saveScreenshot(*frame, QStringLiteral("la-capture.png"));

    // The capture: 2048 samples of 10 ns around the trigger, the clock rising at 0 and then every
    // microsecond.
    const ValueChangeStore& store = *laDevice->pSharedMem;
    EXPECT_EQ(store.ChangeTime[0], -1024 * 10);
    EXPECT_EQ(store.EndTime, 1024 * 10);
    std::vector<std::pair<std::int64_t, int>> edges;
    for (std::int64_t t = 1; t < store.TimeCount; ++t)
        for (std::int64_t v = store.FirstValueIndex[t]; v < store.FirstValueIndex[t + 1]; ++v)
            if (store.ValueSourceId[v] == 3)
                edges.emplace_back(store.ChangeTime[t], store.ValueLevel[v] == '1');
    ASSERT_GT(edges.size(), 30u);
    ASSERT_NE(std::find(edges.begin(), edges.end(), std::pair<std::int64_t, int>{0, 1}), edges.end());
    for (const auto& [t, level] : edges)
        EXPECT_EQ(((t % 1000) + 1000) % 1000, level ? 0 : 500) << t;

    // One time axis: the analyzer's edges where the scale puts them, and its capture spanning the same
    // columns as the mixed-signal instrument's, whose capture covers the same times.
    ASSERT_TRUE(clock->OnScreen[0]);
    EXPECT_EQ(msoDevice->pSharedMem->ChangeTime[0], store.ChangeTime[0]);
    const int yMid = (py(clock->RowHigh[0]) + py(clock->RowLow2[0])) / 2;
    int drawn = 0;
    for (const auto& [t, level] : edges) {
        const int x = xOf(t);
        if (x < 2 || x > std::min(img.width(), xOf(store.EndTime)) - 12)
            continue;
        EXPECT_TRUE(columnHas(img, x, yMid, yMid, clock->NColor) || columnHas(img, x + 1, yMid, yMid, clock->NColor))
            << "edge at " << t << " ns, x " << x;
        ++drawn;
    }
    EXPECT_GT(drawn, 15);

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// An analyzer run stopped before its trigger came: the rows cleared when the run began show the
// capture the analyzer still holds again, as they showed it before the run. The trigger waited for
// never comes (a rising edge on an input held low, in the normal run type that forces none), so the
// run ends without a capture however the machine is loaded.
TEST_F(ProgramPixels, AnAnalyzerRunStoppedBeforeItsTriggerShowsTheCaptureItHolds) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "la", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    ASSERT_EQ(device->DeviceTypeCode, DEVICE_TYPE_LA);
    // The pod opened in the tree: a row for each input.
    SignalLabel* pod = labelOf(device, "Logic AnalyzerPOD A");
    ASSERT_NE(pod, nullptr);
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    ASSERT_NE(tree->FindSignalItem(pod->DeviceIndex, pod), nullptr);
    tree->FindSignalItem(pod->DeviceIndex, pod)->expanded = true;
    tree->repaint();
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));

    // The band of the analyzer's rows as the pane shows its capture.
    int top = img.height(), bottom = 0;
    for (const SignalLabel* label : device->SignalLabelArray)
        if (label->OnScreen[0])
            for (const int y : {py(label->RowHigh[0]), py(label->RowLow2[0])}) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LT(top, bottom) << "no row of the analyzer on screen";
    const QRect band(0, top, img.width(), bottom - top + 1);
    const auto shown = [&] { return paneread::bitmap(*pane).copy(band); };
    const QImage held = img.copy(band);
    const QRgb background = held.pixel(held.width() - 2, 0);
    int traced = 0;
    for (int y = 0; y < held.height(); ++y)
        for (int x = 0; x < held.width(); ++x)
            traced += held.pixel(x, y) != background ? 1 : 0;
    ASSERT_GT(traced, 1000) << "the capture's traces in the rows";

    instrument<LaInstrument>(app, "la")->setLogicInput(0, Signal::dc(0.0));
    {
        auto* la = static_cast<CTiko_LAApp*>(device->pDeviceApp);
        std::lock_guard lock(la->SettingsMutex());
        la->Setting().nRunType = corvanta::LA_RUN_NORMAL;
        la->Setting().pTriggerStatus[0] = corvanta::LA_TRIGGER_RISING;
    }
    const int captures = listedNewData(frame);
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return pageShows(0, 3, "Wait Trigger") && shown() != held; }, 15000))
        << "the run waits for its trigger, its rows cleared";
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return shown() == held; }, 5000)) << "the held capture drawn again";
    EXPECT_EQ(listedNewData(frame), captures) << "the run took no capture";
    saveScreenshot(*frame, QStringLiteral("la-after-untriggered-stop.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(ProgramPixels, TheDefaultDemoRunShowsMovingTracesOnEveryRow) {
    // The instruments a first start attaches, with the signals they come with.
    CY_WriterApp app;
    ASSERT_TRUE(start(app, corvanta::usbsim::kDefaultInstruments));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 1500);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 4; }, 15000));
    // The generator streams its counter's readings a tenth of a second and more apart: a zoom to
    // fit all would squeeze the oscilloscopes' microseconds into a few columns. Its own run is
    // looked at in the generator's tests; here the oscilloscopes are.
    ASSERT_EQ(GetDevicePtr(3)->DeviceTypeCode, DEVICE_TYPE_FG);
    frame->OnRemoveDevice(3);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 3; }, 15000));
    SharedMemControlHandle* msoDevice = GetDevicePtr(0);
    SharedMemControlHandle* dsoDevice = GetDevicePtr(1);
    ASSERT_EQ(msoDevice->DeviceTypeCode, DEVICE_TYPE_MSO);
    ASSERT_EQ(dsoDevice->DeviceTypeCode, DEVICE_TYPE_DSO);
    ASSERT_EQ(GetDevicePtr(2)->DeviceTypeCode, DEVICE_TYPE_LA);

    // Every setting stays at its default but the analog coupling: the models start with their inputs
    // grounded, which draws a flat line whatever the input carries.
    {
        auto* m = static_cast<CVemora_MApp*>(msoDevice->pDeviceApp);
        std::lock_guard lock(m->SettingsMutex());
        EXPECT_EQ(m->Setting().InputMode, 0);
        m->Setting().InputMode = 1;
    }
    {
        auto* d = static_cast<CDSO5300App*>(dsoDevice->pDeviceApp);
        std::lock_guard lock(d->SettingsMutex());
        for (DSO_CHn_Struct& channel : d->Setting().CH) {
            EXPECT_EQ(channel.nDSOCHnInputMode, 0);
            channel.nDSOCHnInputMode = 1;
        }
    }
    // Each logic input in a row of its own.
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    for (const char* pod : {"Logic AnalyzerPOD A", "Logic AnalyzerPOD B"}) {
        SignalLabel* bus = labelOf(msoDevice, pod);
        ASSERT_NE(bus, nullptr) << pod;
        ASSERT_NE(tree->FindSignalItem(0, bus), nullptr) << pod;
        tree->FindSignalItem(0, bus)->expanded = true;
    }
    tree->repaint();

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 6));
    saveScreenshot(*frame, QStringLiteral("demo-default-run.png"));

    // Every analog row (an analog channel is the bus of its converter's bits): several periods,
    // each crossing the row's middle twice.
    int analogRows = 0;
    for (SharedMemControlHandle* device : {msoDevice, dsoDevice})
        for (const SignalLabel* label : device->SignalLabelArray) {
            if (label->Class != 1 || !label->IsBus || !label->OnScreen[0])
                continue;
            SCOPED_TRACE(label->Name);
            const TracePoints trace = traceOf(*label);
            ASSERT_GT(trace.points.size(), 100u);
            EXPECT_GE(middleCrossings(trace), 4);
            ++analogRows;
        }
    EXPECT_EQ(analogRows, 3);

    // Every logic row: its edge colour crosses the row's middle somewhere along the capture.
    int logicRows = 0;
    for (const SignalLabel* label : msoDevice->SignalLabelArray) {
        if (label->Class != 0 || label->IsBus || !label->OnScreen[0])
            continue;
        SCOPED_TRACE(label->Name);
        EXPECT_GE(
            edgeColumns(img, *label, xOf(msoDevice->pSharedMem->ChangeTime[0]), xOf(msoDevice->pSharedMem->EndTime)),
            1);
        ++logicRows;
    }
    EXPECT_EQ(logicRows, MsoInstrument::kLogicChannels);

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The instrument list wires the generator's output to CH2; both run with Run All. CH2 shows the
// generator's 250 kHz sine, and the generator's bus row its counter's reading of the demo input
// (1234.5 Hz), on the same time axis.
TEST_F(ProgramPixels, TheGeneratorsSineOnAnOscilloscopeChannelAndItsCounterOnTheSameTimeAxis) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "dso,fg>dso.ch2"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 1000);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000));
    SharedMemControlHandle* dsoDevice = GetDevicePtr(0);
    SharedMemControlHandle* fgDevice = GetDevicePtr(1);
    ASSERT_EQ(fgDevice->DeviceTypeCode, DEVICE_TYPE_FG);
    EXPECT_EQ(fgDevice->strSketchName, "FG0");

    constexpr unsigned kStartWord = 83886; // 250 kHz
    const double hz = kStartWord * 2.980233;
    {
        auto* d = static_cast<CDSO5300App*>(dsoDevice->pDeviceApp);
        std::lock_guard lock(d->SettingsMutex());
        DSO_CHn_Struct& ch2 = d->Setting().CH[1];
        ch2.nDSOCHnInputMode = 1;
        ch2.nDSOCHnVoltage_Per_DIV = 2; // 1 V per division
        ch2.nDSOCHnProbe_Mux = 0;
    }
    {
        auto* g = static_cast<CFG6040App*>(fgDevice->pDeviceApp);
        std::lock_guard lock(g->SettingsMutex());
        g->Setting().ulStartWord = kStartWord;
    }
    SignalLabel* ch2 = labelOf(dsoDevice, "DSO CH2");
    SignalLabel* counter = labelOf(fgDevice, "Logic AnalyzerPOD A");
    ASSERT_TRUE(ch2 && counter);

    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 8));
    // The zoom to fit shows the counter's readings, a tenth of a second and more apart; the view
    // goes to the oscilloscope's capture, 1 us per division.
    const ValueChangeStore& dsoStore = *dsoDevice->pSharedMem;
    std::int64_t centre = (dsoStore.ChangeTime[0] + dsoStore.EndTime) / 2;
    pane->SetViewScale(14, &centre);
    pane->ZoomKeepCentre(1000);
    frametest::settle(50);
    img = paneread::bitmap(*pane);
    saveScreenshot(*frame, QStringLiteral("fg-on-dso.png"));
    ASSERT_TRUE(ch2->OnScreen[0] && counter->OnScreen[0]);

    // CH2: the generator's sine, 3 V at 1 V per division.
    const TracePoints trace = traceOf(*ch2);
    ASSERT_GT(trace.points.size(), 100u);
    const double height = trace.bottom - trace.top;
    const double expected = 3.0 / 10.0 * height * 1.25;
    const SineFit fit = fitSine(trace.points, 1e9 / hz);
    EXPECT_NEAR(fit.amplitude, expected, 0.1 * expected);
    EXPECT_LT(fit.residual, 2.0) << "amplitude " << fit.amplitude;

    // The counter's bus: its first reading where it was read, a gate of 100 ms after the start, in
    // the pane beside the capture.
    const ValueChangeStore& fgStore = *fgDevice->pSharedMem;
    ASSERT_GE(fgStore.readableTimeCount(), 1);
    EXPECT_NEAR(static_cast<double>(fgStore.ChangeTime[0]), 1e8, 1e8);
    std::int64_t value = 0;
    for (std::int64_t v = fgStore.FirstValueIndex[0]; v < fgStore.FirstValueIndex[1]; ++v)
        if (fgStore.ValueLevel[v] == '1')
            value |= std::int64_t{1} << fgStore.ValueSourceId[v];
    // The first gate of the automatic range is 100 ms: a tenth of the input's frequency.
    EXPECT_NEAR(static_cast<double>(value), corvanta::usbsim::FgInstrument::kDemoLowHz / 10.0, 1.0);
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace

// ---- The README's first steps ----------------------------------------------------------------------

namespace {

class ProgramFirstSteps : public ProgramPixels {
protected:
    static constexpr unsigned kZoomToFit = 32781;
    // Every row of the device in the first pane moves: an analog trace crosses its row's middle
    // at least four times, a logic row or a bus shows edges within the device's recording.
    void expectRowsMove(CMainFrame* frame, const SharedMemControlHandle& device) {
        pane = frame->pane(0, 0);
        ASSERT_NE(pane, nullptr);
        img = paneread::bitmap(*pane);
        const int x0 = xOf(device.pSharedMem->ChangeTime[0]);
        const int x1 = xOf(device.pSharedMem->EndTime);
        int rows = 0;
        for (const SignalLabel* label : device.SignalLabelArray) {
            if (!label->OnScreen[0])
                continue;
            SCOPED_TRACE(label->Name);
            if (label->Class == 1 && label->IsBus)
                EXPECT_GE(middleCrossings(traceOf(*label)), 4); // an analog input
            else if (label->IsBus)
                // A bus shows its value changes; a counter that read one frequency all along (the
                // generator's, a reading per gate) shows its value's box across the recording.
                EXPECT_TRUE(busEdgeColumns(*label, x0, x1) >= 1 || busBoxAcross(*label, x0, x1));
            else if (label->Class == 0)
                EXPECT_GE(edgeColumns(img, *label, x0, x1), 1);
            else
                continue;
            ++rows;
        }
        EXPECT_GE(rows, 1);
    }
    // The pixel columns strictly inside x0..x1 where a bus row's outline crosses its middle: the
    // changes of its value (the outline meets the middle nowhere else).
    int busEdgeColumns(const SignalLabel& label, int x0, int x1) const {
        const int yMid = (py(label.RowHigh[0]) + py(label.RowLow2[0])) / 2;
        int edges = 0;
        for (int x = std::max(x0, 0) + 3; x < std::min(x1, img.width()) - 3; ++x)
            edges += columnHas(img, x, yMid, yMid, label.BusColor) ? 1 : 0;
        return edges;
    }
    // The bus's box outline runs through every column of [x0, x1].
    bool busBoxAcross(const SignalLabel& label, int x0, int x1) const {
        const int top = py(label.RowHigh[0]);
        const int bottom = py(label.RowLow2[0]);
        bool across = x1 - x0 > 6;
        for (int x = std::max(x0, 0) + 3; across && x < std::min(x1, img.width()) - 3; ++x)
            across = columnHas(img, x, top, bottom, label.BusColor);
        return across;
    }
    // Presses the toolbar button of a command, as the user does.
    void pressToolButton(CMainFrame* frame, unsigned command) {
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->data().toUInt() == command && bar->isVisible()) {
                    QWidget* button = bar->widgetForAction(action);
                    ASSERT_NE(button, nullptr);
                    QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    return;
                }
        FAIL() << "no toolbar button for command " << command;
    }
    // Clicks the device's button on the device button bar, which opens the device's control bar.
    void clickDeviceButton(CY_WriterApp& app, CMainFrame* frame, int device) {
        CRoundInfoButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            frame->GetDeviceButtonBar()->LayoutButtons();
            button = OwnedWidget::of<CRoundInfoButton>(app.viewSettings->GetDeviceTab(device + 1)->window);
            return button != nullptr && button->isVisible();
        }));
        QTest::mouseClick(button, Qt::LeftButton);
        settle(10);
    }
};

TEST_F(ProgramFirstSteps, TheReadmeFirstStepsShowEveryInstrumentsTraces) {
    // scripts/run without CORVANTA_SIM_INSTRUMENTS, "Start working" in the first dialog: the main
    // window finds the four instruments.
    CY_WriterApp app;
    ASSERT_TRUE(start(app, ""));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1400, 1300); // room for every instrument's rows at once
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 4; }, 15000));
    const char* names[] = {"MSO0", "DSO0", "LA0", "FG0"};
    for (int d = 0; d < 4; ++d)
        ASSERT_EQ(GetDevicePtr(d)->strSketchName, names[d]);

    // Step 1: the analog inputs to DC, on the bars the device buttons open.
    ASSERT_NO_FATAL_FAILURE(clickDeviceButton(app, frame, 0));
    auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_TRUE(waitUntil([&] { return mso->NormalPage() && mso->NormalPage()->isVisible(); }));
    auto* msoInput = static_cast<QPushButton*>(mso->NormalPage()->GetDlgItem(CCMSO_NORMAL::IDC_INPUT_MODE));
    ASSERT_EQ(msoInput->text(), QStringLiteral("GND"));
    QTest::mouseClick(msoInput, Qt::LeftButton);
    EXPECT_EQ(msoInput->text(), QStringLiteral("DC"));
    ASSERT_NO_FATAL_FAILURE(clickDeviceButton(app, frame, 1));
    auto* dso = static_cast<CDSO5300App*>(GetDevicePtr(1)->pDeviceApp);
    ASSERT_TRUE(waitUntil([&] { return dso->NormalPage() && dso->NormalPage()->isVisible(); }));
    for (int id : {CDSO5300_Normal::IDC_CH1_INPUT_MODE, CDSO5300_Normal::IDC_CH2_INPUT_MODE}) {
        auto* input = static_cast<QPushButton*>(dso->NormalPage()->GetDlgItem(id));
        ASSERT_TRUE(input->text().endsWith(QStringLiteral("(GND)")));
        QTest::mouseClick(input, Qt::LeftButton);
        EXPECT_TRUE(input->text().endsWith(QStringLiteral("(DC)")));
    }

    // Step 2: Run All, two seconds (and, on a loaded machine, until the captures have come), Stop All.
    const int before = listedNewData(frame);
    QElapsedTimer running;
    running.start();
    ASSERT_NO_FATAL_FAILURE(pressToolButton(frame, cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return running.elapsed() >= 2000 && listedNewData(frame) >= before + 6; }, 30000));
    ASSERT_NO_FATAL_FAILURE(pressToolButton(frame, cmd::StopAll));
    ASSERT_TRUE(
        waitUntil([frame] { return Get_All_Device_Run_Status() == 0 && !frame->renderChain().storeHolder(); }, 15000));
    settle(20);

    // Step 3: each instrument's tab and Zoom to Fit: every row it shows moves.
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(names[d]);
        SharedMemControlHandle* device = GetDevicePtr(d);
        ASSERT_NO_FATAL_FAILURE(clickTreeTab(frame, QString::fromLatin1(names[d])));
        ASSERT_NO_FATAL_FAILURE(pressToolButton(frame, kZoomToFit));
        settle(20);
        saveScreenshot(*frame, QStringLiteral("readme-first-run-%1.png").arg(QLatin1String(names[d])));
        ASSERT_NO_FATAL_FAILURE(expectRowsMove(frame, *device));
    }

    // Step 4: a capture's span on the All tab shows the instruments side by side.
    ASSERT_NO_FATAL_FAILURE(clickTreeTab(frame, QStringLiteral("MSO0")));
    ASSERT_NO_FATAL_FAILURE(pressToolButton(frame, kZoomToFit));
    ASSERT_NO_FATAL_FAILURE(clickTreeTab(frame, QStringLiteral("All")));
    settle(20);
    saveScreenshot(*frame, QStringLiteral("readme-first-run.png"));
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(names[d]);
        ASSERT_NO_FATAL_FAILURE(expectRowsMove(frame, *GetDevicePtr(d)));
    }
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
