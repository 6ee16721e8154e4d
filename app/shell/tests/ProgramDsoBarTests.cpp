// The oscilloscope in the main program: its control bar opens from the device manager like the
// mixed-signal one; a trigger-level cursor dragged in a pane moves the instrument's trigger level
// with its next capture and the bar's knob and text show it; two oscilloscopes keep bars of their
// own sizes across a restart of the program.
#include "PaneMouse.h"
#include "ProgramTestSupport.h"

#include "controls/CaptionButtons.h"
#include "controls/SCBMiniDockFrameWnd.h"
#include "core/VoltageCursorRegistry.h"
#include "dso/DSO5300App.h"
#include "kit/VoltageCursorData.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PropSheetBar.h"
#include "messages/Messages.h"
#include "pages/DSO5300_Normal.h"
#include "pages/DsoControlBarFactory.h"
#include "text/UnitText.h"
#include "usb/sim/DsoInstrument.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

using frametest::settle;
using namespace paneread;
using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::Signal;

namespace {

class ProgramOscilloscope : public CapturingProgramTest {
protected:
    static CDSO5300App* dso(int device) { return static_cast<CDSO5300App*>(GetDevicePtr(device)->pDeviceApp); }
    void drag(QPoint from, std::initializer_list<QPoint> path) { corvanta::test::paneDrag(*pane, from, path); }
};

TEST_F(ProgramOscilloscope, ATriggerCursorDraggedInAPaneIsProgrammedAndShownOnTheBar) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "dso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    CDSO5300App* module = dso(0);

    // The device manager opens the bar as it opens the mixed-signal one.
    ASSERT_NE(module->ControlBar(), nullptr);
    EXPECT_EQ(module->ControlBar()->windowTitle(), QString::fromLatin1(CDSO5300App::BarTitle));
    CDSO5300_Normal* page = module->NormalPage();
    ASSERT_NE(page, nullptr);
    const auto dsoInput = instrument<DsoInstrument>(app, "dso");
    ASSERT_NE(dsoInput, nullptr);
    dsoInput->setChannelInput(0, Signal::sine(100e3, 2.0));
    // CH1 coupled DC, as the user sets it on the bar.
    QTest::mouseClick(page->GetDlgItem(CDSO5300_Normal::IDC_CH1_INPUT_MODE), Qt::LeftButton);
    ASSERT_EQ(module->Setting().CH[0].nDSOCHnInputMode, 1);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    const int triggerConverter = 1; // CH1's trigger level
    const int codeBefore = dsoInput->converterOutput(triggerConverter);

    // CH1's trigger cursor: the first "Trigger Vol" of the device manager's list (CH1's come first).
    int trigger = -1;
    for (int i = 0; i < GetVoltageCursorBarArraySize() && trigger < 0; ++i)
        if (GetVoltageCursorName(i) == "Trigger Vol")
            trigger = i;
    ASSERT_GE(trigger, 0);
    ASSERT_EQ(GetVoltageCursorSignalSPtr(trigger), labelOf(device, "DSO CH1"));
    const double levelBefore = GetVoltageCursorBarVoltage(trigger);
    const SignalLabel* ch1 = labelOf(device, "DSO CH1");
    ASSERT_TRUE(ch1 && ch1->OnScreen[0]);

    // Where cursors lie on top of each other the pane offers them in its pick menu.
    pane->pickMenu = [&](const QPoint&, const std::vector<std::pair<int, std::string>>&) {
        return corvanta::ID_PICK_FIRST + trigger;
    };
    // The first click into the pane only activates it.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(pane->width() - 20, 40));
    const int rowHeight = py(ch1->RowEdge[0]) - py(ch1->RowEdge[0] + ch1->RowParam[0]);
    const int x = 300;
    const int y = py(GetVoltageCursorY_OffsetPixel(0, trigger, 1));
    drag(QPoint(x, y), {QPoint(x, y - rowHeight / 10), QPoint(x, y - rowHeight / 5)});
    if (pane->cursorDrag().dragging) // chosen from the menu: it follows until the next click
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y - rowHeight / 5));
    settle(20);
    const double level = GetVoltageCursorBarVoltage(trigger);
    EXPECT_GT(level, levelBefore + 0.05);

    // The bar's knob and text show the new level at once.
    auto* knob = static_cast<CKnobCtrl*>(page->GetDlgItem(CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB));
    EXPECT_EQ(knob->GetPos(), 4095 - CDSO5300App::DSO_DCOffsetVoltageToInt(level));
    std::string volts;
    corvanta::FormatVoltsText(module->GetThisDeviceVoltageCursorSptr(1)->RealVoltage, volts);
    EXPECT_EQ(static_cast<CColorEdit*>(page->GetDlgItem(CDSO5300_Normal::IDC_CH1_LEVEL_EDIT))->text(),
              QString::fromStdString(volts));

    // The device's button shows the bar, hidden until now, with the new level.
    EXPECT_FALSE(module->ControlBar()->isVisible());
    frame->windowMessage(corvanta::WMU_SHOW_DEVICE_BAR, 0, 0);
    settle(20);
    ASSERT_TRUE(module->ControlBar()->isVisible());
    EXPECT_EQ(knob->GetPos(), 4095 - CDSO5300App::DSO_DCOffsetVoltageToInt(level));

    // The instrument's trigger converter keeps its old level until the next capture programs it.
    EXPECT_EQ(dsoInput->converterOutput(triggerConverter), codeBefore);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 1));
    EXPECT_EQ(dsoInput->converterOutput(triggerConverter), CDSO5300App::DSO_DCOffsetVoltageToInt(level));
    EXPECT_GT(dsoInput->converterOutput(triggerConverter), codeBefore);
    saveScreenshot(*frame, QStringLiteral("dso-trigger-cursor.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// Where the trigger cursor is drawn and where a drop puts it: at +0.4 V (the knob turned to its
// top) half a row above the row's centre; dropped above, at and below the centre, on the pixel row
// of the drop, with the bar's knob and text following each drop.
TEST_F(ProgramOscilloscope, TheTriggerCursorIsDrawnAndDroppedWhereItsLevelSays) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "dso", 1);
    ASSERT_NE(frame, nullptr);
    SharedMemControlHandle* device = GetDevicePtr(0);
    CDSO5300App* module = dso(0);
    CDSO5300_Normal* page = module->NormalPage();
    ASSERT_NE(page, nullptr);
    frame->windowMessage(corvanta::WMU_SHOW_DEVICE_BAR, 0, 0);
    settle(20);
    instrument<DsoInstrument>(app, "dso")->setChannelInput(0, Signal::sine(100e3, 2.0));
    QTest::mouseClick(page->GetDlgItem(CDSO5300_Normal::IDC_CH1_INPUT_MODE), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(captureAndShow(frame, 2));
    int trigger = -1;
    for (int i = 0; i < GetVoltageCursorBarArraySize() && trigger < 0; ++i)
        if (GetVoltageCursorName(i) == "Trigger Vol")
            trigger = i;
    ASSERT_GE(trigger, 0);
    const SignalLabel* ch1 = labelOf(device, "DSO CH1");
    ASSERT_TRUE(ch1 && ch1->OnScreen[0]);
    const int top = py(ch1->RowEdge[0] + ch1->RowParam[0]);
    const int bottom = py(ch1->RowEdge[0]);
    const double centre = (top + bottom) / 2.0;
    auto drawnAt = [&] { return py(GetVoltageCursorY_OffsetPixel(0, trigger, 1)); };
    auto* knob = static_cast<CKnobCtrl*>(page->GetDlgItem(CDSO5300_Normal::IDC_CH1_TRIGGER_KNOB));
    auto* text = static_cast<CColorEdit*>(page->GetDlgItem(CDSO5300_Normal::IDC_CH1_LEVEL_EDIT));
    auto pageFollows = [&] {
        const double level = GetVoltageCursorBarVoltage(trigger);
        EXPECT_EQ(knob->GetPos(), 4095 - CDSO5300App::DSO_DCOffsetVoltageToInt(level));
        std::string volts;
        corvanta::FormatVoltsText(module->GetThisDeviceVoltageCursorSptr(1)->RealVoltage, volts);
        EXPECT_EQ(text->text(), QString::fromStdString(volts));
    };

    // The knob turned to its top end: +0.4 V, drawn half a row above the centre. The pane shows the
    // cursor's line there: the marker picture at the pane's left edge, centred on that row.
    knob->setFocus();
    QTest::keyClick(knob, Qt::Key_Home);
    settle(20);
    ASSERT_NEAR(GetVoltageCursorBarVoltage(trigger), 0.4, 0.001);
    EXPECT_NEAR(drawnAt(), centre - (bottom - top) / 2.0, 1.0) << "row " << top << ".." << bottom;
    ASSERT_TRUE(waitUntil(
        [&] {
            frame->OnZoomAllToFit();
            settle(5);
            img = paneread::bitmap(*pane);
            return !img.isNull() && columnHas(img, 4, drawnAt() - 1, drawnAt() + 1, corvanta::RGB(255, 0, 0), 60);
        },
        5000))
        << "no trigger marker at row " << drawnAt();
    pageFollows();

    // Dropped above, at and below the centre: the cursor lands on the drop's row.
    pane->pickMenu = [&](const QPoint&, const std::vector<std::pair<int, std::string>>&) {
        return corvanta::ID_PICK_FIRST + trigger;
    };
    // Back to the main window (the bar had the keyboard): the first click into the pane only
    // activates it.
    frame->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->isActiveWindow(); }, 5000));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(pane->width() - 20, 40));
    const int rowPixels = bottom - top;
    const int x = 300;
    for (const int target : {static_cast<int>(centre) - rowPixels / 3, static_cast<int>(centre),
                             static_cast<int>(centre) + rowPixels / 4}) {
        SCOPED_TRACE(target);
        const int from = drawnAt();
        drag(QPoint(x, from), {QPoint(x, (from + target) / 2), QPoint(x, target)});
        if (pane->cursorDrag().dragging) // chosen from the menu: it follows until the next click
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, target));
        settle(20);
        EXPECT_NEAR(drawnAt(), target, 1.0) << "level " << GetVoltageCursorBarVoltage(trigger);
        pageFollows();
    }
    saveScreenshot(*frame, QStringLiteral("dso-trigger-cursor-drops.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The oscilloscope's bar floated and pinned with its caption's pin button stays: through the
// message of a refused value on its page and a click in the main window.
TEST_F(ProgramOscilloscope, APinnedBarStaysThroughItsPagesMessageAndAClickInTheMainWindow) {
    CY_WriterApp app;
    CMainFrame* frame = startSized(app, "dso", 1);
    ASSERT_NE(frame, nullptr);
    CDSO5300App* module = dso(0);
    CDSO5300_Normal* page = module->NormalPage();
    ASSERT_NE(page, nullptr);
    frame->windowMessage(corvanta::WMU_SHOW_DEVICE_BAR, 0, 0);
    CPropSheetBar* bar = module->ControlBar();
    ASSERT_NE(bar, nullptr);
    if (!bar->isFloating())
        bar->FloatAt(frame->mapToGlobal(QPoint(300, 200)), true);
    settle(20);
    ASSERT_TRUE(bar->isFloating() && bar->isVisible());
    CSCBMiniDockFrameWnd* miniFrame = bar->GetMiniFrame();
    ASSERT_NE(miniFrame, nullptr);
    auto clickAt = [](QWidget* window, QPoint at) {
        QWidget* target = window->childAt(at);
        if (target == nullptr)
            target = window;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, at));
    };

    // The user turns to the bar and presses the pin in its caption.
    bar->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return bar->isActiveWindow(); }, 5000));
    ASSERT_FALSE(miniFrame->IsPinned());
    clickAt(bar, miniFrame->GetCaptionButtons()->GetButtonRect(CCaptionButtons::PinButton).center());
    settle(20);
    ASSERT_EQ(bar->GetMiniFrame(), miniFrame);
    ASSERT_TRUE(miniFrame->IsPinned());

    // A trigger count of 0 is refused with a message over the bar; the user reads it and presses OK.
    QStringList messages;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    answer.start(20);
    QTest::mouseClick(page->GetDlgItem(CDSO5300_Normal::IDC_RUN_TYPE), Qt::LeftButton); // counts count in normal mode
    QWidget* count = page->GetDlgItem(CDSO5300_Normal::IDC_TRIGGER_COUNT);
    ASSERT_TRUE(count->isEnabled());
    QTest::mouseClick(count, Qt::LeftButton);
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, QStringLiteral("0"));
    QTest::keyClick(count, Qt::Key_Tab); // leaves the field
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty() && QApplication::activeModalWidget() == nullptr; }, 10000));
    answer.stop();
    settle(20);
    EXPECT_TRUE(bar->isVisible()) << "after the message";

    // A click in the main window.
    frame->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->isActiveWindow(); }, 5000));
    CY_WriterView* view = frame->pane(0, 0);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    settle(20);
    EXPECT_TRUE(bar->isVisible()) << "after a click in the main window";
    EXPECT_TRUE(miniFrame->IsPinned());

    // What the user sees: the main window and the floating bar over it.
    QImage shot = frame->grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage(frame->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->grab().toImage());
    }
    saveScreenImage(shot, QStringLiteral("floating-bar-after-message.png"));
    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

// The bars of two oscilloscopes, each under its own instrument's name: one docked at the bottom,
// the other floating at a size of its own, and so again at the next start.
TEST_F(ProgramOscilloscope, TwoOscilloscopesKeepTheirOwnBarLayoutsAcrossARestart) {
    const QSize floating(640, 330);
    std::string names[2];
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "dso,dso"));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000));
        for (int d = 0; d < 2; ++d) {
            ASSERT_NE(dso(d)->ControlBar(), nullptr);
            names[d] = dso(d)->BarStateProfileName();
            if (!dso(d)->ControlBar()->isVisible())
                frame->windowMessage(corvanta::WMU_SHOW_DEVICE_BAR, static_cast<qulonglong>(d), 0);
        }
        EXPECT_NE(names[0], names[1]);
        CPropSheetBar* docked = dso(0)->ControlBar();
        docked->DockAt(corvanta::bars::AFX_IDW_DOCKBAR_BOTTOM);
        CPropSheetBar* floats = dso(1)->ControlBar();
        floats->sizeFloat = floating;
        settle(50);
        ASSERT_FALSE(docked->isFloating());
        ASSERT_TRUE(floats->isFloating());
        ASSERT_TRUE(docked->isVisible() && floats->isVisible());
        frame->close();
        app.ExitInstance();
    }
    profile.reopen();
    {
        CY_WriterApp app;
        ASSERT_TRUE(start(app, "dso,dso"));
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 2; }, 15000));
        settle(50);
        for (int d = 0; d < 2; ++d) {
            CDSO5300App* module = dso(d);
            ASSERT_NE(module->ControlBar(), nullptr);
            const std::string name = module->BarStateProfileName();
            ASSERT_TRUE(name == names[0] || name == names[1]) << name;
            const bool wasDocked = name == names[0];
            EXPECT_EQ(module->ControlBar()->isFloating(), !wasDocked) << name;
            EXPECT_TRUE(module->ControlBar()->isVisible()) << name;
            if (!wasDocked) {
                EXPECT_EQ(module->ControlBar()->sizeFloat, floating);
            }
        }
        frame->close();
        app.ExitInstance();
    }
    expectNoBoxes();
}

} // namespace
