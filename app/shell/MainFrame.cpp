#include "shell/MainFrame.h"

#include "presence/SingleInstance.h"
#include "settings/ViewSettings.h"
#include "shell/ActivityProgressCtrl.h"
#include "shell/AnalysisBar.h"
#include "shell/DeviceButtonBar.h"
#include "shell/DeviceSelectDlg.h"
#include "shell/EditToolBar.h"
#include "shell/FindToolBar.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MenuTemplates.h"
#include "shell/NewMenu.h"
#include "shell/NewStatusBar.h"
#include "shell/NewToolBar.h"
#include "shell/OutputBar.h"
#include "shell/ProgramPaths.h"
#include "shell/Property.h"
#include "shell/SettingsTextDevices.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/TimeBarToolBar.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/WindowManagerState.h"
#include "shell/WindowMessageSink.h"
#include "shell/YPrintSetup.h"
#include "shell/YWriterApp.h"
#include "shell/ZoomToolBar.h"

#include "FinderUi.h"
#include "controls/BarStyles.h"
#include "controls/SCBMiniDockFrameWnd.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/KivaroDeviceWatch.h"
#include "display/DisplayGate.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/RenderJob.h"
#include "display/ViewMenus.h"
#include "display/Y_WriterView.h"
#include "document/Y_WriterDoc.h"
#include "kernel/Event.h"
#include "kit/ModuleHost.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "power/LogindSleepWatcher.h"
#include "ui/KivaroBarExports.h"
#include "ui/KivaroStatus.h"
#include "usb/DeviceNotifications.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

using namespace corvanta;
using namespace corvanta::bars;
using namespace corvanta::shell;

// The session's suspend and resume, brought to the user-interface thread: every device is suspended,
// and after a resume the user is told before the devices are resumed. The computer's own sleep and
// wake come from the login manager (none without a system bus); the sleep waits for Suspend-all.
class CMainFrame::PowerWatch : public DeviceNotificationListener {
public:
    explicit PowerWatch(CMainFrame* frame) : m_frame(frame), m_sleep(deviceNotifications()) {
        deviceNotifications().addListener(this);
    }
    ~PowerWatch() override { deviceNotifications().removeListener(this); }

    void systemSuspending() override {
        QPointer<CMainFrame> frame = m_frame;
        // Kept until Suspend-all has run: the sleep goes on when it is dropped.
        SuspendHold hold = deviceNotifications().suspendHold();
        QMetaObject::invokeMethod(
            qApp,
            [frame, hold] {
                if (frame)
                    Suspend_All_Device();
            },
            Qt::QueuedConnection);
    }
    void systemResumed() override {
        QPointer<CMainFrame> frame = m_frame;
        QMetaObject::invokeMethod(
            qApp,
            [frame] {
                if (!frame)
                    return;
                if (frame->GetApp())
                    frame->GetApp()->ShowInfoBox(ids::ResumedAfterSuspend, QString());
                Resume_All_Device();
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<CMainFrame> m_frame;
    LogindSleepWatcher m_sleep;
};

namespace {

// The docking bars' window style: a visible child aligned at the top with its bottom border.
constexpr unsigned kBarWindowStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP;
// The commands the active pane carries out itself (zoom, mouse modes, time bars and their
// measurements).
bool isPaneCommand(unsigned id) {
    if (id >= 140 && id <= 161) // place bar n (140 + n), go to bar n (151 + n)
        return true;
    switch (id) {
    case 57642: // select all signals
    case 32837: // rename the checked signals
    case 32801: // bus from the checked signals
    case 32797: // dissolve the checked buses
    case 32815: // sort the checked buses
    case 32813: // reverse the checked buses
    case 32832: // property sheet of the checked signals
    case 32780: // add time bar
    case 32814: // remove time bar
    case 32848: // add measurement
    case 32849: // remove measurement
    case 32774: // zoom in
    case 32775: // zoom out
    case 32781: // zoom to fit
    case 32779: // zoom-rectangle mode
    case 32795: // zoom-click mode
    case 32786: // pan mode
    case 32856: // normal mode
        return true;
    default:
        return false;
    }
}

// The device manager's bar floats centred on the frame in a rectangle of this size.
constexpr int kKivaroFloatWidth = 490;
constexpr int kKivaroFloatHeight = 200;

// The recent-file menu's entry for the file at `index` of the list.
QString recentEntryText(std::size_t index, const std::vector<std::string>& names) {
    return QStringLiteral("&%1 %2").arg(index + 1).arg(QString::fromStdString(names[index]));
}

} // namespace

const std::array<CMainFrame::ToolBarDescription, 6>& CMainFrame::ToolBarDescriptions() {
    static const std::array<ToolBarDescription, 6> toolBars = {{
        {0xE800,
         128,
         207,
         61537,
         {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 0, 32784, 32879, 57664},
         true},
        {0xE823, 165, 209, 61532, {0, 32816, 32817, 32818, 32819, 32820, 32821, 32822, 32847}, false},
        {0xE824, 170, 212, 61533, {32775, 0, 32774, 32781, 32779, 32795, 32786, 32856}, true},
        {0xE825, 174, 211, 61534, {32780, 0, 32814, 32848, 32849}, true},
        {0xE826, 176, 213, 61535, {32844, 0, 0, 0, 0, 32792, 32791}, true},
        {0xE828, 206, 208, 61536, {32859, 32860, 32864, 32865, 32770, 32861, 32868}, true},
    }};
    return toolBars;
}

CMainFrame::CMainFrame(CY_WriterApp* app, QWidget* parent)
    : CNewFrameWnd(parent), m_app(app), m_renderChain(this), m_ownUnits(app ? app->viewSettings : nullptr) {
    setObjectName(QString::fromLatin1(SingleInstance::CorvantaWindowClass));
    setAttribute(Qt::WA_DeleteOnClose);
    // The busy and abort events start non-signalled.
    m_renderChain.busyEvent().reset();
    m_renderChain.abortEvent().reset();
    m_deferredTimer.setSingleShot(true);
    connect(&m_deferredTimer, &QTimer::timeout, this, [this] { runDeferred(); });
}

CMainFrame::~CMainFrame() {
    DestroyWindow();
}

MessageTarget CMainFrame::target() const {
    return WindowMessageSink::targetOf(this);
}

MessageSink* CMainFrame::messageSink() const {
    return &WindowMessageSink::instance();
}

CNewToolBar* CMainFrame::GetToolBar(int index) const {
    return index >= 0 && index < static_cast<int>(m_toolBars.size()) ? m_toolBars[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

const CUnitFormatter& CMainFrame::unitFormatter() const {
    if (m_app && m_app->unitFormatter)
        return *m_app->unitFormatter;
    return m_ownUnits;
}

void CMainFrame::postToSelf(unsigned message, WParam wParam, LParam lParam) {
    WindowMessageSink::instance().post(target(), message, wParam, lParam);
}

// ---- Creation ---------------------------------------------------------------------------------------

bool CMainFrame::onCreateClient() {
    CWaveSplitterWnd::Hooks hooks;
    hooks.createView = [this](QWidget* parent) {
        // A pane receives its own messages (measurements) through the program's route.
        auto* view = new CY_WriterView(this, parent);
        WindowMessageSink::instance().addWindow(view);
        return view;
    };
    hooks.viewCreated = [](CY_WriterView* view) {
        view->show();
        view->OnInitialUpdate();
    };
    hooks.removeTree = [this](int row) {
        if (m_treeBar)
            m_treeBar->RemoveTree(row);
    };
    hooks.updatePaneRows = [this](int mode) { UpdatePaneRows(mode); };
    hooks.showWaitError = [this](const std::string& tag) { showWaitError(tag); };
    hooks.busyEvent = &m_renderChain.busyEvent();
    hooks.abortEvent = &m_renderChain.abortEvent();
    m_splitter = new CWaveSplitterWnd(std::move(hooks), this);
    setCentralWidget(m_splitter);
    m_splitter->CreateFirstPane();
    return true; // in every case
}

bool CMainFrame::Create() {
    if (m_created)
        return false;
    // The message route: everything addressed to the main window arrives in windowMessage.
    WindowMessageSink& sink = WindowMessageSink::instance();
    sink.addWindow(this);
    sink.setUndeliveredHandler([](unsigned message, WParam wParam, LParam) {
        // A render job whose frame went away is freed here; nothing else carries an owned pointer.
        if (message == WMU_RENDER_JOB_DONE)
            delete reinterpret_cast<RenderJobStruct*>(wParam);
    });
    CKivaroApp::instance().setMessageSink(&sink, target(), CKivaroApp::instance().statusPage());
    ModuleHost::setMessageSink(&sink, target());
    SetKivaroModalRunner([](QDialog& dialog) { return runModal(dialog); });
    // The pattern finder's boxes and dialogs are the program's (answered by themselves in runs
    // without a user).
    finder::setModalRunner([](QDialog& dialog) { return runModal(dialog); });
    finder::setMessageBoxHandler([](QWidget* parent, const finder::FinderMessage& message) {
        MessageBoxRequest box;
        box.icon = message.icon;
        box.caption = QStringLiteral("Corvanta");
        box.text = message.text;
        box.buttons = message.buttons;
        box.defaultButton = message.defaultButton;
        box.leftToUser = message.leftToUser;
        return showMessageBox(parent, box);
    });

    setAcceptDrops(true);
    // 1.
    if (!LoadFrame(FrameMenuId))
        return false;
    if (!onCreateClient())
        return false;
    // 2.
    m_statusBar = new CNewStatusBar(this);
    m_statusBar->setObjectName(QString::number(StatusBarId));
    m_statusBar->SetIndicators({0, 59137, 59138, 59140, 129, 194});
    setStatusBar(m_statusBar);
    // 3. Where the user left it, else maximised on the desktop.
    PlaceFrame(BarLayoutName);
    // 4.
    if (m_app && m_app->viewSettings)
        m_app->viewSettings->BuildMarkerImageList();
    // 5.
    EnableDocking(Qt::AllDockWidgetAreas);
    // 6.
    if (!createToolBars())
        return false;
    // 7. and 8.
    if (!createDockingBars())
        return false;
    // 9. and 10.
    if (!createKivaroBarFloating())
        return false;
    // 11. Over status pane 5, following it when the status bar lays its panes out.
    QWidget* pane5 = m_statusBar->findChild<QLabel*>(QStringLiteral("194"));
    m_activity = new CActivityProgressCtrl(pane5 ? pane5 : static_cast<QWidget*>(m_statusBar));
    if (pane5)
        pane5->installEventFilter(this);
    m_activity->setObjectName(QStringLiteral("1"));
    m_activity->setRange(0, 10);
    m_activity->SetStep(1);
    m_activity->show();
    placeActivityIndicator();
    // 12.
    connect(&m_runStateTimer, &QTimer::timeout, this, &CMainFrame::OnRunStateTimer);
    connect(&m_activityTimer, &QTimer::timeout, this, &CMainFrame::OnActivityTimer);
    connect(&m_idleTimer, &QTimer::timeout, this, &CMainFrame::UpdateToolBarCombos);
    m_runStateTimer.start(RunStatePollMs);
    m_activityTimer.start(ActivityStepMs);
    m_idleTimer.start(IdleUpdateMs);
    // 13.
    GetSystemMenu()->SetMenuTitle(QStringLiteral("Corvanta"), 0x62, -1);
    // 14. The menu entries show their toolbar images.
    GetDefaultMenu()->SetBitmapBackground(0);
    for (int index : {StandardToolBar, TimeBarToolBar, DeviceToolBar, EditToolBar, FindToolBar, ZoomToolBar}) {
        const ToolBarDescription& d = ToolBarDescriptions()[static_cast<std::size_t>(index)];
        GetDefaultMenu()->LoadToolBar({d.smallBitmap, 16, 16, d.buttons}, CNewToolBar::DefaultTransparentColor);
    }
    // 16.
    LoadBarLayout(BarLayoutName);

    for (QAction* action : GetDefaultMenu()->actions())
        if (QMenu* popup = action->menu())
            connect(popup, &QMenu::aboutToShow, this, [this] {
                RefreshRecentFileMenu();
                RefreshTimeBarMenu();
            });
    RefreshRecentFileMenu();

    // Plugged and pulled instruments reach the device manager on this thread. Not in the middle of
    // a wait (Run All's, Stop All's, a save's, a procedure's): the check of every device would open
    // an instrument whose thread is starting it, so it waits for the wait to end as the device
    // requests do, and runs once then (the watch folds the changes made meanwhile into it).
    m_deviceWatch = std::make_unique<KivaroDeviceWatch>([this](std::function<void()> work) {
        QMetaObject::invokeMethod(
            this,
            [this, work = std::move(work)] {
                if (!m_destroyed && !deferredWhileWaiting(work))
                    work();
            },
            Qt::QueuedConnection);
    });
    m_deviceWatch->start();
    m_powerWatch = std::make_unique<PowerWatch>(this);

    m_created = true;
    // 17.
    if (m_app && m_app->startWorkRequested)
        postToSelf(WMU_FIND_DEVICES);
    return true;
}

bool CMainFrame::createToolBars() {
    const auto& descriptions = ToolBarDescriptions();
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        const ToolBarDescription& d = descriptions[i];
        CNewToolBar* bar = nullptr;
        switch (static_cast<int>(i)) {
        case EditToolBar:
            bar = new CEditToolBar(this, this);
            break;
        case ZoomToolBar:
            bar = new CZoomToolBar(this, this);
            break;
        case TimeBarToolBar:
            bar = new CTimeBarToolBar(this, this);
            break;
        case FindToolBar:
            bar = new CFindToolBar(this, this);
            break;
        default:
            bar = new CNewToolBar(this);
            break;
        }
        bar->setObjectName(QStringLiteral("ToolBar-%1").arg(d.id));
        bar->LoadToolBar(d.smallBitmap, d.buttons, QSize(16, 16));
        bar->setWindowTitle(loadText(d.titleId));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(bar, &CNewToolBar::commandTriggered, this, [this](unsigned id) { OnCommand(id); });
        addToolBar(Qt::TopToolBarArea, bar);
        if (!d.shown)
            bar->hide();
        m_toolBars[i] = bar;
    }
    return true;
}

bool CMainFrame::createDockingBars() {
    // Device button bar, output bar, instrument tree bar, analysis bar.
    m_deviceButtonBar = new CDeviceButtonBar(this, this);
    if (!m_deviceButtonBar->Create(loadText(ids::DeviceButtonBarTitle), this, QSize(80, 60), false, true,
                                   DeviceButtonBarId, kBarWindowStyle))
        return false;
    m_deviceButtonBar->SetBarStyle(m_deviceButtonBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_deviceButtonBar->SetMaxSize(80, 60);
    m_deviceButtonBar->SetMinSize(20, 20);
    m_deviceButtonBar->EnableDocking(CBRS_ALIGN_ANY);
    m_deviceButtonBar->LoadState(DeviceButtonBarState);
    m_deviceButtonBar->DockAt(AFX_IDW_DOCKBAR_BOTTOM);
    WindowMessageSink::instance().addWindow(m_deviceButtonBar);
    if (m_app && m_app->viewSettings)
        m_app->viewSettings->SetDeviceTabsTarget(&WindowMessageSink::instance(),
                                                 WindowMessageSink::targetOf(m_deviceButtonBar));

    m_outputBar = new COutputBar(this, this);
    if (!m_outputBar->Create(loadText(COutputBar::IdsTitle), this, QSize(80, 80), true, true, OutputBarId,
                             kBarWindowStyle))
        return false;
    m_outputBar->SetBarStyle(m_outputBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_outputBar->SetMaxSize(80, 80);
    m_outputBar->SetMinSize(20, 20);
    m_outputBar->EnableDocking(CBRS_ALIGN_ANY);
    m_outputBar->LoadState(OutputBarState);
    m_outputBar->DockAt(AFX_IDW_DOCKBAR_TOP);
    m_outputBar->runDialog = [](QDialog& dialog) { return runModal(dialog, [](QDialog& d) { d.reject(); }); };
    m_outputBar->measurementEdited = [this](int device) {
        CY_WriterView* view = activePane();
        if (!view || !view->isVisible())
            return;
        if (device < 0)
            messageSink()->post(MessageTarget(view), WMU_REFRESH_MEASUREMENTS, 0, 0);
        else
            messageSink()->post(MessageTarget(view), WMU_DEVICE_MEASURE, reinterpret_cast<WParam>(GetDevicePtr(device)),
                                0);
    };
    WindowMessageSink::instance().addWindow(m_outputBar);

    m_treeBar = new CInstrumentTreeBar(this, this);
    if (!m_treeBar->Create(QString::fromLatin1(CInstrumentTreeBar::Title), this, QSize(180, 80), false, true, TreeBarId,
                           kBarWindowStyle))
        return false;
    m_treeBar->SetBarStyle(m_treeBar->GetBarStyle() | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_treeBar->SetMaxSize(180, 80);
    m_treeBar->SetMinSize(31, 20);
    m_treeBar->EnableDocking(CBRS_ALIGN_ANY);
    m_treeBar->LoadState(TreeBarState);
    m_treeBar->DockAt(AFX_IDW_DOCKBAR_LEFT);
    // Lowest of the window's parts, so painted first in a pass of the window's paints: the tree's
    // paint lays its rows out and draws the panes, which the same pass then shows (painted before
    // it, a pane would show its last drawing and be painted again). The bars do not overlap.
    m_treeBar->lower();
    m_treeBar->clientResized = [this] {
        if (CY_WriterView* first = pane(0, 0))
            first->LayoutPaneTrees(false); // a step of a resize: drawn at the next paint
    };

    // The analysis bar: the measurement and spectrum pages; it takes its messages through the route.
    m_analysisBar = new CAnalysisBar(this, this);
    if (!m_analysisBar->Create(loadText(ids::AnalysisBarTitle), this, QSize(180, 180), true, true, AnalysisBarId,
                               kBarWindowStyle))
        return false;
    m_analysisBar->SetBarStyle(m_analysisBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_analysisBar->SetMaxSize(180, 180);
    m_analysisBar->SetMinSize(20, 20);
    m_analysisBar->EnableDocking(CBRS_ALIGN_ANY);
    m_analysisBar->LoadState(AnalysisBarState);
    m_analysisBar->DockAt(AFX_IDW_DOCKBAR_RIGHT);
    WindowMessageSink::instance().addWindow(m_analysisBar);
    return true;
}

bool CMainFrame::createKivaroBarFloating() {
    std::vector<CSizingControlBar*> bars;
    CSizingControlBar::CopyBarList(bars);
    CSizingControlBar* bar = CreateKivaroBar(this, bars);
    if (!bar)
        return false;
    m_kivaroBar = bar;
    if (CKivaroStatus* page = GetKivaroStatusPage())
        WindowMessageSink::instance().addWindow(page);
    if (m_app && m_app->viewSettings)
        m_app->viewSettings->AddDeviceTab(std::string(), bar->windowTitle().toStdString());
    // Floating and hidden, centred on the frame's client area.
    bar->EnableDocking(0);
    const QRect client(mapToGlobal(QPoint(0, 0)), size());
    const QPoint topLeft(std::max(client.center().x() - kKivaroFloatWidth / 2, 0),
                         std::max(client.center().y() - kKivaroFloatHeight / 2, 0));
    bar->FloatAt(topLeft, false);
    return true;
}

void CMainFrame::InitialUpdateFrame() {
    if (!m_splitter)
        return;
    // A document just read from a file hands its view block's scale to the first view that takes
    // it; every other view (and every view of a new document) starts at position 0, first zoom step.
    CY_WriterDoc* document = m_app ? m_app->GetDocument() : nullptr;
    for (int r = 0; r < m_splitter->GetRowCount(); ++r)
        for (int c = 0; c < m_splitter->GetColumnCount(); ++c)
            if (CY_WriterView* view = m_splitter->GetPane(r, c)) {
                view->OnInitialUpdate(document && document->ViewBlockApplied());
                if (document)
                    document->ClearViewBlockApplied();
                view->OnActivateView();
            }
    placeActivityIndicator();
}

void CMainFrame::placeActivityIndicator() {
    if (!m_activity || !m_statusBar)
        return;
    if (m_activity->parentWidget() != m_statusBar) {
        m_activity->setGeometry(m_activity->parentWidget()->contentsRect());
    } else {
        QRect pane;
        if (m_statusBar->GetItemRect(5, pane))
            m_activity->setGeometry(pane);
    }
    m_activity->raise();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (m_activity && watched == m_activity->parentWidget() && event->type() == QEvent::Resize)
        placeActivityIndicator();
    return CNewFrameWnd::eventFilter(watched, event);
}

void CMainFrame::UpdateTitle() {
    QString document;
    if (m_app && !m_app->GetDocumentTitle().empty())
        document = QString::fromStdString(m_app->GetDocumentTitle());
    else
        document = loadText(ids::UntitledDocument) + QStringLiteral(".ywv");
    setWindowTitle(document + QStringLiteral(" - Corvanta"));
    RefreshRecentFileMenu();
}

void CMainFrame::OnTimeUnitChanged() {
    if (auto* zoom = dynamic_cast<CZoomToolBar*>(GetToolBar(ZoomToolBar)))
        zoom->FillComboBox();
    if (auto* edit = dynamic_cast<CEditToolBar*>(GetToolBar(EditToolBar)))
        edit->FillComboBox();
}

void CMainFrame::UpdateToolBarCombos() {
    // The tool bars read the devices: a device set being changed is left alone until it is whole.
    if (corvanta::deviceSetChanging())
        return;
    if (auto* bars = dynamic_cast<CTimeBarToolBar*>(GetToolBar(TimeBarToolBar)))
        bars->OnIdleUpdate();
    if (auto* zoom = dynamic_cast<CZoomToolBar*>(GetToolBar(ZoomToolBar)))
        zoom->OnIdleUpdate();
    if (auto* edit = dynamic_cast<CEditToolBar*>(GetToolBar(EditToolBar)))
        edit->OnIdleUpdate();
    if (auto* find = dynamic_cast<CFindToolBar*>(GetToolBar(FindToolBar)))
        find->OnIdleUpdate();
    updateStatusIndicators();
}

void CMainFrame::updateStatusIndicators() {
    if (!m_statusBar)
        return;
    const CY_WriterView* view = activePane();
    m_statusBar->SetPaneText(3, view && view->insertMode() ? QStringLiteral("Ins") : QStringLiteral("Ovr"));
    m_statusBar->SetPaneText(4, QStringLiteral("Mixed Signal Oscilloscope"));
}

// ---- Shut-down --------------------------------------------------------------------------------------------

bool CMainFrame::DestroyWindow() {
    if (m_destroyed || !m_created)
        return false;
    m_destroyed = true;
    m_runStateTimer.stop();
    m_idleTimer.stop();
    if (m_deviceWatch)
        m_deviceWatch->stop();
    m_powerWatch.reset();
    SaveBarLayout(BarLayoutName);

    // No render worker may be inside a store while the devices go, and no tree may hold their
    // labels (the waits of a removal let paints through).
    m_renderChain.abortEvent().set();
    quiesceRenderWorkers();
    DropTreeRows();
    std::vector<CSizingControlBar*> closed;
    CloseAllDeviceCtrlBar(closed);
    if (m_treeBar && !closed.empty())
        m_treeBar->RemoveFromBarList(closed);
    WindowMessageSink& sink = WindowMessageSink::instance();
    if (CKivaroStatus* page = GetKivaroStatusPage())
        sink.removeWindow(page);
    if (CSizingControlBar* bar = CloseKivaroBar(); bar && m_treeBar)
        m_treeBar->RemoveFromBarList({bar});
    m_kivaroBar = nullptr;
    if (m_app && m_app->viewSettings) {
        m_app->viewSettings->RemoveDeviceTabsFrom(0, false);
        m_app->viewSettings->SetDeviceTabsTarget(nullptr, {});
    }
    if (m_analysisBar)
        m_analysisBar->SaveState(AnalysisBarState);
    if (m_treeBar)
        m_treeBar->SaveState(TreeBarState);
    if (m_outputBar)
        m_outputBar->SaveState(OutputBarState);
    if (m_deviceButtonBar)
        m_deviceButtonBar->SaveState(DeviceButtonBarState);

    m_activityTimer.stop();
    sink.removeWindow(this);
    if (m_deviceButtonBar)
        sink.removeWindow(m_deviceButtonBar);
    if (m_outputBar)
        sink.removeWindow(m_outputBar);
    if (m_analysisBar)
        sink.removeWindow(m_analysisBar);
    if (CKivaroApp::instance().mainWindow() == target())
        CKivaroApp::instance().setMessageSink(nullptr, {}, {});
    if (ModuleHost::mainWindow() == target())
        ModuleHost::setMessageSink(nullptr, MessageTarget{});
    SetKivaroModalRunner({});
    finder::setModalRunner({});
    finder::setMessageBoxHandler({});
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // In the middle of a wait (a calibration, a document being read or written) the close waits its
    // turn. It then goes as a close request goes: the windows opened meanwhile (the procedure's
    // closing message) are ended first and have returned to their callers before the window goes.
    if (!m_destroyed && DeferCloseRequest()) {
        event->ignore();
        return;
    }
    // The placement saved at the close is the one the window has as the close begins: bringing a
    // minimised window back changes its state on the way, and the reports of that change may come
    // in any time after.
    if (m_placementAtClose.isEmpty())
        m_placementAtClose = corvanta::shell::placementOf(*this, m_stateFromReport, m_normalBehindMaximised);
    // Back as it was (a maximised window maximised) for the question about the changes.
    CY_WriterApp::RestoreMinimised(*this);
    // Every device stops, and a modified document is offered for saving: Cancel keeps the window.
    if (!m_app) {
        Stop_All_Device();
    } else if (!m_destroyed) {
        bool closing = false;
        {
            const QScopedValueRollback asking(m_askingToClose, true);
            closing = m_app->SaveModifiedDocument();
        }
        if (!closing) {
            m_placementAtClose.clear(); // the window stays, and may move before the next close
            event->ignore();
            return;
        }
    }
    CNewFrameWnd::closeEvent(event);
    if (event->isAccepted())
        DestroyWindow();
}

// ---- System events ---------------------------------------------------------------------------------------

void CMainFrame::showEvent(QShowEvent* event) {
    CNewFrameWnd::showEvent(event);
    if (m_floatingAfterShow.empty())
        return;
    // The show event comes before the window's own map request: the bars are mapped after it, so
    // that the window manager finds their owner mapped and keeps them above it.
    QMetaObject::invokeMethod(this, &CMainFrame::ShowHeldFloatingBars, Qt::QueuedConnection);
}

void CMainFrame::changeEvent(QEvent* event) {
    CNewFrameWnd::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // A report of the window system's (or a state it is known to hold already), or the program's
    // own request.
    m_stateFromReport = event->spontaneous() || static_cast<QWindowStateChangeEvent*>(event)->isOverride();
    // A maximised window keeps the normal geometry it had before: the one to come back to.
    if ((windowState() & Qt::WindowMaximized) && !(windowState() & Qt::WindowFullScreen))
        m_normalBehindMaximised = normalGeometry();
    if (!isMinimized())
        return;
    // Not minimised while a device's control bar or the device manager's bar is shown.
    if (DeviceCtrlBarIsVisible() || KivaroBarIsVisible()) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        setWindowState(before & ~Qt::WindowMinimized);
    }
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    CNewFrameWnd::resizeEvent(event);
    if (isVisible())
        placeActivityIndicator();
    RecalcLayout();
}

void CMainFrame::mousePressEvent(QMouseEvent* event) {
    setFocus();
    CNewFrameWnd::mousePressEvent(event);
}

// ---- Timers ----------------------------------------------------------------------------------------------

void CMainFrame::OnRunStateTimer() {
    if (corvanta::deviceSetChanging())
        return;
    if (m_app) {
        m_app->AllDevicesRunStatus = Get_All_Device_Run_Status();
        m_app->HaveDevices = GetTotalDeviceSize() > 0 ? 1 : 0;
    }
    OnDeviceRunsEnded();
    UpdateToolBarCommands();
}

void CMainFrame::OnActivityTimer() {
    if (!m_activity)
        return;
    if (m_app && m_app->AllDevicesRunStatus)
        m_activity->StepIt();
    else
        m_activity->SetPos(0);
}

// ---- Commands --------------------------------------------------------------------------------------------

bool CMainFrame::CanHandleCommand(unsigned id) const {
    const bool haveDevices = m_app && m_app->HaveDevices;
    switch (id) {
    case cmd::PrintSetupSheet:
    case cmd::PropertySetup:
    case cmd::CaptureTool:
    case cmd::DeviceManagerBar:
    case cmd::AnalysisBar:
    case cmd::OutputBar:
    case cmd::FindToolBar:
    case cmd::ZoomToolBar:
    case cmd::TimeBarToolBar:
    case cmd::DeviceToolBar:
    case cmd::DeviceControlBar:
    case cmd::FindDevices:
    case cmd::ManagerAndControlBar:
    case cmd::LargeButtons:
    case cmd::ArrangeToolBars:
        return true;
    case cmd::RunAll:
    case cmd::StopAll:
    case cmd::SuspendAll:
    case cmd::ResumeAll:
    case cmd::RemoveDevice:
        return haveDevices;
    case cmd::Unsplit:
        return m_splitter && (m_splitter->GetRowCount() > 1 || m_splitter->GetColumnCount() > 1);
    case cmd::ViewSettings:
        return activePane() != nullptr;
    case cmd::EditToolBar:
        return false; // the edit toolbar cannot be shown
    case cmd::TimeBarMenu:
        return m_app && m_app->viewSettings && m_app->viewSettings->GetTimeBarCount() > 0;
    case cmd::PatternFile:
        return m_app && m_app->viewSettings && m_app->viewSettings->GetFindType() == 8;
    case cmd::FindNext:
    case cmd::FindPrevious:
    case cmd::PatternFinder:
        return activePane() != nullptr;
    case cmd::FilePrint:
    case cmd::FilePrintPreview:
        return m_app && m_app->OnUpdateFilePrint() && (printPane() || m_analysisBar);
    default:
        if (isPaneCommand(id)) {
            const CY_WriterView* view = activePane();
            return view && view->IsCommandEnabled(static_cast<int>(id));
        }
        return m_app && m_app->HandlesCommand(id);
    }
}

bool CMainFrame::OnCommand(unsigned id) {
    // Every command waits until no wait is in progress on this thread: none of them is needed to
    // end one, and several (New, Open, Save, Remove Device, Exit) would pull the document or a
    // device from under it.
    if (deferredWhileWaiting([this, id] { OnCommand(id); }))
        return true;
    switch (id) {
    case cmd::PrintSetupSheet:
        OnPrintSetup();
        return true;
    case cmd::PropertySetup:
        OnPropertySetup();
        return true;
    case cmd::ViewSettings:
        if (CY_WriterView* view = activePane())
            view->OnCommand(static_cast<int>(cmd::ViewSettings));
        return true;
    case cmd::CaptureTool:
        OnCaptureTool();
        return true;
    case cmd::DeviceManagerBar:
        KivaroBarShowBar();
        return true;
    case cmd::AnalysisBar:
        if (m_analysisBar)
            m_analysisBar->ShowOrCreate(this);
        return true;
    case cmd::OutputBar:
        if (m_outputBar)
            m_outputBar->Toggle(this);
        return true;
    case cmd::FindToolBar:
        toggleToolBar(FindToolBar);
        return true;
    case cmd::ZoomToolBar:
        toggleToolBar(ZoomToolBar);
        return true;
    case cmd::EditToolBar:
        return true; // cannot be shown
    case cmd::TimeBarToolBar:
        toggleToolBar(TimeBarToolBar);
        return true;
    case cmd::DeviceToolBar:
        toggleToolBar(DeviceToolBar);
        return true;
    case cmd::RunAll:
        postToSelf(WMU_RUN_ALL_DEVICES);
        return true;
    case cmd::StopAll:
        postToSelf(WMU_STOP_ALL_DEVICES);
        return true;
    case cmd::DeviceControlBar:
        DeviceCtrlBarShowBar(-1);
        return true;
    case cmd::SuspendAll:
        Suspend_All_Device();
        return true;
    case cmd::ResumeAll:
        Resume_All_Device();
        return true;
    case cmd::FindDevices:
        postToSelf(WMU_FIND_DEVICES);
        return true;
    case cmd::RemoveDevice:
        RemoveDeviceTreeSelDevice();
        return true;
    case cmd::ManagerAndControlBar:
        KivaroBarShowBar();
        DeviceCtrlBarShowBar(-1);
        return true;
    case cmd::LargeButtons:
        ToggleLargeButtons();
        return true;
    case cmd::Unsplit:
        if (m_splitter)
            m_splitter->Unsplit();
        return true;
    case cmd::ArrangeToolBars:
        ArrangeToolBars(true);
        ArrangeToolBars(false);
        return true;
    case cmd::FilePrint:
        OnFilePrint();
        return true;
    case cmd::FilePrintPreview:
        OnFilePrintPreview();
        return true;
    case cmd::PatternFile:
        if (auto* find = dynamic_cast<CFindToolBar*>(GetToolBar(FindToolBar)))
            find->ChooseConditionFile();
        return true;
    case cmd::FindNext:
    case cmd::FindPrevious:
        // What the find toolbar's combos show, even a text typed there a moment ago.
        if (auto* find = dynamic_cast<CFindToolBar*>(GetToolBar(FindToolBar)); find && !find->ApplyTypedTexts())
            return true;
        [[fallthrough]];
    case cmd::PatternFinder:
        if (CY_WriterView* view = activePane())
            view->OnFindCommand(static_cast<int>(id));
        return true;
    default:
        break;
    }
    if (isPaneCommand(id)) {
        if (CY_WriterView* view = activePane(); view && view->IsCommandEnabled(static_cast<int>(id)))
            view->OnCommand(static_cast<int>(id));
        return true;
    }
    if (m_app && m_app->OnCommand(id))
        return true;
    return CNewFrameWnd::OnCommand(id);
}

void CMainFrame::OnUpdateCommand(unsigned id, QAction* action) {
    const auto check = [action](bool on) {
        action->setCheckable(true);
        action->setChecked(on);
    };
    action->setEnabled(CanHandleCommand(id));
    if (bool enabled = false; SignalCommandState(id, &enabled)) {
        action->setEnabled(enabled);
        return;
    }
    switch (id) {
    case cmd::DeviceManagerBar:
        check(KivaroBarIsVisible() != 0);
        break;
    case cmd::AnalysisBar:
        check(m_analysisBar && m_analysisBar->IsWindow() && m_analysisBar->isVisible());
        break;
    case cmd::OutputBar:
        check(m_outputBar && m_outputBar->IsWindow() && m_outputBar->isVisible());
        break;
    case cmd::FindToolBar:
        check(m_toolBars[FindToolBar] && m_toolBars[FindToolBar]->isVisible());
        break;
    case cmd::ZoomToolBar:
        check(m_toolBars[ZoomToolBar] && m_toolBars[ZoomToolBar]->isVisible());
        break;
    case cmd::TimeBarToolBar:
        check(m_toolBars[TimeBarToolBar] && m_toolBars[TimeBarToolBar]->isVisible());
        break;
    case cmd::DeviceToolBar:
        check(m_toolBars[DeviceToolBar] && m_toolBars[DeviceToolBar]->isVisible());
        break;
    case cmd::DeviceControlBar:
        check(DeviceCtrlBarIsVisible() != 0);
        break;
    default:
        if (const CY_WriterView* view = activePane();
            view && isPaneCommand(id) && id != 32774 && id != 32775 && id != 32781)
            check(view->IsCommandChecked(static_cast<int>(id)));
        break;
    }
}

bool CMainFrame::SignalCommandState(unsigned id, bool* enabled) const {
    const CInstrumentTreeCtrl* tree = m_treeBar ? m_treeBar->GetTree(0) : nullptr;
    return tree && corvanta::SignalCommandState(tree->model(), id, enabled);
}

void CMainFrame::UpdateToolBarCommands() {
    for (CNewToolBar* bar : m_toolBars) {
        if (!bar)
            continue;
        for (QAction* action : bar->actions())
            if (const unsigned id = CNewMenu::CommandId(action))
                OnUpdateCommand(id, action);
    }
}

void CMainFrame::toggleToolBar(int index) {
    CNewToolBar* bar = GetToolBar(index);
    if (!bar)
        return;
    bar->setVisible(!bar->isVisible());
    RecalcLayout();
}

void CMainFrame::OnPrintSetup() {
    if (!m_app || !m_app->viewSettings)
        return;
    PrinterOrientationAccess printer;
    printer.isLandscape = [this] { return m_app->IsPrinterLandscape() != 0; };
    printer.setLandscape = [this](bool landscape) { m_app->SetPrinterOrientation(landscape ? 1 : 0); };
    CYPrintSetup sheet(QStringLiteral("Print Setup"), this, 0, *m_app->viewSettings, std::move(printer));
    runModal(sheet, [](QDialog& d) { d.reject(); });
}

void CMainFrame::OnPropertySetup() {
    CDeviceSelectDlg dialog(this);
    if (QTreeWidgetItem* first = dialog.list()->topLevelItem(0)) // OK at once takes the first device
        dialog.list()->setCurrentItem(first);
    if (runModal(dialog, [](QDialog& d) { d.reject(); }) != QDialog::Accepted || dialog.GetChoice() < 0)
        return;
    CProperty sheet(QString::fromLatin1(CProperty::Title), this, 0, 1, dialog.GetChoice(), this,
                    deviceManagerSettingsTexts());
    runModal(sheet, [](QDialog& d) { d.reject(); });
}

void CMainFrame::OnCaptureTool() {
    repaint();
    // From the program's own folder: a program of that name elsewhere on the search path is never
    // started in its place. The tool answers only through the clipboard; nobody waits for it.
    const QString tool = QString::fromStdString(siblingProgramPath("Snaptor"));
    if (!QProcess::startDetached(tool, {}) && m_app)
        m_app->ShowInputErrorBox(ids::CaptureToolFailed, QStringLiteral("Snaptor"));
}

void CMainFrame::RefreshRecentFileMenu() {
    if (!m_app)
        return;
    std::vector<std::string> names = m_app->recentFiles.Names();
    if (m_recentFirst && !names.empty() && names == m_recentShown && m_recentFirst->text() == recentEntryText(0, names))
        return;
    QAction* first = FindMenuCommand(cmd::FileMruFirst);
    m_recentFirst = nullptr;
    if (!first)
        return;
    QMenu* menu = nullptr;
    for (QAction* action : GetDefaultMenu()->actions())
        if (action->menu() && action->menu()->actions().contains(first))
            menu = action->menu();
    if (!menu)
        return;
    // Drop the entries of the last refresh, keep the first as the place holder.
    for (QAction* action : menu->actions()) {
        const unsigned id = CNewMenu::CommandId(action);
        if (action != first && id > cmd::FileMruFirst && id < cmd::FileMruFirst + 4) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    if (names.empty()) {
        first->setText(loadText(20009));
        first->setEnabled(false);
        return;
    }
    QAction* after = first;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString text = recentEntryText(i, names);
        if (i == 0) {
            first->setText(text);
            first->setEnabled(true);
            continue;
        }
        auto* action = new QAction(text, menu);
        action->setData(cmd::FileMruFirst + static_cast<unsigned>(i));
        const QList<QAction*> all = menu->actions();
        const int at = static_cast<int>(all.indexOf(after));
        menu->insertAction(at + 1 < all.size() ? all[at + 1] : nullptr, action);
        after = action;
    }
    m_recentShown = std::move(names);
    m_recentFirst = first;
}

void CMainFrame::RefreshTimeBarMenu() {
    if (isMinimized())
        return;
    QAction* entry = FindMenuCommand(cmd::TimeBarMenu);
    if (!entry)
        return;
    const int count = m_app && m_app->viewSettings ? m_app->viewSettings->GetTimeBarCount() : 0;
    if (count == 0) {
        if (m_timeBarMenu) {
            entry->setMenu(nullptr);
            delete m_timeBarMenu;
            m_timeBarMenu = nullptr;
        }
        entry->setEnabled(false);
        return;
    }
    if (!m_timeBarMenu) {
        m_timeBarMenu = new CNewMenu(this);
        connect(m_timeBarMenu, &QMenu::triggered, this, [this](QAction* action) {
            if (const unsigned id = CNewMenu::CommandId(action))
                OnCommand(id);
        });
        if (!entry->text().isEmpty())
            entry->setMenu(m_timeBarMenu);
    }
    if (m_timeBarMenu->actions().size() != count) {
        m_timeBarMenu->clear();
        for (int i = 0; i < count; ++i) {
            const unsigned id = 151 + static_cast<unsigned>(i);
            m_timeBarMenu->AppendMenuA(CNewMenu::MF_STRING, id, loadText(id));
        }
    }
    entry->setEnabled(true);
}
