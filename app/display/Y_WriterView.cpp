#include "Y_WriterView.h"

#include "DisplayGate.h"
#include "DisplayHost.h"
#include "Himetric.h"
#include "HimetricPainter.h"
#include "InstrumentTreeCtrl.h"

#include "kernel/Event.h"
#include "kit/SignalLabel.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <algorithm>

using namespace corvanta;

namespace {

// The memory DC's font from the view settings' description. Its height is in the DC's units
// (HIMETRIC); the stock "System" face with a height too small to read stands for the system's
// fixed raster font.
QFont fontFromLogFont(const LogFont& lf) {
    QFont font;
    if (!lf.lfFaceName.empty() && lf.lfFaceName != "System")
        font.setFamily(QString::fromStdString(lf.lfFaceName));
    else
        font.setStyleHint(QFont::SansSerif);
    int pixels = Himetric::yToPixels(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
    if (pixels < 9)
        pixels = 12;
    font.setPixelSize(pixels);
    font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    return font;
}

// The scale's extent in HIMETRIC units follows the pane's size in pixels; the page span and the
// centre follow the width at once: printing, page scrolling and edge snapping count in page spans,
// and a span left from the old width skips or repeats time.
void fitToClient(ViewScale& scale) {
    scale.HimetricWidth = Himetric::pixelsToX(scale.ClientWidth);
    scale.HimetricHeight = Himetric::pixelsToY(scale.ClientHeight);
    scale.recompute();
}

} // namespace

CY_WriterView::CY_WriterView(DisplayHost* host, QWidget* parent)
    : QAbstractScrollArea(parent), m_host(host), m_lock(std::make_shared<Event>(false, true)), m_gate(displayGate()) {
    ResetViewScale();
    m_scale.DpiX = static_cast<int>(Himetric::dpiX());
    m_scale.DpiY = static_cast<int>(Himetric::dpiY());
    m_gate->set();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CY_WriterView::onHorizontalAction);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CY_WriterView::onVerticalAction);
}

// A render worker may still hold a share of the bitmap and of the lock; both outlive the pane.
CY_WriterView::~CY_WriterView() = default;

// ---- Memory DC ---------------------------------------------------------------------------------------

bool CY_WriterView::LockMemoryDC() {
    return m_lock->wait(-1);
}

void CY_WriterView::UnlockMemoryDC() {
    m_lock->set();
}

void CY_WriterView::CreateMemoryDC() {
    if (!LockMemoryDC())
        return;
    fitToClient(m_scale);
    // A bitmap of the same size that no render worker holds any more lends its pixels. It starts in
    // the view's background colour.
    const QColor fill = m_host ? toQColor(m_host->viewSettings().viewBkColor) : QColor(Qt::black);
    std::shared_ptr<MemoryBitmap> bitmap;
    if (m_bitmap && m_bitmap.use_count() == 1 && m_bitmap->width() == m_scale.ClientWidth &&
        m_bitmap->height() == m_scale.ClientHeight && m_bitmap->image().format() == QImage::Format_RGB32) {
        bitmap = std::make_shared<MemoryBitmap>(std::move(m_bitmap->image()), Himetric::dpiX(), Himetric::dpiY(), fill);
    } else {
        // One of another size that no render worker holds goes first: the new one may take its
        // memory, which costs less than fresh pages (each faulted in at its first touch).
        if (m_bitmap.use_count() == 1)
            m_bitmap.reset();
        bitmap = std::make_shared<MemoryBitmap>(m_scale.ClientWidth, m_scale.ClientHeight, Himetric::dpiX(),
                                                Himetric::dpiY(), fill);
    }
    bitmap->backgroundColor = fromQColor(QApplication::palette().color(QPalette::Midlight));
    bitmap->textColor = RGB(255, 255, 255);
    if (m_host) {
        const CViewSettings& settings = m_host->viewSettings();
        bitmap->font = fontFromLogFont(settings.viewFont ? *settings.viewFont : settings.viewLogFont);
    }
    m_bitmap = std::move(bitmap);
    UnlockMemoryDC();
}

// ---- Scale --------------------------------------------------------------------------------------------

void CY_WriterView::SetViewScale(int index, const void* value) {
    LockMemoryDC();
    m_scale.setRaw(index, value);
    UnlockMemoryDC();
}

void CY_WriterView::ResetViewScale() {
    m_scale.reset();
}

void CY_WriterView::applyScale(const std::function<void(ViewScale&)>& change) {
    LockMemoryDC();
    change(m_scale);
    UnlockMemoryDC();
}

// ---- Pane services ------------------------------------------------------------------------------------

void CY_WriterView::SetPaneRow(int row) {
    m_paneRow = row == 1 ? 1 : 0;
}

bool CY_WriterView::paneRowColumn(int* row, int* column) const {
    if (!m_host)
        return false;
    for (int r = 0; r < m_host->splitterRows(); ++r)
        for (int c = 0; c < m_host->splitterColumns(); ++c)
            if (m_host->pane(r, c) == this) {
                if (row)
                    *row = r;
                if (column)
                    *column = c;
                return true;
            }
    return false;
}

CInstrumentTreeCtrl* CY_WriterView::GetPaneTree() const {
    return m_host ? m_host->paneTree(m_paneRow) : nullptr;
}

int CY_WriterView::HimetricToPixels(int units) const {
    return Himetric::xToPixels(units);
}

int CY_WriterView::PixelsToHimetric(int pixels) const {
    return Himetric::pixelsToX(pixels);
}

void CY_WriterView::ReShow(int mode) {
    switch (mode) {
    case 0:
        askRepaint();
        break;
    case 1:
    case 3: {
        const bool print = mode == 3;
        if (!m_bitmap)
            break;
        if (!print) {
            m_reShowPending = false;
            ++m_fullRenders;
        }
        // The background leaves the rows to the render that clears them again. Should the render
        // not clear one of them (its device's store was held after all), the drawing is made
        // again as a whole, on the grid the background was drawn with.
        const std::vector<int> backgroundGrid = m_gridPositions;
        drawBackgroundAndRuler(print, !print);
        RenderAllInline(print);
        if (!m_rowsLeftToRender.empty()) {
            m_rowsLeftToRender.clear();
            m_gridPositions = backgroundGrid;
            drawBackgroundAndRuler(print, false);
            RenderAllInline(print);
        }
        if (!print && !m_inPaint)
            askRepaint();
        break;
    }
    case 2:
        viewport()->update(QRect(0, 0, m_scale.ClientWidth, m_rulerHeight));
        break;
    default:
        break;
    }
}

void CY_WriterView::RequestReShow() {
    m_reShowPending = true;
    askRepaint();
}

void CY_WriterView::askRepaint() {
    if (m_repaintAsked)
        return;
    viewport()->update();
    // Qt drops the ask of a hidden or frozen area; a later show or thaw paints the whole area.
    m_repaintAsked = viewport()->isVisible() && viewport()->updatesEnabled();
}

void CY_WriterView::LayoutPaneTrees(bool renderNow) {
    m_rulerHeight = Himetric::yToPixels(1200);
    if (!m_host)
        return;
    const QRect bar = m_host->treeBarClientRect();
    for (int r = 0; r < m_host->splitterRows(); ++r) {
        for (int c = 0; c < m_host->splitterColumns(); ++c) {
            CY_WriterView* pane = m_host->pane(r, c);
            if (!pane)
                continue;
            CInstrumentTreeCtrl* tree = m_host->paneTree(r);
            if (c == 1) {
                if (tree)
                    tree->update();
                continue;
            }
            if (!tree || !tree->isVisible() || bar.isEmpty())
                continue;
            const int ruler = m_rulerHeight;
            if (r == 0) {
                tree->setGeometry(QRect(QPoint(bar.left() + 5, bar.top() + ruler - 4),
                                        QPoint(bar.right() - 5, bar.top() + pane->viewScale().ClientHeight)));
                m_host->placeDeviceTabStrip(bar);
                if (renderNow)
                    pane->ReShow(1);
                else
                    pane->RequestReShow();
            } else {
                const CY_WriterView* first = m_host->pane(0, 0);
                const int above = first ? first->viewScale().ClientHeight : 0;
                tree->setGeometry(bar.left() + 5, bar.top() + ruler + above + 3, bar.width() - 10,
                                  pane->viewScale().ClientHeight - ruler);
            }
        }
    }
}

void CY_WriterView::RefreshDeviceTabs() {
    if (!m_host)
        return;
    CViewSettings& settings = m_host->viewSettings();
    const int devices = m_host->deviceCount();
    if (m_host->deviceTabCount() != devices + 1) {
        settings.RemoveDeviceTabsFrom(1, true);
        std::vector<std::string> names;
        for (int i = 0; i < devices; ++i) {
            const SharedMemControlHandle* d = m_host->device(i);
            names.push_back(d ? d->strSketchName : std::string());
            settings.AddDeviceTab(d ? d->strSketchName : std::string(), d ? d->strShowName : std::string());
        }
        m_host->rebuildDeviceTabs(names);
    }
    m_host->selectDeviceTab(0);
    settings.SetDeviceTabIndex(0);
}

// ---- Life cycle ---------------------------------------------------------------------------------------

void CY_WriterView::OnInitialUpdate(bool loadedFromFile) {
    int row = 0, column = 0;
    paneRowColumn(&row, &column);
    m_paneRow = row;
    m_focus = false;
    m_mouseActive = false;
    if (!loadedFromFile) {
        applyScale([](ViewScale& s) {
            s.StartPosition = 0;
            s.StartLine = 0;
        });
        SetZoomIndex(0);
    }
    // The span and centre of the scale now in force (the file's, or the first zoom step's).
    RecomputeScale();
    UpdateScrollBar();

    if (LockMemoryDC()) {
        m_dragging = m_rectDrawn = m_panning = false;
        m_mouseMode = MouseNormal;
        if (column == 0 && m_host) {
            CInstrumentTreeCtrl* tree = GetPaneTree();
            if (!tree)
                tree = m_host->addTree();
            if (tree) {
                tree->DeleteAllItems();
                for (int d = 0; d < m_host->deviceCount(); ++d) {
                    SharedMemControlHandle* device = m_host->device(d);
                    if (!device)
                        continue;
                    tree->InsertDeviceItems(d, device->SignalLabelArray);
                }
            }
        }
        UnlockMemoryDC();
    } else if (m_host) {
        m_host->showWaitError("MemoryDCFreeEvent0");
    }

    if (isVisible())
        CreateMemoryDC();

    if (!LockMemoryDC()) {
        if (m_host)
            m_host->showWaitError("MemoryDCFreeEvent1");
        return;
    }
    UnlockMemoryDC();
    // The pane is drawn at its next paint: the tree lays its new rows out at its own paint first.
    if (CInstrumentTreeCtrl* tree = GetPaneTree(); tree && tree->isVisible())
        LayoutPaneTrees(false);
    RefreshDeviceTabs();
    RefreshMeasurements();
}

void CY_WriterView::OnActivateView() {
    if (!m_initialised) {
        CreateMemoryDC();
        LayoutPaneTrees();
        m_initialised = 1;
    }
}

void CY_WriterView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (!m_bitmap)
        CreateMemoryDC();
}

void CY_WriterView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        ReShow(1);
}

void CY_WriterView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QSize size = viewport()->size();
    m_scale.ClientWidth = std::max(size.width(), 1);
    m_scale.ClientHeight = std::max(size.height(), 1);
    if (m_scale.ClientWidth < 2)
        m_scale.ClientWidth = 1;
    if (m_scale.ClientHeight < 2)
        m_scale.ClientHeight = 1;
    if (isVisible()) {
        // The bars follow the span of the new width. A bar that appears or goes with it resizes
        // the pane again, and that resize makes the bitmap of the final size and asks for the
        // paint: a bitmap of this size would be made and thrown away unseen.
        applyScale(fitToClient);
        UpdateScrollBar();
        if (viewport()->size() != size)
            return;
        CreateMemoryDC();
        // A bar's animation resizes the panes in many steps: the pane is drawn again at its next
        // paint, once for all the steps before it, not at each step.
        LayoutPaneTrees(false);
        RequestReShow();
    }
}

// ---- Painting the window ------------------------------------------------------------------------------

void CY_WriterView::paintEvent(QPaintEvent* event) {
    // This paint serves every ask made before it: Qt paints a widget's waiting area at once.
    m_repaintAsked = false;
    if (m_reShowPending && m_bitmap) {
        if (CInstrumentTreeCtrl* tree = GetPaneTree(); tree && tree->RowsAwaitLayout()) {
            // New rows get their places at the tree's coming paint (already asked for), which
            // draws this pane: drawn now, the pane would be drawn twice, first without them.
        } else {
            // Drawn now for this paint: no further paint is asked for.
            m_inPaint = true;
            ReShow(1);
            m_inPaint = false;
        }
    }
    QPainter p(viewport());
    if (!m_bitmap) {
        if (m_host)
            p.fillRect(event->rect(), toQColor(m_host->viewSettings().viewBkColor));
        return;
    }
    if (!LockMemoryDC())
        return;
    const QRect clip = event->rect();
    const QImage& image = m_bitmap->image();
    // Only a clip box inside the bitmap is served (a paint during a size change keeps the screen).
    const bool inside = clip.left() >= 0 && clip.left() <= image.width() && clip.top() >= 0 &&
                        clip.top() <= image.height() && clip.right() + 1 >= 1 && clip.right() + 1 <= image.width() &&
                        clip.bottom() + 1 >= 1 && clip.bottom() + 1 <= image.height();
    if (inside) {
        p.drawImage(clip.topLeft(), image, clip);
        m_shownRender = m_fullRenders;
        DrawTimeBars(p, true);
        paintDragFeedback(p);
        if (m_dragging && m_mouseMode == MouseZoomRect) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(m_pressPoint, m_currentPoint).normalized());
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
        }
    }
    UnlockMemoryDC();
}

void CY_WriterView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    m_focus = true;
    UpdateScrollBar();
    viewport()->update();
}

void CY_WriterView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return; // the pick menu: a bar chosen from it follows the pointer afterwards
    m_dragging = false;
    m_focus = false;
    m_mouseActive = false;
    viewport()->update();
}
