// The main program started in the test process over simulated instruments: the main frame finds
// them, lists them in the device manager's status page, runs, stops and removes them, and keeps its
// bar layout from one start to the next.
#include "ProgramTestSupport.h"

#include "shell/ActivityProgressCtrl.h"
#include "shell/AnalysisBar.h"
#include "shell/DeviceButtonBar.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MainFrame.h"
#include "shell/MenuTemplates.h"
#include "shell/NewMenu.h"
#include "shell/NewStatusBar.h"
#include "shell/NewToolBar.h"
#include "shell/OutputBar.h"
#include "shell/OwnedWidget.h"
#include "shell/RoundInfoButton.h"
#include "shell/WindowMessageSink.h"
#include "shell/YWriterApp.h"

#include "core/Kivaro.h"
#include "device/Vemora_MApp.h"
#include "display/InstrumentTreeCtrl.h"
#include "kit/SignalLabel.h"
#include "kit/pages/PropSheetBar.h"
#include "messages/Messages.h"
#include "pages/VemoraControlBarFactory.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"
#include "ui/KivaroBarExports.h"
#include "ui/KivaroStatus.h"
#include "usb/DeviceNotifications.h"

#include <QDir>
#include <QPushButton>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <set>

using corvanta::TreeItem;
using corvanta::shell::WindowMessageSink;
using frametest::settle;
using paneread::bitmap;
using paneread::near;
using paneread::py;
namespace cmd = corvanta::shell::cmd;

namespace {

// The status texts of the device manager's page.
constexpr const char* kConnected = "Connected";
constexpr const char* kRunning = "Running";
constexpr const char* kStopped = "Stop";
// What the page shows of a capture under way (work codes 2 to 5).
constexpr const char* kCaptureStates[] = {"Wait Trigger", "Triggered", "Read&Show Wave", "Show Wave OK"};

std::string joined(const std::set<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "" : ", ") + t;
    return out;
}

class MainFrameTest : public ProgramTest {};

TEST_F(MainFrameTest, TwoInstrumentsAreFoundListedRunStoppedAndOneRemoved) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,mso"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    frame->resize(1280, 800);

    // Found after Work Select's start choice, listed as connected.
    ASSERT_TRUE(waitUntil([&] { return GetTotalDeviceSize() == 2; }, 15000)) << boxes.boxes.size();
    EXPECT_EQ(frame->findDevicesRequests(), 1);
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 2, kConnected) && pageShows(1, 2, kConnected); }));
    EXPECT_EQ(page()->itemText(0, 1), "MSO0");
    EXPECT_EQ(page()->itemText(1, 1), "MSO1");
    EXPECT_NE(page()->itemText(0, 0), page()->itemText(1, 0));

    // One tab per device in the tree bar and in the device buttons, every signal in the trees.
    CDeviceTabCtrl* tabs = frame->GetTreeBar()->GetTabCtrl();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), "MSO0");
    EXPECT_EQ(tabs->GetItemData(2), GetDevicePtr(1));
    ASSERT_EQ(app.viewSettings->GetDeviceTabCount(), 3);
    EXPECT_EQ(app.viewSettings->GetDeviceTab(2)->firstText, "MSO1");
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    ASSERT_NE(tree, nullptr);
    int device0 = 0, device1 = 0;
    for (const auto& item : tree->model().topLevel())
        (item->device == 0 ? device0 : device1) += 1;
    EXPECT_GT(device0, 0);
    EXPECT_EQ(device0, device1);
    // The view's signal commands follow the checked items of the first tree.
    TreeItem* bus = nullptr;
    TreeItem* analog = nullptr;
    for (const auto& item : tree->model().topLevel()) {
        if (!bus && !item->children.empty())
            bus = item.get();
        if (!analog && item->label && item->label->Class == 1)
            analog = item.get();
    }
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(analog, nullptr);
    const auto state = [&](unsigned id) {
        bool on = true;
        return frame->SignalCommandState(id, &on) ? (on ? 1 : 0) : -1;
    };
    EXPECT_EQ(state(32797), 0); // nothing checked
    EXPECT_EQ(state(32832), 0);
    EXPECT_EQ(state(cmd::RunAll), -1); // not a signal command
    tree->SetItemChecked(bus, true);
    EXPECT_EQ(state(32797), 1);
    EXPECT_EQ(state(32815), 1);
    EXPECT_EQ(state(32801), 0);
    EXPECT_EQ(state(32832), -1);
    tree->SetItemChecked(bus, false);
    tree->SetItemChecked(bus->children.front().get(), true);
    EXPECT_EQ(state(32797), 0);
    EXPECT_EQ(state(32801), 0); // a bus member has a parent
    tree->SetItemChecked(bus->children.front().get(), false);
    tree->SetItemChecked(analog, true);
    EXPECT_EQ(state(32801), 0); // analog rows take no signal command
    EXPECT_EQ(state(32813), 0);
    tree->SetItemChecked(analog, false);

    ASSERT_TRUE(waitUntil([&] {
        frame->GetDeviceButtonBar()->LayoutButtons();
        return OwnedWidget::of<CRoundInfoButton>(app.viewSettings->GetDeviceTab(2)->window) != nullptr;
    }));

    // Each device has its control bar, whose pages take their messages through the program's route.
    for (int d = 0; d < 2; ++d) {
        auto* mso = static_cast<CVemora_MApp*>(GetDevicePtr(d)->pDeviceApp);
        ASSERT_NE(mso->ControlBar(), nullptr);
        EXPECT_EQ(mso->ControlBar()->windowTitle(), VemoraControlBarFactory::BarTitle);
        ASSERT_NE(mso->NormalPage(), nullptr);
        EXPECT_TRUE(WindowMessageSink::instance().isRegistered(mso->NormalPageWindow()));
        // At the default rate a capture takes far less than the page's 100 ms status tick, and a
        // tick that finds several states shows "Running": at 10 kHz (2048 samples, about 200 ms a
        // capture) each state of a capture has ticks of its own.
        std::lock_guard lock(mso->SettingsMutex());
        mso->Setting().TimePerDivIndex = 7;
        mso->UpdateThisDeviceSampleMode();
    }

    // Run all: both run, the captures arrive and are drawn, the activity indicator steps.
    frame->OnRunStateTimer();
    ASSERT_TRUE(frame->CanHandleCommand(cmd::RunAll));
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 3, kRunning) && pageShows(1, 3, kRunning); }));
    // The control pages pass each device's capture states on to the status page.
    std::set<std::string> seen[2];
    const auto captureStateSeen = [&] {
        for (int item = 0; item < 2; ++item)
            seen[item].insert(page()->itemText(item, 3).toStdString());
        const auto capturing = [&](int item) {
            return std::any_of(std::begin(kCaptureStates), std::end(kCaptureStates),
                               [&](const char* state) { return seen[item].count(state) > 0; });
        };
        return capturing(0) && capturing(1);
    };
    EXPECT_TRUE(waitUntil(captureStateSeen, 20000)) << joined(seen[0]) << " / " << joined(seen[1]);
    ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= 4; }, 20000)) << listedNewData(frame);
    ASSERT_TRUE(waitUntil([&] { return frame->GetActivityIndicator()->GetPos() > 0; }, 3000));
    EXPECT_EQ(app.AllDevicesRunStatus, 1);
    EXPECT_EQ(app.documentModified, 1);
    waitUntil([] { return false; }, 600); // another capture or two for the picture
    frame->resize(1280, 800);
    settle();
    saveScreenshot(*frame, QStringLiteral("main-window.png"));

    // Stop all: stopped, and the indicator falls back to 0 within a second of the poll.
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return pageShows(0, 3, kStopped) && pageShows(1, 3, kStopped); }));
    ASSERT_TRUE(waitUntil([&] { return app.AllDevicesRunStatus == 0; }, 2000));
    ASSERT_TRUE(waitUntil([&] { return frame->GetActivityIndicator()->GetPos() == 0; }, 1000));

    // Remove the first device from the status page: the second takes its place everywhere.
    SharedMemControlHandle* second = GetDevicePtr(1);
    page()->SelectDeviceListItem(0);
    page()->OnRemoveDevice();
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }));
    EXPECT_EQ(GetDevicePtr(0), second);
    EXPECT_EQ(page()->itemCount(), 1);
    EXPECT_EQ(page()->itemText(0, 1), "MSO1");
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->GetItemData(1), second);
    EXPECT_EQ(app.viewSettings->GetDeviceTabCount(), 2);
    EXPECT_EQ(app.viewSettings->GetDeviceTab(1)->firstText, "MSO1");
    for (const auto& item : tree->model().topLevel()) {
        EXPECT_EQ(item->device, 0);
        EXPECT_EQ(item->label->DeviceIndex, 0);
    }
    EXPECT_EQ(device1, static_cast<int>(tree->model().topLevel().size()));

    frame->close();
    app.ExitInstance();
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_EQ(GetKivaroStatusPage(), nullptr);
    expectNoBoxes();
}

TEST_F(MainFrameTest, RemovingOneOfTwoRunningInstrumentsTakesItsRowsAndCaptureOffAtOnce) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "mso,mso"));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(1280, 800);
    ASSERT_TRUE(waitUntil([&] { return GetTotalDeviceSize() == 2; }, 15000));
    settle();
    CInstrumentTreeCtrl* tree = frame->GetTreeBar()->GetTree(0);
    CY_WriterView* pane = frame->pane(0, 0);
    ASSERT_TRUE(tree && pane);
    ASSERT_EQ(frame->GetTreeBar()->GetTabCtrl()->currentIndex(), 0); // "All"

    // Both run; the first device's rows lie above the second's.
    ASSERT_TRUE(frame->OnCommand(cmd::RunAll));
    ASSERT_TRUE(waitUntil([&] { return listedNewData(frame) >= 4; }, 20000)) << listedNewData(frame);
    const auto rowsOf = [](const SharedMemControlHandle* device) {
        std::vector<std::pair<int, int>> rows; // top, bottom (pane units) of each label on screen
        for (const SignalLabel* label : device->SignalLabelArray)
            if (label->OnScreen[0])
                rows.emplace_back(label->RowTop[0], label->RowBottom[0]);
        return rows;
    };
    const std::vector<std::pair<int, int>> firstRows = rowsOf(GetDevicePtr(0));
    ASSERT_FALSE(firstRows.empty());
    SharedMemControlHandle* second = GetDevicePtr(1);
    const std::vector<std::pair<int, int>> secondRows = rowsOf(second);
    ASSERT_FALSE(secondRows.empty());
    ASSERT_LT(secondRows.front().first, firstRows.front().first); // y grows upwards

    // Remove Device on the device manager's page, as a user would, and look without touching
    // anything else: no click on the tree, no zoom.
    page()->SelectDeviceListItem(0);
    page()->button(CKivaroStatus::IDC_REMOVE_DEVICE)->click();
    ASSERT_TRUE(waitUntil([] { return GetTotalDeviceSize() == 1; }));
    settle(50);

    // The tree's "All" tab shows the remaining device from the top, where the removed one was.
    EXPECT_EQ(rowsOf(second), firstRows);
    for (const auto& item : tree->model().topLevel())
        EXPECT_EQ(item->label->DeviceIndex, 0);
    // The pane shows nothing below the remaining device's rows: no row, no capture of either device.
    ASSERT_TRUE(frame->OnCommand(cmd::StopAll));
    ASSERT_TRUE(waitUntil([] { return Get_All_Device_Run_Status() == 0; }, 5000));
    settle(20);
    const QImage img = bitmap(*pane);
    ASSERT_FALSE(img.isNull());
    saveScreenshot(*frame, QStringLiteral("remove-running-device.png"));
    const int below = py(firstRows.back().second) + 2;
    ASSERT_LT(below, img.height() - 10);
    int stray = 0;
    for (int y = below; y < img.height(); ++y)
        for (int x = 0; x < img.width(); x += 2)
            stray += near(img.pixel(x, y), app.viewSettings->viewBkColor) ? 0 : 1;
    EXPECT_EQ(stray, 0) << "below pixel row " << below;

    frame->close();
    app.ExitInstance();
    expectNoBoxes();
}

TEST_F(MainFrameTest, TheBarLayoutSavedAtExitIsRestoredAtTheNextStart) {
    {
        CY_WriterApp app;
        options.workSelectChoice = 3; // no instruments needed
        ASSERT_TRUE(start(app, "none"));
        CMainFrame* frame = app.GetMainFrame();
        settle();
        EXPECT_EQ(frame->dockWidgetArea(frame->GetTreeBar()), Qt::LeftDockWidgetArea);
        frame->addDockWidget(Qt::RightDockWidgetArea, frame->GetTreeBar());
        frame->OnCommand(cmd::ZoomToolBar); // hidden
        // A bar that will not exist at the next start (a removed device's control bar).
        auto* gone = new QDockWidget(QStringLiteral("MSO0"), frame);
        gone->setObjectName(QStringLiteral("CSizingControlBar-59500"));
        frame->addDockWidget(Qt::BottomDockWidgetArea, gone);
        EXPECT_FALSE(frame->GetToolBar(CMainFrame::ZoomToolBar)->isVisible());
        settle();
        frame->close();
        app.ExitInstance();
    }
    EXPECT_GT(profile->getInt("Tervalon_YMSO_All_ToolBar_State-Summary", "Bars", 0), 10);
    EXPECT_GT(profile->getInt("Tervalon_YMSO_All_ToolBar_State-Summary", "ScreenCX", 0), 0);
    std::vector<std::uint8_t> state;
    EXPECT_TRUE(profile->getBinary("Tervalon_YMSO_All_ToolBar_State", "State", state));
    EXPECT_GT(profile->getInt("Tervalon_YMSO_SelectFuncBarState1-59426", "sizeVertCX", -1), 0);

    profile.reopen();
    CY_WriterApp app;
    options.workSelectChoice = 3;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    settle();
    EXPECT_EQ(frame->dockWidgetArea(frame->GetTreeBar()), Qt::RightDockWidgetArea);
    EXPECT_FALSE(frame->GetToolBar(CMainFrame::ZoomToolBar)->isVisible());
    EXPECT_TRUE(frame->GetToolBar(CMainFrame::DeviceToolBar)->isVisible());
    EXPECT_FALSE(frame->GetToolBar(CMainFrame::EditToolBar)->isVisible());
    frame->close();
    app.ExitInstance();
}

TEST_F(MainFrameTest, AFloatingBarSavedOffTheScreenComesBackInsideIt) {
    {
        CY_WriterApp app;
        options.workSelectChoice = 3;
        ASSERT_TRUE(start(app, "none"));
        CMainFrame* frame = app.GetMainFrame();
        settle();
        frame->GetOutputBar()->setFloating(true);
        frame->GetOutputBar()->move(-5000, 30000);
        settle();
        frame->close();
        app.ExitInstance();
    }
    profile.reopen();
    CY_WriterApp app;
    options.workSelectChoice = 3;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    settle();
    ASSERT_TRUE(frame->GetOutputBar()->isFloating());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame->GetOutputBar()->pos()))
        << frame->GetOutputBar()->pos().x() << "," << frame->GetOutputBar()->pos().y();
    frame->close();
    app.ExitInstance();
}

TEST_F(MainFrameTest, WithoutInstrumentsTheSearchSaysSoAndDeviceCommandsStayDisabled) {
    CY_WriterApp app;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(waitUntil([&] { return frame->findDevicesRequests() == 1; }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No instrument was found. Check that it is connected and switched on.");
    frame->OnRunStateTimer();
    EXPECT_EQ(app.HaveDevices, 0);
    EXPECT_FALSE(frame->CanHandleCommand(cmd::RunAll));
    EXPECT_FALSE(frame->CanHandleCommand(cmd::RemoveDevice));
    EXPECT_TRUE(frame->CanHandleCommand(cmd::FindDevices));
    EXPECT_FALSE(frame->CanHandleCommand(cmd::Unsplit));
    // The device toolbar's buttons follow the poll.
    QAction* run = frame->GetToolBar(CMainFrame::DeviceToolBar)->FindCommand(cmd::RunAll);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->isEnabled());

    // Minimising does nothing while the device manager's bar is shown.
    frame->OnCommand(cmd::DeviceManagerBar);
    ASSERT_TRUE(KivaroBarIsVisible());
    frame->setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_FALSE(frame->isMinimized());
    frame->OnCommand(cmd::DeviceManagerBar);
    EXPECT_FALSE(KivaroBarIsVisible());

    // After the session resumes the user is told before the devices resume.
    corvanta::deviceNotifications().publishSystemSuspend();
    corvanta::deviceNotifications().publishSystemResume();
    ASSERT_TRUE(waitUntil([&] { return boxes.boxes.size() == 2; }));
    EXPECT_EQ(boxes.boxes[1].text, "The computer has resumed from sleep. The instruments will now be resumed.");
    frame->close();
    app.ExitInstance();
}

TEST_F(MainFrameTest, TheFramesToolbarsBarsAndStatusPanesAreMade) {
    CY_WriterApp app;
    options.workSelectChoice = 3;
    ASSERT_TRUE(start(app, "none"));
    CMainFrame* frame = app.GetMainFrame();
    settle();
    const auto& toolBars = CMainFrame::ToolBarDescriptions();
    for (int i = 0; i < 6; ++i) {
        CNewToolBar* bar = frame->GetToolBar(i);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Buttons(), toolBars[static_cast<std::size_t>(i)].buttons);
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_EQ(bar->isVisible(), toolBars[static_cast<std::size_t>(i)].shown);
    }
    EXPECT_EQ(frame->GetToolBar(CMainFrame::FindToolBar)->windowTitle(), "Find");
    EXPECT_EQ(frame->dockWidgetArea(frame->GetAnalysisBar()), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->GetOutputBar()), Qt::TopDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(frame->GetDeviceButtonBar()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame->GetTreeBar()->windowTitle(), "BUS_Signal Bar");
    ASSERT_NE(frame->GetKivaroBarPointer(), nullptr);
    EXPECT_TRUE(frame->GetKivaroBarPointer()->isFloating());
    EXPECT_FALSE(frame->GetKivaroBarPointer()->isVisible());
    // The device manager's tab of the device buttons.
    ASSERT_EQ(app.viewSettings->GetDeviceTabCount(), 1);
    EXPECT_EQ(app.viewSettings->GetDeviceTab(0)->secondText, frame->GetKivaroBarPointer()->windowTitle().toStdString());
    EXPECT_EQ(frame->GetStatusBar()->GetPaneCount(), 6);
    EXPECT_EQ(app.viewSettings->GetTimeBarTimeText(0).empty(), false); // the units helper formats them

    // Showing and hiding toolbars and bars from the View menu.
    frame->OnCommand(cmd::FindToolBar);
    EXPECT_FALSE(frame->GetToolBar(CMainFrame::FindToolBar)->isVisible());
    frame->OnCommand(cmd::FindToolBar);
    EXPECT_TRUE(frame->GetToolBar(CMainFrame::FindToolBar)->isVisible());
    frame->OnCommand(cmd::OutputBar);
    EXPECT_FALSE(frame->GetOutputBar()->isVisible());
    frame->OnCommand(cmd::OutputBar);
    EXPECT_TRUE(frame->GetOutputBar()->isVisible());
    frame->OnCommand(cmd::EditToolBar);
    EXPECT_FALSE(frame->GetToolBar(CMainFrame::EditToolBar)->isVisible());
    frame->OnCommand(cmd::LargeButtons);
    EXPECT_EQ(frame->GetToolBar(CMainFrame::ZoomToolBar)->iconSize(), QSize(32, 32));
    frame->OnCommand(cmd::LargeButtons);
    EXPECT_EQ(frame->GetToolBar(CMainFrame::ZoomToolBar)->iconSize(), QSize(16, 16));

    // Arranging: one row on a wide frame, wrapped rows on a narrow one.
    frame->resize(1600, 700);
    settle();
    frame->ArrangeToolBars(false);
    settle();
    CNewToolBar* standard = frame->GetToolBar(CMainFrame::StandardToolBar);
    CNewToolBar* devices = frame->GetToolBar(CMainFrame::DeviceToolBar);
    EXPECT_EQ(standard->geometry().top(), devices->geometry().top());
    frame->resize(420, 700);
    settle();
    frame->ArrangeToolBars(false);
    settle();
    EXPECT_GT(devices->geometry().top(), standard->geometry().top());

    // The time-bar list of the View menu.
    frame->RefreshTimeBarMenu();
    ASSERT_NE(frame->GetTimeBarMenu(), nullptr);
    EXPECT_EQ(frame->GetTimeBarMenu()->actions().size(), app.viewSettings->GetTimeBarCount());
    EXPECT_EQ(frame->GetTimeBarMenu()->actions()[0]->text(), "Go to Time Bar T");
    app.viewSettings->ClearTimeBars();
    frame->RefreshTimeBarMenu();
    EXPECT_EQ(frame->GetTimeBarMenu(), nullptr);
    EXPECT_FALSE(frame->FindMenuCommand(cmd::TimeBarMenu)->isEnabled());
    frame->close();
    app.ExitInstance();
}

} // namespace
