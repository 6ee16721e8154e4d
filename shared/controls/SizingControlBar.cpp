/*
 * Implements a docking bar on QDockWidget that keeps its own horizontal, vertical and floating
 * sizes and shares the length of a dock row among the sizing bars in it. A process-wide bar list
 * and a list of frames with a pending layout coordinate them. RecalcLayout queues one zero-delay
 * layoutDockRows pass per frame; that pass negotiates lengths through ShareRowSpace and hands them
 * to QMainWindow::resizeDocks. A docked bar paints its own frame (gripper, close and collapse
 * buttons, sizing edges) and takes its mouse events through its own event filter, so an edge drag
 * only stores sizes until the release applies them. Floating makes a CSCBMiniDockFrameWnd; docking
 * again drops it.
 */
#include "controls/SizingControlBar.h"

#include "controls/BarRowLayout.h"
#include "controls/CaptionButtons.h"
#include "controls/FillGradientRect.h"
#include "controls/SCBMiniDockFrameWnd.h"
#include "controls/SizingBarClient.h"
#include "controls/SizingBarTitle.h"
#include "controls/SystemColors.h"
#include "profile/Profile.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace corvanta::bars;
using corvanta::systemColor;
using corvanta::SystemColor;
using corvanta::toQColor;

namespace {

// Upper bound of the hit-code range that ncMousePress takes as a sizing edge.
constexpr int HTBOTTOMRIGHT = 17;

// A function-local static, created on first use and shared by every bar in the process. It holds
// plain pointers, so the destructor, DestroyWindow, a failed Create and RemoveFromBarList each
// erase the bar.
std::vector<CSizingControlBar*>& barList() {
    static std::vector<CSizingControlBar*> list;
    return list;
}

// Frames with a dock-row layout waiting to run.
std::vector<QPointer<QWidget>>& pendingFrames() {
    // QPointer entries turn null when their frame is destroyed before its queued pass runs; the
    // next pass to run prunes them.
    static std::vector<QPointer<QWidget>> frames;
    return frames;
}

// Coalesces RecalcLayout calls. It also keeps syncSizesFromGeometry from storing geometry that a
// queued pass is about to replace.
bool isLayoutPending(const QWidget* frame) {
    for (const auto& pending : pendingFrames()) {
        if (pending == frame)
            return true;
    }
    return false;
}

// Areas other than the four sides give 0, which IsFloating and the side tests read as not docked
// on a side.
unsigned int idOfArea(Qt::DockWidgetArea area) {
    switch (area) {
    case Qt::TopDockWidgetArea:
        return AFX_IDW_DOCKBAR_TOP;
    case Qt::LeftDockWidgetArea:
        return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea:
        return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea:
        return AFX_IDW_DOCKBAR_BOTTOM;
    default:
        return 0;
    }
}

Qt::DockWidgetArea areaOfId(unsigned int id) {
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}

// Each alignment bit adds one area; 0 gives no area, so setAllowedAreas then lets the bar dock
// nowhere (a pinned floating bar).
Qt::DockWidgetAreas areasOfAlignment(unsigned int alignment) {
    Qt::DockWidgetAreas areas = Qt::NoDockWidgetArea;
    if (alignment & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (alignment & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    if (alignment & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (alignment & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    return areas;
}

bool isTopBottomId(unsigned int id) {
    return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM;
}
bool isLeftRightId(unsigned int id) {
    return id == AFX_IDW_DOCKBAR_LEFT || id == AFX_IDW_DOCKBAR_RIGHT;
}

// The visible docked dock widgets of the frame that share the row of `dock` (same side, same
// position across the row), in row order. Any dock widget counts, sizing bar or not.
std::vector<QDockWidget*> rowDocks(QMainWindow* frame, QDockWidget* dock) {
    std::vector<QDockWidget*> row;
    // Empty for a null frame or dock, and for a hidden or floating dock.
    if (frame == nullptr || dock == nullptr || !dock->isVisible() || dock->isFloating())
        return row;
    const Qt::DockWidgetArea area = frame->dockWidgetArea(dock);
    if (area == Qt::NoDockWidgetArea)
        return row;
    const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    // Docks of one row share their y (top or bottom side) or x (left or right side). A second row
    // on the same side starts at another coordinate and is left out.
    const int cross = horizontal ? dock->y() : dock->x();
    for (QDockWidget* other : frame->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!other->isVisible() || other->isFloating() || frame->dockWidgetArea(other) != area)
            continue;
        if ((horizontal ? other->y() : other->x()) == cross)
            row.push_back(other);
    }
    // Row order is position along the side: left to right, or top to bottom.
    std::sort(row.begin(), row.end(),
              [horizontal](QDockWidget* a, QDockWidget* b) { return horizontal ? a->x() < b->x() : a->y() < b->y(); });
    return row;
}

// A sizing bar that has left the list (after DestroyWindow or RemoveFromBarList) counts as a plain
// dock widget.
CSizingControlBar* asListedBar(QDockWidget* dock) {
    auto* bar = qobject_cast<CSizingControlBar*>(dock);
    return bar != nullptr && CSizingControlBar::IndexInBarList(bar) >= 0 ? bar : nullptr;
}

// The height of a menu line: the distance a floating bar keeps from the screen's edges.
int menuHeight() {
    // At least 19: a font 15 pixels high gives 21.
    return std::max(19, QFontMetrics(QApplication::font()).height() + 6);
}

} // namespace

// ---- construction and creation ------------------------------------------------------------------

CSizingControlBar::CSizingControlBar(QWidget* parent) : QDockWidget(parent) {
    // The title widget replaces Qt's title bar, so the bar paints the strip itself while Qt still
    // drags from it.
    m_title = new corvanta::SizingBarTitle(this);
    setTitleBarWidget(m_title);
    m_client = new corvanta::SizingBarClient(this);
    setWidget(m_client);
    setMouseTracking(true);
    // Not closable through Qt: closing goes through the bar's own close button or the floating
    // caption's.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Stored only; allowedAreas stays at Qt's default until EnableDocking.
    m_enabledAlignment = CBRS_ALIGN_ANY;
    connect(this, &QDockWidget::topLevelChanged, this, &CSizingControlBar::onTopLevelChanged);
    // Watches its own mouse events ahead of the dock widget's border resizer, which would resize
    // a docked bar behind the frame's layout.
    installEventFilter(this);
    // Keeps dockBarId, the title orientation and the margins in step when the user drops the bar
    // on another side.
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { refreshDockState(); });
}

CSizingControlBar::~CSizingControlBar() {
    // A bar deleted without DestroyWindow must not stay behind in the list as a dangling entry.
    auto& list = barList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The floating frame goes while the bar still exists, so its destructor can take its event
    // filter off the bar.
    m_miniFrame.reset();
}

bool CSizingControlBar::Create(const QString& title, QMainWindow* parent, QSize defaultSize, bool hasGripper,
                               bool hasCollapse, unsigned int id, unsigned int style) {
    // Fails for a second call and for a missing frame; nothing is changed then.
    if (m_created || parent == nullptr)
        return false;
    // CBRS bits go to the bar style and everything else to the window style, with WS_CLIPCHILDREN
    // always added.
    m_dwStyle = style & CBRS_ALL;
    m_windowStyle = (style & ~CBRS_ALL) | WS_CLIPCHILDREN;
    sizeHorz = sizeVert = sizeFloat = defaultSize;
    gripperSize = hasGripper ? GripperSize : 0;
    hasCollapseButton = hasCollapse;
    m_nID = id;
    m_frame = parent;
    setParent(parent);
    // QMainWindow::saveState and restoreState identify dock widgets by object name, so the id
    // makes the name unique per bar.
    setObjectName(QStringLiteral("CSizingControlBar-%1").arg(id));
    setWindowTitle(title);
    // Not shown before it is docked or floated; WS_VISIBLE lets docking show it.
    if (!(m_windowStyle & WS_VISIBLE))
        hide();
    // If OnCreate reports -1, the listing and reparenting are undone and the bar stays uncreated.
    if (OnCreate() == -1) {
        auto& list = barList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        setParent(nullptr);
        m_frame = nullptr;
        return false;
    }
    m_created = true;
    // refreshDockState returns early when the side is unchanged, so the constraints are applied
    // here in any case.
    refreshDockState();
    applyConstraints();
    return true;
}

int CSizingControlBar::OnCreate() {
    // The desktop's "show window contents while dragging" is read and always taken as off: the
    // bars are resized when the drag ends, with a tracking line meanwhile.
    dragShowContent = false;
    AddToBarList(this);
    return 0;
}

// Hook for the size of the contained window's area; recalcNonClient and SizingBarClient call it
// with a non-empty contents size.
void CSizingControlBar::OnSize(int, int) {}

bool CSizingControlBar::DestroyWindow() {
    if (!m_created)
        return false;
    // Tracking stops first, so the mouse grab is released and the tracking line hidden before the
    // bar leaves the frame.
    if (isTracking)
        StopEdgeTracking();
    auto& list = barList();
    // The bar leaves the list before any relayout, so the pass no longer counts it as a sizing
    // bar.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    QMainWindow* frame = GetDockingFrame();
    hide();
    if (frame != nullptr)
        frame->removeDockWidget(this);
    m_miniFrame.reset();
    m_created = false;
    if (frame != nullptr) {
        // The relayout is requested through another listed bar of the same frame; if none is left,
        // none is requested. The bar itself is hidden and removed but not deleted.
        for (CSizingControlBar* bar : list) {
            if (bar->m_frame == frame) {
                bar->RecalcLayout();
                break;
            }
        }
    }
    return true;
}

void CSizingControlBar::SetBarStyle(unsigned int style) {
    // Only the CBRS bits are kept. The repaint is needed because the border bits decide the white
    // borders in paintEvent.
    m_dwStyle = style & CBRS_ALL;
    update();
}

void CSizingControlBar::EnableDocking(unsigned int alignment) {
    m_enabledAlignment = alignment & CBRS_ALIGN_ANY;
    setAllowedAreas(areasOfAlignment(m_enabledAlignment));
}

// ---- sizes -------------------------------------------------------------------------------------

void CSizingControlBar::SetMinSize(int cx, int cy) {
    // Each side is floored at 20: SetMinSize(5, 100) gives 20x100. sizeMax is not adjusted here.
    sizeMin = QSize(std::max(cx, 20), std::max(cy, 20));
    applyConstraints();
}

void CSizingControlBar::SetMaxSize(int cx, int cy) {
    QSize lower = sizeMin;
    if (hasCollapseButton)
        lower += QSize(collapseButton.width, collapseButton.height);
    // The maximum is never below the minimum plus the collapse button. With sizeMin 20x20 and a
    // 70x12 button, SetMaxSize(50, 200) gives 90x200. The button's size depends on its last
    // placement, so the floor does too.
    sizeMax = QSize(std::max(cx, lower.width()), std::max(cy, lower.height()));
}

std::string CSizingControlBar::StateSectionName(const std::string& profileName) const {
    // For profile "Layout" and id 12 the section is "Layout-12", cut to MaxSectionName characters.
    std::string section = profileName + "-" + std::to_string(m_nID);
    if (section.size() > MaxSectionName)
        section.resize(MaxSectionName);
    return section;
}

void CSizingControlBar::SaveState(const std::string& profileName) {
    corvanta::Profile* profile = corvanta::Profile::current();
    // Without a current profile nothing is written.
    if (profile == nullptr)
        return;
    const std::string section = StateSectionName(profileName);
    // The batch object lives across all ten writes, one for each dimension of the four stored
    // sizes.
    corvanta::ProfileBatch batch(profile);
    profile->writeInt(section, "sizeMinCX", sizeMin.width());
    profile->writeInt(section, "sizeMinCY", sizeMin.height());
    profile->writeInt(section, "sizeMaxCX", sizeMax.width());
    profile->writeInt(section, "sizeMaxCY", sizeMax.height());
    profile->writeInt(section, "sizeHorzCX", sizeHorz.width());
    profile->writeInt(section, "sizeHorzCY", sizeHorz.height());
    profile->writeInt(section, "sizeVertCX", sizeVert.width());
    profile->writeInt(section, "sizeVertCY", sizeVert.height());
    profile->writeInt(section, "sizeFloatCX", sizeFloat.width());
    profile->writeInt(section, "sizeFloatCY", sizeFloat.height());
}

void CSizingControlBar::LoadState(const std::string& profileName) {
    corvanta::Profile* profile = corvanta::Profile::current();
    if (profile == nullptr)
        return;
    const std::string section = StateSectionName(profileName);
    // A stored value below its bound gives the bound; a missing one keeps the member. A value past
    // its limit (a damaged profile, another machine's screens) gives the limit, so that the main
    // window never grows past the screens to hold its bars: a bar is at most as long as the desktop,
    // a docked bar at most half as thick, and no bar needs more than a quarter of it, leaving room
    // for the view and the other bars.
    QSize desktop(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualSize();
    const QSize half = desktop / 2;
    const QSize quarter = desktop / 4;
    // std::max(bound, limit) keeps the clamp range valid when a bound exceeds its limit. With a
    // 3840x1080 desktop, a stored sizeHorzCY of 900 gives 540, and 10 gives sizeMin's height.
    const auto load = [&](const char* key, int current, int bound, int limit) {
        return std::clamp(profile->getInt(section, key, current), bound, std::max(bound, limit));
    };
    // sizeMin is read first because the bounds of the three other sizes use it. Its own bound is
    // its current value, so loading never lowers it.
    sizeMin.setWidth(load("sizeMinCX", sizeMin.width(), sizeMin.width(), quarter.width()));
    sizeMin.setHeight(load("sizeMinCY", sizeMin.height(), sizeMin.height(), quarter.height()));
    sizeMax.setWidth(load("sizeMaxCX", sizeMax.width(), sizeMax.width(), desktop.width()));
    sizeMax.setHeight(load("sizeMaxCY", sizeMax.height(), sizeMax.height(), desktop.height()));
    sizeHorz.setWidth(load("sizeHorzCX", sizeHorz.width(), sizeMin.width(), desktop.width()));
    sizeHorz.setHeight(load("sizeHorzCY", sizeHorz.height(), sizeMin.height(), half.height()));
    sizeVert.setWidth(load("sizeVertCX", sizeVert.width(), sizeMin.width(), half.width()));
    sizeVert.setHeight(load("sizeVertCY", sizeVert.height(), sizeMin.height(), desktop.height()));
    sizeFloat.setWidth(load("sizeFloatCX", sizeFloat.width(), sizeMin.width(), desktop.width()));
    sizeFloat.setHeight(load("sizeFloatCY", sizeFloat.height(), sizeMin.height(), desktop.height()));
    applyConstraints();
    // A floating bar takes its loaded size at once; docked sizes reach the frame through the
    // relayout.
    if (isFloating())
        resize(sizeFloat);
    RecalcLayout();
}

QSize CSizingControlBar::dockedSize() const {
    // Left and right bars use sizeVert; every other id, floating or undocked included, uses
    // sizeHorz.
    return isLeftRightId(dockBarId) ? sizeVert : sizeHorz;
}

void CSizingControlBar::setDockedSize(const QSize& size) {
    if (isLeftRightId(dockBarId))
        sizeVert = size;
    else
        sizeHorz = size;
}

QSize CSizingControlBar::sizeHint() const {
    if (isFloating())
        return sizeFloat;
    // A docked hint is never below sizeMin, even if the stored size is.
    return dockedSize().expandedTo(sizeMin);
}

QSize CSizingControlBar::minimumSizeHint() const {
    return isFloating() ? floatMinTrack : sizeMin;
}

QSize CSizingControlBar::clientContentHint() const {
    // The client's share is the bar hint less the title area. The title is above the client when
    // floating or docked left or right, and at its left for a top or bottom bar. Example: a top
    // bar hinting 300x150 with a 10-wide title gives the client 290x150.
    const QSize whole = sizeHint();
    const QSize title = m_title != nullptr ? m_title->sizeHint() : QSize();
    if (isFloating())
        return QSize(whole.width(), std::max(0, whole.height() - title.height()));
    if (isTopBottomId(dockBarId))
        return QSize(std::max(0, whole.width() - title.width()), whole.height());
    return QSize(whole.width(), std::max(0, whole.height() - title.height()));
}

void CSizingControlBar::applyConstraints() {
    if (m_client == nullptr || m_title == nullptr)
        return;
    // Floating, the minimum comes from the frame (its GetMinTrackSize, 100x100 without a bar) and
    // the client is unconstrained.
    if (isFloating()) {
        const QSize minimum = m_miniFrame ? m_miniFrame->GetMinTrackSize() : floatMinTrack;
        m_client->setMinimumSize(0, 0);
        setMinimumSize(minimum);
    } else {
        const QSize title = m_title->sizeHint();
        // Docked, the client minimum is sizeMin less the title on the side it occupies, so the
        // whole bar's minimum equals sizeMin.
        QSize clientMin = sizeMin;
        if (isTopBottomId(dockBarId))
            clientMin.setWidth(std::max(0, sizeMin.width() - title.width()));
        else
            clientMin.setHeight(std::max(0, sizeMin.height() - title.height()));
        m_client->setMinimumSize(clientMin);
        setMinimumSize(sizeMin);
    }
    // Both hints are invalidated so the dock layout reads the new minimums.
    m_client->updateGeometry();
    updateGeometry();
}

void CSizingControlBar::syncSizesFromGeometry() {
    // Geometry is not stored while uncreated, hidden, tracking an edge, applying a layout or
    // waiting for one, because it does not yet show the negotiated sizes.
    if (!m_created || !isVisible() || isTracking || m_applyingLayout || isLayoutPending(m_frame))
        return;
    if (isFloating()) {
        sizeFloat = size();
        return;
    }
    // A bar without a known side keeps its stored sizes.
    if (!isTopBottomId(dockBarId) && !isLeftRightId(dockBarId))
        return;
    const QSize old = dockedSize();
    const QSize now = size();
    setDockedSize(now);
    // The user dragged the row's separator: the expanded size follows, as after an edge drag.
    const bool thicknessChanged = isTopBottomId(dockBarId) ? now.height() != old.height() : now.width() != old.width();
    // A pressed left button tells a user drag from a programmatic resize; only the drag moves the
    // maximum.
    if (thicknessChanged && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        SetMaxSize(now.width(), now.height());
}

// ---- the bar list ------------------------------------------------------------------------------

void CSizingControlBar::AddToBarList(CSizingControlBar* bar) {
    // One list serves the whole process, so a bar that is listed already is not entered twice.
    if (bar != nullptr && IndexInBarList(bar) < 0)
        barList().push_back(bar);
}

void CSizingControlBar::RemoveFromBarList(const std::vector<CSizingControlBar*>& bars) {
    auto& list = barList();
    for (CSizingControlBar* bar : bars)
        list.erase(std::remove(list.begin(), list.end(), bar), list.end());
    // The relayout runs for this bar's frame, whichever frames the removed bars belonged to.
    RecalcLayout();
}

void CSizingControlBar::CopyBarList(std::vector<CSizingControlBar*>& out) {
    out = barList();
}

void CSizingControlBar::SetBarArray(const std::vector<CSizingControlBar*>& bars) {
    auto& list = barList();
    // The list is rebuilt through AddToBarList, so duplicates in the input appear once and null
    // entries are skipped.
    list.clear();
    for (CSizingControlBar* bar : bars)
        AddToBarList(bar);
}

int CSizingControlBar::IndexInBarList(const CSizingControlBar* bar) {
    const auto& list = barList();
    const auto it = std::find(list.begin(), list.end(), bar);
    // -1 when absent; otherwise the position in insertion order.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::size_t CSizingControlBar::BarListSize() {
    return barList().size();
}

// ---- docking state -----------------------------------------------------------------------------

bool CSizingControlBar::IsFloating() const {
    // Based on dockBarId, unlike QDockWidget::isFloating: id 0 (no frame, or an unknown area) also
    // counts as floating.
    return !isTopBottomId(dockBarId) && !isLeftRightId(dockBarId);
}

bool CSizingControlBar::IsDockedTopBottom() const {
    return isTopBottomId(dockBarId);
}

bool CSizingControlBar::IsDockedLeftRight() const {
    return isLeftRightId(dockBarId);
}

void CSizingControlBar::refreshDockState() {
    // Stays 0 when there is no docking frame; idOfArea never gives AFX_IDW_DOCKBAR_FLOAT, so
    // floating is tested first.
    unsigned int id = 0;
    if (QMainWindow* frame = GetDockingFrame()) {
        if (isFloating())
            id = AFX_IDW_DOCKBAR_FLOAT;
        else
            id = idOfArea(frame->dockWidgetArea(this));
    }
    // An unchanged side ends here, so repeated resize and show events do no extra work.
    if (id == dockBarId)
        return;
    dockBarId = id;
    // A top or bottom bar gets Qt's vertical title bar, which matches SizingBarTitle putting the
    // strip at the left.
    const bool vertical = isTopBottomId(id);
    QDockWidget::DockWidgetFeatures f = features();
    f.setFlag(QDockWidget::DockWidgetVerticalTitleBar, vertical);
    // Features are reset only on a real change, so Qt's feature change is not raised needlessly.
    if (f != features())
        setFeatures(f);
    // The title hint is invalidated before applyConstraints, which reads it to size the client
    // minimum, and the margins follow last.
    m_title->updateGeometry();
    applyConstraints();
    recalcNonClient();
}

void CSizingControlBar::onTopLevelChanged(bool floating) {
    refreshDockState();
    if (floating) {
        // The frame is made before applyConstraints, so the floating minimum comes from its
        // GetMinTrackSize.
        m_miniFrame = std::make_unique<CSCBMiniDockFrameWnd>(this);
        m_miniFrame->Create(m_frame.data(), m_dwStyle);
        applyConstraints();
        // While the user drags the bar out, the drag decides the window's place and size.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            resize(sizeFloat.expandedTo(minimumSize()));
    } else if (m_miniFrame) {
        // The frame may be handling the very event that docked the bar: it goes later.
        m_miniFrame->Detach();
        // release hands ownership to Qt's deferred deletion, so the unique pointer does not delete
        // the frame at once.
        m_miniFrame.release()->deleteLater();
        applyConstraints();
    }
    recalcNonClient();
    RecalcLayout();
}

void CSizingControlBar::EnsureFloatingOnScreen() {
    // Only a floating bar that is still hidden is adjusted; a visible one stays where it is.
    if (!IsFloating() || isVisible() || !isFloating())
        return;
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const int m = menuHeight();
    const QPoint at = pos() - area.topLeft();
    // The top-left corner is kept at least a menu height inside the available area; std::max keeps
    // the range valid on a very small screen. Example: area 1920x1040 at (0,0), m 21, pos
    // (-50,1100) gives (21,1019), and the bar floats there hidden.
    const int x = std::clamp(at.x(), m, std::max(m, area.width() - m));
    const int y = std::clamp(at.y(), m, std::max(m, area.height() - m));
    if (x != at.x() || y != at.y())
        FloatAt(area.topLeft() + QPoint(x, y), false);
}

void CSizingControlBar::DockAt(unsigned int dockBarIdToUse, CSizingControlBar* beside) {
    QMainWindow* frame = GetDockingFrame();
    if (frame == nullptr)
        return;
    const Qt::DockWidgetArea area = areaOfId(dockBarIdToUse);
    // An id that names no side leaves the bar as it is.
    if (area == Qt::NoDockWidgetArea)
        return;
    const bool horizontal = isTopBottomId(dockBarIdToUse);
    if (isFloating())
        setFloating(false);
    // The bar joins beside's row only when beside is another bar of the same frame already on that
    // side. Otherwise it goes in with the orientation across the side: a new row on top or bottom,
    // a new column on left or right.
    if (beside != nullptr && beside != this && beside->m_frame == m_frame && frame->dockWidgetArea(beside) == area) {
        frame->splitDockWidget(beside, this, horizontal ? Qt::Horizontal : Qt::Vertical);
    } else {
        frame->addDockWidget(area, this, horizontal ? Qt::Vertical : Qt::Horizontal);
    }
    refreshDockState();
    // Shown only with WS_VISIBLE, which matches Create's rule.
    if (m_windowStyle & WS_VISIBLE)
        show();
    RecalcLayout();
}

void CSizingControlBar::FloatAt(const QPoint& topLeft, bool showBar) {
    QMainWindow* frame = GetDockingFrame();
    if (frame == nullptr)
        return;
    if (frame->dockWidgetArea(this) == Qt::NoDockWidgetArea && !isFloating()) {
        // Qt floats only bars its frame knows: enter it on the side its style names first.
        unsigned int side = AFX_IDW_DOCKBAR_TOP;
        if (m_dwStyle & CBRS_ALIGN_LEFT)
            side = AFX_IDW_DOCKBAR_LEFT;
        else if (m_dwStyle & CBRS_ALIGN_RIGHT)
            side = AFX_IDW_DOCKBAR_RIGHT;
        else if (m_dwStyle & CBRS_ALIGN_BOTTOM)
            side = AFX_IDW_DOCKBAR_BOTTOM;
        frame->addDockWidget(areaOfId(side), this);
    }
    // A bar that floats hidden is hidden first: floating shows a bar that is not, and its window
    // would then be mapped at the size it has now; the window system reports that size back later
    // and it would win over the size the bar takes before it is shown.
    if (!showBar)
        hide();
    if (!isFloating())
        setFloating(true);
    move(topLeft);
    // Moved before resizing; the size is the stored floating size, at least the current minimum.
    resize(sizeFloat.expandedTo(minimumSize()));
    setVisible(showBar);
}

void CSizingControlBar::RecalcLayout() {
    QMainWindow* frame = GetDockingFrame();
    // A frame with a queued pass gets no second one, so any number of calls before it runs give
    // one pass.
    if (frame == nullptr || isLayoutPending(frame))
        return;
    pendingFrames().emplace_back(static_cast<QWidget*>(frame));
    for (CSizingControlBar* bar : barList()) {
        // Every bar of the frame is marked; the pass clears the mark for bars in the rows it lays
        // out.
        if (bar->m_frame == frame)
            bar->parentSizing = true;
    }
    QPointer<QWidget> guard(frame);
    // Runs once control returns to the event loop. The frame as context drops the call if the
    // frame is destroyed first.
    QTimer::singleShot(0, frame, [guard] {
        auto& frames = pendingFrames();
        // The entry goes before the layout runs, so a relayout requested from inside it (a moved
        // bar) can queue again.
        frames.erase(std::remove_if(frames.begin(), frames.end(),
                                    [&](const QPointer<QWidget>& f) { return f.isNull() || f == guard; }),
                     frames.end());
        if (auto* mainWindow = qobject_cast<QMainWindow*>(guard.data()))
            layoutDockRows(mainWindow);
    });
}

void CSizingControlBar::layoutDockRows(QMainWindow* frame) {
    // The rows that hold at least one listed sizing bar, each once.
    std::vector<std::vector<QDockWidget*>> rows;
    for (CSizingControlBar* bar : barList()) {
        // Only created, visible, docked bars of this frame start a row.
        if (bar->m_frame != frame || !bar->m_created || !bar->isVisible() || bar->isFloating())
            continue;
        std::vector<QDockWidget*> row = rowDocks(frame, bar);
        if (row.empty())
            continue;
        // A row is collected once per bar in it, so rows are told apart by their first dock.
        if (std::none_of(rows.begin(), rows.end(), [&](const auto& r) { return r.front() == row.front(); }))
            rows.push_back(std::move(row));
    }
    const int separator = frame->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, frame);
    bool movedBar = false;
    for (const auto& row : rows) {
        const Qt::DockWidgetArea area = frame->dockWidgetArea(row.front());
        const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        const auto along = [horizontal](const QSize& s) { return horizontal ? s.width() : s.height(); };
        const auto across = [horizontal](const QSize& s) { return horizontal ? s.height() : s.width(); };

        // The row's length as it stands, less what the other (non-sizing) bars of the row take.
        const QRect first = row.front()->geometry();
        const QRect last = row.back()->geometry();
        // The span from the first dock's start to the last one's end, plus one separator. Each
        // plain dock gives back its length and a separator. Example: 0..599 with separator 4 gives
        // 604, less a 100-pixel dock gives 500.
        int available = (horizontal ? last.right() - first.left() : last.bottom() - first.top()) + 1 + separator;
        std::vector<CSizingControlBar*> sizing;
        std::vector<corvanta::RowBarSize> sizes;
        for (QDockWidget* dock : row) {
            CSizingControlBar* bar = asListedBar(dock);
            if (bar == nullptr) {
                available -= along(dock->size()) + separator;
                continue;
            }
            const QSize docked = bar->dockedSize().expandedTo(bar->sizeMin);
            sizing.push_back(bar);
            // Each entry gives the length along the row, the thickness, the minimum length and the
            // hold flag.
            sizes.push_back({along(docked), across(docked), along(bar->sizeMin), bar->holdSize});
        }
        if (sizing.empty())
            continue;
        for (CSizingControlBar* bar : sizing)
            bar->parentSizing = false;
        if (!corvanta::ShareRowSpace(sizes, available, -separator)) {
            // The row cannot hold its bars at their minimum lengths: the first one moves to a row
            // of its own behind the others.
            if (row.size() > 1) {
                // Only a row with more than one dock can give one up; a lone bar that does not fit
                // stays.
                CSizingControlBar* bar = sizing.front();
                frame->removeDockWidget(bar);
                frame->addDockWidget(area, bar, horizontal ? Qt::Vertical : Qt::Horizontal);
                bar->show();
                movedBar = true;
            }
            continue;
        }
        // Store the negotiated sizes and hand them to the frame's layout.
        QList<QDockWidget*> docks;
        QList<int> lengths;
        bool lengthChanged = false;
        std::size_t k = 0;
        for (QDockWidget* dock : row) {
            docks.append(dock);
            CSizingControlBar* bar = asListedBar(dock);
            if (bar == nullptr) {
                lengths.append(along(dock->size()));
                continue;
            }
            const corvanta::RowBarSize& s = sizes[k++];
            // The hold set by showEvent lasts for one negotiated pass.
            bar->holdSize = false;
            const QSize docked = horizontal ? QSize(s.length, s.thickness) : QSize(s.thickness, s.length);
            bar->setDockedSize(docked);
            lengths.append(s.length);
            lengthChanged = lengthChanged || along(bar->size()) != s.length;
        }
        // The row takes the first sizing bar's negotiated thickness.
        const int thickness = sizes.front().thickness;
        // While set, the resizes that resizeDocks causes are not fed back into the stored sizes by
        // syncSizesFromGeometry.
        for (CSizingControlBar* bar : sizing)
            bar->m_applyingLayout = true;
        if (across(row.front()->size()) != thickness)
            frame->resizeDocks({row.front()}, {thickness}, horizontal ? Qt::Vertical : Qt::Horizontal);
        // Lengths are handed over only when a bar's length changes and the row has more than one
        // dock.
        if (lengthChanged && docks.size() > 1)
            frame->resizeDocks(docks, lengths, horizontal ? Qt::Horizontal : Qt::Vertical);
        for (CSizingControlBar* bar : sizing)
            bar->m_applyingLayout = false;
    }
    // The margins and edge flags of every bar of the frame depend on its neighbours, so all are
    // recomputed.
    for (CSizingControlBar* bar : barList()) {
        if (bar->m_frame == frame)
            bar->recalcNonClient();
    }
    if (movedBar) {
        // A bar moved to a new row changes the rows, so a second pass is queued through the
        // frame's first listed bar.
        for (CSizingControlBar* bar : barList()) {
            if (bar->m_frame == frame) {
                bar->RecalcLayout();
                break;
            }
        }
    }
}

std::vector<CSizingControlBar*> CSizingControlBar::CollectRowBars() const {
    std::vector<CSizingControlBar*> bars;
    // Empty unless docked on a side; otherwise this bar is included too, in row order.
    if (!IsDockedTopBottom() && !IsDockedLeftRight())
        return bars;
    for (QDockWidget* dock : rowDocks(GetDockingFrame(), const_cast<CSizingControlBar*>(this))) {
        if (CSizingControlBar* bar = asListedBar(dock))
            bars.push_back(bar);
    }
    return bars;
}

// ---- frame geometry ----------------------------------------------------------------------------

QWidget* CSizingControlBar::clientArea() const {
    return m_client;
}

// The gripper on the leading side and the sizing edge on the side that faces the frame's centre;
// the edge flags then name that sizing edge alone.
void CSizingControlBar::applyDockSideInsets(QRect& r) {
    // Only the four side bits are cleared: 1 left, 2 right, 4 top, 8 bottom, as CalcEdgeRect reads
    // them. Any other bits stay. A top bar ends with bit 8, its bottom edge.
    edgeFlags &= ~0xFu;
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP:
        r.setLeft(r.left() + gripperSize);
        r.setBottom(r.bottom() - SizingEdgeSpace);
        edgeFlags |= 8;
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        r.setLeft(r.left() + gripperSize);
        r.setTop(r.top() + SizingEdgeSpace);
        edgeFlags |= 4;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        r.setTop(r.top() + gripperSize);
        r.setRight(r.right() - SizingEdgeSpace);
        edgeFlags |= 2;
        break;
    case AFX_IDW_DOCKBAR_RIGHT:
        r.setTop(r.top() + gripperSize);
        r.setLeft(r.left() + SizingEdgeSpace);
        edgeFlags |= 1;
        break;
    default:
        break;
    }
}

// Like the docked branch of recalcNonClient, but for a given window rect and without neighbour
// edges. The id decides only the extra trim; the side insets come from the current dockBarId.
QRect CSizingControlBar::CalcNonClientRect(const QRect& windowRect, unsigned int dockBarIdToUse) {
    QRect r = windowRect.adjusted(NonClientInset, NonClientInset, -NonClientInset, -NonClientInset);
    applyDockSideInsets(r);
    if (dockBarIdToUse != AFX_IDW_DOCKBAR_FLOAT)
        r.adjust(2, 0, -2, -2);
    if (edgeFlags & ShowEdges) {
        r.adjust((edgeFlags & 1) ? edgeWidth : 0, (edgeFlags & 4) ? edgeWidth : 0, (edgeFlags & 2) ? -edgeWidth : 0,
                 (edgeFlags & 8) ? -edgeWidth : 0);
    }
    if (IsDockedTopBottom())
        closeButton.ptOrg = QPoint(r.left() - gripperSize - 1, r.top() - ((edgeFlags & 4) ? SizingEdgeSpace : 0) - 1);
    else
        closeButton.ptOrg = QPoint(r.right() - ((edgeFlags & 1) ? SizingEdgeSpace : 0), r.top() - gripperSize - 1);
    return r;
}

void CSizingControlBar::recalcNonClient() {
    if (m_client == nullptr)
        return;
    const QRect client = m_client->geometry();
    QRect r;
    if (isFloating()) {
        // A floating bar has no sizing edges of its own; the client rect is two pixels inside the
        // client widget.
        edgeFlags &= ~0xFu;
        r = client.adjusted(2, 2, -2, -2);
        if (m_miniFrame && m_miniFrame->GetCaptionButtons() != nullptr)
            m_miniFrame->GetCaptionButtons()->SetCaptionRect(m_title->geometry());
    } else {
        r = rect().adjusted(NonClientInset, NonClientInset, -NonClientInset, -NonClientInset);
        applyDockSideInsets(r);
        // Edges towards the neighbours in the row.
        const std::vector<CSizingControlBar*> row = CollectRowBars();
        const auto it = std::find(row.begin(), row.end(), this);
        if (it != row.end()) {
            const bool horizontal = IsDockedTopBottom();
            // In a horizontal row a bar after another gets a left edge and one before another a
            // right edge. In a vertical row these are the top and bottom edges.
            if (it != row.begin())
                edgeFlags |= horizontal ? 1u : 4u;
            if (it + 1 != row.end())
                edgeFlags |= horizontal ? 2u : 8u;
        }
        if (edgeFlags & ShowEdges) {
            r.adjust((edgeFlags & 1) ? edgeWidth : 0, (edgeFlags & 4) ? edgeWidth : 0, (edgeFlags & 2) ? -edgeWidth : 0,
                     (edgeFlags & 8) ? -edgeWidth : 0);
        }
        // Left of the client area in a top or bottom bar, above it in a left or right one.
        if (IsDockedTopBottom())
            closeButton.ptOrg =
                QPoint(r.left() - gripperSize - 1, r.top() - ((edgeFlags & 4) ? SizingEdgeSpace : 0) - 1);
        else
            closeButton.ptOrg = QPoint(r.right() - ((edgeFlags & 1) ? SizingEdgeSpace : 0), r.top() - gripperSize - 1);
    }
    m_clientRect = r;
    // The contained window fills the client rectangle; the rest of the client widget is frame.
    const QMargins margins(std::max(0, r.left() - client.left()), std::max(0, r.top() - client.top()),
                           std::max(0, client.right() - r.right()), std::max(0, client.bottom() - r.bottom()));
    // Margins are set only on a change, so unchanged ones cause no relayout.
    if (m_client->contentsMargins() != margins) {
        m_client->setContentsMargins(margins);
        const QRect inside = m_client->contentsRect();
        if (inside.width() > 0 && inside.height() > 0)
            OnSize(inside.width(), inside.height());
    }
    PlaceCollapseButton();
    update();
}

bool CSizingControlBar::IsBelowMaximum() const {
    // The thickness is compared with sizeMax; a bar that is not docked on a side is never below
    // it.
    if (IsDockedTopBottom())
        return height() < sizeMax.height();
    if (IsDockedLeftRight())
        return width() < sizeMax.width();
    return false;
}

void CSizingControlBar::PlaceCollapseButton() {
    if (!hasCollapseButton)
        return;
    // The 70-pixel button is centred on the edge that faces the frame's centre. For width 300 on a
    // top bar it starts at x 115, 15 from the bottom.
    const int w = width();
    const int h = height();
    const bool below = IsBelowMaximum();
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP:
        collapseButton.width = 70;
        collapseButton.height = 12;
        collapseButton.ptOrg = QPoint(w / 2 - 35, h - 15);
        // The glyph shows where a click moves the edge: below the maximum a top bar points down
        // (grow), at it up.
        collapseButton.glyph = below ? QStringLiteral("6") : QStringLiteral("5");
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        collapseButton.width = 70;
        collapseButton.height = 12;
        collapseButton.ptOrg = QPoint(w / 2 - 35, 3);
        collapseButton.glyph = below ? QStringLiteral("5") : QStringLiteral("6");
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        collapseButton.width = 12;
        collapseButton.height = 70;
        collapseButton.ptOrg = QPoint(w - 15, h / 2 - 35);
        collapseButton.glyph = below ? QStringLiteral("4") : QStringLiteral("3");
        break;
    case AFX_IDW_DOCKBAR_RIGHT:
        collapseButton.width = 12;
        collapseButton.height = 70;
        collapseButton.ptOrg = QPoint(3, h / 2 - 35);
        collapseButton.glyph = below ? QStringLiteral("3") : QStringLiteral("4");
        break;
    default:
        return; // a floating bar keeps the last placement
    }
    // Kept separately so the placement can be read back later.
    collapsePos = collapseButton.ptOrg;
    if (isVisible())
        update();
}

bool CSizingControlBar::CalcEdgeRect(const QRect& windowRect, int hitCode, QRect& out) const {
    QRect r = windowRect;
    // With ShowEdges the strips sit one pixel inside the window.
    if (edgeFlags & ShowEdges)
        r.adjust(1, 1, -1, -1);
    const bool topBottom = IsDockedTopBottom();
    switch (hitCode) {
    case HTLEFT:
        if (!(edgeFlags & 1))
            return false;
        out = QRect(r.left(), r.top(), edgeWidth, r.height());
        // In a top or bottom bar the left and right edges are shortened by an edge width at both
        // ends, leaving the corners to the sizing edges across the row. Left and right bars
        // shorten their top and bottom edges the same way.
        if (topBottom)
            out.adjust(0, edgeWidth, 0, -edgeWidth);
        return true;
    case HTRIGHT:
        if (!(edgeFlags & 2))
            return false;
        out = QRect(r.right() - edgeWidth + 1, r.top(), edgeWidth, r.height());
        if (topBottom)
            out.adjust(0, edgeWidth, 0, -edgeWidth);
        return true;
    case HTTOP:
        if (!(edgeFlags & 4))
            return false;
        out = QRect(r.left(), r.top(), r.width(), edgeWidth);
        if (!topBottom)
            out.adjust(edgeWidth, 0, -edgeWidth, 0);
        return true;
    case HTBOTTOM:
        if (!(edgeFlags & 8))
            return false;
        out = QRect(r.left(), r.bottom() - edgeWidth + 1, r.width(), edgeWidth);
        if (!topBottom)
            out.adjust(edgeWidth, 0, -edgeWidth, 0);
        return true;
    default:
        return false;
    }
}

int CSizingControlBar::OnNcHitTest(const QPoint& point) const {
    // A floating bar's frame belongs to its caption and window, so everything counts as client.
    if (IsFloating())
        return HTCLIENT;
    const QRect window = rect();
    // Edges are tested before the buttons, so an edge wins where they overlap.
    for (int code : {HTLEFT, HTTOP, HTRIGHT, HTBOTTOM}) {
        QRect edge;
        if (CalcEdgeRect(window, code, edge) && edge.contains(point))
            return code;
    }
    // The close button counts only with a gripper, as PaintGripper draws it only then.
    if (gripperSize > 0 && closeButton.rect().contains(point))
        return HTCLOSE;
    if (hasCollapseButton && collapseButton.rect().contains(point))
        return IsBelowMaximum() ? HTMAXBUTTON : HTMINBUTTON;
    return HTCLIENT;
}

void CSizingControlBar::UpdateButtonStates(int hitCode, bool leftDown) {
    if (IsFloating())
        return;
    // Pushed while the left button is down over it, raised while hovered, flat otherwise.
    const bool closePushed = hitCode == HTCLOSE && leftDown;
    const bool closeRaised = hitCode == HTCLOSE && !leftDown;
    bool changed = closePushed != closeButton.pushed || closeRaised != closeButton.raised;
    closeButton.pushed = closePushed;
    closeButton.raised = closeRaised;
    if (!changed) {
        const bool onCollapse = hitCode == HTMINBUTTON || hitCode == HTMAXBUTTON;
        const bool pushed = onCollapse && leftDown;
        const bool hot = onCollapse && !leftDown;
        changed = pushed != collapseButton.pushed || hot != collapseButton.hot;
        collapseButton.pushed = pushed;
        collapseButton.hot = hot;
    }
    if (changed)
        update();
}

void CSizingControlBar::OnCollapseButton(int hitCode) {
    if (hitCode != HTMINBUTTON && hitCode != HTMAXBUTTON)
        return;
    if (!IsDockedTopBottom() && !IsDockedLeftRight())
        return;
    // HTMINBUTTON collapses to sizeMin's thickness, HTMAXBUTTON expands to sizeMax's.
    const QSize target = hitCode == HTMINBUTTON ? sizeMin : sizeMax;
    const bool topBottom = IsDockedTopBottom();
    // The glyph is set for the state after the click, before the relayout brings the sizes in.
    const bool below = topBottom ? target.height() < sizeMax.height() : target.width() < sizeMax.width();
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP:
        collapseButton.glyph = below ? QStringLiteral("6") : QStringLiteral("5");
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        collapseButton.glyph = below ? QStringLiteral("5") : QStringLiteral("6");
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        collapseButton.glyph = below ? QStringLiteral("4") : QStringLiteral("3");
        break;
    default:
        collapseButton.glyph = below ? QStringLiteral("3") : QStringLiteral("4");
        break;
    }
    std::vector<CSizingControlBar*> row = CollectRowBars();
    if (row.empty())
        row.push_back(this);
    // The whole row takes the new thickness; a bar in no collected row changes alone.
    for (CSizingControlBar* bar : row) {
        if (topBottom)
            bar->sizeHorz.setHeight(target.height());
        else
            bar->sizeVert.setWidth(target.width());
    }
    RecalcLayout();
}

// ---- edge tracking -----------------------------------------------------------------------------

void CSizingControlBar::StartEdgeTracking(int hitCode) {
    QRect edge;
    // A hit code without an edge on this bar starts nothing.
    if (!CalcEdgeRect(rect(), hitCode, edge))
        return;
    // The grab sends every move and the release here, even outside the bar.
    grabMouse();
    trackStartSize = dockedSize();
    trackStartPoint = mapToGlobal(edge.center());
    trackEdge = hitCode;
    isTracking = true;

    const bool topBottom = IsDockedTopBottom();
    const std::vector<CSizingControlBar*> row = CollectRowBars();
    trackMin = sizeMin;
    // Across the row, no bar may go below its minimum thickness, so the row's largest one bounds
    // the drag.
    for (CSizingControlBar* bar : row) {
        if (topBottom)
            trackMin.setHeight(std::max(trackMin.height(), bar->sizeMin.height()));
        else
            trackMin.setWidth(std::max(trackMin.width(), bar->sizeMin.width()));
    }
    m_trackNeighbour = nullptr;
    // Dragging the left or right edge of a top or bottom bar (top or bottom of a side bar) trades
    // length with the neighbour on that side.
    m_trackWithinRow =
        topBottom ? (hitCode == HTLEFT || hitCode == HTRIGHT) : (hitCode == HTTOP || hitCode == HTBOTTOM);
    if (m_trackWithinRow) {
        const auto it = std::find(row.begin(), row.end(), this);
        if (it != row.end()) {
            if ((hitCode == HTLEFT || hitCode == HTTOP) && it != row.begin())
                m_trackNeighbour = *(it - 1);
            else if ((hitCode == HTRIGHT || hitCode == HTBOTTOM) && it + 1 != row.end())
                m_trackNeighbour = *(it + 1);
        }
    }
    if (m_trackNeighbour) {
        // With a neighbour, this bar can grow until the neighbour is at its minimum. Example: 200
        // with a 300 neighbour of minimum 50 gives 450.
        trackMax = m_trackNeighbour->dockedSize() + trackStartSize - m_trackNeighbour->sizeMin;
    } else {
        m_trackWithinRow = false;
        QMainWindow* frame = GetDockingFrame();
        // Without a neighbour the drag runs across the row, up to the central widget's size (or
        // the frame's) plus the start size, less 4 pixels.
        QSize freeArea = frame != nullptr ? frame->size() : size();
        if (frame != nullptr && frame->centralWidget() != nullptr)
            freeArea = frame->centralWidget()->size();
        trackMax = freeArea + trackStartSize - QSize(4, 4);
    }
    InvertTrackingLine();
}

void CSizingControlBar::TrackEdgeTo(const QPoint& globalPoint) {
    // Moving a left or top edge toward smaller coordinates grows the bar. A bottom edge with start
    // height 120 moved 30 pixels down gives 150.
    const QPoint delta = globalPoint - trackStartPoint;
    QSize size = trackStartSize;
    switch (trackEdge) {
    case HTLEFT:
        size.rwidth() -= delta.x();
        break;
    case HTRIGHT:
        size.rwidth() += delta.x();
        break;
    case HTTOP:
        size.rheight() -= delta.y();
        break;
    case HTBOTTOM:
        size.rheight() += delta.y();
        break;
    default:
        break;
    }
    // The lower bound wins where the bounds cross.
    size.setWidth(std::max(trackMin.width(), std::min(size.width(), trackMax.width())));
    size.setHeight(std::max(trackMin.height(), std::min(size.height(), trackMax.height())));
    const QSize old = dockedSize();
    // An unchanged size keeps the line where it is.
    if (size == old)
        return;
    // The line is erased before the sizes change, because its place comes from the stored docked
    // size.
    InvertTrackingLine(true);
    setDockedSize(size);
    SetMaxSize(size.width(), size.height());
    const bool topBottom = IsDockedTopBottom();
    // Within the row the neighbour loses what this bar gains, so their total stays; across the row
    // every row bar takes the new thickness. Only stored sizes change until StopEdgeTracking
    // relays out.
    if (m_trackWithinRow && m_trackNeighbour) {
        if (topBottom)
            m_trackNeighbour->sizeHorz.rwidth() -= size.width() - old.width();
        else
            m_trackNeighbour->sizeVert.rheight() -= size.height() - old.height();
    } else {
        for (CSizingControlBar* bar : CollectRowBars()) {
            if (bar == this)
                continue;
            if (topBottom)
                bar->sizeHorz.setHeight(size.height());
            else
                bar->sizeVert.setWidth(size.width());
        }
    }
    InvertTrackingLine();
}

void CSizingControlBar::StopEdgeTracking() {
    // The relayout after the release applies the sizes the drag stored.
    InvertTrackingLine(true);
    isTracking = false;
    releaseMouse();
    RecalcLayout();
}

void CSizingControlBar::InvertTrackingLine(bool erase) {
    // OnCreate sets dragShowContent to false, so the line is drawn.
    if (dragShowContent)
        return;
    if (erase) {
        if (m_trackingLine != nullptr)
            m_trackingLine->hide();
        return;
    }
    QWidget* site = m_frame != nullptr ? m_frame.data() : window();
    QRect line;
    if (site == nullptr || !CalcEdgeRect(rect(), trackEdge, line))
        return;
    // The edge is mapped into the site and then moved by how far the stored size has moved from
    // the start. A bottom edge at 150 with start 120 is drawn 30 pixels lower, as the geometry
    // changes only on release.
    line.translate(mapTo(site, QPoint(0, 0)));
    if (!m_trackWithinRow) {
        // Across the row: the line runs over the whole side, less a pixel at each end.
        if (IsDockedTopBottom())
            line.setCoords(1, line.top(), site->width() - 2, line.bottom());
        else
            line.setCoords(line.left(), 1, line.right(), site->height() - 2);
    }
    const QSize d = dockedSize() - trackStartSize;
    const int dx = trackEdge == HTLEFT ? -d.width() : trackEdge == HTRIGHT ? d.width() : 0;
    const int dy = trackEdge == HTTOP ? -d.height() : trackEdge == HTBOTTOM ? d.height() : 0;
    line.translate(dx, dy);
    // A rubber band belonging to another site is replaced.
    if (m_trackingLine == nullptr || m_trackingLine->parentWidget() != site) {
        delete m_trackingLine;
        m_trackingLine = new QRubberBand(QRubberBand::Line, site);
    }
    m_trackingLine->setGeometry(line);
    m_trackingLine->show();
    m_trackingLine->raise();
}

// ---- painting ----------------------------------------------------------------------------------

void CSizingControlBar::PaintGripper(QPainter* dc, const QRect& clientRect) {
    if (IsFloating())
        return; // the floating caption carries its own buttons
    const QColor light = toQColor(systemColor(SystemColor::ButtonHighlight));
    const QColor dark = toQColor(systemColor(SystemColor::ButtonShadow));
    if (gripperSize > 0) {
        const QRect r = clientRect.adjusted(1, 1, -1, -1);
        QRect strip;
        if (IsDockedTopBottom()) {
            const int x = r.left() - gripperSize;
            // Two raised lines three pixels wide. For a top or bottom bar they run down the
            // gripper column from 14 pixels below the close button; for a side bar they run along
            // the top to 4 pixels before it. A bar too small for the strip skips them.
            strip = QRect(QPoint(x, closeButton.ptOrg.y() + 14), QPoint(x + 2, r.bottom()));
        } else {
            const int y = r.top() - gripperSize;
            strip = QRect(QPoint(r.left(), y), QPoint(closeButton.ptOrg.x() - 4, y + 2));
        }
        if (strip.isValid() && !strip.isEmpty()) {
            corvanta::draw3dRect(dc, strip, light, dark);
            strip.translate(IsDockedTopBottom() ? QPoint(3, 0) : QPoint(0, 3));
            corvanta::draw3dRect(dc, strip, light, dark);
        }
        closeButton.Paint(dc);
    }
    if (hasCollapseButton)
        collapseButton.Paint(dc);
}

void CSizingControlBar::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    const QRect window = rect();
    const QColor menuBar = toQColor(systemColor(SystemColor::MenuBar));
    const QColor light = toQColor(systemColor(SystemColor::ButtonHighlight));
    const QColor dark = toQColor(systemColor(SystemColor::ButtonShadow));
    if (isFloating()) {
        dc.fillRect(window, menuBar);
        const QRect caption = m_title->geometry();
        // The caption buttons' active flag wins when there is one, as it can be set before Qt
        // reports the activation.
        const bool active = m_miniFrame && m_miniFrame->GetCaptionButtons() != nullptr
                                ? m_miniFrame->GetCaptionButtons()->IsActive()
                                : isActiveWindow();
        const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
        dc.fillRect(caption, palette().color(group, QPalette::Highlight));
        dc.setPen(palette().color(group, QPalette::HighlightedText));
        // The title is elided to the space left of the pin button.
        QRect text = caption.adjusted(4, 0, 0, 0);
        if (m_miniFrame && m_miniFrame->GetCaptionButtons() != nullptr)
            text.setRight(m_miniFrame->GetCaptionButtons()->GetButtonRect(CCaptionButtons::PinButton).left() - 4);
        dc.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    dc.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, std::max(0, text.width())));
        if (m_miniFrame && m_miniFrame->GetCaptionButtons() != nullptr)
            m_miniFrame->GetCaptionButtons()->PaintButtons(dc);
        corvanta::draw3dRect(&dc, window, light, dark);
        return;
    }
    // Docked, the borders named by CBRS_BORDER bits stay white; the inner frame is dark on the top
    // and left.
    dc.fillRect(window, Qt::white);
    // The bar's borders (CBRS_BORDER_*) stay white; inside them the frame has the bar colour.
    QRect inner = window.adjusted((m_dwStyle & CBRS_BORDER_LEFT) ? 1 : 0, (m_dwStyle & CBRS_BORDER_TOP) ? 1 : 0,
                                  (m_dwStyle & CBRS_BORDER_RIGHT) ? -1 : 0, (m_dwStyle & CBRS_BORDER_BOTTOM) ? -1 : 0);
    dc.fillRect(inner, menuBar);
    corvanta::draw3dRect(&dc, inner, dark, menuBar);
    if (edgeFlags & ShowEdges) {
        for (int code : {HTLEFT, HTTOP, HTRIGHT, HTBOTTOM}) {
            QRect edge;
            if (CalcEdgeRect(window, code, edge))
                corvanta::draw3dRect(&dc, edge, light, dark);
        }
    }
    PaintGripper(&dc, m_clientRect);
}

// ---- events ------------------------------------------------------------------------------------

void CSizingControlBar::resizeEvent(QResizeEvent* event) {
    QDockWidget::resizeEvent(event);
    // The side is refreshed first, because a resize can come from docking on a new side. The sizes
    // are stored last, from the final geometry.
    refreshDockState();
    recalcNonClient();
    syncSizesFromGeometry();
    if (isFloating() && m_miniFrame)
        m_miniFrame->OnSize(width(), height());
}

void CSizingControlBar::moveEvent(QMoveEvent* event) {
    QDockWidget::moveEvent(event);
    // Docked edge flags depend on the bar's place in its row, which rowDocks reads from positions.
    if (!isFloating())
        recalcNonClient();
}

void CSizingControlBar::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    refreshDockState();
    // A docked bar that appears keeps its length; its row neighbours make room.
    if (IsDockedTopBottom() || IsDockedLeftRight())
        holdSize = true;
    applyConstraints();
    RecalcLayout();
}

void CSizingControlBar::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    if (isTracking)
        StopEdgeTracking();
    // rowDocks skips hidden docks, so the row is laid out again without this bar.
    RecalcLayout();
}

void CSizingControlBar::changeEvent(QEvent* event) {
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        update(); // the floating caption shows the title
    } else if (event->type() == QEvent::WindowStateChange && m_miniFrame &&
               m_miniFrame->GetCaptionButtons() != nullptr) {
        // The caption buttons need the minimised state, as close then restores instead of hiding.
        m_miniFrame->GetCaptionButtons()->SetMinimised(isMinimized());
        update();
    }
}

void CSizingControlBar::leaveEvent(QEvent* event) {
    QDockWidget::leaveEvent(event);
    // While tracking, the mouse is grabbed and the sizing cursor must stay.
    if (!isTracking) {
        unsetCursor();
        UpdateButtonStates(HTNOWHERE, false);
    }
}

bool CSizingControlBar::inClientWindow(const QPoint& point) const {
    // m_clientRect is in bar coordinates, the same as the event positions passed in.
    return m_clientRect.contains(point);
}

bool CSizingControlBar::ncMousePress(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right click on a docked bar's frame takes the focus and cancels a drag, but is not
        // consumed.
        if (!IsFloating() && !inClientWindow(p))
            setFocus(Qt::MouseFocusReason);
        if (isTracking)
            StopEdgeTracking();
        return false;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    if (!IsFloating()) {
        const int hit = OnNcHitTest(p);
        // Remembered so a button acts only when the release falls on the button that was pressed.
        m_pressedHit = hit;
        if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
            if (!isTracking)
                StartEdgeTracking(hit);
            UpdateButtonStates(hit, true);
            return true;
        }
        if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON) {
            UpdateButtonStates(hit, true);
            return true;
        }
    }
    // A floating bar's caption is its frame's: a click there activates the window and leaves the
    // focus on the control that had it (an edit keeps its text unchecked until the user leaves it).
    if (!IsFloating() && !inClientWindow(p))
        setFocus(Qt::MouseFocusReason);
    return false; // the dock widget drags the bar from its title area
}

bool CSizingControlBar::ncMouseMove(QMouseEvent* event) {
    // While tracking, every move drives the drag, wherever the pointer is.
    if (isTracking) {
        TrackEdgeTo(event->globalPosition().toPoint());
        return true;
    }
    const int hit = OnNcHitTest(event->position().toPoint());
    if (hit == HTLEFT || hit == HTRIGHT)
        setCursor(Qt::SizeHorCursor);
    else if (hit == HTTOP || hit == HTBOTTOM)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    // A floating bar always hits HTCLIENT here, so its cursor is unset and its button states stay
    // as they are.
    UpdateButtonStates(hit, event->buttons() & Qt::LeftButton);
    return false;
}

bool CSizingControlBar::ncMouseRelease(QMouseEvent* event) {
    // Any button release ends a drag.
    if (isTracking) {
        StopEdgeTracking();
        UpdateButtonStates(HTNOWHERE, false);
        return true;
    }
    if (event->button() != Qt::LeftButton || IsFloating())
        return false;
    const int pressed = m_pressedHit;
    m_pressedHit = 0;
    const int hit = OnNcHitTest(event->position().toPoint());
    UpdateButtonStates(hit, false);
    if (pressed != HTCLOSE && pressed != HTMINBUTTON && pressed != HTMAXBUTTON)
        return false;
    // HTMINBUTTON and HTMAXBUTTON are one button in two states, so any pairing of them counts.
    if (hit == HTCLOSE && pressed == HTCLOSE)
        setVisible(false);
    else if ((hit == HTMINBUTTON || hit == HTMAXBUTTON) && (pressed == HTMINBUTTON || pressed == HTMAXBUTTON))
        OnCollapseButton(hit);
    return true;
}

void CSizingControlBar::ncDoubleClick(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (inClientWindow(p) || event->button() != Qt::LeftButton)
        return; // a double click in the contained window is its own
    // A docked bar toggles only from frame area that is not an edge or button.
    if (!IsFloating()) {
        const int hit = OnNcHitTest(p);
        if (hit != HTCLIENT)
            return;
    }
    // Toggle docking, then the focus goes to the bar.
    if (isFloating()) {
        // With a frame, the frame decides: a dockable bar docks, a pinned one closes or restores.
        if (m_miniFrame)
            m_miniFrame->OnNcLButtonDblClk();
        else
            setFloating(false);
    } else {
        setFloating(true);
    }
    setFocus(Qt::MouseFocusReason);
}

bool CSizingControlBar::dispatchMouse(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return ncMousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return ncMouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return ncMouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        // Handled here entirely: the dock widget's own double click would toggle a second time.
        ncDoubleClick(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

bool CSizingControlBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this || isFloating())
        return QDockWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    // Mouse events are always consumed here. Calling QDockWidget::event directly also skips this
    // class's event().
    case QEvent::MouseButtonDblClick:
        // A docked bar: the frame handling, then the dock widget's own (dragging from the
        // gripper), but never the border resizer that floating windows use.
        if (!dispatchMouse(event))
            QDockWidget::event(event);
        return true;
    default:
        return QDockWidget::eventFilter(watched, event);
    }
}

bool CSizingControlBar::event(QEvent* event) {
    // Tracking ends when the window loses the mouse to another one.
    if (isTracking && event->type() == QEvent::WindowDeactivate)
        StopEdgeTracking();
    // A floating bar gets here after the caption buttons, the floating frame and the border resizer.
    if (isFloating() && dispatchMouse(event))
        return true;
    // Everything not taken above goes to the dock widget as usual.
    return QDockWidget::event(event);
}
