// The main program over one simulated mixed-signal instrument whose inputs are known (a 1 MHz clock
// on pod A's first input, a counter stepping every microsecond on pod B, a 100 kHz sine on the
// analog input): the instrument is found, run and stopped, and the pane's pixels show the clock's
// edges where the time scale puts them, the counter's values in the bus row and the sine in the
// analog row.
#include "ProgramTestSupport.h"

#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"

#include "core/Kivaro.h"
#include "device/Vemora_MApp.h"
#include "display/InstrumentTreeCtrl.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"
#include "text/PatternText.h"
#include "usb/sim/MsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <QFontMetrics>
#include <QPainter>

#include <array>

using frametest::settle;
using namespace paneread;
namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;
using corvanta::BitsToPatternText;
using corvanta::toQColor;

namespace {

constexpr double kClockHz = 1e6;
constexpr double kCounterStep = 1e-6;
constexpr double kSineHz = 100e3;
constexpr double kSineVolts = 2.0; // at 1 V per division: 2 of the 10 divisions the converter spans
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

class ProgramPixels : public ProgramTest {
protected:
    static SignalLabel* labelOf(const SharedMemControlHandle* device, const std::string& name) {
        for (SignalLabel* label : device->SignalLabelArray)
            if (label && label->Name == name)
                return label;
        return nullptr;
    }
};

TEST_F(ProgramPixels, AKnownMixedSignalCaptureIsDrawnWhereTheTimeScalePutsIt) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 900);
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }, 15000));
    SharedMemControlHandle* device = GetDevicePtr(0);

    // The instrument's inputs.
    auto instrument = std::dynamic_pointer_cast<MsoInstrument>(app.GetInstrumentBus()->instruments().at(0));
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
        mso->InputMode = 1;
        mso->VoltPerDivIndex = 2;
        mso->ProbeIndex = 0;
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

    // A few captures, then stopped: the store keeps the last one, and the panes show all of it.
    const int before = listedNewData(frame);
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= before + 3; }, 15000));
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 5000));
    settle(10);
    frame->OnZoomAllToFit();
    settle(20);
    CY_WriterView* pane = frame->pane(0, 0);
    ASSERT_NE(pane, nullptr);
    const QImage img = bitmap(*pane);
    ASSERT_FALSE(img.isNull());
    const ViewScale& scale = pane->viewScale();
    const auto xOf = [&](std::int64_t t) { return px(scale.positionToX(t)); };
    // The time at the middle of a pixel column (the scale is linear).
    const auto exactX = [&](std::int64_t t) { return scale.positionToX(t) * corvanta::Himetric::dpiX() / 2540.0; };
    const auto timeAt = [&](int x) {
        const double x0 = exactX(-10000), x1 = exactX(10000);
        return -10000.0 + (x - x0) * 20000.0 / (x1 - x0);
    };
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
            EXPECT_TRUE(columnHas(img, x, yMid, yMid, clock->NColor) || columnHas(img, x + 1, yMid, yMid, clock->NColor))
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
        const QRgb cell = toQColor(podB->Fill ? podB->BusFillColor : podB->BackColor).rgb();
        const auto ink = [cell](QRgb p) {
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
        const auto overlap = [&](const QRect& box, const QString& text) {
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
                        const bool want = ink(expected.pixel(x, y));
                        const bool got = ink(img.pixel(area.left() + x, area.top() + y));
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
            const double right = overlap(box, textOf(value));
            EXPECT_GT(right, 0.97) << "value " << value << " at " << t << " ns, x " << x1 << " to " << x2;
            for (int other : {value - 1, value + 1, value ^ 0x100})
                if (other >= 0 && other != value) {
                    EXPECT_GT(right, overlap(box, textOf(other)) + 0.03) << value << " against " << other;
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
        const int top = py(analog->RowEdge[0] + analog->RowParam[0]);
        const int bottom = py(analog->RowEdge[0]);
        const double period = 1e9 / kSineHz;
        // Least squares of y = a + b sin(w t) + c cos(w t) over the trace's pixel columns.
        double s[3][3] = {}, r[3] = {};
        std::vector<std::array<double, 2>> points; // t, y
        for (int x = 2; x < img.width() - 2; x += 3) {
            double sum = 0;
            int n = 0;
            for (int y = top; y <= bottom; ++y)
                if (near(img.pixel(x, y), analog->BusColor)) {
                    sum += y;
                    ++n;
                }
            if (n == 0 || n > 6)
                continue; // no trace here, or a steep stretch
            const double t = timeAt(x);
            points.push_back({t, sum / n});
        }
        ASSERT_GT(points.size(), 100u);
        for (const auto& [t, y] : points) {
            const double f[3] = {1.0, std::sin(2 * M_PI * t / period), std::cos(2 * M_PI * t / period)};
            for (int i = 0; i < 3; ++i) {
                r[i] += f[i] * y;
                for (int j = 0; j < 3; ++j)
                    s[i][j] += f[i] * f[j];
            }
        }
        // Solve the 3 x 3 normal equations (Cramer).
        const auto det = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det(s);
        ASSERT_GT(std::abs(d), 1e-9);
        double coefficient[3];
        for (int k = 0; k < 3; ++k) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = j == k ? r[i] : s[i][j];
            coefficient[k] = det(m) / d;
        }
        double residual = 0;
        for (const auto& [t, y] : points) {
            const double e = y - (coefficient[0] + coefficient[1] * std::sin(2 * M_PI * t / period) +
                                  coefficient[2] * std::cos(2 * M_PI * t / period));
            residual += e * e;
        }
        residual = std::sqrt(residual / static_cast<double>(points.size()));
        const double amplitude = std::hypot(coefficient[1], coefficient[2]);
        // Full scale (ten divisions) is 1.25 of the wave height, centred on the row's middle.
        const double height = bottom - top;
        const double expected = kSineVolts / 10.0 * height * 1.25;
        EXPECT_NEAR(amplitude, expected, 0.1 * expected) << "height " << height;
        EXPECT_LT(residual, 1.5) << "amplitude " << amplitude;
        EXPECT_NEAR(coefficient[0], top + height / 2.0, 0.1 * height);
    }
    saveScreenshot(*frame, QStringLiteral("program-mso.png"));

    frame->close();
    app.ExitInstance();
    for (const auto& box : boxes.boxes)
        ADD_FAILURE() << "message box: " << box.text.toStdString();
}

} // namespace
