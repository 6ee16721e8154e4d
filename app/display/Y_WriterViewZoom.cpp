// Zoom, fit, the mouse modes and the scroll bars of a pane.
#include "Y_WriterView.h"

#include "DisplayHost.h"
#include "Himetric.h"
#include "InstrumentTreeCtrl.h"

#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <atomic>
#include <limits>

using namespace corvanta;

namespace {

// Empty bounds start at the largest value and end at the smallest, so folding devices in with
// std::min and std::max needs no special first case, and end <= start always means there is
// nothing recorded.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A store value that an acquisition thread may be writing: read whole, without waiting for the
// store's token (the render chain may hold it).
std::int64_t readWhole(const std::int64_t& value) {
    // The relaxed atomic load reads all 64 bits in one piece, so a value being written at the same
    // moment cannot come back half old and half new; it orders nothing else, so ChangeTime[0] and
    // EndTime may come from different moments.
    return std::atomic_ref<std::int64_t>(const_cast<std::int64_t&>(value)).load(std::memory_order_relaxed);
}

struct Bounds {
    std::int64_t start = kMax;
    std::int64_t end = kMin;
};

// A null handle or one without shared memory yields the empty bounds; the end is taken only when
// EndTime is later than the first change time, so start 100 with EndTime 100 leaves end at kMin
// and the device counts as empty.
Bounds deviceBounds(const SharedMemControlHandle* d) {
    Bounds b;
    if (!d || !d->pSharedMem)
        return b;
    b.start = readWhole(d->pSharedMem->ChangeTime[0]);
    const std::int64_t endTime = readWhole(d->pSharedMem->EndTime);
    if (endTime > b.start)
        b.end = endTime;
    return b;
}

} // namespace

// ---- Scale ----------------------------------------------------------------------------------------

bool CY_WriterView::RecomputeScale() {
    // A hidden pane keeps its scale untouched and reports false; callers in this file ignore the
    // result and go on to position and redraw.
    if (!isVisible())
        return false;
    applyScale([](ViewScale& s) { s.recompute(); });
    return true;
}

// Without a host there are no view settings to look the index up in, so the call does nothing; the
// index range is checked by OnSetZoomIndex and IsCommandEnabled, not here.
void CY_WriterView::SetZoomIndex(int index) {
    if (!m_host)
        return;
    applyScale([&](ViewScale& s) { s.setZoomIndex(m_host->viewSettings(), index); });
}

void CY_WriterView::SetTimePerDiv(std::int64_t t) {
    if (m_host)
        applyScale([&](ViewScale& s) { s.setTimePerDiv(m_host->viewSettings(), t); });
}

void CY_WriterView::SetTimePerDivCapped(std::int64_t t) {
    if (m_host)
        applyScale([&](ViewScale& s) { s.setTimePerDivCapped(m_host->viewSettings(), t); });
}

// Returns 0 without a host; zoomToFit treats 0 units as a pane without whole divisions.
int CY_WriterView::ChooseUnitsPerDiv(std::int64_t v) const {
    return m_host ? m_scale.chooseUnitsPerDiv(m_host->viewSettings(), v) : 0;
}

// The pixel count goes to himetric first and then through the current scale, so the same pixel
// count gives a different time span after every zoom.
std::int64_t CY_WriterView::spanOfPixels(int pixels) const {
    return m_scale.spanOfUnits(PixelsToHimetric(pixels));
}

// A device tab above 0 picks device tab - 1 alone; tab 0 takes the earliest start of every device
// with shared memory. With no host or no data the result is kMax.
std::int64_t CY_WriterView::GetRecordStart() const {
    if (!m_host)
        return kMax;
    const int tab = m_host->viewSettings().GetDeviceTabIndex();
    if (tab > 0)
        return deviceBounds(m_host->device(tab - 1)).start;
    std::int64_t start = kMax;
    for (int i = 0; i < m_host->deviceCount(); ++i)
        if (const SharedMemControlHandle* d = m_host->device(i); d && d->pSharedMem)
            start = std::min(start, deviceBounds(d).start);
    return start;
}

// Mirrors GetRecordStart with the latest end; empty devices give kMin and so never raise the
// maximum.
std::int64_t CY_WriterView::GetRecordEnd() const {
    if (!m_host)
        return kMin;
    const int tab = m_host->viewSettings().GetDeviceTabIndex();
    if (tab > 0)
        return deviceBounds(m_host->device(tab - 1)).end;
    std::int64_t end = kMin;
    for (int i = 0; i < m_host->deviceCount(); ++i)
        end = std::max(end, deviceBounds(m_host->device(i)).end);
    return end;
}

// The centre time is read before the change because recomputing the scale moves it; afterwards
// start = centre - HalfSpan puts that time back in the middle, e.g. centre 5000 with a new half
// span 1000 gives start 4000. UpdateScrollBar then recomputes the centre from the new start.
void CY_WriterView::keepCentreAfter(const std::function<void()>& change) {
    const std::int64_t centre = m_scale.CentrePosition;
    change();
    RecomputeScale();
    applyScale([centre](ViewScale& s) { s.StartPosition = saturatingSub(centre, s.HalfSpan); });
    UpdateScrollBar();
    ReShow(1);
}

void CY_WriterView::ZoomKeepCentre(std::int64_t timePerDiv) {
    keepCentreAfter([&] { SetTimePerDiv(timePerDiv); });
}

void CY_WriterView::OnSetZoomIndex(int index) {
    // Indexes outside 0 to count - 1 are dropped here, before any scale change, so a bad index
    // leaves the view as it was.
    if (!m_host || index < 0 || index >= m_host->viewSettings().GetTimePerDivCount())
        return;
    keepCentreAfter([&] { SetZoomIndex(index); });
}

void CY_WriterView::zoomToFit() {
    const std::int64_t start = GetRecordStart();
    const std::int64_t end = GetRecordEnd();
    if (end <= start)
        return; // no recording to fit
    const std::int64_t span = saturatingSub(end, start);
    // Units per division are chosen for the end time, and divisions is how many whole divisions
    // fit the pane width, e.g. width 10000 and 1000 units give 10 divisions, so a span of 5000
    // asks for about 500 per division.
    const int units = ChooseUnitsPerDiv(end);
    const std::int64_t divisions = units > 0 ? m_scale.HimetricWidth / units : 0;
    // A pane narrower than one division shows the recording across its own width.
    const std::int64_t t =
        divisions ? mulDiv(span, 1, divisions, true) : mulDiv(span, std::max(units, 1), m_scale.HimetricWidth, true);
    // The capped setter may return a different time per division than asked, so the recording can
    // end up narrower than the pane; the start is still pinned to the record start, putting the
    // recording at the left edge.
    SetTimePerDivCapped(t);
    RecomputeScale();
    applyScale([start](ViewScale& s) { s.StartPosition = start; });
    UpdateScrollBar();
    ReShow(1);
}

// ---- Commands -------------------------------------------------------------------------------------

bool CY_WriterView::IsCommandEnabled(int id) const {
    // Time bar commands report their own state first; only when they do not claim the id do the
    // zoom rules below apply.
    if (bool enabled = false; timeBarCommandEnabled(id, &enabled))
        return enabled;
    const int count = m_host ? m_host->viewSettings().GetTimePerDivCount() : 0;
    switch (id) {
    case ID_ZOOM_IN:
        // Zoom in steps to a lower index, so it is off at index 0; zoom out is off at the last
        // index, and always off without a host because count is then 0.
        return m_scale.ZoomIndex > 0;
    case ID_ZOOM_OUT:
        return m_scale.ZoomIndex + 1 < count;
    default:
        return true;
    }
}

bool CY_WriterView::IsCommandChecked(int id) const {
    switch (id) {
    case ID_MODE_ZOOM_RECT:
        return m_mouseMode == MouseZoomRect;
    case ID_MODE_ZOOM_CLICK:
        return m_mouseMode == MouseZoomClick;
    case ID_MODE_PAN:
        return m_mouseMode == MousePan;
    case ID_MODE_NORMAL:
        return m_mouseMode == MouseNormal;
    default:
        return false;
    }
}

void CY_WriterView::OnCommand(int id) {
    // A true return from either handler means the command was consumed, so the zoom and mode cases
    // are never reached for it.
    if (onTimeBarCommand(id) || OnSignalCommand(id))
        return;
    switch (id) {
    case ID_ZOOM_IN:
        // The enabled check is repeated so the index passed on stays between 0 and count - 1 even
        // when the command arrives without the menu state being consulted.
        if (IsCommandEnabled(id))
            keepCentreAfter([this] { SetZoomIndex(m_scale.ZoomIndex - 1); });
        break;
    case ID_ZOOM_OUT:
        if (IsCommandEnabled(id))
            keepCentreAfter([this] { SetZoomIndex(m_scale.ZoomIndex + 1); });
        break;
    case ID_ZOOM_TO_FIT:
        zoomToFit();
        break;
    case ID_MODE_ZOOM_RECT:
        // Choosing the active mode again turns it off and returns to normal, so the mode commands
        // act as toggles.
        SetMouseMode(m_mouseMode == MouseZoomRect ? MouseNormal : MouseZoomRect);
        break;
    case ID_MODE_ZOOM_CLICK:
        SetMouseMode(m_mouseMode == MouseZoomClick ? MouseNormal : MouseZoomClick);
        break;
    case ID_MODE_PAN:
        SetMouseMode(m_mouseMode == MousePan ? MouseNormal : MousePan);
        break;
    case ID_MODE_NORMAL:
        SetMouseMode(MouseNormal);
        break;
    case ID_PROPERTY_SHEET:
        // The sheet shows the signals of every pane: no tree is the active one.
        if (m_host) {
            // Both rows' trees are cleared; a row without a tree returns null and is skipped.
            for (int row = 0; row < 2; ++row)
                if (CInstrumentTreeCtrl* tree = m_host->paneTree(row))
                    tree->SetActiveTree(false);
            m_host->runSelectedSignalsSheet(this);
        }
        break;
    case ID_VIEW_SETTINGS:
        if (m_host && m_host->runViewPropertySheet(this)) {
            m_host->setDocumentModified(); // the colours, grid and font are saved in the display block
            ReShow(1);
        }
        break;
    default:
        break;
    }
}

void CY_WriterView::SetMouseMode(int mode) {
    // The drag and pan flags are cleared so a gesture begun in the old mode cannot finish in the
    // new one; the viewport update repaints away any zoom rectangle left on screen.
    m_mouseMode = mode;
    m_dragging = false;
    m_panning = false;
    switch (mode) {
    case MouseZoomRect:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    case MouseZoomClick:
        viewport()->setCursor(Qt::PointingHandCursor);
        break;
    case MousePan:
        viewport()->setCursor(Qt::OpenHandCursor);
        break;
    default:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    }
    viewport()->update();
}

// ---- Mouse ----------------------------------------------------------------------------------------

void CY_WriterView::mousePressEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    // An inactive pane only records the pointer; it becomes active on the matching release in
    // mouseReleaseEvent.
    if (!m_mouseActive) {
        m_lastPointer = pt; // the click that activates a pane does nothing else
        return;
    }
    const int count = m_host ? m_host->viewSettings().GetTimePerDivCount() : 0;
    if (event->button() == Qt::RightButton) {
        m_rememberedPoint = pt;
        const bool barOrCursorDrag = barDragFollows() || cursorDragFollows();
        // Right click in either zoom mode zooms out around the pointer: with S the span from the
        // left edge to the pointer, start moves back by S and time per division doubles, so the
        // pointer's old time start + S lies 2S from the new start and stays under the pointer.
        if ((m_mouseMode == MouseZoomRect || m_mouseMode == MouseZoomClick) && !m_dragging && !barOrCursorDrag &&
            m_scale.ZoomIndex < count - 1) {
            const std::int64_t span = spanOfPixels(pt.x());
            applyScale([span](ViewScale& s) { s.StartPosition = saturatingSub(s.StartPosition, span); });
            SetTimePerDiv(mulDiv(m_scale.TimePerDiv, 2, 1));
            RecomputeScale();
            UpdateScrollBar();
            ReShow(1);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Cleared on every left press so only a release marked by the pick menu is swallowed.
    m_swallowRelease = false;
    DrawRulerMark(pt.x(), false);
    // The time bar and voltage cursors take the click before the mouse mode does, so they can be
    // grabbed in any mode.
    if (HitTimeBar(pt) || HitVoltageCursor(pt)) {
        m_lastPointer = pt;
        return;
    }
    m_lastPointer = pt;
    switch (m_mouseMode) {
    case MouseZoomRect:
        // Press and current points start equal; mouseMoveEvent grows the rectangle and
        // mouseReleaseEvent zooms to it.
        m_pressPoint = m_currentPoint = pt;
        break;
    case MouseZoomClick:
        if (m_scale.ZoomIndex > 0) {
            // Zoom click halves time per division and moves start forward by half the span S to
            // the pointer, so the pointer's time stays put: start + S/2 plus the new span S/2 to
            // the pointer is start + S again.
            const std::int64_t half = spanOfPixels(pt.x()) / 2;
            applyScale([half](ViewScale& s) { s.StartPosition = saturatingAdd(s.StartPosition, half); });
            SetTimePerDiv(m_scale.TimePerDiv / 2);
            RecomputeScale();
            UpdateScrollBar();
            ReShow(1);
        }
        break;
    case MousePan:
        m_pressPoint = m_currentPoint = pt;
        // Panning is measured from the start position at press time, not added up move by move, so
        // small rounding in each move cannot build up.
        m_panStartPosition = m_scale.StartPosition;
        m_panStartLine = m_scale.StartLine;
        m_panning = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
        break;
    default:
        break;
    }
}

void CY_WriterView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    if (!m_mouseActive || !m_host)
        return;
    DrawRulerMark(pt.x(), false);
    const bool leftDown = (event->buttons() & Qt::LeftButton) != 0;
    CViewSettings::TimeBarDragState& bar = m_host->viewSettings().drag;
    // A bar drag follows the pointer while the left button is down, or without a button when it
    // was picked from the menu and the menu is no longer tracking; the voltage cursor drag follows
    // the same rule.
    if (bar.dragging && (leftDown || (bar.pickedFromMenu && !m_menuTracking))) {
        moveBarDrag(pt);
    } else if (m_cursorDrag.dragging && (leftDown || (m_cursorDrag.picked && !m_menuTracking))) {
        moveCursorDrag(pt);
    } else if (!leftDown) {
        if (!bar.pickedFromMenu)
            bar.pointerOverBar = HoverTimeBar(pt) ? 1 : 0;
        if (!m_cursorDrag.picked)
            m_cursorDrag.hover = !bar.pointerOverBar && HoverVoltageCursor(pt) ? 1 : 0;
        publishCursorDrag();
        updatePointerShape();
    } else if (m_mouseMode == MouseZoomRect) {
        // Setting m_dragging here is what lets the release zoom; a press and release without
        // movement leaves it false and zooms nothing.
        m_dragging = true;
        m_rectDrawn = true;
        m_currentPoint = pt;
        viewport()->update();
    } else if (m_mouseMode == MousePan && m_panning) {
        // New start is the press-time start plus the span to the press x minus the span to the
        // current x, e.g. dragging from x 300 to x 400 moves start back by the span of 100 pixels,
        // so the trace follows the pointer.
        const std::int64_t start =
            saturatingSub(saturatingAdd(m_panStartPosition, spanOfPixels(m_pressPoint.x())), spanOfPixels(pt.x()));
        applyScale([start](ViewScale& s) { s.StartPosition = start; });
        UpdateScrollBar();
        ReShow(1);
    }
    m_lastPointer = pt;
}

void CY_WriterView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    if (!m_mouseActive) {
        // The release that ends the activating click turns mouse handling on only if the pane has
        // focus.
        m_mouseActive = m_focus || hasFocus();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_swallowRelease) {
        m_swallowRelease = false; // the release of the click that chose from the pick menu
        return;
    }
    if (barDragFollows()) {
        dropBarDrag(pt);
        updatePointerShape();
        return;
    }
    if (cursorDragFollows()) {
        dropCursorDrag(pt);
        updatePointerShape();
        return;
    }
    if (m_mouseMode == MouseZoomRect) {
        // A rectangle of zero width is ignored so the zoom never divides the pane by a zero-width
        // selection.
        if (m_dragging && pt.x() != m_pressPoint.x()) {
            int x1 = PixelsToHimetric(std::min(pt.x(), m_pressPoint.x()));
            int x2 = PixelsToHimetric(std::max(pt.x(), m_pressPoint.x()));
            const std::int64_t span = m_scale.spanOfUnits(x2 - x1);
            std::int64_t start = saturatingAdd(m_scale.StartPosition, m_scale.spanOfUnits(x1));
            // Time per division scales by the rectangle's share of the pane width, so the selected
            // span fills the whole page when no cap applies.
            const std::int64_t t = mulDiv(m_scale.TimePerDiv, x2 - x1, m_scale.HimetricWidth, true);
            SetTimePerDivCapped(t);
            const std::int64_t page = m_scale.spanOfUnits(m_scale.HimetricWidth);
            // When the cap changed the page span, the rectangle is centred instead, e.g. span 1000
            // on a page of 1400 moves start 200 earlier.
            if (page != span)
                start = saturatingSub(start, (page - span) / 2);
            applyScale([start](ViewScale& s) { s.StartPosition = start; });
            RecomputeScale();
            UpdateScrollBar();
            ReShow(1);
        }
        // The rectangle state is cleared whether or not a zoom happened, and the update erases the
        // drawn rectangle.
        m_pressPoint = m_currentPoint = QPoint();
        m_dragging = false;
        m_rectDrawn = false;
        viewport()->update();
    } else if (m_mouseMode == MousePan) {
        m_panning = false;
        viewport()->setCursor(Qt::OpenHandCursor);
    }
}

void CY_WriterView::wheelEvent(QWheelEvent* event) {
    // Any delta that is not positive, zero included, scrolls down; the wheel moves whichever axis
    // was last scrolled through OnHScroll or OnVScroll.
    const int code = event->angleDelta().y() > 0 ? SB_LINEUP : SB_LINEDOWN;
    if (m_lastScrollHorizontal)
        OnHScroll(code, 0);
    else
        OnVScroll(code, 0);
    event->accept();
}

// ---- Scroll bars ----------------------------------------------------------------------------------

void CY_WriterView::UpdateScrollBar() {
    // The centre is recomputed before anything else, since keepCentreAfter and the next zoom read
    // CentrePosition after StartPosition has been moved.
    applyScale([](ViewScale& s) { s.recomputeCentre(); });
    const std::int64_t start = GetRecordStart();
    const std::int64_t end = GetRecordEnd();
    // With no recording the horizontal bar keeps its previous range and visibility.
    if (end > start)
        SetScrollRange64(true, start, end, m_scale.StartPosition, m_scale.PageSpan, true);
}

void CY_WriterView::SetScrollRange64(bool horizontal, std::int64_t minimum, std::int64_t maximum, std::int64_t position,
                                     std::int64_t page, bool redraw) {
    if (!m_host)
        return;
    const int rows = m_host->splitterRows();
    const int columns = m_host->splitterColumns();
    // When the splitter has several rows and columns, only the active pane may set the shared
    // scroll bars.
    if (rows > 1 && columns > 1 && m_host->activePane() != this)
        return;
    // The 64-bit values are mapped to a range the int scroll bar can hold; m_hRange keeps the
    // mapping so positionOf can turn a thumb value back into a time.
    const ScrollRange64 range = ScrollRange64::make(minimum, maximum, position, page);
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // The horizontal bar shows while any part of the record lies off the pane.
    bool show = horizontal ? !ScrollRange64::pageCovers(minimum, maximum, position, page) : range.page < range.maximum;
    // With several rows the horizontal bar is hidden in this pane, and with several columns the
    // vertical one is.
    if (horizontal && rows > 1)
        show = false;
    if (!horizontal && columns > 1)
        show = false;
    // The bar emits no signals while its range and value are rewritten here.
    const QSignalBlocker block(bar);
    // The top value is maximum - page + 1 so the thumb at its end shows the last page, e.g. 0 to
    // 100 with a page of 10 gives 0 to 91; a page of at least 1 keeps the range from going past
    // the maximum.
    bar->setRange(range.minimum, std::max(range.minimum, range.maximum - std::max(range.page, 1) + 1));
    bar->setPageStep(std::max(range.page, 1));
    bar->setValue(range.position);
    if (horizontal)
        m_hRange = range;
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // The policy is set only when it differs, so an unchanged bar does not trigger relayout.
    if (horizontal && horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
    if (!horizontal && verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    (void)redraw;
}

std::int64_t CY_WriterView::GetScrollPos64(bool horizontal, bool tracking) const {
    const QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    // While the thumb is dragged sliderPosition runs ahead of value, so tracking reads the thumb
    // itself; vertical positions are plain line numbers and need no mapping.
    const int thumb = tracking ? bar->sliderPosition() : bar->value();
    return horizontal ? m_hRange.positionOf(thumb) : thumb;
}

void CY_WriterView::SyncVerticalRange(int maximum, int position) {
    QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() != maximum || bar->value() != position) {
        // The vertical range is rewritten only when it changed, with a page of one line.
        SetScrollRange64(false, 0, maximum, position, 1, false);
    }
    RecomputeScale();
    UpdateScrollBar();
}

void CY_WriterView::onHorizontalAction(int action) {
    QScrollBar* bar = horizontalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        OnHScroll(SB_LINEUP, 0);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        OnHScroll(SB_LINEDOWN, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        OnHScroll(SB_PAGEUP, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        OnHScroll(SB_PAGEDOWN, 0);
        break;
    case QAbstractSlider::SliderMove:
        OnHScroll(SB_THUMBTRACK, bar->sliderPosition());
        break;
    default:
        // Every other action, including the end of a thumb drag, becomes SB_ENDSCROLL, which
        // leaves the start where it is but still refreshes the bar and the drawing.
        OnHScroll(SB_ENDSCROLL, 0);
        break;
    }
}

void CY_WriterView::onVerticalAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        OnVScroll(SB_LINEUP, 0);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        OnVScroll(SB_LINEDOWN, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        OnVScroll(SB_PAGEUP, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        OnVScroll(SB_PAGEDOWN, 0);
        break;
    case QAbstractSlider::SliderMove:
        OnVScroll(SB_THUMBTRACK, bar->sliderPosition());
        break;
    default:
        // Other vertical actions are dropped; OnVScroll would return on SB_ENDSCROLL anyway.
        break;
    }
}

void CY_WriterView::OnHScroll(int code, int thumb) {
    const std::int64_t start = GetRecordStart();
    const std::int64_t end = GetRecordEnd();
    // Without a recording there is nothing to scroll through, and the wheel axis is left
    // unchanged.
    if (end <= start)
        return;
    m_lastScrollHorizontal = true;
    std::int64_t pos = m_scale.StartPosition;
    switch (code) {
    case SB_LINEUP:
        // A line step moves by one division and a page step by the page span.
        pos = saturatingSub(pos, m_scale.TimePerDiv);
        break;
    case SB_LINEDOWN:
        pos = saturatingAdd(pos, m_scale.TimePerDiv);
        break;
    case SB_PAGEUP:
        pos = saturatingSub(pos, m_scale.PageSpan);
        break;
    case SB_PAGEDOWN:
        pos = saturatingAdd(pos, m_scale.PageSpan);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = m_hRange.positionOf(thumb);
        break;
    default:
        break;
    }
    applyScale([pos](ViewScale& s) { s.StartPosition = pos; });
    UpdateScrollBar();
    ReShow(1);
}

void CY_WriterView::OnVScroll(int code, int thumb) {
    CInstrumentTreeCtrl* tree = GetPaneTree();
    if (!tree) {
        if (m_host)
            m_host->showMessage("TreeCtrl Error!");
        return;
    }
    m_lastScrollHorizontal = false;
    // The vertical position belongs to the pane's tree, so each step is clamped to 0 through the
    // tree's limit before it is stored there.
    const int limit = tree->verticalLimit();
    int pos = tree->verticalPosition();
    switch (code) {
    case SB_LINEUP:
        pos = std::max(pos - 1, 0);
        break;
    case SB_LINEDOWN:
        pos = std::min(pos + 1, limit);
        break;
    case SB_PAGEUP:
        pos = std::max(tree->GetPageUpPosition(), 0);
        break;
    case SB_PAGEDOWN:
        pos = std::min(tree->GetPageDownPosition(), limit);
        break;
    case SB_ENDSCROLL:
        return;
    default:
        // Thumb positions are clamped only at the top; the scroll bar's own minimum keeps them
        // from going below.
        pos = std::min(thumb, limit);
        break;
    }
    tree->setVerticalPosition(pos);
    tree->hCursorOffsetsRequest.set();
    tree->update();
}
