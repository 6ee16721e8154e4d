// Time bars and voltage cursors in a pane: drawing the bars, the hit tests with the pick menu,
// dragging with edge snapping and auto-scroll, the time-bar commands and the measurements.
#include "Y_WriterView.h"

#include "DisplayGate.h"
#include "DisplayHost.h"
#include "EdgeSnap.h"
#include "Himetric.h"
#include "InstrumentTreeCtrl.h"
#include "ScrollCode.h"
#include "TimeBarGeometry.h"
#include "TimeBarMeasurements.h"

#include "kernel/Event.h"
#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "kit/WaitDispatch.h"
#include "messages/Messages.h"
#include "settings/MarkerImageList.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"
#include "text/ColorRefQt.h"

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>

using namespace corvanta;

namespace {

// Pixel tolerances of the hit tests and the drag feedback.
constexpr int kHitPixels = 9;      // a bar or cursor within 9 pixels is under the pointer
constexpr int kDragLineStart = 21; // the drag lines start 21 pixels from the top (bars) or left (cursors)
constexpr int kMinSnapPixels = 10; // an edge snaps from at least 10 pixels away
constexpr int kDragTimerMs = 150;  // auto-scroll step while a bar is dragged
constexpr int kDeviceSetRetryMs = 20; // a message held back while the device set changes is tried again
constexpr int kMarkerPixels = 9;   // the bars' markers are 9 x 9 pixels
// This is the background colour of the time label that follows a dragged bar.
const QColor kLabelBack(100, 100, 255);

// WM_COMMAND: a command id in wParam.
constexpr unsigned kCommandMessage = 0x0111;

// View units to window pixels as the memory bitmap's painter maps them (y grows upwards in units).
int toPixelX(double x) {
    // Converts himetric units to pixels, at 2540 units per inch. floor(v + 0.5) rounds halves up.
    // For example, at 96 dpi, 2540 units give 96 pixels.
    return static_cast<int>(std::floor(x * Himetric::dpiX() / 2540.0 + 0.5));
}
int toPixelY(double y) {
    // Negated because units grow upwards while pixels grow downwards. For example, at 96 dpi, y =
    // -1200 gives floor(45.35 + 0.5) = 45.
    return static_cast<int>(std::floor(-y * Himetric::dpiY() / 2540.0 + 0.5));
}
int toUnitsY(int pixels) {
    // This is the inverse of toPixelY, for turning a pointer's y into a label row's units.
    return -Himetric::pixelsToY(pixels);
}

// Returns a null image when no marker list exists. Callers skip drawing a null image.
QImage markerImage(const CViewSettings& settings, int place) {
    const MarkerImageList* list = settings.GetMarkerImageList();
    return list ? list->image(place) : QImage();
}

} // namespace

// ---- Drawing -------------------------------------------------------------------------------------------

int CY_WriterView::timeBarDrawX(int bar) const {
    // Returns an x in view units, not pixels. DrawTimeBars converts it with toPixelX after the
    // marker layout.
    const int width = Himetric::pixelsToX(kMarkerPixels);
    return TimeBarX(m_host->viewSettings().GetTimeBarTime(bar), m_scale, width);
}

// Returns the pixel x of each bar's exact time, with entry j belonging to bar j. The marker layout
// is left out, because the hit tests compare against the lines themselves.
std::vector<int> CY_WriterView::timeBarPixels() const {
    std::vector<int> x;
    if (!m_host)
        return x;
    const CViewSettings& settings = m_host->viewSettings();
    for (int j = 0; j < settings.GetTimeBarCount(); ++j)
        x.push_back(toPixelX(m_scale.positionToX(settings.GetTimeBarTime(j))));
    return x;
}

void CY_WriterView::DrawTimeBars(QPainter& dc, bool withMask) {
    if (!m_host)
        return;
    const CViewSettings& settings = m_host->viewSettings();
    const int count = settings.GetTimeBarCount();
    // With no bars there is nothing to lay out, and LayoutTimeBarMarkers is never called.
    if (count == 0)
        return;
    const int w = Himetric::pixelsToX(kMarkerPixels);
    const int h = Himetric::pixelsToY(kMarkerPixels);
    std::vector<int> x;
    for (int j = 0; j < count; ++j)
        x.push_back(timeBarDrawX(j));
    // The markers are laid out from the x of every bar together, and each bar's line and image are
    // then drawn from its laid-out place.
    const std::vector<TimeBarMarker> markers = LayoutTimeBarMarkers(x, w, h);
    const int bottom = m_scale.ClientHeight;
    dc.save();
    for (int j = 0; j < count; ++j) {
        const int px = toPixelX(markers[static_cast<std::size_t>(j)].x);
        const int top = toPixelY(markers[static_cast<std::size_t>(j)].top);
        const QImage image = markerImage(settings, j);
        if (!image.isNull()) {
            const QPoint at(px - image.width() / 2, top);
            // Without the mask, the marker's rectangle is filled white first. OnPrint passes true,
            // so the copy is drawn on as it stands.
            if (!withMask)
                dc.fillRect(QRect(at, image.size()), Qt::white);
            dc.drawImage(at, image);
        }
        dc.setPen(QPen(toQColor(settings.GetTimeBarColor(j)), 1));
        // Units grow upwards, so top - h lies one marker height below the marker's top. The line
        // runs from there to the client's bottom.
        dc.drawLine(px, toPixelY(markers[static_cast<std::size_t>(j)].top - h), px, bottom);
    }
    dc.restore();
}

void CY_WriterView::DrawRulerMark(int x, bool eraseOnly) {
    // The mark spans -800 to -1200 units of the ruler. Each update rectangle is 3 pixels wide, 1
    // pixel either side of the line.
    const int top = toPixelY(-800), bottom = toPixelY(-1200);
    // The old position is invalidated first, so an erase-only call still repaints where the mark
    // was.
    if (m_rulerMarkDrawn)
        viewport()->update(QRect(m_rulerMarkX - 1, top - 1, 3, bottom - top + 3));
    // paintDragFeedback draws the mark only while this flag is set.
    m_rulerMarkDrawn = !eraseOnly;
    if (eraseOnly)
        return;
    m_rulerMarkX = x;
    viewport()->update(QRect(x - 1, top - 1, 3, bottom - top + 3));
}

// Repaints all drag feedback on every viewport paint, from the state the start, move and end
// methods leave behind. The lines use XOR so they stay visible on any background.
void CY_WriterView::paintDragFeedback(QPainter& p) {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    const int width = m_scale.ClientWidth, height = m_scale.ClientHeight;
    if (m_rulerMarkDrawn) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(toQColor(settings.timeBarScaleColor), 1));
        p.drawLine(m_rulerMarkX, toPixelY(-800), m_rulerMarkX, toPixelY(-1200));
        p.restore();
    }
    if (settings.drag.dragging) {
        const int x = m_barDragPoint.x();
        if (settings.drag.edgeHighlightDrawn) {
            const ItemRect& r = settings.drag.edgeHighlight;
            p.save();
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            // ItemRect keeps exclusive right and bottom edges, as moveBarDrag stores them, so 1 is
            // taken off for QRect's inclusive corner.
            p.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), Qt::white);
            p.restore();
        }
        if (settings.drag.labelDrawn) {
            p.save();
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1));
            p.drawLine(x, kDragLineStart, x, height);
            p.restore();
            // The label shows the time at the dragged pixel. Its box is the text's advance plus 2
            // pixels wide.
            const QString text = QString::fromStdString(m_host->formatTime(positionAtPixel(x)));
            const QFontMetrics metrics(p.font());
            const QRect box(x, kDragLineStart, metrics.horizontalAdvance(text) + 2, metrics.height());
            p.fillRect(box, kLabelBack);
            p.setPen(Qt::black);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        }
        const QImage image = markerImage(settings, settings.drag.currentBar);
        // Subtracting 4 centres the 9-pixel marker on the drag line.
        if (!image.isNull())
            p.drawImage(QPoint(x - 4, 12), image);
    }
    if (m_cursorDrag.dragging) {
        // The line of a dragged cursor never leaves its signal's row.
        const int y = clampToCursorRow(m_cursorDrag.index, m_cursorDragPoint.y());
        if (m_cursorDrag.lineDrawn) {
            p.save();
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1));
            p.drawLine(kDragLineStart, y, width, y);
            p.restore();
        }
        for (const VoltageCursorMark& c : m_host->voltageCursors(m_paneRow))
            if (c.index == m_cursorDrag.index) {
                const QImage image = m_host->voltageCursorImage(c.imageIndex);
                if (!image.isNull())
                    p.drawImage(QPoint(12, y - 4), image);
            }
    }
}

// ---- Hit tests and hover -----------------------------------------------------------------------------

std::vector<CY_WriterView::CursorCandidate> CY_WriterView::cursorCandidates() const {
    // Only analog labels (Type 2) qualify, and only those on screen in this pane row and created.
    // Each cursor's level and marker x are converted to pixels here.
    std::vector<CursorCandidate> out;
    if (!m_host)
        return out;
    for (const VoltageCursorMark& c : m_host->voltageCursors(m_paneRow)) {
        const auto* label = static_cast<const SignalLabel*>(c.signal);
        if (!label || label->Type != 2 || !label->OnScreen[m_paneRow] || !label->CreatedFlag)
            continue;
        out.push_back({c.index, toPixelY(c.yOffset), toPixelX(c.markerX), c.show, label});
    }
    return out;
}

bool CY_WriterView::HoverTimeBar(const QPoint& pointer, int* index) {
    std::vector<PickCandidate> candidates;
    const std::vector<int> x = timeBarPixels();
    for (std::size_t j = 0; j < x.size(); ++j)
        candidates.push_back({static_cast<int>(j), static_cast<double>(x[j])});
    // index receives pick.nearest even when no bar lies within kHitPixels, which is the negative
    // value the return test checks.
    const Pick pick = PickNearest(candidates, pointer.x(), kHitPixels);
    if (index)
        *index = pick.nearest;
    return pick.nearest >= 0;
}

namespace {

// The cursors under the pointer: a shown line within the tolerance in y, or a hidden one whose
// marker lies within it in x too.
std::vector<PickCandidate> cursorsNear(const std::vector<CY_WriterView::CursorCandidate>& all, const QPoint& pointer) {
    std::vector<PickCandidate> near;
    for (const auto& c : all)
        if (c.show || std::abs(pointer.x() - c.markerX) <= kHitPixels)
            near.push_back({c.index, static_cast<double>(c.y)});
    return near;
}

} // namespace

bool CY_WriterView::HoverVoltageCursor(const QPoint& pointer, int* index) {
    const Pick pick = PickNearest(cursorsNear(cursorCandidates(), pointer), pointer.y(), kHitPixels);
    if (index)
        *index = pick.nearest;
    return pick.nearest >= 0;
}

bool CY_WriterView::runPickMenu(const QPoint& pointer, const std::vector<std::pair<int, std::string>>& entries,
                                int* chosen) {
    // While the menu is open, updatePointerShape shows the arrow, whatever drag or hover state is
    // set.
    m_menuTracking = true;
    const QPoint global = viewport()->mapToGlobal(pointer);
    int id = 0;
    // A set pickMenu hook replaces the QMenu, and receives the same global point and entries.
    if (pickMenu) {
        id = pickMenu(global, entries);
    } else {
        QMenu menu(this);
        for (const auto& [command, text] : entries)
            menu.addAction(QString::fromStdString(text))->setData(command);
        if (QAction* action = menu.exec(global))
            id = action->data().toInt();
    }
    m_menuTracking = false;
    // An id of 0, or an id that matches no entry, counts as no choice. A real choice also marks
    // the next button release to be swallowed.
    for (const auto& entry : entries)
        if (entry.first == id && id != 0) {
            *chosen = id;
            m_swallowRelease = true;
            return true;
        }
    return false;
}

bool CY_WriterView::HitTimeBar(const QPoint& pointer) {
    if (!m_host)
        return false;
    CViewSettings& settings = m_host->viewSettings();
    // Clicks count only when the hover state already marks the pointer as over a bar.
    if (!settings.drag.pointerOverBar)
        return false;
    if (settings.drag.pickedFromMenu)
        return true; // the click that drops a bar chosen from the menu
    std::vector<PickCandidate> candidates;
    const std::vector<int> x = timeBarPixels();
    for (std::size_t j = 0; j < x.size(); ++j)
        candidates.push_back({static_cast<int>(j), static_cast<double>(x[j])});
    const Pick pick = PickNearest(candidates, pointer.x(), kHitPixels);
    int bar = pick.nearest;
    // When several bars lie within the tolerance, a menu lists them with command ID_PICK_FIRST +
    // bar. For example, with bars 2 and 3 overlapping, choosing the second entry gives chosen -
    // ID_PICK_FIRST = 3.
    if (bar >= 0 && pick.overlapping.size() > 1) {
        std::vector<std::pair<int, std::string>> entries;
        for (int j : pick.overlapping)
            entries.emplace_back(ID_PICK_FIRST + j, m_host->loadString(static_cast<unsigned>(ID_PICK_FIRST + j)));
        int chosen = 0;
        bar = runPickMenu(pointer, entries, &chosen) ? chosen - ID_PICK_FIRST : -1;
        if (bar >= 0)
            settings.drag.pickedFromMenu = 1;
    }
    if (bar >= 0)
        startBarDrag(bar);
    // A dismissed menu or a miss clears the hover state, so the pointer shape returns to normal.
    settings.drag.pointerOverBar = bar >= 0 ? 1 : 0;
    return bar >= 0;
}

bool CY_WriterView::HitVoltageCursor(const QPoint& pointer) {
    // This mirrors HitTimeBar for voltage cursors. Menu entries are named after the cursors, and
    // every outcome is published to the host.
    if (!m_host || !m_cursorDrag.hover)
        return false;
    if (m_cursorDrag.picked)
        return true;
    const std::vector<CursorCandidate> all = cursorCandidates();
    const Pick pick = PickNearest(cursorsNear(all, pointer), pointer.y(), kHitPixels);
    int index = pick.nearest;
    if (index >= 0 && pick.overlapping.size() > 1) {
        std::vector<std::pair<int, std::string>> entries;
        for (int i : pick.overlapping)
            for (const VoltageCursorMark& c : m_host->voltageCursors(m_paneRow))
                if (c.index == i)
                    entries.emplace_back(ID_PICK_FIRST + i, c.name);
        int chosen = 0;
        index = runPickMenu(pointer, entries, &chosen) ? chosen - ID_PICK_FIRST : -1;
        if (index >= 0)
            m_cursorDrag.picked = 1;
    }
    if (index >= 0)
        startCursorDrag(index);
    m_cursorDrag.hover = index >= 0 ? 1 : 0;
    publishCursorDrag();
    return index >= 0;
}

void CY_WriterView::publishCursorDrag() {
    if (m_host)
        m_host->publishVoltageCursorDrag(m_cursorDrag.hover, m_cursorDrag.dragging, m_cursorDrag.index);
}

// ---- Dragging -------------------------------------------------------------------------------------------

std::int64_t CY_WriterView::positionAtPixel(int x) const {
    // The add saturates, so positions near the int64 limits clamp instead of wrapping.
    return saturatingAdd(m_scale.StartPosition, m_scale.spanOfUnits(PixelsToHimetric(x)));
}

bool CY_WriterView::barDragFollows() const {
    return m_host && m_host->viewSettings().drag.dragging;
}

bool CY_WriterView::cursorDragFollows() const {
    return m_cursorDrag.dragging != 0;
}

void CY_WriterView::startBarDrag(int bar) {
    CViewSettings& settings = m_host->viewSettings();
    settings.drag.dragging = 1;
    settings.drag.currentBar = bar;
    settings.drag.labelDrawn = 0;
    settings.drag.edgeHighlightDrawn = 0;
    m_snapSearchUnread = false;
    // The drag starts at the bar's current pixel, not at the pointer. m_dragPointer feeds the
    // auto-scroll timer.
    m_barDragPoint = QPoint(toPixelX(m_scale.positionToX(settings.GetTimeBarTime(bar))), 0);
    m_dragPointer = m_barDragPoint;
    if (settings.drag.pickedFromMenu)
        viewport()->grabMouse(); // no button holds the pointer for the pane
    // One timer serves both bar and cursor drags. It is started only when none is running.
    if (!m_dragTimer)
        m_dragTimer = startTimer(kDragTimerMs);
    updatePointerShape();
    viewport()->update();
}

void CY_WriterView::startCursorDrag(int index) {
    m_cursorDrag.dragging = 1;
    m_cursorDrag.index = index;
    m_cursorDrag.lineDrawn = 0;
    for (const CursorCandidate& c : cursorCandidates())
        if (c.index == index)
            m_cursorDragPoint = QPoint(0, c.y);
    m_dragPointer = m_cursorDragPoint;
    if (m_cursorDrag.picked)
        viewport()->grabMouse();
    if (!m_dragTimer)
        m_dragTimer = startTimer(kDragTimerMs);
    updatePointerShape();
    viewport()->update();
}

void CY_WriterView::moveBarDrag(const QPoint& pointer) {
    CViewSettings& settings = m_host->viewSettings();
    m_dragPointer = pointer;
    std::int64_t position = 0;
    QRect band;
    // Only the highlight is used while moving. dropBarDrag searches again for the position it
    // stores.
    const bool snapped = SnapToEdge(pointer, m_lastPointer, &position, &band);
    settings.drag.edgeHighlightDrawn = snapped ? 1 : 0;
    if (snapped)
        settings.drag.edgeHighlight = {band.left(), band.top(), band.right() + 1, band.bottom() + 1};
    settings.drag.labelDrawn = 1;
    m_barDragPoint = pointer;
    viewport()->update();
}

void CY_WriterView::moveCursorDrag(const QPoint& pointer) {
    m_dragPointer = pointer;
    m_cursorDragPoint = pointer;
    m_cursorDrag.lineDrawn = 1;
    viewport()->update();
}

void CY_WriterView::endBarDrag() {
    CViewSettings& settings = m_host->viewSettings();
    if (settings.drag.pickedFromMenu)
        viewport()->releaseMouse();
    settings.drag.dragging = 0;
    settings.drag.pickedFromMenu = 0;
    settings.drag.labelDrawn = 0;
    settings.drag.edgeHighlightDrawn = 0;
    // The timer keeps running while a cursor drag still needs it.
    if (m_dragTimer && !m_cursorDrag.dragging) {
        killTimer(m_dragTimer);
        m_dragTimer = 0;
    }
}

void CY_WriterView::endCursorDrag() {
    if (m_cursorDrag.picked)
        viewport()->releaseMouse();
    m_cursorDrag.dragging = 0;
    m_cursorDrag.picked = 0;
    m_cursorDrag.lineDrawn = 0;
    // The timer keeps running while a bar drag still needs it.
    if (m_dragTimer && !(m_host && m_host->viewSettings().drag.dragging)) {
        killTimer(m_dragTimer);
        m_dragTimer = 0;
    }
    publishCursorDrag();
}

void CY_WriterView::dropBarDrag(const QPoint& pointer) {
    CViewSettings& settings = m_host->viewSettings();
    const int bar = settings.drag.currentBar;
    std::int64_t position = 0;
    // A drop waits up to UserStoreWaitMs for the store. Without an edge, the position comes from
    // the pointer's pixel.
    if (!SnapToEdge(pointer, m_lastPointer, &position, nullptr, DisplayHost::UserStoreWaitMs))
        position = positionAtPixel(pointer.x());
    // The drag is ended before the bar moves, so the measurements refreshed by SetTimeBarPosition
    // see no drag in progress.
    endBarDrag();
    SetTimeBarPosition(bar, position);
    redrawViews(0);
}

// A row spans RowEdge to RowEdge + RowParam in units. Pixel y flips direction, so min and max
// order the bounds. An unknown cursor index returns y unchanged.
int CY_WriterView::clampToCursorRow(int index, int y) const {
    for (const CursorCandidate& c : cursorCandidates())
        if (c.index == index) {
            const int top = toPixelY(c.label->RowEdge[m_paneRow] + c.label->RowParam[m_paneRow]);
            const int bottom = toPixelY(c.label->RowEdge[m_paneRow]);
            return std::clamp(y, std::min(top, bottom), std::max(top, bottom));
        }
    return y;
}

void CY_WriterView::dropCursorDrag(const QPoint& pointer) {
    const int index = m_cursorDrag.index;
    const SignalLabel* label = nullptr;
    for (const CursorCandidate& c : cursorCandidates())
        if (c.index == index)
            label = c.label;
    // The drag ends even when the cursor's label has gone in the meantime.
    endCursorDrag();
    if (!label)
        return;
    const int low = label->RowEdge[m_paneRow];
    // Clamped in units to the label's row before the host stores the level.
    const int y = std::clamp(toUnitsY(pointer.y()), low, low + label->RowParam[m_paneRow]);
    if (m_host->setVoltageCursorPixel(m_paneRow, index, y))
        m_host->setDocumentModified(); // the cursor's level is saved with its device
    if (CInstrumentTreeCtrl* tree = GetPaneTree()) {
        tree->hCursorOffsetsRequest.set();
        tree->update(); // its repaint moves the cursor lines and re-renders the row's panes
    }
    redrawViews(0);
    if (MessageSink* sink = m_host->messageSink())
        sink->post(m_host->analysisBar(), WMU_ANALYSIS_REFRESH, static_cast<WParam>(label->DeviceIndex), 0);
}

bool CY_WriterView::SnapToEdge(const QPoint& pointer, const QPoint& previous, std::int64_t* position, QRect* highlight,
                               int storeWaitMs) {
    if (!m_host)
        return false;
    CViewSettings& settings = m_host->viewSettings();
    if (!settings.drag.snapToEdges)
        return false;
    const std::int64_t perDiv = std::max<std::int64_t>(m_scale.TimePerDiv, 1);
    // Snap tolerance is UnitsPerDiv / TimePerDiv in pixels, but never under 10. perDiv is at least
    // 1 to avoid dividing by zero. For example, 2540 units per div over 100 gives 25 units, under
    // a pixel at 96 dpi, so 10 applies.
    const int tolerance = std::max(kMinSnapPixels, HimetricToPixels(static_cast<int>(m_scale.UnitsPerDiv / perDiv)));

    // A pointer that stands still searches on forward when the last search went forward and showed
    // an edge there. When that search could not read the store, it is made now: forward first, and
    // backward when nothing lies ahead, as its missing highlight would have said.
    const bool still = pointer.x() == previous.x();
    // A retrace happens only for a still pointer whose last forward search could not read the
    // store.
    const bool retrace = still && settings.drag.snapForward && m_snapSearchUnread;
    m_snapSearchUnread = false;

    SignalLabel* label = labelAtPixelY(pointer.y());
    if (!label)
        return false;
    SharedMemControlHandle* d = m_host->device(label->DeviceIndex);
    if (!d || !d->pSharedMem || !d->hFreeMutex)
        return false;
    // The search goes forward when the pointer moved right, or when it stands still after a
    // forward search that drew a highlight.
    bool forward =
        pointer.x() > previous.x() || (still && settings.drag.snapForward && settings.drag.edgeHighlightDrawn);
    forward = forward || retrace;

    // The store may be written by the device's acquisition: it is read only while its capture is
    // whole (held by the display, or its token taken for the moment). While the pointer moves and
    // the device writes, no snap now: the next move tries again. A drop waits for the store (the
    // messages flow meanwhile, so the label under the pointer is looked up again).
    EdgeSnap edge;
    bool found = false;
    const bool read = m_host->readDeviceStore(
        label->DeviceIndex,
        [&] {
            // The label is looked up again because messages run during the wait and the rows may
            // have moved.
            if (labelAtPixelY(pointer.y()) != label)
                return;
            MutexLocker hold(*d->hFreeMutex);
            const auto search = [&](bool ahead) {
                // An empty store is never searched.
                return d->pSharedMem->readableTimeCount() > 0 &&
                       FindSnapEdge(*d->pSharedMem, d->SignalLabelArray, *label, m_scale, PixelsToHimetric(pointer.x()),
                                    ahead, PixelsToHimetric(tolerance), edge);
            };
            found = search(forward);
            if (!found && retrace) {
                forward = false;
                found = search(forward);
            }
        },
        storeWaitMs);
    // snapForward and m_snapSearchUnread carry this call's direction and read result into the next
    // call.
    settings.drag.snapForward = forward ? 1 : 0;
    m_snapSearchUnread = !read;
    if (!read || !found)
        return false;
    if (position)
        *position = edge.position;
    if (highlight) {
        // The highlight is 4 pixels wide, centred on the edge, and as tall as the label's row.
        const int x = toPixelX(edge.x);
        const int top = toPixelY(label->RowEdge[m_paneRow] + label->RowParam[m_paneRow]);
        const int bottom = toPixelY(label->RowEdge[m_paneRow]);
        *highlight = QRect(QPoint(x - 2, std::min(top, bottom)), QPoint(x + 2, std::max(top, bottom)));
    }
    return true;
}

// Ends whichever of the bar, cursor and zoom-rectangle drags is running. If any was cancelled, the
// pane repaints and the pointer shape is updated once. The return value reports whether anything
// was cancelled.
bool CY_WriterView::CancelDrags() {
    bool cancelled = false;
    if (m_host && m_host->viewSettings().drag.dragging) {
        endBarDrag();
        m_host->viewSettings().drag.pointerOverBar = 0;
        cancelled = true;
    }
    if (m_cursorDrag.dragging) {
        m_cursorDrag.hover = 0;
        endCursorDrag();
        cancelled = true;
    }
    if (m_dragging && m_mouseMode == MouseZoomRect) {
        // Clearing both points and flags drops the zoom rectangle without zooming.
        m_pressPoint = m_currentPoint = QPoint();
        m_dragging = false;
        m_rectDrawn = false;
        cancelled = true;
    }
    if (cancelled) {
        updatePointerShape();
        ReShow(1);
    }
    return cancelled;
}

void CY_WriterView::onDragTimer() {
    // Only bar drags auto-scroll. During a cursor drag the shared timer fires but does nothing
    // here.
    if (!m_host || !m_host->viewSettings().drag.dragging)
        return;
    const std::int64_t start = AutoScrollStart(m_dragPointer.x(), m_scale.ClientWidth, m_scale.StartPosition,
                                               m_scale.TimePerDiv, GetRecordStart(), GetRecordEnd());
    // When AutoScrollStart leaves the start unchanged, there is no rescale and no redraw.
    if (start == m_scale.StartPosition)
        return;
    applyScale([start](ViewScale& s) { s.StartPosition = start; });
    UpdateScrollBar();
    ReShow(1);
}

void CY_WriterView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_dragTimer)
        onDragTimer();
    else
        QAbstractScrollArea::timerEvent(event);
}

// Shapes are chosen in priority order: menu open, then bar drag or hover, then cursor drag or
// hover, then the mouse mode.
void CY_WriterView::updatePointerShape() {
    const CViewSettings* settings = m_host ? &m_host->viewSettings() : nullptr;
    if (m_menuTracking) {
        viewport()->setCursor(Qt::ArrowCursor);
    } else if (settings && (settings->drag.dragging || settings->drag.pointerOverBar)) {
        viewport()->setCursor(Qt::SizeHorCursor);
    } else if (m_cursorDrag.dragging || m_cursorDrag.hover) {
        viewport()->setCursor(Qt::SizeVerCursor);
    } else {
        switch (m_mouseMode) {
        case MouseZoomRect:
            viewport()->setCursor(Qt::CrossCursor);
            break;
        case MouseZoomClick:
            viewport()->setCursor(Qt::PointingHandCursor);
            break;
        case MousePan:
            viewport()->setCursor(m_panning ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
        default:
            viewport()->setCursor(Qt::ArrowCursor);
            break;
        }
    }
}

// ---- Commands -----------------------------------------------------------------------------------------

void CY_WriterView::redrawViews(int mode) {
    // Without a host only this pane redraws. Otherwise every pane in the splitter grid does, this
    // one included.
    if (!m_host) {
        ReShow(mode);
        return;
    }
    for (int r = 0; r < m_host->splitterRows(); ++r)
        for (int c = 0; c < m_host->splitterColumns(); ++c)
            if (CY_WriterView* view = m_host->pane(r, c))
                view->ReShow(mode);
}

void CY_WriterView::SetTimeBarPosition(int bar, std::int64_t position) {
    if (!m_host)
        return;
    // Callers redraw the panes themselves. This method only stores the time, marks the document
    // and refreshes the measurements.
    m_host->viewSettings().SetTimeBarTime(bar, position);
    m_host->setDocumentModified();
    RefreshMeasurements();
}

void CY_WriterView::GoToTimeBar(int bar) {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    if (bar < 0 || bar >= settings.GetTimeBarCount())
        return;
    // The bar is centred: start = time - HalfSpan, saturating at the int64 limit.
    const std::int64_t start = saturatingSub(settings.GetTimeBarTime(bar), m_scale.HalfSpan);
    applyScale([start](ViewScale& s) { s.StartPosition = start; });
    settings.drag.currentBar = bar;
    // barListChanged is set for whatever reads the bar list from the settings.
    settings.drag.barListChanged = 1;
    UpdateScrollBar();
    ReShow(1);
}

void CY_WriterView::PlaceTimeBar(int bar) {
    if (!m_host || bar < 0 || bar >= m_host->viewSettings().GetTimeBarCount())
        return;
    // m_rememberedPoint is the viewport position stored by WMU_STORE_MOUSE_POINT.
    SetTimeBarPosition(bar, positionAtPixel(m_rememberedPoint.x()));
    redrawViews(0);
}

bool CY_WriterView::timeBarCommandEnabled(int id, bool* enabled) const {
    if (!m_host)
        return false;
    CViewSettings& settings = m_host->viewSettings();
    const int bars = settings.GetTimeBarCount();
    switch (id) {
    case ID_ADD_TIME_BAR:
        *enabled = bars <= CViewSettings::MaxTimeBars - 1;
        return true;
    case ID_REMOVE_TIME_BAR:
        *enabled = bars > 0;
        return true;
    case ID_ADD_MEASUREMENT:
        *enabled = bars > 0 && settings.GetMeasurementCount() <= CViewSettings::MaxMeasurements - 1;
        return true;
    case ID_REMOVE_MEASUREMENT:
        *enabled = settings.GetMeasurementCount() > 0;
        return true;
    default:
        // Each range holds MaxTimeBars ids, but only those of existing bars are enabled. For
        // example, with 3 bars, ID_PLACE_TIME_BAR_FIRST + 3 is disabled.
        if (id >= ID_PLACE_TIME_BAR_FIRST && id < ID_PLACE_TIME_BAR_FIRST + CViewSettings::MaxTimeBars) {
            *enabled = id - ID_PLACE_TIME_BAR_FIRST < bars;
            return true;
        }
        if (id >= ID_GO_TO_TIME_BAR_FIRST && id < ID_GO_TO_TIME_BAR_FIRST + CViewSettings::MaxTimeBars) {
            *enabled = id - ID_GO_TO_TIME_BAR_FIRST < bars;
            return true;
        }
        // False means the id is no time-bar command, and onTimeBarCommand passes that false on.
        return false;
    }
}

bool CY_WriterView::onTimeBarCommand(int id) {
    bool enabled = false;
    if (!timeBarCommandEnabled(id, &enabled))
        return false;
    CViewSettings& settings = m_host->viewSettings();
    switch (id) {
    // Adding and removing bars do not check enabled. The settings call's result decides whether
    // anything changed.
    case ID_ADD_TIME_BAR:
        if (settings.AddTimeBar(m_scale.CentrePosition)) {
            m_host->setDocumentModified();
            RefreshMeasurements();
            ReShow(0);
        }
        return true;
    case ID_REMOVE_TIME_BAR:
        if (settings.RemoveLastTimeBar()) {
            m_host->setDocumentModified();
            RefreshMeasurements();
            ReShow(0);
        }
        return true;
    case ID_ADD_MEASUREMENT: {
        // A disabled add returns true without asking, so the command still counts as handled.
        if (!enabled)
            return true;
        int device = -1, channel = -1, first = 0, second = 1, type = 0;
        if (m_host->askMeasurement(device, channel, first, second, type)) {
            settings.AddMeasurement(device, channel, first, second, type);
            m_host->setDocumentModified();
            RefreshMeasurements();
        }
        return true;
    }
    case ID_REMOVE_MEASUREMENT:
        if (enabled) {
            settings.RemoveMeasurement(settings.GetMeasurementCount() - 1);
            m_host->setDocumentModified();
            RefreshMeasurements();
        }
        return true;
    default:
        // Only place and go-to ids reach this point. Ids below the go-to range are taken as place
        // commands.
        if (id < ID_GO_TO_TIME_BAR_FIRST)
            PlaceTimeBar(id - ID_PLACE_TIME_BAR_FIRST);
        else
            GoToTimeBar(id - ID_GO_TO_TIME_BAR_FIRST);
        return true;
    }
}

// ---- Measurements -----------------------------------------------------------------------------------------

namespace {

// The lambdas hold the host pointer and format through it on each call.
MeasurementTexts textsOf(const DisplayHost* host) {
    MeasurementTexts texts;
    texts.time = [host](std::int64_t p) { return host->formatTime(p); };
    texts.timeValue = [host](double p) { return host->formatTimeValue(p); };
    texts.frequency = [host](double period) { return host->formatFrequency(period); };
    return texts;
}

} // namespace

SignalLabel* CY_WriterView::labelAtPixelY(int pixelY) const {
    // The row test uses units: y <= RowTop and y > RowBottom, so the top is inclusive and the
    // bottom exclusive. The first matching label in forEach order wins.
    const int y = toUnitsY(pixelY);
    SignalLabel* label = nullptr;
    if (CInstrumentTreeCtrl* tree = GetPaneTree())
        tree->model().forEach([&](TreeItem* item) {
            SignalLabel* l = item->label;
            if (!label && l && l->OnScreen[m_paneRow] && y <= l->RowTop[m_paneRow] && y > l->RowBottom[m_paneRow])
                label = l;
        });
    return label;
}

const SignalLabel* CY_WriterView::firstCheckedSignal(int* device) const {
    *device = -1;
    const CInstrumentTreeCtrl* tree = GetPaneTree();
    const TreeItem* item = tree ? tree->GetFirstCheckedItem() : nullptr;
    if (!item)
        return nullptr;
    *device = tree->GetItemDevice(item);
    return item->label;
}

void CY_WriterView::RefreshMeasurements() {
    if (!m_host)
        return;
    // The same gate as the render calls keeps measurements and renders apart.
    if (!m_gate->wait(-1)) {
        m_host->showWaitError("ShowLogicWaveEvent5");
        return;
    }
    CViewSettings& settings = m_host->viewSettings();
    const MeasurementTexts texts = textsOf(m_host);
    UpdateMeasurementTimes(settings, texts);
    int checkedDevice = -1;
    const SignalLabel* checked = firstCheckedSignal(&checkedDevice);
    for (int i = 0; i < m_host->deviceCount(); ++i) {
        SharedMemControlHandle* d = m_host->device(i);
        // A device whose store cannot be taken now is skipped, and its values stay as they were.
        if (!d || !d->hExecEvent || !d->hDoneEvent || !StoreHandOver::tryTakeBoth(d))
            continue;
        UpdateMeasurementValues(settings, i, *d, checked, checkedDevice, texts);
        StoreHandOver::releaseAfterRead(d);
    }
    m_gate->set();
    // The output bar's refresh is posted after the gate is released.
    if (MessageSink* sink = m_host->messageSink())
        sink->post(m_host->mainWindow(), WMU_OUTPUT_BAR_REFRESH, 0, 0);
}

void CY_WriterView::MeasureDevice(SharedMemControlHandle* device) {
    if (!m_host || !device)
        return;
    int index = -1;
    // Without a break, a device listed twice resolves to its last index.
    for (int i = 0; i < m_host->deviceCount(); ++i)
        if (m_host->device(i) == device)
            index = i;
    if (index < 0)
        return; // a device that went away while the message was queued
    CViewSettings& settings = m_host->viewSettings();
    const MeasurementTexts texts = textsOf(m_host);
    UpdateMeasurementTimes(settings, texts);
    int checkedDevice = -1;
    const SignalLabel* checked = firstCheckedSignal(&checkedDevice);
    UpdateMeasurementValues(settings, index, *device, checked, checkedDevice, texts);
    if (MessageSink* sink = m_host->messageSink())
        sink->post(m_host->mainWindow(), WMU_OUTPUT_BAR_REFRESH, 0, 0);
}

// Returns 0 for every message. While the device set is changing, the same message is retried every
// 20 ms until it can be handled.
qlonglong CY_WriterView::windowMessage(uint message, qulonglong wParam, qlonglong lParam) {
    // Devices are being made and read from a document in the wait this message came through: it is
    // handled when the device set is whole again.
    if (corvanta::deviceSetChanging()) {
        QTimer::singleShot(kDeviceSetRetryMs, this,
                           [this, message, wParam, lParam] { windowMessage(message, wParam, lParam); });
        return 0;
    }
    switch (message) {
    case WMU_VIEW_SET_FOCUS:
        setFocus();
        break;
    case WMU_SET_ZOOM_INDEX:
        OnSetZoomIndex(static_cast<int>(wParam));
        break;
    case WMU_DEVICE_MEASURE: {
        // Posted from outside a render chain: the store is read only while it is idle.
        auto* d = reinterpret_cast<SharedMemControlHandle*>(wParam);
        bool listed = false;
        // The pointer from the queue is compared against the listed devices before any of its
        // fields are read.
        for (int i = 0; m_host && i < m_host->deviceCount(); ++i)
            listed |= m_host->device(i) == d;
        if (listed && d->hExecEvent && d->hDoneEvent && StoreHandOver::tryTakeBoth(d)) {
            MeasureDevice(d);
            StoreHandOver::releaseAfterRead(d);
        }
        break;
    }
    case WMU_REFRESH_MEASUREMENTS:
        RefreshMeasurements();
        break;
    case WMU_STORE_MOUSE_POINT:
        // Stored in viewport coordinates, which is the form PlaceTimeBar reads.
        m_rememberedPoint = viewport()->mapFromGlobal(QCursor::pos());
        break;
    case WMU_DELETE_SIGNAL_LABEL:
        OnDeleteSignalLabel(static_cast<int>(wParam), reinterpret_cast<SignalLabel*>(lParam));
        break;
    case kCommandMessage:
        OnCommand(static_cast<int>(wParam));
        break;
    default:
        break;
    }
    return 0;
}
