#pragma once
#include "controls/SizingControlBar.h"
#include "display/DisplayHost.h"
#include "display/RenderChain.h"
#include "shell/AnalysisHost.h"
#include "shell/NewFrameWnd.h"
#include "shell/UnitFormatter.h"

#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CActivityProgressCtrl;
class CAnalysisBar;
class CDeviceButtonBar;
class CInstrumentTreeBar;
class CNewMenu;
class CNewStatusBar;
class CNewToolBar;
class COutputBar;
class CWaveSplitterWnd;
class CY_WriterApp;
class QDialog;
class QPrinter;
class KivaroDeviceWatch;
struct RenderJobStruct;

// The main program's frame window: the pane splitter with the waveform views, the status bar with
// the activity indicator, six toolbars, four docking bars of its own (analysis, instrument tree,
// output, device buttons), the device manager's bar and every device's control bar.
//
// It receives the suite's messages for the main window (windowMessage, through the program's
// message route): it runs the render chain over the panes when a device announces a capture,
// finds, adds, runs, stops and removes devices through the device manager, keeps the device tabs
// and signal trees in step with the device list, keeps the bar layout in the profile and polls the
// run state every second. Its object name is the presence window class "Tervalon_CorvantaWindow".
//
// It is the panes' and trees' DisplayHost: their view of the device list, the settings, the
// splitter and the tree bar; and the analysis bar's AnalysisHost: the devices' spectrum inputs and
// measurement records, read while the device cannot rewrite them.
class CMainFrame : public CNewFrameWnd, public corvanta::DisplayHost, public corvanta::AnalysisHost {
    Q_OBJECT
public:
    static constexpr unsigned FrameMenuId = 128;
    static constexpr const char* BarLayoutName = "Tervalon_YMSO_All_ToolBar_State";
    static constexpr const char* AnalysisBarState = "Tervalon_YMSO_OutMessageBarState1";
    static constexpr const char* TreeBarState = "Tervalon_YMSO_SelectFuncBarState1";
    static constexpr const char* OutputBarState = "Tervalon_YMSO_WaveStatusBarState1";
    static constexpr const char* DeviceButtonBarState = "Tervalon_YMSO_DeviceListCtrlBarState1";
    static constexpr int RunStatePollMs = 1000; // timer 0
    static constexpr int ActivityStepMs = 500;  // timer 1
    static constexpr int IdleUpdateMs = 200;    // the toolbars' combo boxes follow the panes
    static constexpr unsigned StatusBarId = 0xE801;
    static constexpr unsigned AnalysisBarId = 0xE821;
    static constexpr unsigned TreeBarId = 0xE822;
    static constexpr unsigned OutputBarId = 0xE827;
    static constexpr unsigned DeviceButtonBarId = 0xE82A;

    // The six toolbars, in creation order.
    enum ToolBarIndex { StandardToolBar, EditToolBar, ZoomToolBar, TimeBarToolBar, FindToolBar, DeviceToolBar };
    struct ToolBarDescription {
        unsigned id;
        unsigned smallBitmap;
        unsigned largeBitmap;
        unsigned titleId;
        std::vector<unsigned> buttons; // 0: a separator (where a combo box goes)
        bool shown;
    };
    static const std::array<ToolBarDescription, 6>& ToolBarDescriptions();

    explicit CMainFrame(CY_WriterApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // OnCreate: false when the frame cannot be made (the program ends).
    bool Create();
    // The panes' initial update, once the frame is shown.
    void InitialUpdateFrame();
    // "<document> - Corvanta", the untitled name for a new document.
    void UpdateTitle();
    // The time unit changed: the toolbars with time-per-division texts are refilled.
    virtual void OnTimeUnitChanged();
    // The idle update of the toolbars' combo boxes: the time-bar list and the active pane's time
    // per division.
    void UpdateToolBarCombos();
    // Saves the bar layout, removes every device with its control bar, closes the device manager's
    // bar and saves the docking bars' sizes. Runs once, when the frame closes.
    bool DestroyWindow();

    // ---- Messages ------------------------------------------------------------------------------
    // The frame as a message target of the program's route.
    corvanta::MessageTarget target() const;
    // Every message addressed to the main window; 0 for every message.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);
    // How many find-devices requests were handled (tests).
    int findDevicesRequests() const { return m_findDevicesRequests; }
    // How many times the requests that wait their turn were looked at, and how many wait (tests).
    int deferredRounds() const { return m_deferredRounds; }
    std::size_t deferredRequests() const { return m_deferred.size(); }
    // How many captures were announced to the frame (tests): in all, or of the device at an index.
    int newDataMessages() const { return m_newDataMessages; }
    int newDataMessages(int device) const {
        return device >= 0 && device < static_cast<int>(m_newDataByDevice.size())
                   ? m_newDataByDevice[static_cast<std::size_t>(device)]
                   : 0;
    }

    // ---- Devices -------------------------------------------------------------------------------
    // WMU_DEVICE_NEW_DATA (lParam the device's control block, handled with its index in the list as
    // it is then): the render chain over the panes takes the device's store and hands it back after
    // the last pane.
    void OnDeviceNewData(int device);
    // WMU_FIND_DEVICES: finds and adds every connected instrument, makes their control bars, loads
    // their places and refreshes the tabs and trees. No instrument: information box 61457.
    virtual void OnFindDevices();
    // After a document was opened: the device-bar steps of OnFindDevices without a search.
    void CreateDeviceBars();

    // ---- Closing -------------------------------------------------------------------------------
    // A close request (the application's CloseOnRequest) that must wait its turn: a wait is in
    // progress on this thread, or earlier requests still wait. It is queued, once (a close already
    // queued takes it in), and made afresh when its turn comes. False: it may go on now.
    bool DeferCloseRequest();
    // A queued close request is given up (the user kept what a dialog holds).
    void DropCloseRequest();
    // True while a close asks about the document (its save question, its Save As, the writing).
    bool IsAskingToClose() const { return m_askingToClose; }

    // The document was emptied or opened: tab "All" alone, every tree empty.
    void ResetDeviceTabs();
    // Every tree lets go of its rows, and with them of the devices' labels.
    void DropTreeRows();
    // A new or opened document: every device removed with its control bar, its tab and tree items
    // and its measurement results; the panes redrawn.
    void RemoveAllDevices();
    // Adds the tabs (and, with fill, the tree items) of the devices that have none yet; selects
    // tab 0.
    void RefreshDeviceTabsAndTrees(bool fill);
    // WMU_REMOVE_DEVICE.
    void OnRemoveDevice(int index);
    void OnRunAllDevices();
    void OnStopAllDevices();
    // WMU_DEVICE_RUN_STARTED (lParam the control block, as for WMU_DEVICE_NEW_DATA): the device's
    // rows of every visible pane are cleared.
    void OnDeviceRunStarted(int device);
    // After Stop All and on the run-state timer: when a run begun since the last look has ended,
    // every visible pane draws the devices' rows again from their stores, so that a run that ended
    // without a new capture shows the capture its store still holds in place of the rows cleared
    // at its start.
    void OnDeviceRunsEnded();
    void OnDeviceSettingChanged(int mode);
    void OnSignalTreesRefresh(int mode);
    void OnZoomAllToFit();
    void OnSetTimePerDiv(std::int64_t timePerDiv);
    // Every visible pane renders again fully.
    void RedrawAllPanes();
    // The splitter is about to delete a row: every visible pane takes its splitter row (mode -1)
    // or row 0 (any other mode).
    void UpdatePaneRows(int mode);
    // Timer 0: the run state of all devices and whether there are any; timer 1: the activity
    // indicator.
    void OnRunStateTimer();
    void OnActivityTimer();

    // ---- Bar layout ----------------------------------------------------------------------------
    // The bars' layout and, with it, the frame's placement (size, place, maximised).
    void SaveBarLayout(const std::string& name);
    // A saved layout is applied only when it reads whole, counts the bars its summary says and names
    // no toolbar this window lacks; otherwise it is dropped (the rest of the profile is kept) and the
    // window keeps its first layout.
    void LoadBarLayout(const std::string& name);
    void DropBarLayout(const std::string& name);
    bool BarLayoutIsUsable(const QByteArray& state, int bars) const;
    // Floating bars and toolbars lie within the screen, at least a menu height inside its edges.
    void KeepFloatingBarsOnScreen();
    // The floating docking bars and toolbars.
    std::vector<QWidget*> FloatingBars() const;
    // Shows the floating bars that a layout restored while this window was hidden held back.
    void ShowHeldFloatingBars();
    // The frame's first placement: the one saved at the last close, or (none saved) maximised on
    // the desktop's available area, at the usual size centred on it when restored.
    void PlaceFrame(const std::string& name);
    // After devices were added, so that their bars take their saved places.
    void ReloadBarLayout() { LoadBarLayout(BarLayoutName); }
    // The docked toolbars of the top edge in reading order, one after another in one row
    // (sameRow) or wrapping at the frame's width.
    void ArrangeToolBars(bool sameRow);
    // Command 32871: every toolbar between small (24 x 23, 16 x 16 images) and large (45 x 45,
    // 32 x 32 images) buttons.
    void ToggleLargeButtons();
    // With the view option "AutoArrangedToolBar" on, the toolbars are arranged (once a row, then
    // wrapping) before the frame lays itself out.
    void RecalcLayout();

    // ---- Commands ------------------------------------------------------------------------------
    bool OnCommand(unsigned id) override;
    void OnUpdateCommand(unsigned id, QAction* action) override;
    bool CanHandleCommand(unsigned id) const override;
    // The signal-tree commands of the view (32797, 32815, 32813, 32801, 32832, 32837) follow the
    // first tree's checked items: false when the first tree is empty (or the rules leave the
    // command alone), else `enabled` says whether it may run.
    bool SignalCommandState(unsigned id, bool* enabled) const;
    // Asks OnUpdateCommand for every toolbar button (after the run-state poll).
    void UpdateToolBarCommands();
    void OnPrintSetup();    // 32772: the "Print Setup" sheet
    void OnPropertySetup(); // 32778: device selection, then the device's property sheet
    void OnCaptureTool();   // 32784
    void RefreshRecentFileMenu();
    // WM_INITMENU: the entry 32858 lists the time bars (commands 151 ..) or is greyed without any.
    void RefreshTimeBarMenu();

    // ---- Printing (the active pane's waveforms, or the analysis bar's spectrum) -----------------------
    // 57607: the print dialog (its printer, PDF file or page range), then the pages.
    void OnFilePrint();
    // 57609: the pages in the print preview.
    void OnFilePrintPreview();
    // How a printout ended: every page asked for printed (into a PDF file: the file complete and in
    // place), stopped by the user (nothing told; a file that was there stays as it was), or failed
    // (into a PDF file: the user told which file and why; a file that was there stays as it was).
    enum class PrintOutcome { Done, Stopped, Failed };
    // Every page of the print setup into a PDF file.
    PrintOutcome PrintToPdf(const QString& path);
    // Prints pages from..to (0: from the first, to the last) of the print setup on the printer,
    // whose painter covers the whole sheet. A PDF file is written beside the one chosen and put in
    // its place only once it is complete.
    PrintOutcome PrintPages(QPrinter& printer, int fromPage, int toPage);
    // The print dialog on the printer (its printer, PDF file or page range), then the pages; a
    // dialog closed without printing counts as stopped.
    PrintOutcome printThroughDialog(QPrinter& printer);
    // The number of pages the print setup gives now.
    int PrintPageCount();
    // How a shown print preview is answered (it is closed when unset); tests look at it.
    std::function<void(QDialog&)> printPreviewAnswer;
    // How a shown print dialog is answered (it is closed when unset).
    std::function<void(QDialog&)> printDialogAnswer;

    // ---- Parts -----------------------------------------------------------------------------------
    CNewStatusBar* GetStatusBar() const { return m_statusBar; }
    CY_WriterApp* GetApp() const { return m_app; }
    CWaveSplitterWnd* GetSplitter() const { return m_splitter; }
    CInstrumentTreeBar* GetTreeBar() const { return m_treeBar; }
    COutputBar* GetOutputBar() const { return m_outputBar; }
    CDeviceButtonBar* GetDeviceButtonBar() const { return m_deviceButtonBar; }
    CAnalysisBar* GetAnalysisBar() const { return m_analysisBar; }
    CSizingControlBar* GetKivaroBarPointer() const { return m_kivaroBar; }
    CActivityProgressCtrl* GetActivityIndicator() const { return m_activity; }
    CNewToolBar* GetToolBar(int index) const;
    CNewMenu* GetTimeBarMenu() const { return m_timeBarMenu; }
    corvanta::RenderChain& renderChain() { return m_renderChain; }
    const CUnitFormatter& unitFormatter() const;

    // ---- DisplayHost ---------------------------------------------------------------------------
    int deviceCount() const override;
    SharedMemControlHandle* device(int index) const override;
    int analogChannelCount(int device) const override;
    double softAmplifier(int device, int channel) const override;
    int dcOffset(int device, int channel) const override;
    unsigned lastDcOffset(int device, int channel) const override;
    int persistMode(int device) const override;
    int drawLineMode(int device) const override;
    bool readDeviceStore(int device, const std::function<void()>& read, int waitMs = 0) override {
        return readCaptureResults(device, read, waitMs);
    }
    bool storeHeldForDrawing(const SharedMemControlHandle* device) const override {
        return m_renderChain.holdsStore(device);
    }
    CViewSettings& viewSettings() override;
    std::string formatTime(std::int64_t position) const override;
    std::string formatTimeValue(double positions) const override;
    std::string formatFrequency(double period) const override;
    std::string loadString(unsigned id) const override;
    bool askMeasurement(int& device, int& channel, int& firstBar, int& secondBar, int& type) override;
    std::vector<corvanta::VoltageCursorMark> voltageCursors(int paneRow) const override;
    void setVoltageCursorXOffset(int index, int x) override;
    QImage voltageCursorImage(int imageIndex) const override;
    void updateVoltageCursorOffsets() override;
    bool setVoltageCursorPixel(int paneRow, int index, int y) override;
    void publishVoltageCursorDrag(int hover, int dragging, int index) override;
    void showWaitError(const std::string& tag) override;
    void setDocumentModified() override;
    void showMessage(const std::string& text) override;
    QImage treeItemImage(int imageIndex) const override;
    void showInputError(unsigned id) override;
    void beep() override;
    SignalLabel* addBus(int device, const std::string& name) override;
    bool signalNameFree(int device, const std::string& name, const SignalLabel* ignore) const override;
    void updateProbeListDialogs() override;
    corvanta::MessageSink* messageSink() const override;
    corvanta::MessageTarget mainWindow() const override { return target(); }
    corvanta::MessageTarget analysisBar() const override;
    int splitterRows() const override;
    int splitterColumns() const override;
    CY_WriterView* pane(int row, int column) const override;
    CY_WriterView* activePane() const override;
    CInstrumentTreeCtrl* paneTree(int row) const override;
    CInstrumentTreeCtrl* addTree() override;
    QRect treeBarClientRect() const override;
    int deviceTabCount() const override;
    void rebuildDeviceTabs(const std::vector<std::string>& sketchNames) override;
    void selectDeviceTab(int index) override;
    void placeDeviceTabStrip(const QRect& rect) override;
    int languageIndex() const override;
    void showInfoBox(unsigned id) override;
    bool runViewPropertySheet(QWidget* parent) override;
    void runSelectedSignalsSheet(QWidget* parent) override;

    // ---- AnalysisHost --------------------------------------------------------------------------
    std::string deviceSketchName(int device) const override;
    double deviceSampleRate(int device) const override;
    int spectrumChannelCount(int device) const override;
    int spectrumShown(int device, int channel) const override;
    void setSpectrumShown(int device, int channel, int show) override;
    corvanta::COLORREF spectrumColor(int device, int channel) const override;
    std::string spectrumChannelName(int device, int channel) const override;
    double levelToVolts(int device, int channel, double level) const override;
    double differenceToVolts(int device, int channel, double level) const override;
    bool readSpectrumInput(int device, int channel,
                           const std::function<void(const double* block, int length)>& read) override;
    bool readMeasurement(const AutoCalResultStatus* record, const std::function<void()>& read) override;
    int runAnalysisDialog(QDialog& dialog) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A file dropped on the window opens as File > Open would open it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PowerWatch;

    bool createToolBars();
    bool createDockingBars();
    bool createKivaroBarFloating();
    bool onCreateClient();
    void placeActivityIndicator();
    void onRenderJobDone(RenderJobStruct* job);
    // Waits until no render worker draws into a pane (each pane's memory-DC lock taken and given
    // back), so that no worker reads a store that is about to go.
    void quiesceRenderWorkers();
    bool waitGate(const char* tag);
    // True when this thread is inside a wait that lets messages flow (a save, an auto-set, a
    // device being stopped), or when earlier such requests still wait: then again() is queued and
    // the caller does nothing now. The queue runs in order once no wait is in progress; again()
    // makes the request afresh (through the same check), so it waits as long as needed. Commands
    // that change the document or the device list wait their turn this way, so the work in
    // progress never finds its device or document gone.
    bool deferredWhileWaiting(std::function<void()> again);
    bool requestsWait() const;
    // Queues a request to be made again later: `close` marks a close request.
    void defer(std::function<void()> again, bool close = false);
    bool closeQueued() const;
    // Makes the queued requests again, in order. A request waits while a popup or modal window
    // that was opened since it was queued is open: the code that opened the window (a procedure
    // telling how it ended, a printout) still runs, and holds the window's parent, its devices and
    // its document. A close request does not wait for those windows: it ends them one by one as a
    // close request does (the application's CloseOnRequest), and while a close request waits
    // behind other requests, the windows that hold them are ended for it. While a close request is
    // under way or asks about the document, the requests after it wait.
    void runDeferred();
    // Builds device index's control bar (floating, hidden), enters it in the bar list and its
    // message-taking windows in the program's route; null when the device gets no bar.
    CSizingControlBar* createDeviceBar(int index, std::vector<CSizingControlBar*>& bars);
    void forEachVisiblePane(const std::function<void(CY_WriterView*)>& call) const;
    void toggleToolBar(int index);
    // Runs read() while the device's capture results cannot change: while the render chain holds
    // its store, or with the store's token taken for the moment (waited for up to waitMs, the
    // messages flowing). False when the store could not be had.
    bool readCaptureResults(int device, const std::function<void()>& read, int waitMs = 0);
    void postToSelf(unsigned message, corvanta::WParam wParam = 0, corvanta::LParam lParam = 0);
    // The status bar's indicators that follow the active pane (insert mode, instrument kind).
    void updateStatusIndicators();
    // The pane a print command prints: the active pane, else the first.
    CY_WriterView* printPane() const;
    // The application's printer for a print command; null while the command may not run.
    QPrinter* printerFor(unsigned command);

    CY_WriterApp* m_app;
    CWaveSplitterWnd* m_splitter = nullptr;
    CNewStatusBar* m_statusBar = nullptr;
    std::array<CNewToolBar*, 6> m_toolBars{};
    CActivityProgressCtrl* m_activity = nullptr;
    corvanta::RenderChain m_renderChain;
    CAnalysisBar* m_analysisBar = nullptr;
    CInstrumentTreeBar* m_treeBar = nullptr;
    COutputBar* m_outputBar = nullptr;
    CDeviceButtonBar* m_deviceButtonBar = nullptr;
    QPointer<CSizingControlBar> m_kivaroBar;
    CNewMenu* m_timeBarMenu = nullptr;
    CUnitFormatter m_ownUnits; // used while the application has no units object
    QTimer m_runStateTimer;
    QTimer m_activityTimer;
    QTimer m_idleTimer;
    // Requests that came while a wait was in progress, in the order they came (deferredWhileWaiting),
    // each with the event-loop level it came at.
    struct Deferred {
        std::function<void()> again;
        int loopLevel = 0;
        bool close = false;
    };
    std::deque<Deferred> m_deferred;
    QTimer m_deferredTimer;
    bool m_runningDeferred = false;
    bool m_askingToClose = false;
    int m_deferredRounds = 0;
    std::unique_ptr<KivaroDeviceWatch> m_deviceWatch;
    std::unique_ptr<PowerWatch> m_powerWatch;
    int m_findDevicesRequests = 0;
    int m_newDataMessages = 0;
    std::vector<int> m_newDataByDevice;
    int m_staleNewData = 0;
    // Devices whose run started (their rows cleared) and whose end has not been drawn yet.
    std::vector<SharedMemControlHandle*> m_runsUnderWay;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_arranging = false;
    bool m_largeButtons = false;
    // Floating bars that a layout restored shown while this window was hidden: a window manager
    // takes a window as its owner's (WM_TRANSIENT_FOR) only when the owner is mapped before it, so
    // they are shown once this window is.
    std::vector<QPointer<QWidget>> m_floatingAfterShow;
    // The placement the window had as a close began (saved if the close goes through), the normal
    // geometry behind the window's last maximised state, and whether the window's record of its
    // state last changed by a report of the window system's rather than by the program's request.
    QByteArray m_placementAtClose;
    QRect m_normalBehindMaximised;
    bool m_stateFromReport = false;
    // The recent files the menu's entries show, and its first entry: a refresh with the same list
    // (each open of a file that heads it) leaves the entries as they are.
    std::vector<std::string> m_recentShown;
    QPointer<QAction> m_recentFirst;
};
