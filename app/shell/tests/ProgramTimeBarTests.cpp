// The main program measuring with its time bars and voltage cursors: bars dragged with the mouse
// onto the edges of a simulated mixed-signal instrument's clock show the time between them and the
// clock's rising edges in the output bar; a voltage cursor dragged on the analog row moves the
// instrument's trigger level, which its next capture programs into the trigger converter.
#include "PaneMouse.h"
#include "ProgramTestSupport.h"

#include "shell/InstrumentTreeBar.h"
#include "shell/OutputBar.h"
#include "shell/RoundImageButton.h"

#include "core/VoltageCursorRegistry.h"
#include "device/Vemora_MApp.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/ScrollCode.h"
#include "usb/sim/MsoInstrument.h"

#include <QTest>

using frametest::settle;
using namespace paneread;
namespace cmd = corvanta::shell::cmd;
using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::Signal;

namespace {

class ProgramMeasuring : public CapturingProgramTest {
protected:
    void move(QPoint at, Qt::MouseButtons buttons) { corvanta::test::paneMove(*pane, at, buttons); }
    void drag(QPoint from, std::initializer_list<QPoint> path) { corvanta::test::paneDrag(*pane, from, path); }
    COutputBar* outputBar(CMainFrame* frame) {
        frame->GetOutputBar()->LayoutButtons();
        return frame->GetOutputBar();
    }
    CRoundImageButton* item(CMainFrame* frame, int n) {
        return outputBar(frame)->findChild<CRoundImageButton*>(QString::number(COutputBar::FirstItemId + n));
    }
};

TEST_F(ProgramMeasuring, BarsDraggedOntoTheClocksEdgesShowTheirTimeAndEdgeCountInTheOutputBar) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    const auto mso = instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(mso, nullptr);
    MsoInstrument::Inputs inputs;
    inputs.analog = Signal::sine(100e3, 1.0);
    inputs.logic[0] = Signal::square(1e6, 0.0, 3.3); // a 1 MHz clock on the first input
    mso->setInputs(inputs);
    SignalLabel* podA = labelOf(device, "Logic AnalyzerPOD A");
    SignalLabel* clock = labelOf(device, "Logic Analyzer_A0");
    ASSERT_TRUE(podA && clock);
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    tree->FindSignalItem(0, podA)->expanded = true;
    tree->repaint();
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));

    // The clock's rising edges as the store has them.
    std::vector<std::int64_t> rises;
    {
        const ValueChangeStore& s = *device->pSharedMem;
        int level = -1;
        for (std::int64_t t = 0; t < s.TimeCount; ++t)
            for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
                if (s.ValueSourceId[v] == clock->Source) {
                    const int now = s.ValueLevel[v] == '1' ? 1 : 0;
                    if (level == 0 && now == 1)
                        rises.push_back(s.ChangeTime[t]);
                    level = now;
                }
    }
    ASSERT_GT(rises.size(), 12u);
    const std::int64_t first = rises[3], second = rises[8];

    // Bars A and B apart from bar T and from each other; a pane of 1 us per division around them.
    CViewSettings& settings = frame->viewSettings();
    while (settings.GetTimeBarCount() < 3)
        settings.AddTimeBar(0);
    settings.SetTimeBarTime(1, first - 2500);
    settings.SetTimeBarTime(2, second + 2500);
    settings.ClearMeasurements();
    settings.AddMeasurement(-1, -1, 1, 2, 0); // time difference
    settings.AddMeasurement(
        0,
        static_cast<int>(std::find(device->SignalLabelArray.begin(), device->SignalLabelArray.end(), clock) -
                         device->SignalLabelArray.begin()),
        1, 2, 2); // rising edges of the clock
    pane->OnSetZoomIndex(9);
    const std::int64_t start = first - 6000;
    pane->SetViewScale(1, &start);
    pane->RecomputeScale();
    pane->ReShow(1);
    settle(10);
    if (settings.GetTimeBarTime(0) >= start && xOf(settings.GetTimeBarTime(0)) > xOf(first - 2500) - 20)
        settings.SetTimeBarTime(0, start - 1000); // keep T out of the way

    // The first click into the pane only activates it; then each bar is dragged onto its edge,
    // coming from the left so that the edge to its right is the one it snaps to.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(pane->width() - 20, 200));
    ASSERT_TRUE(clock->OnScreen[0]);
    const int y = py((clock->RowTop[0] + clock->RowBottom[0]) / 2);
    drag(QPoint(xOf(first - 2500), y), {QPoint(xOf(first) - 15, y), QPoint(xOf(first) - 4, y)});
    drag(QPoint(xOf(second + 2500), y), {QPoint(xOf(second) - 15, y), QPoint(xOf(second) - 4, y)});
    EXPECT_EQ(settings.GetTimeBarTime(1), first);
    EXPECT_EQ(settings.GetTimeBarTime(2), second);

    // The output bar: the exact time between the edges, and five rises (the one under bar A
    // counted, the one under bar B not).
    settle(10);
    ASSERT_NE(item(frame, 1), nullptr);
    EXPECT_EQ(item(frame, 0)->bottomText().toStdString(),
              settings.GetMeasurementTypeName(0) + "=" + frame->formatTime(second - first));
    EXPECT_EQ(item(frame, 0)->leftText().toStdString(), frame->formatTime(first));
    EXPECT_EQ(item(frame, 1)->bottomText().toStdString(), settings.GetMeasurementTypeName(2) + "=        5");
    EXPECT_EQ(item(frame, 1)->title().toStdString(), clock->Name);
    frame->UpdateToolBarCombos();
    saveScreenshot(*frame, QStringLiteral("time-bars.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(ProgramMeasuring, ATriggerCursorDraggedUpIsProgrammedByTheNextCapture) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "mso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    const auto mso = instrument<MsoInstrument>(app, "mso");
    ASSERT_NE(mso, nullptr);
    mso->setAnalogInput(Signal::sine(100e3, 2.0));
    auto* module = static_cast<CVemora_MApp*>(device->pDeviceApp);
    {
        std::lock_guard lock(module->SettingsMutex());
        module->Setting().InputMode = 1;
        module->Setting().VoltPerDivIndex = 2;
        module->Setting().ProbeIndex = 0;
    }
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const std::uint8_t triggerConverter = 1;
    const int codeBefore = mso->converterOutput(triggerConverter);

    int trigger = -1, bar2 = -1;
    for (int i = 0; i < GetVoltageCursorBarArraySize(); ++i) {
        if (GetVoltageCursorName(i) == "Trigger Vol")
            trigger = i;
        if (GetVoltageCursorName(i) == "Bar 2")
            bar2 = i;
    }
    ASSERT_GE(trigger, 0);
    ASSERT_GE(bar2, 0);
    const double levelBefore = GetVoltageCursorBarVoltage(trigger);
    const SignalLabel* analog = labelOf(device, "DSO ");
    ASSERT_TRUE(analog && analog->OnScreen[0]);

    // Where cursors lie on top of each other the pane offers them in its pick menu.
    int wanted = trigger;
    std::vector<std::string> offered;
    pane->pickMenu = [&](const QPoint&, const std::vector<std::pair<int, std::string>>& entries) {
        for (const auto& e : entries)
            offered.push_back(e.second);
        return corvanta::ID_PICK_FIRST + wanted;
    };
    const auto dragCursor = [&](int index, int dy) {
        wanted = index;
        const int x = 300;
        const int y = py(GetVoltageCursorY_OffsetPixel(0, index, 1));
        drag(QPoint(x, y), {QPoint(x, y + dy / 2), QPoint(x, y + dy)});
        if (pane->cursorDrag().dragging) // chosen from the menu: it follows until the next click
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y + dy));
        settle(10);
    };
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(pane->width() - 20, 40)); // activates
    const int rowHeight = py(analog->RowEdge[0]) - py(analog->RowEdge[0] + analog->RowParam[0]);
    dragCursor(trigger, -rowHeight / 5);
    dragCursor(bar2, rowHeight / 4);
    EXPECT_FALSE(pane->cursorDrag().dragging);
    EXPECT_GT(GetVoltageCursorBarVoltage(trigger), levelBefore + 0.05);
    EXPECT_LT(GetVoltageCursorBarVoltage(bar2), -0.05);
    if (!offered.empty()) {
        EXPECT_NE(std::find(offered.begin(), offered.end(), "Trigger Vol"), offered.end());
    }

    // The instrument's trigger converter keeps its old level until the next capture programs it.
    EXPECT_EQ(mso->converterOutput(triggerConverter), codeBefore);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 1));
    EXPECT_GT(mso->converterOutput(triggerConverter), codeBefore);
    frame->UpdateToolBarCombos();
    saveScreenshot(*frame, QStringLiteral("voltage-cursors.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

} // namespace
