// The main frame's messages: devices found, run, stopped and removed, captures rendered, tabs and
// trees kept in step with the device list.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/AnalysisBar.h"
#include "shell/DeviceButtonBar.h"
#include "shell/DeviceTabCtrl.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/ModalWindows.h"
#include "shell/OutputBar.h"
#include "shell/ShellStringIds.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/WindowMessageSink.h"
#include "shell/YWriterApp.h"

#include "controls/SCBMiniDockFrameWnd.h"
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "display/DisplayGate.h"
#include "display/InstrumentTreeCtrl.h"
#include "display/RenderJob.h"
#include "display/Y_WriterView.h"
#include "kernel/Event.h"
#include "kit/SignalLabel.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"
#include "ui/KivaroBarExports.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

using namespace corvanta;

namespace {

// The wait cursor for the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The block's index in the device list; -1 when it is not listed (its device was removed).
int listedIndexOf(const SharedMemControlHandle* handle) {
    const int count = GetTotalDeviceSize();
    for (int i = 0; i < count; ++i)
        if (GetDevicePtr(i) == handle)
            return i;
    return -1;
}

bool isListedDevice(const SharedMemControlHandle* handle) {
    return handle && listedIndexOf(handle) >= 0;
}

// The device a capture or run-start message names, by its control block: its index in the list as
// it is now, a removal meanwhile having renumbered the devices after it. -1 for a block no longer
// listed: its removal stopped its threads, and nothing waits for the message. (A removed block's
// memory is kept until the messages queued before its removal have been delivered, so the address
// names no other device meanwhile.)
int deviceOfMessage(qlonglong lParam) {
    const auto* block = reinterpret_cast<const SharedMemControlHandle*>(static_cast<std::uintptr_t>(lParam));
    return block ? listedIndexOf(block) : -1;
}

} // namespace

namespace {
// How often the queue of waiting requests looks whether the wait has ended (the wait lets this
// timer run).
constexpr int kDeferredRetryMs = 20;
} // namespace

qlonglong CMainFrame::windowMessage(uint message, qulonglong wParam, qlonglong lParam) {
    if (m_destroyed)
        return 0;
    // Devices are being made and read from a document (the message came through one of its waits):
    // the messages are handled, in their order, once the device set is whole again.
    if (corvanta::deviceSetChanging()) {
        // A capture or run start of a device already removed goes now: by the time the set is
        // whole, its block's memory may have gone to a device being made, which it would then name.
        const bool namesADevice = message == WMU_DEVICE_NEW_DATA || message == WMU_DEVICE_RUN_STARTED;
        if (namesADevice && deviceOfMessage(lParam) < 0) {
            if (message == WMU_DEVICE_NEW_DATA)
                ++m_newDataMessages;
            return 0;
        }
        defer([this, message, wParam, lParam] { windowMessage(message, wParam, lParam); });
        return 0;
    }
    switch (message) {
    case WMU_DEVICE_NEW_DATA: {
        ++m_newDataMessages;
        const int device = deviceOfMessage(lParam);
        if (device < 0)
            break;
        if (m_newDataByDevice.size() <= static_cast<std::size_t>(device))
            m_newDataByDevice.resize(static_cast<std::size_t>(device) + 1);
        ++m_newDataByDevice[static_cast<std::size_t>(device)];
        OnDeviceNewData(device);
        break;
    }
    case WMU_RENDER_JOB_DONE:
        onRenderJobDone(reinterpret_cast<RenderJobStruct*>(static_cast<std::uintptr_t>(wParam)));
        break;
    case WMU_DEVICE_RUN_STARTED:
        if (const int device = deviceOfMessage(lParam); device >= 0)
            OnDeviceRunStarted(device);
        break;
    case WMU_DEVICE_SETTING_CHANGED:
        OnDeviceSettingChanged(static_cast<int>(wParam));
        break;
    case WMU_FIND_DEVICES:
    case WMU_REMOVE_DEVICE:
    case WMU_RUN_ALL_DEVICES:
    case WMU_STOP_ALL_DEVICES:
        // They change the device list or start and stop every device: not in the middle of a wait
        // (a save, a procedure, Run All or Stop All itself), as the window's commands do.
        if (deferredWhileWaiting([this, message, wParam, lParam] { windowMessage(message, wParam, lParam); }))
            break;
        if (message == WMU_FIND_DEVICES)
            OnFindDevices();
        else if (message == WMU_REMOVE_DEVICE)
            OnRemoveDevice(static_cast<int>(wParam));
        else if (message == WMU_RUN_ALL_DEVICES)
            OnRunAllDevices();
        else
            OnStopAllDevices();
        break;
    case WMU_DEVICE_TREE_SELCHANGED:
        if (m_analysisBar)
            m_analysisBar->OnAnalysisRefresh(-1);
        break;
    case WMU_SHOW_DEVICE_BAR:
        DeviceCtrlBarShowBar(static_cast<int>(static_cast<std::intptr_t>(wParam)));
        break;
    case WMU_SHOW_KIVARO_BAR:
        KivaroBarShowBar();
        break;
    case WMU_DEVICE_NAME_CHANGED:
        if (m_deviceButtonBar)
            messageSink()->post(MessageTarget(static_cast<const QObject*>(m_deviceButtonBar)), WMU_DEVICE_NAME_CHANGED,
                                0, 0);
        break;
    case WMU_SIGNAL_TREES_REFRESH:
        OnSignalTreesRefresh(static_cast<int>(wParam));
        break;
    case WMU_ZOOM_ALL_TO_FIT:
        OnZoomAllToFit();
        break;
    case WMU_OUTPUT_BAR_REFRESH:
        if (m_outputBar)
            m_outputBar->windowMessage(message, 0, 0);
        break;
    case WMU_SET_TIME_PER_DIV:
        OnSetTimePerDiv(
            static_cast<std::int64_t>(joinWords64(static_cast<WParam>(wParam), static_cast<LParam>(lParam))));
        break;
    default:
        break;
    }
    return 0;
}

void CMainFrame::OnDeviceNewData(int device) {
    // An announcement that comes after the device stopped waiting for it (a stop that waited for
    // the device's thread on this thread, or a wait that timed out) finds the store idle, Done
    // already set: there is nothing to hand back, and nothing went wrong.
    SharedMemControlHandle* d = GetDevicePtr(device);
    if (d && d->hDoneEvent && d->hDoneEvent->wait(0)) {
        d->hDoneEvent->set();
        ++m_staleNewData;
        return;
    }
    // A device being removed (its threads stop while messages flow): its capture is not drawn, and
    // its thread is told at once that it may go on to its end.
    if (d && d->Leaving) {
        if (d->hDoneEvent)
            d->hDoneEvent->set();
        ++m_staleNewData;
        return;
    }
    m_renderChain.OnDeviceNewData(device);
}

void CMainFrame::onRenderJobDone(RenderJobStruct* job) {
    if (!job)
        return;
    // A job of a device removed meanwhile (its store is gone) or whose removal has begun: the chain
    // draws no further pane of it, and a store still listed is given back.
    const bool gone = job->device && !isListedDevice(job->device);
    if (gone || (job->device && job->device->Leaving)) {
        if (job->memoryDcLock && job->memoryDcLock->wait(-1))
            job->memoryDcLock->set();
        m_renderChain.abandon(gone ? nullptr : job->device);
        delete job;
        return;
    }
    m_renderChain.OnRenderJobDone(job);
}

void CMainFrame::quiesceRenderWorkers() {
    if (!m_splitter)
        return;
    for (int r = 0; r < m_splitter->GetRowCount(); ++r)
        for (int c = 0; c < m_splitter->GetColumnCount(); ++c)
            if (CY_WriterView* view = m_splitter->GetPane(r, c); view && view->LockMemoryDC())
                view->UnlockMemoryDC();
}

bool CMainFrame::requestsWait() const {
    // Behind requests that wait already, so that they keep their order; while the queue runs its
    // requests go on unless a new wait began.
    return corvanta::insideDispatchingWait() || (!m_deferred.empty() && !m_runningDeferred);
}

bool CMainFrame::deferredWhileWaiting(std::function<void()> again) {
    if (!requestsWait())
        return false;
    defer(std::move(again));
    return true;
}

bool CMainFrame::DeferCloseRequest() {
    if (!requestsWait())
        return false;
    if (!closeQueued())
        defer([this] { m_app ? m_app->CloseOnRequest() : static_cast<void>(close()); }, true);
    return true;
}

void CMainFrame::DropCloseRequest() {
    // A run of the queue holds its front entry only until it has asked for the next window's end.
    std::erase_if(m_deferred, [](const Deferred& request) { return request.close; });
}

bool CMainFrame::closeQueued() const {
    return std::any_of(m_deferred.begin(), m_deferred.end(), [](const Deferred& request) { return request.close; });
}

void CMainFrame::defer(std::function<void()> again, bool close) {
    m_deferred.push_back({std::move(again), shell::ModalWindows::loopLevel(), close});
    if (!m_deferredTimer.isActive())
        m_deferredTimer.start(kDeferredRetryMs);
}

void CMainFrame::runDeferred() {
    ++m_deferredRounds;
    if (m_destroyed) {
        m_deferred.clear();
        return;
    }
    if (m_runningDeferred || corvanta::insideDispatchingWait() || corvanta::deviceSetChanging()) {
        m_deferredTimer.start(kDeferredRetryMs);
        return;
    }
    m_runningDeferred = true;
    while (!m_deferred.empty() && !m_destroyed) {
        if (m_askingToClose || (m_app && m_app->ClosingOnRequest())) {
            m_deferredTimer.start(kDeferredRetryMs);
            break;
        }
        Deferred& next = m_deferred.front();
        if (!next.close && shell::ModalWindows::openSince(next.loopLevel)) {
            if (closeQueued() && m_app)
                m_app->EndNextModalWindow();
            m_deferredTimer.start(kDeferredRetryMs);
            break;
        }
        std::function<void()> again = std::move(next.again);
        m_deferred.pop_front();
        again(); // may itself wait, and requests made meanwhile join the queue
    }
    m_runningDeferred = false;
    if (m_destroyed)
        m_deferred.clear();
}

bool CMainFrame::waitGate(const char* tag) {
    if (displayGate()->wait(-1))
        return true;
    showWaitError(tag);
    return false;
}

void CMainFrame::forEachVisiblePane(const std::function<void(CY_WriterView*)>& call) const {
    if (!m_splitter)
        return;
    for (int r = 0; r < m_splitter->GetRowCount(); ++r)
        for (int c = 0; c < m_splitter->GetColumnCount(); ++c)
            if (CY_WriterView* view = m_splitter->GetPane(r, c); view && view->isVisible())
                call(view);
}

// ---- Finding, adding and removing devices ------------------------------------------------------------

void CMainFrame::OnFindDevices() {
    ++m_findDevicesRequests;
    WaitCursor wait;
    std::vector<SharedMemControlHandle*> found;
    if (!FindAllDevice(found)) {
        if (m_app)
            m_app->ShowInfoBox(shell::ids::NoDevicesFound, QString());
        return;
    }
    if (!waitGate("ShowLogicWaveEvent15"))
        return;
    std::vector<CSizingControlBar*> bars;
    CSizingControlBar::CopyBarList(bars);
    for (int i = 0; i < GetTotalDeviceSize(); ++i)
        createDeviceBar(i, bars);
    ReloadBarLayout();
    if (m_app && m_app->viewSettings && m_app->viewSettings->GetAutoDockDeviceBar())
        AutoDockDeviceBar(this, 1);
    RefreshDeviceTabsAndTrees(true);
    displayGate()->set();
    if (m_app)
        m_app->HaveDevices = GetTotalDeviceSize() > 0 ? 1 : 0;
}

CSizingControlBar* CMainFrame::createDeviceBar(int index, std::vector<CSizingControlBar*>& bars) {
    CSizingControlBar* bar = CreateDeviceCtrlDialog(index, this, bars, 2);
    if (!bar)
        return nullptr;
    CSizingControlBar::AddToBarList(bar);
    // The device's threads reach its pages only through the program's route (run/stop, force
    // trigger, a finished single capture, moved cursors): every window of the bar that takes
    // messages is entered there. A window leaves the route when it is destroyed.
    shell::WindowMessageSink& sink = shell::WindowMessageSink::instance();
    for (QObject* child : bar->findChildren<QObject*>())
        if (child->metaObject()->indexOfMethod("windowMessage(uint,qulonglong,qlonglong)") >= 0)
            sink.addWindow(child);
    return bar;
}

void CMainFrame::CreateDeviceBars() {
    if (!waitGate("ShowLogicWaveEvent15"))
        return;
    for (int i = 0; i < GetTotalDeviceSize(); ++i) {
        std::vector<CSizingControlBar*> bars;
        CSizingControlBar::CopyBarList(bars);
        createDeviceBar(i, bars);
    }
    ReloadBarLayout();
    if (m_app && m_app->viewSettings && m_app->viewSettings->GetAutoDockDeviceBar())
        AutoDockDeviceBar(this, 1);
    RefreshDeviceTabsAndTrees(true);
    displayGate()->set();
}

void CMainFrame::ResetDeviceTabs() {
    if (m_treeBar && m_treeBar->GetTabCtrl())
        m_treeBar->GetTabCtrl()->DeleteAllItems();
    if (m_app && m_app->viewSettings)
        m_app->viewSettings->RemoveDeviceTabsFrom(1, true);
    if (m_treeBar) {
        m_treeBar->AddDeviceTab(QStringLiteral("All"), nullptr);
        for (int i = 0; i < m_treeBar->GetTreeCount(); ++i)
            m_treeBar->GetTree(i)->DeleteAllItems();
    }
}

void CMainFrame::DropTreeRows() {
    if (m_treeBar)
        for (int i = 0; i < m_treeBar->GetTreeCount(); ++i)
            m_treeBar->GetTree(i)->DeleteAllItems();
}

void CMainFrame::RemoveAllDevices() {
    if (!waitGate("ShowLogicWaveEvent16"))
        return;
    CViewSettings* settings = m_app ? m_app->viewSettings : nullptr;
    for (int d = 0; d < GetTotalDeviceSize(); ++d)
        for (int i = 0; i < GetDeviceAutoCalResultSize(d); ++i)
            if (settings)
                settings->ReleaseAutoCalResult(GetDeviceAutoCalResultSPtr(d, i));
    if (m_analysisBar)
        m_analysisBar->OnAnalysisRefresh(-1);
    // No render worker may still read a store that goes, and no tree a label that goes: the waits
    // of a device's removal let paints through, and a tree that paints a row writes its label.
    quiesceRenderWorkers();
    DropTreeRows();
    std::vector<CSizingControlBar*> closed;
    CloseAllDeviceCtrlBar(closed);
    if (m_treeBar && !closed.empty())
        m_treeBar->RemoveFromBarList(closed);
    ResetDeviceTabs();
    if (m_app)
        m_app->HaveDevices = 0;
    displayGate()->set();
    RedrawAllPanes();
}

void CMainFrame::RefreshDeviceTabsAndTrees(bool fill) {
    CDeviceTabCtrl* tabs = m_treeBar ? m_treeBar->GetTabCtrl() : nullptr;
    if (!tabs)
        return;
    CViewSettings* settings = m_app ? m_app->viewSettings : nullptr;
    const int devices = GetTotalDeviceSize();
    if (tabs->count() != devices + 1) {
        const int start = tabs->count() >= 2 ? tabs->count() - 1 : 0;
        for (int d = start; d < devices; ++d) {
            SharedMemControlHandle* device = GetDevicePtr(d);
            if (!device)
                continue;
            m_treeBar->AddDeviceTab(QString::fromStdString(device->strSketchName), device);
            if (settings)
                settings->AddDeviceTab(device->strSketchName, device->strShowName);
            if (!fill)
                continue;
            for (int t = 0; t < m_treeBar->GetTreeCount(); ++t) {
                CInstrumentTreeCtrl* tree = m_treeBar->GetTree(t);
                tree->InsertDeviceItems(d, device->SignalLabelArray);
                tree->hCursorOffsetsRequest.set();
                tree->update();
            }
            Q_EMIT m_treeBar->treesFilled(d);
        }
    }
    tabs->setCurrentIndex(0);
    if (settings)
        settings->SetDeviceTabIndex(0);
    if (fill)
        for (int t = 0; t < m_treeBar->GetTreeCount(); ++t)
            m_treeBar->GetTree(t)->SyncPaneRows();
}

void CMainFrame::OnRemoveDevice(int index) {
    if (index < 0 || index >= GetTotalDeviceSize())
        return;
    if (!waitGate("ShowLogicWaveEvent16"))
        return;
    CViewSettings* settings = m_app ? m_app->viewSettings : nullptr;
    // The device's tab and its items in every tree.
    if (m_treeBar) {
        if (CDeviceTabCtrl* tabs = m_treeBar->GetTabCtrl(); tabs && index + 1 < tabs->count())
            tabs->removeTab(index + 1);
        for (int t = 0; t < m_treeBar->GetTreeCount(); ++t) {
            CInstrumentTreeCtrl* tree = m_treeBar->GetTree(t);
            std::vector<TreeItem*> doomed;
            for (const auto& item : tree->model().topLevel())
                if (item->device == index || (item->label && item->label->DeviceIndex == index))
                    doomed.push_back(item.get());
            tree->DeleteItems(doomed);
        }
    }
    if (settings)
        settings->RemoveDeviceTab(index + 1);
    // Results of the device shown in the automatic-measurement list.
    for (int i = 0; i < GetDeviceAutoCalResultSize(index); ++i)
        if (settings)
            settings->ReleaseAutoCalResult(GetDeviceAutoCalResultSPtr(index, i));
    if (m_analysisBar)
        m_analysisBar->OnAnalysisRefresh(-1);

    // No render worker may still read the device's store.
    quiesceRenderWorkers();
    if (CSizingControlBar* bar = RemoveDevice(index); bar && m_treeBar)
        m_treeBar->RemoveFromBarList({bar});
    // Later devices moved down one place: so do their tree items. Their rows move up into the
    // removed device's place: each tree lays its rows out again now (which writes the labels' rows
    // and redraws its panes), so that no pane keeps the removed rows or capture until the next
    // click on a tree.
    if (m_treeBar)
        for (int t = 0; t < m_treeBar->GetTreeCount(); ++t) {
            CInstrumentTreeCtrl* tree = m_treeBar->GetTree(t);
            tree->model().forEach([](TreeItem* item) {
                if (item->label)
                    item->device = item->label->DeviceIndex;
            });
            tree->hCursorOffsetsRequest.set();
            tree->repaint();
        }
    DeviceCtrlBarShowBar(-1);
    RedrawAllPanes();
    if (GetTotalDeviceSize() == 0 && m_app)
        m_app->ResetToUntitledDocument();
    if (m_app)
        m_app->HaveDevices = GetTotalDeviceSize() > 0 ? 1 : 0;
    displayGate()->set();
}

void CMainFrame::OnRunAllDevices() {
    // Each instrument opens, powers and programs itself on its own thread before it reports that it
    // runs, one after another: the window goes on with its messages meanwhile (the captures of the
    // instruments started first among them).
    corvanta::SleepFlowScope starting(corvanta::WaitFlow::Messages);
    Run_All_Device();
    if (m_app)
        m_app->AllDevicesRunStatus = Get_All_Device_Run_Status();
}

void CMainFrame::OnStopAllDevices() {
    Stop_All_Device();
    if (m_app)
        m_app->AllDevicesRunStatus = Get_All_Device_Run_Status();
    OnDeviceRunsEnded();
}

// ---- Panes ---------------------------------------------------------------------------------------------

void CMainFrame::OnDeviceRunStarted(int device) {
    if (SharedMemControlHandle* d = GetDevicePtr(device);
        d && std::find(m_runsUnderWay.begin(), m_runsUnderWay.end(), d) == m_runsUnderWay.end())
        m_runsUnderWay.push_back(d);
    forEachVisiblePane([this, device](CY_WriterView* view) {
        if (!view->LockMemoryDC()) {
            showWaitError("MemortDCFreeEvent5");
            return;
        }
        if (view->memoryBitmap())
            view->DrawRowBackgrounds(device);
        view->UnlockMemoryDC();
        view->ReShow(0);
    });
}

void CMainFrame::OnDeviceRunsEnded() {
    // Inside a wait a run may be starting: its start is announced before its thread runs.
    if (m_runsUnderWay.empty() || corvanta::insideDispatchingWait() || corvanta::deviceSetChanging())
        return;
    const std::vector<SharedMemControlHandle*> running = Get_Running_Devices();
    bool ended = false;
    std::erase_if(m_runsUnderWay, [&](SharedMemControlHandle* d) {
        if (!isListedDevice(d))
            return true;
        if (std::find(running.begin(), running.end(), d) != running.end())
            return false;
        ended = true;
        return true;
    });
    // As Zoom to Fit draws them: every device's rows from its store (a store still being drawn by
    // the render chain is drawn there).
    if (ended)
        RedrawAllPanes();
}

void CMainFrame::OnDeviceSettingChanged(int mode) {
    forEachVisiblePane([mode](CY_WriterView* view) { view->ReShow(mode); });
    if (MessageSink* sink = messageSink())
        sink->post(analysisBar(), WMU_ANALYSIS_REFRESH, static_cast<WParam>(GetDeviceTreeSelectItemDeviceIndex()), 0);
}

void CMainFrame::OnSignalTreesRefresh(int mode) {
    if (!m_treeBar)
        return;
    for (int t = 0; t < m_treeBar->GetTreeCount(); ++t) {
        CInstrumentTreeCtrl* tree = m_treeBar->GetTree(t);
        if (mode == 1)
            tree->hCursorOffsetsRequest.set();
        tree->update();
    }
}

void CMainFrame::OnZoomAllToFit() {
    if (!waitGate("ShowLogicWaveEvent17"))
        return;
    forEachVisiblePane([](CY_WriterView* view) { view->OnCommand(32781); });
    displayGate()->set();
}

void CMainFrame::OnSetTimePerDiv(std::int64_t timePerDiv) {
    if (!waitGate("ShowLogicWaveEvent17"))
        return;
    forEachVisiblePane([timePerDiv](CY_WriterView* view) { view->ZoomKeepCentre(timePerDiv); });
    displayGate()->set();
}

void CMainFrame::RedrawAllPanes() {
    forEachVisiblePane([](CY_WriterView* view) { view->ReShow(1); });
}

void CMainFrame::UpdatePaneRows(int mode) {
    if (!waitGate("ShowLogicWaveEvent16"))
        return;
    if (m_splitter)
        for (int r = 0; r < m_splitter->GetRowCount(); ++r)
            for (int c = 0; c < m_splitter->GetColumnCount(); ++c)
                if (CY_WriterView* view = m_splitter->GetPane(r, c); view && view->isVisible())
                    view->SetPaneRow(mode == -1 ? r : 0);
    displayGate()->set();
}
