#pragma once
#include "MemoryBitmap.h"
#include "ScrollCode.h"
#include "ScrollRange64.h"
#include "SourceTable.h"
#include "ViewScale.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CInstrumentTreeCtrl;
class CValueToolTip;
class CViewSettings;
class QPainter;
struct RenderJobStruct;
struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {
class DisplayHost;
class Event;
class HimetricPainter;
struct PrintPageRange;
} // namespace corvanta

// A waveform pane. It shows, on one time axis, every signal, bus and analog trace of every device
// that the signal tree of its splitter row shows, one tree row per waveform row.
//
// A pane never paints its waveforms into the window: it owns a memory bitmap of its client size
// that the render pipeline and the row painters draw into, on the user-interface thread (inline
// renders after zoom, scroll and size changes) or on a render worker (the render chain after a new
// capture). Painting the window copies the bitmap and adds the transient overlays. An auto-reset
// event, the memory-DC lock, keeps the two sides apart: whoever draws into the bitmap or recreates
// it holds the lock; a render job started here hands the lock to its worker, which gives it back.
//
// The splitter creates the panes; the main frame forwards the new-data and job-done messages to
// its corvanta::RenderChain, which calls StartRenderJob pane after pane.
class CY_WriterView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CY_WriterView(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~CY_WriterView() override;

    corvanta::DisplayHost* host() const { return m_host; }

    // ---- Memory DC and its lock -------------------------------------------------------------------
    // Waits for the memory-DC lock without a time limit; true when taken. Give it back with
    // UnlockMemoryDC (SetEvent on the lock).
    bool LockMemoryDC();
    void UnlockMemoryDC();
    const std::shared_ptr<corvanta::Event>& memoryDcLock() const { return m_lock; }
    // (Re)creates the memory bitmap for the client size, under the lock; nothing without it.
    void CreateMemoryDC();
    // The bitmap; null until the first CreateMemoryDC. Draw into it only while holding the lock.
    const std::shared_ptr<corvanta::MemoryBitmap>& memoryBitmap() const { return m_bitmap; }

    // ---- Scale ----------------------------------------------------------------------------------
    // Stores one value under the lock (64 bits for 0-4 and 14-16, 32 bits otherwise); any other
    // index changes nothing. The lock is free again afterwards in every case.
    void SetViewScale(int index, const void* value);
    void ResetViewScale();
    const ViewScale& viewScale() const { return m_scale; }
    std::int64_t GetStartLine() const { return m_scale.StartLine; }
    std::int64_t GetStartPosition() const { return m_scale.StartPosition; }
    std::int64_t GetPixelLength() const { return m_scale.PixelLength; }
    std::int64_t GetPageSpan() const { return m_scale.PageSpan; }
    std::int64_t GetTimePerDiv() const { return m_scale.TimePerDiv; }
    int GetUnitsPerDiv() const { return m_scale.UnitsPerDiv; }
    int GetZoomIndex() const { return m_scale.ZoomIndex; }
    std::int64_t GetCentrePosition() const { return m_scale.CentrePosition; }
    std::int64_t GetHalfSpan() const { return m_scale.HalfSpan; }

    // ---- Pane services ----------------------------------------------------------------------------
    // 0: repaint from the bitmap; 1: background, ruler and every device rendered inline, then 0;
    // 2: repaint the ruler band; 3: as 1 with the print variants and no repaint.
    void ReShow(int mode);
    void SetPaneRow(int row);
    int paneRow() const { return m_paneRow; }
    // This pane's (row, column) in the splitter; false when the splitter does not hold it.
    bool paneRowColumn(int* row, int* column) const;
    CInstrumentTreeCtrl* GetPaneTree() const;
    int GetRulerHeight() const { return m_rulerHeight; }
    int HimetricToPixels(int units) const;
    int PixelsToHimetric(int pixels) const;
    // Places the trees beside the panes; the first pane is drawn again at once, or (renderNow
    // false: a step of a resize) at its next paint.
    void LayoutPaneTrees(bool renderNow = true);
    // The pane is drawn again (ReShow(1)) at its next paint, once however often it is asked.
    void RequestReShow();
    // How many times the pane was drawn again in full (ReShow(1)) since it was made.
    int fullRenders() const { return m_fullRenders; }
    // The full drawing (counted as fullRenders counts them) that the pane's last paint showed.
    int shownRender() const { return m_shownRender; }
    void RefreshDeviceTabs();
    const std::vector<int>& gridPositions() const { return m_gridPositions; }
    // The ruler's labels of the last DrawRuler: left and right end of each (view units).
    const std::vector<std::pair<int, int>>& rulerLabels() const { return m_rulerLabels; }

    // ---- Painting into the bitmap (the caller holds the lock) ---------------------------------------
    void DrawBackground(bool print);
    void DrawRowBackgrounds(int device); // the device's shown rows only (run start)
    void DrawRuler(corvanta::HimetricPainter& dc, int x0, int y0, bool print);
    // The voltage-cursor markers of an analog row (the markers layer of its painter).
    void DrawCursorMarkers(corvanta::MemoryBitmap& dc, SignalLabel& label);

    // ---- Rendering ----------------------------------------------------------------------------------
    // Starts the render of one device into this pane on a worker (first pass 1: rows prepared, and
    // with a snapshot shown the reference pass and then the live pass by the same worker; 0: the
    // live pass alone, the rows left as they are).
    // Every path that made a job ends with WMU_RENDER_JOB_DONE to the main window; false when no
    // job was made (the gate or the lock could not be had, or no such device), and then no
    // message follows: the caller ends its chain.
    bool StartRenderJob(int device, int firstPass);
    // Renders every device whose store is idle into this pane on the calling thread; a device whose
    // store is held is marked to be drawn by the chain that holds or will announce it.
    void RenderAllInline(bool print);
    // Redraws the pane inline when an inline render left the device out since the last render of
    // it here; the render chain calls it once it has given the device's store back.
    void RedrawIfLeftOut(SharedMemControlHandle* device);
    // Clears (or fades) the device's shown rows and prepares its labels; do = 0 does nothing.
    // False when the pane's tree is missing or empty. `starts`, when given, receives every label
    // prepared with the length of its bus value text, so that a worker can start them again.
    bool PrepareDeviceRows(corvanta::MemoryBitmap* dc, int device, int clear, int print, int doIt,
                           std::unordered_map<const SignalLabel*, std::size_t>* starts = nullptr);
    // Prepares the device's labels only (no drawing).
    bool PrepareDeviceLabels(int device);

    // ---- Life cycle -------------------------------------------------------------------------------
    // The splitter's initial update: scale (the document's when `loadedFromFile`), the row's tree
    // rebuilt from every device's labels (column 0), bitmap, tree placement, device tabs.
    void OnInitialUpdate(bool loadedFromFile = false);
    // First activation: bitmap and tree placement.
    void OnActivateView();
    // The splitter's "drop the mouse mode" before a split.
    void CancelMouseMode() { SetMouseMode(corvanta::MouseNormal); }

    // ---- Zoom and scrolling -----------------------------------------------------------------------
    bool RecomputeScale(); // false (nothing changed) when the window is not visible
    void SetZoomIndex(int index);
    void SetTimePerDiv(std::int64_t t);
    void SetTimePerDivCapped(std::int64_t t);
    int ChooseUnitsPerDiv(std::int64_t v) const;
    void ZoomKeepCentre(std::int64_t timePerDiv);
    void UpdateScrollBar();
    std::int64_t GetRecordStart() const;
    std::int64_t GetRecordEnd() const;
    // Commands 32774, 32775, 32781, 32779, 32795, 32786, 32856 and their enabled states.
    void OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    // Find next (32791), find previous (32792): the pane moves so that the next or previous match
    // of the find toolbar's settings lies at its centre. The pattern finder's dialog (32873).
    void OnFindCommand(int id);
    void OnSetZoomIndex(int index); // WMU_SET_ZOOM_INDEX
    void SetMouseMode(int mode);
    int mouseMode() const { return m_mouseMode; }
    // WM_HSCROLL and WM_VSCROLL with a request code (ScrollCode) and a thumb position.
    void OnHScroll(int code, int thumb);
    void OnVScroll(int code, int thumb);
    void SetScrollRange64(bool horizontal, std::int64_t minimum, std::int64_t maximum, std::int64_t position,
                          std::int64_t page, bool redraw);
    std::int64_t GetScrollPos64(bool horizontal, bool tracking) const;
    // The pane's vertical bar mirrors its tree's rows (the tree calls it after each paint).
    void SyncVerticalRange(int maximum, int position);
    // Whether the mouse wheel scrolls horizontally (the user last used the horizontal bar).
    bool wheelScrollsHorizontally() const { return m_lastScrollHorizontal; }

    // ---- Time bars and voltage cursors ----------------------------------------------------------
    // The bars over the pane: each bar's marker in the ruler and its line down to the bottom, in
    // the bar's colour (window pixels). `withMask` draws the markers transparently over the ruler.
    void DrawTimeBars(QPainter& dc, bool withMask);
    // Moves the ruler's pointer mark to x (pixels); eraseOnly takes it away.
    void DrawRulerMark(int x, bool eraseOnly);
    // A left press over a bar (or a voltage cursor) under the pointer: starts its drag; bars that
    // overlap there are offered in the pick menu first. True when a drag started or the press was
    // consumed by a drag that follows the pointer without a button (chosen from the menu).
    bool HitTimeBar(const QPoint& pointer);
    bool HitVoltageCursor(const QPoint& pointer);
    // True, with the bar's (cursor's) index, when the pointer is over one.
    bool HoverTimeBar(const QPoint& pointer, int* index = nullptr);
    bool HoverVoltageCursor(const QPoint& pointer, int* index = nullptr);
    // The edge of the signal under the pointer that a dragged bar at the pointer snaps to, searched
    // in the direction the pointer moved since `previous`: its position and the band highlighting
    // it (pixels). False when the settings do not snap, no edge lies near enough or the device's
    // store could not be had within storeWaitMs (0: one try, as while the pointer moves).
    bool SnapToEdge(const QPoint& pointer, const QPoint& previous, std::int64_t* position, QRect* highlight,
                    int storeWaitMs = 0);
    // Ends a time-bar, voltage-cursor or zoom-rectangle drag without applying it (Esc, a context
    // menu). True when one was ended.
    bool CancelDrags();
    // Moves bar n (CViewSettings::SetTimeBarTime) and refreshes the measurements.
    void SetTimeBarPosition(int bar, std::int64_t position);
    // Scrolls the pane so that bar n lies in its middle.
    void GoToTimeBar(int bar);
    // Puts bar n at the remembered point (the last right press or WMU_STORE_MOUSE_POINT).
    void PlaceTimeBar(int bar);
    // Recomputes every time-bar measurement: the bar times, and the signal measurements of every
    // device whose store is idle.
    void RefreshMeasurements();
    // The signal measurements of one device whose store the caller holds (the render chain).
    void MeasureDevice(SharedMemControlHandle* device);
    // The messages the pane receives through the program's route: WMU_VIEW_SET_FOCUS,
    // WMU_SET_ZOOM_INDEX, WMU_DEVICE_MEASURE (the device's store is try-locked),
    // WMU_REFRESH_MEASUREMENTS, WMU_STORE_MOUSE_POINT, WMU_DELETE_SIGNAL_LABEL (wParam the device,
    // lParam the label) and WM_COMMAND (wParam the command). 0 for every message.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);

    // ---- View commands, keyboard, context menu --------------------------------------------------------
    // The signal-tree commands (select all, rename, create, dissolve, sort and reverse buses) and
    // find; they act on the pane's tree, or on every tree where the buses of all trees must stay
    // alike. False for any other command.
    bool OnSignalCommand(int id);
    // Posts a command to the pane itself (it runs from the event loop, as a key's command does).
    void PostCommand(int id);
    // The Insert key's flag: the status bar shows "Ins" while it is set, else "Ovr".
    bool insertMode() const { return m_insert; }
    // A label taken out of its device (WMU_DELETE_SIGNAL_LABEL): removed from the device's list when
    // it is there, and from every tree; the pane's tree writes its labels again.
    void OnDeleteSignalLabel(int device, SignalLabel* label);

    // ---- Tooltip ----------------------------------------------------------------------------------
    // The tooltip's text for the pointer at a pixel of the pane: the time there, how long the value
    // of the digital signal in that row has held, the value and the signal's name. Empty over an
    // analog row, outside the capture, with no row there, or while the device writes its store.
    std::string ToolTipTextAt(const QPoint& pixel);
    // The tooltip window (null until the first hover asks for it).
    CValueToolTip* valueToolTip() const { return m_toolTip; }

    // ---- Printing ---------------------------------------------------------------------------------
    // The page range of a waveform printout; remembers the view's start to restore it afterwards.
    void PreparePrintRange(corvanta::PrintPageRange* range);
    // Moves the pane's start to the page's position (range modes 0, 2 and 3).
    void OnPrepareDC(int page);
    // Prints page `page` on the painter's device (the whole sheet, in its own units): the pane
    // rendered for paper, the time bars over it, the signal names beside it, header, footer and
    // page number as the page setup gives them. A pane without a picture prints nothing.
    void OnPrint(QPainter& printer, int page);
    // Puts the view's start back and renders the pane for the screen again.
    void OnEndPrinting();
    // The font of the printed texts (header, footer, page number): the view font's height taken as
    // points, so it reads the same on paper at any printer resolution.
    static QFont PrintFont(const CViewSettings& settings);

    // The pick menu over overlapping bars or cursors: entries of (command id, text), opened at a
    // screen point; the chosen id, or 0 when it was closed without a choice. A QMenu when unset.
    using PickMenuRunner = std::function<int(const QPoint& globalPos, const std::vector<std::pair<int, std::string>>&)>;
    PickMenuRunner pickMenu;

    // The drag state of the voltage cursors (the bar's state lives in the view settings).
    struct CursorDragState {
        int hover = 0; // the last hover found a cursor under the pointer
        int dragging = 0;
        int picked = 0; // chosen from the pick menu: it follows the pointer without a button
        int lineDrawn = 0;
        int index = -1; // the dragged cursor's index in the device manager's list
    };
    const CursorDragState& cursorDrag() const { return m_cursorDrag; }
    // A voltage cursor the pointer may hit: on screen in this pane's row, on an analog row.
    struct CursorCandidate {
        int index = -1;
        int y = 0;       // the cursor's line (pixels)
        int markerX = 0; // its marker's x (pixels)
        int show = 0;
        const SignalLabel* label = nullptr;
    };
    QPoint rememberedPoint() const { return m_rememberedPoint; }

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override {}

private:
    void onHorizontalAction(int action);
    void onVerticalAction(int action);
    void keepCentreAfter(const std::function<void()>& change);
    void zoomToFit();
    void fillJobDevice(RenderJobStruct& job, int device) const;
    void fillJobPrint(RenderJobStruct& job, bool print) const;
    // A job's pass over the device's capture, or over its snapshot with the live pass attached
    // (drawn right after it by the same run, the labels started again from the job's liveStarts).
    void fillLivePass(RenderJobStruct& pass, int device, bool print) const;
    void fillReferencePass(RenderJobStruct& job, int device, bool print) const;
    void runInline(RenderJobStruct& job);
    std::int64_t spanOfPixels(int pixels) const;
    void applyScale(const std::function<void(ViewScale&)>& change);
    std::vector<CursorCandidate> cursorCandidates() const;
    bool runPickMenu(const QPoint& pointer, const std::vector<std::pair<int, std::string>>& entries, int* chosen);
    std::vector<int> timeBarPixels() const;
    int timeBarDrawX(int bar) const;
    void startBarDrag(int bar);
    void startCursorDrag(int index);
    void moveBarDrag(const QPoint& pointer);
    void moveCursorDrag(const QPoint& pointer);
    void dropBarDrag(const QPoint& pointer);
    void dropCursorDrag(const QPoint& pointer);
    void endBarDrag();
    void endCursorDrag();
    void updatePointerShape();
    // The cursor's pixel row clamped to its analog row (low line .. low line + wave height).
    int clampToCursorRow(int index, int y) const;
    std::int64_t positionAtPixel(int x) const;
    void redrawViews(int mode);
    void onDragTimer();
    bool barDragFollows() const;
    bool cursorDragFollows() const;
    void paintDragFeedback(QPainter& p);
    bool onTimeBarCommand(int id);
    bool timeBarCommandEnabled(int id, bool* enabled) const;
    void publishCursorDrag();
    // The pane tree's first checked signal and its device (-1 and null when nothing is checked).
    const SignalLabel* firstCheckedSignal(int* device) const;
    // The label whose row lies under a pixel row of the pane (null when none is on screen there).
    SignalLabel* labelAtPixelY(int y) const;
    // Every signal tree of the tree bar, row 0 first.
    std::vector<CInstrumentTreeCtrl*> allTrees() const;
    bool commandKey(QKeyEvent* event);
    void showValueToolTip(const QPoint& pixel, const QPoint& global);
    void hideValueToolTip();
    // Asks for a paint of the whole drawing area, unless one is on its way.
    void askRepaint();

    void prepareAnalogRow(corvanta::MemoryBitmap& bitmap, SignalLabel& label, int device, int clear, bool white,
                          bool black, const QRect& treeRect);
    // The background and the ruler of a full drawing, under the memory-DC lock. With leaveRows, the
    // logic rows that the render will clear again (its own clearing covers every pixel of theirs)
    // are only noted in m_rowsLeftToRender.
    void drawBackgroundAndRuler(bool print, bool leaveRows);
    void drawBackground(bool print, bool leaveRows);
    // Whether an inline render is expected to prepare the device's rows in this pane: it has a
    // store to take and its last inline render here did not leave it out.
    bool inlineRenderExpected(int device) const;

    corvanta::DisplayHost* m_host;
    int m_initialised = 0;
    bool m_reShowPending = false;
    bool m_inPaint = false; // a pending ReShow runs inside paintEvent
    // A paint of the whole drawing area that the pane asked for is still to come: a drawing made
    // before it (the tree's paint draws the pane in the same pass of the window's paints) shows
    // with it, without asking for another pass.
    bool m_repaintAsked = false;
    int m_fullRenders = 0;
    int m_shownRender = 0;
    std::shared_ptr<corvanta::Event> m_lock;
    std::shared_ptr<corvanta::Event> m_gate;
    std::shared_ptr<corvanta::MemoryBitmap> m_bitmap;
    // The render's table of the labels by source, kept between renders for its arrays; filled with
    // the labels' facts by each preparation of the rows, used under the memory-DC lock only.
    std::shared_ptr<corvanta::SourceTable> m_sourceTable = std::make_shared<corvanta::SourceTable>();
    std::vector<int> m_gridPositions;
    // The rows a full drawing's background left to the render; each is taken off as the render
    // clears it. One left over means the render did not clear it, and the drawing is made again.
    std::unordered_set<const SignalLabel*> m_rowsLeftToRender;
    std::vector<std::pair<int, int>> m_rulerLabels;
    struct RulerMemo; // the ruler's last drawing, copied back when it would be drawn the same again
    std::shared_ptr<RulerMemo> m_rulerMemo;
    int m_paneRow = 0;
    int m_rulerHeight = 0;
    ViewScale m_scale;
    // Zoom and pan.
    int m_mouseMode = corvanta::MouseNormal;
    bool m_dragging = false;
    bool m_rectDrawn = false;
    QPoint m_pressPoint;
    QPoint m_currentPoint;
    std::int64_t m_panStartPosition = 0;
    std::int64_t m_panStartLine = 0;
    bool m_panning = false;
    int m_panTimer = 0;
    // Focus and mouse.
    bool m_focus = false;
    bool m_mouseActive = false;
    bool m_lastScrollHorizontal = false;
    corvanta::ScrollRange64 m_hRange;
    // Time bars and voltage cursors (pixels).
    QPoint m_lastPointer;
    QPoint m_dragPointer;     // the pointer at the last move of a bar or cursor drag (auto-scroll)
    QPoint m_barDragPoint;    // last x drawn of a bar drag
    QPoint m_cursorDragPoint; // last y drawn of a cursor drag
    QPoint m_rememberedPoint; // the last right press or WMU_STORE_MOUSE_POINT
    // The last edge search of a bar drag could not read its store (the device was writing): it
    // showed no highlight, but that says nothing about an edge ahead of the pointer.
    bool m_snapSearchUnread = false;
    bool m_rulerMarkDrawn = false;
    int m_rulerMarkX = 0;
    bool m_menuTracking = false;
    bool m_swallowRelease = false; // a pick menu chose during this press: its release drops nothing
    int m_dragTimer = 0;           // 150 ms while a bar or cursor is dragged
    CursorDragState m_cursorDrag;
    // Commands and tooltip.
    bool m_insert = false;
    CValueToolTip* m_toolTip = nullptr;
    QPoint m_toolTipPointer; // where the shown tooltip was asked for
};
