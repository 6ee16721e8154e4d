// The pane's find and edge snapping while the four instruments run. The mixed-signal instrument's
// store is written capture after capture; a find and a dropped time bar wait for it (the window's
// messages flow meanwhile, so the display draws and gives it back) and have it between two
// captures. A store held past the wait is reported as busy, never as a place where nothing is.
//
// The mixed-signal instrument records a 1 MHz clock and triggers on its rising edge, so the clock's
// edges stand at the same times in every capture. (At its default trigger condition it triggers on
// nothing: each capture starts wherever the clock happens to be.)
#include "FindTestSupport.h"
#include "PaneMouse.h"

#include "shell/MenuTemplates.h"

#include "core/Kivaro.h"
#include "device/Vemora_MApp.h"
#include "store/StoreHandOver.h"
#include "usb/sim/MsoInstrument.h"

#include <QTest>

#include <cstdlib>

using frametest::settle;
namespace cmd = corvanta::shell::cmd;
using findtest::CounterCapture;

namespace {

constexpr int kTries = 10;
constexpr int kFindRise = 0; // the find kinds: a rising edge, a condition file
constexpr int kFindFile = 8;
constexpr int kLogicTrigger = 0;        // the trigger source: the logic inputs
constexpr std::uint8_t kRisingEdge = 3; // a logic input's trigger condition
constexpr std::int64_t kClockPeriodNs = 1000;
// How far an edge of the clock may move from one capture to the next: the trigger is found at a
// sample, so the clock's edges stand within one sample period of where they stood before.
constexpr std::int64_t kEdgeJitterNs = 10;

class ViewWhileRunning : public findtest::FindProgramTest {
protected:
    // The four instruments running, every device with a capture, the first pane at 1 us per
    // division with pod A's signals listed.
    CMainFrame* startRunning(CY_WriterApp& app) {
        CMainFrame* frame = startSized(app, "mso,dso,la,fg", 4);
        if (!frame)
            return nullptr;
        msoDevice = GetDevicePtr(0);
        const auto mso = instrument<corvanta::usbsim::MsoInstrument>(app, "mso");
        if (!mso || !msoDevice) {
            ADD_FAILURE() << "no mixed-signal instrument";
            return nullptr;
        }
        corvanta::usbsim::MsoInstrument::Inputs inputs;
        inputs.logic[findtest::kClock] = corvanta::usbsim::Signal::square(1e6, 0.0, 3.3);
        mso->setInputs(inputs);
        {
            auto* module = static_cast<CVemora_MApp*>(msoDevice->pDeviceApp);
            std::lock_guard lock(module->SettingsMutex());
            MsoDeviceSetting& setting = module->Setting();
            setting.TriggerSource = kLogicTrigger;
            setting.pTriggerConditions.assign(corvanta::usbsim::MsoInstrument::kLogicChannels, 0);
            setting.pTriggerConditions[findtest::kClock] = kRisingEdge;
        }
        clock = labelOf(msoDevice, "Logic Analyzer_A0");
        SignalLabel* podA = labelOf(msoDevice, "Logic AnalyzerPOD A");
        if (!clock || !podA) {
            ADD_FAILURE() << "no clock signal";
            return nullptr;
        }
        CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
        tree->FindSignalItem(0, podA)->expanded = true;
        tree->repaint();
        if (!frame->OnCommand(cmd::RunAll) || !waitUntil(
                                                  [] {
                                                      for (int d = 0; d < GetTotalDeviceSize(); ++d)
                                                          if (GetDevicePtr(d)->pSharedMem->TimeCount == 0)
                                                              return false;
                                                      return Get_All_Device_Run_Status() == 1;
                                                  },
                                                  20000)) {
            ADD_FAILURE() << "the instruments did not run";
            return nullptr;
        }
        pane = frame->pane(0, 0);
        frame->OnZoomAllToFit();
        settle(10);
        pane->OnSetZoomIndex(9);
        settle(10);
        return frame;
    }
    // The mixed-signal instrument's capture as it stands, read with the store's token.
    CounterCapture currentCapture() const {
        EXPECT_TRUE(waitUntil([this] { return corvanta::StoreHandOver::tryTakeForRead(msoDevice); }, 10000));
        CounterCapture capture(*msoDevice->pSharedMem);
        msoDevice->hExecEvent->set();
        return capture;
    }
    // The find toolbar's settings for the clock's rising edges: the edge kind on the checked clock,
    // or a condition file of a rising clock edge.
    void findClockRisesBy(CMainFrame* frame, int kind) {
        checkOnly(frame, clock);
        CViewSettings& settings = frame->viewSettings();
        settings.SetFindEdgeAmount(1);
        settings.SetFindType(kind);
        if (kind == kFindFile)
            ASSERT_TRUE(settings.SetFindFilePath(conditionFile("rise.yfd", {riseOf(clock)}).toStdString()));
    }
    void stop(CY_WriterApp& app, CMainFrame* frame) {
        frame->OnCommand(cmd::StopAll);
        app.documentModified = 0;
        frame->close();
        app.ExitInstance();
    }

    SharedMemControlHandle* msoDevice = nullptr;
    SignalLabel* clock = nullptr;
};

// Find Next on a rising edge and on a condition file of a rising edge, ten times each: every time
// the pane moves on to the clock's next rise, without a message.
TEST_F(ViewWhileRunning, FindNextLandsOnTheClocksNextRiseEveryTime) {
    CY_WriterApp app;
    CMainFrame* frame = startRunning(app);
    ASSERT_NE(frame, nullptr);
    const CounterCapture reference = currentCapture();
    ASSERT_GT(reference.rises.size(), kTries + 3u);
    for (const int kind : {kFindRise, kFindFile}) {
        SCOPED_TRACE(kind == kFindRise ? "a rising edge" : "a condition file");
        ASSERT_NO_FATAL_FAILURE(findClockRisesBy(frame, kind));
        ASSERT_NO_FATAL_FAILURE(centreAt(reference.rises[2] + 100));
        int found = 0;
        for (int i = 0; i < kTries; ++i) {
            const std::int64_t from = pane->GetCentrePosition();
            const std::size_t shown = boxes.boxes.size();
            QTest::keyClick(frame, Qt::Key_F9);
            settle();
            EXPECT_EQ(boxes.boxes.size(), shown) << "try " << i << ": " << boxes.boxes.back().text.toStdString();
            // The next rise of whichever capture was searched lies within one clock period.
            const std::int64_t step = pane->GetCentrePosition() - from;
            EXPECT_TRUE(step > 0 && step <= kClockPeriodNs) << "try " << i << ": moved by " << step;
            found += step > 0 && step <= kClockPeriodNs ? 1 : 0;
        }
        RecordProperty(kind == kFindRise ? "edgeFound" : "fileFound", found);
    }
    stop(app, frame);
}

// The store's token held past the wait (as a reader that does not give it back would): each find
// says that the instrument is busy, naming it, and the pane stays.
TEST_F(ViewWhileRunning, AStoreHeldPastTheWaitIsReportedAsBusy) {
    CY_WriterApp app;
    CMainFrame* frame = startRunning(app);
    ASSERT_NE(frame, nullptr);
    for (const int kind : {kFindRise, kFindFile}) {
        SCOPED_TRACE(kind == kFindRise ? "a rising edge" : "a condition file");
        ASSERT_NO_FATAL_FAILURE(findClockRisesBy(frame, kind));
        ASSERT_TRUE(waitUntil([this] { return corvanta::StoreHandOver::tryTakeForRead(msoDevice); }, 10000));
        const std::int64_t stay = pane->GetCentrePosition();
        const std::size_t shown = boxes.boxes.size();
        frame->OnCommand(cmd::FindNext);
        msoDevice->hExecEvent->set();
        ASSERT_EQ(boxes.boxes.size(), shown + 1);
        const QString text = boxes.boxes.back().text;
        EXPECT_TRUE(text.contains(QString::fromStdString(msoDevice->strShowName))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("busy"))) << text.toStdString();
        EXPECT_FALSE(nothingFoundShown(shown));
        EXPECT_EQ(pane->GetCentrePosition(), stay);
    }
    boxes.boxes.clear();
    stop(app, frame);
}

// A time bar dragged towards a rising edge of the clock and dropped 3 pixels before it, ten times
// at ten edges: it lies on the edge each time.
TEST_F(ViewWhileRunning, ADroppedTimeBarSnapsToTheClocksEdgeEveryTime) {
    CY_WriterApp app;
    CMainFrame* frame = startRunning(app);
    ASSERT_NE(frame, nullptr);
    CViewSettings& settings = frame->viewSettings();
    while (settings.GetTimeBarCount() < 2)
        settings.AddTimeBar(0);
    const CounterCapture reference = currentCapture();
    ASSERT_GT(reference.rises.size(), 4u + kTries);
    // The edges to the left of the trigger (where bar T stands), all on the pane.
    ASSERT_NO_FATAL_FAILURE(centreAt(reference.rises[4 + kTries / 2]));
    const auto xOfTime = [this](std::int64_t t) { return paneread::px(pane->viewScale().positionToX(t)); };
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(pane->width() - 20, 200));
    settle();
    ASSERT_TRUE(clock->OnScreen[0]);
    const int y = paneread::py((clock->RowTop[0] + clock->RowBottom[0]) / 2);

    int snapped = 0;
    for (int i = 0; i < kTries; ++i) {
        const std::int64_t edge = reference.rises[4 + static_cast<std::size_t>(i)];
        const std::int64_t from = edge - 300;
        settings.SetTimeBarTime(1, from);
        pane->ReShow(0);
        settle();
        ASSERT_GT(xOfTime(from), 0);
        ASSERT_LT(xOfTime(edge), pane->viewport()->width());
        corvanta::test::paneDrag(*pane, QPoint(xOfTime(from), y),
                                 {QPoint(xOfTime(edge) - 15, y), QPoint(xOfTime(edge) - 3, y)});
        // On the edge, not where the pointer let go (3 pixels before it).
        const std::int64_t at = settings.GetTimeBarTime(1);
        EXPECT_LE(std::abs(at - edge), kEdgeJitterNs) << "drop " << i << " at " << at << ", edge " << edge;
        snapped += std::abs(at - edge) <= kEdgeJitterNs ? 1 : 0;
    }
    RecordProperty("snapped", snapped);
    stop(app, frame);
    expectNoBoxes();
}

} // namespace
