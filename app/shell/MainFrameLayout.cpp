// The main frame's bar layout: saved to and loaded from the profile (Qt's own layout state of the
// toolbars and docking bars), toolbars arranged in reading order, large and small buttons.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/BarLayoutState.h"
#include "shell/NewToolBar.h"
#include "shell/WindowManagerState.h"
#include "shell/YWriterApp.h"

#include "controls/SizingControlBar.h"
#include "profile/Profile.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace corvanta;

namespace {

constexpr int kLayoutVersion = 1;
constexpr const char* kStateKey = "State";
constexpr const char* kPlacementKey = "Placement";
const QSize kNormalSize(1024, 700);

std::string summarySection(const std::string& name) {
    return name + "-Summary";
}

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

} // namespace

void CMainFrame::SaveBarLayout(const std::string& name) {
    Profile* profile = Profile::current();
    if (!profile)
        return;
    if (!m_floatingAfterShow.empty()) {
        // Never shown, the window changed nothing of the layout it restored: the profile keeps it.
        if (!isVisible())
            return;
        // Shown, and the bars held back for it not shown yet: the layout has them as they are.
        ShowHeldFloatingBars();
    }
    // A change of the layout waits for the event loop (a resize that moved a toolbar to another
    // row, handled in the same turn as the close): applied first, so that the bars' sizes saved
    // are the ones of the rows saved.
    if (QLayout* own = layout())
        own->activate();
    const QByteArray state = saveState(kLayoutVersion);
    // The bars the layout records, as the next start counts them when it checks the layout.
    const std::optional<BarLayoutNames> names = ReadBarLayoutNames(state, kLayoutVersion);
    const int bars = names ? names->count() : 0;
    QSize screen(0, 0);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    ProfileBatch batch(profile);
    profile->writeBinary(name, kStateKey, state.constData(), static_cast<std::size_t>(state.size()));
    profile->writeInt(summarySection(name), "Bars", bars);
    profile->writeInt(summarySection(name), "ScreenCX", screen.width());
    profile->writeInt(summarySection(name), "ScreenCY", screen.height());
    const QByteArray placement = m_placementAtClose.isEmpty()
                                     ? corvanta::shell::placementOf(*this, m_stateFromReport, m_normalBehindMaximised)
                                     : m_placementAtClose;
    profile->writeBinary(summarySection(name), kPlacementKey, placement.constData(),
                         static_cast<std::size_t>(placement.size()));
}

void CMainFrame::PlaceFrame(const std::string& name) {
    resize(kNormalSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    Profile* profile = Profile::current();
    std::vector<std::uint8_t> bytes;
    if (profile && profile->getBinary(summarySection(name), kPlacementKey, bytes) && !bytes.empty()) {
        if (restoreGeometry(bytesOf(bytes)))
            return;
        // A placement this program cannot read (damaged, or of another version) is dropped: the
        // window opens as at a first start and saves a placement of its own at the end.
        profile->removeKey(summarySection(name), kPlacementKey);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

void CMainFrame::DropBarLayout(const std::string& name) {
    Profile* profile = Profile::current();
    if (!profile)
        return;
    ProfileBatch batch(profile);
    profile->removeKey(name, kStateKey);
    for (const char* key : {"Bars", "ScreenCX", "ScreenCY"})
        profile->removeKey(summarySection(name), key);
}

bool CMainFrame::BarLayoutIsUsable(const QByteArray& state, int bars) const {
    const std::optional<BarLayoutNames> names = ReadBarLayoutNames(state, kLayoutVersion);
    if (!names || names->count() != bars)
        return false;
    // A toolbar this window does not have means a layout of another version of the program (device
    // bars come and go with their devices; toolbars do not).
    QStringList own;
    for (const CNewToolBar* bar : m_toolBars)
        if (bar)
            own << bar->objectName();
    for (const QString& toolBar : names->toolBars)
        if (!own.contains(toolBar))
            return false;
    return true;
}

void CMainFrame::LoadBarLayout(const std::string& name) {
    Profile* profile = Profile::current();
    if (!profile)
        return;
    // ScreenCX and ScreenCY are not used when loading.
    std::vector<std::uint8_t> bytes;
    const bool hasState = profile->getBinary(name, kStateKey, bytes) && !bytes.empty();
    if (!hasState && !profile->hasKey(summarySection(name), "Bars"))
        return; // nothing saved yet: the window keeps its first layout
    const QByteArray state = bytesOf(bytes);
    if (!hasState || !BarLayoutIsUsable(state, profile->getInt(summarySection(name), "Bars", 0))) {
        // A layout that cannot be read whole is dropped, not applied in part: the window keeps its
        // first layout and the rest of the profile stays as it is.
        DropBarLayout(name);
        return;
    }
    // Qt keeps a copy of a layout restored into a hidden window that is to open maximised, and lays
    // that copy out again at each resize until the window has its final size. The copy points at
    // the layout items of the bars, which the toolbar arrangement and the reload after Find
    // Instruments replace; it would then point at freed items. Restored as the layout of a normal
    // window, the state is simply laid out at whatever size the window has (toolbar rows keep
    // their saved order and sizes through a narrower first size).
    const Qt::WindowStates states = windowState();
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool deferred = !isVisible() && (states & large);
    if (deferred)
        setWindowState(states & ~large);
    // Bars the layout names that do not exist (a removed device's bar) are left out by the restore.
    const bool restored = restoreState(state, kLayoutVersion);
    if (deferred)
        setWindowState(states);
    if (!restored) {
        DropBarLayout(name);
        return;
    }
    KeepFloatingBarsOnScreen();
    if (isVisible())
        return;
    // Mapped now, a floating bar would have no mapped owner: the window manager would stack it as a
    // window of its own, beneath the main window at the first click into it. It waits for the
    // window's show (showEvent).
    for (QWidget* bar : FloatingBars()) {
        if (bar->isHidden())
            continue;
        bar->hide();
        // The restore asked for its window to be mapped; mapped again soon after, the same window
        // can reach the window manager as a map, a withdrawal and a map, which it may settle as
        // withdrawn: the bar would never show. Its show makes a new window instead.
        if (QWindow* window = bar->windowHandle())
            window->destroy();
        if (std::find(m_floatingAfterShow.begin(), m_floatingAfterShow.end(), bar) == m_floatingAfterShow.end())
            m_floatingAfterShow.emplace_back(bar);
    }
}

void CMainFrame::ShowHeldFloatingBars() {
    for (const QPointer<QWidget>& bar : std::exchange(m_floatingAfterShow, {}))
        if (bar && bar->isWindow())
            bar->show();
}

std::vector<QWidget*> CMainFrame::FloatingBars() const {
    std::vector<QWidget*> floating;
    for (QDockWidget* bar : findChildren<QDockWidget*>())
        if (bar->isFloating())
            floating.push_back(bar);
    for (QToolBar* bar : findChildren<QToolBar*>())
        if (bar->isFloating())
            floating.push_back(bar);
    return floating;
}

void CMainFrame::KeepFloatingBarsOnScreen() {
    // A floating bar saved off the screen (or on a larger one) comes back inside it, its corner at
    // least one menu height in, and wholly on it where it fits: moved, never resized.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int menu = std::max(menuBar() ? menuBar()->sizeHint().height() : 0, 20);
    for (QWidget* bar : FloatingBars()) {
        const QSize size = bar->frameGeometry().size();
        QPoint at = bar->pos();
        at.setX(std::clamp(at.x(), area.left() + menu, std::max(area.right() - menu, area.left() + menu)));
        at.setY(std::clamp(at.y(), area.top() + menu, std::max(area.bottom() - menu, area.top() + menu)));
        // Its far edges back on the screen too; a bar larger than the screen keeps its corner on it.
        at.setX(std::max(area.left(), std::min(at.x(), area.left() + area.width() - size.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.top() + area.height() - size.height())));
        if (at != bar->pos())
            bar->move(at);
    }
}

void CMainFrame::ArrangeToolBars(bool sameRow) {
    if (m_arranging)
        return;
    m_arranging = true;
    // 1. and 2. The toolbars docked at the top with a size, in reading order.
    std::vector<CNewToolBar*> bars;
    for (CNewToolBar* bar : m_toolBars)
        if (bar && !bar->isHidden() && !bar->isFloating() && toolBarArea(bar) == Qt::TopToolBarArea &&
            bar->width() > 0 && bar->height() > 0)
            bars.push_back(bar);
    // Toolbars of one row share their top: reading order is by top, then by left.
    std::stable_sort(bars.begin(), bars.end(), [](const CNewToolBar* b, const CNewToolBar* a) {
        const QRect rb = b->geometry(), ra = a->geometry();
        return rb.top() != ra.top() ? rb.top() < ra.top() : rb.left() < ra.left();
    });
    // 3. and 4. One row, or rows that wrap at the client width.
    std::vector<bool> breakBefore(bars.size(), false);
    int right = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const int width = bars[i]->sizeHint().width();
        if (i > 0 && !sameRow && right + width >= this->width()) {
            breakBefore[i] = true;
            right = 0;
        }
        right += width;
    }
    // Only a different arrangement is applied.
    bool differs = false;
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (toolBarBreak(bars[i]) != breakBefore[i] ||
            (i > 0 && !breakBefore[i] && bars[i]->geometry().top() != bars[i - 1]->geometry().top()))
            differs = true;
    // The toolbars stay in the layout and only the row breaks between them move: taking a toolbar
    // out and adding it again would free its layout item while a layout request still points at
    // it (the resize that runs this is one).
    if (differs) {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (toolBarBreak(bars[i]) && !breakBefore[i])
                removeToolBarBreak(bars[i]);
            else if (!toolBarBreak(bars[i]) && breakBefore[i])
                insertToolBarBreak(bars[i]);
        }
    }
    m_arranging = false;
}

void CMainFrame::RecalcLayout() {
    if (!m_created || m_arranging || !m_app || !m_app->viewSettings || !m_app->viewSettings->GetAutoArrangedToolBar())
        return;
    ArrangeToolBars(false);
}

void CMainFrame::ToggleLargeButtons() {
    m_largeButtons = !m_largeButtons;
    const auto& descriptions = ToolBarDescriptions();
    for (std::size_t i = 0; i < m_toolBars.size(); ++i) {
        CNewToolBar* bar = m_toolBars[i];
        if (!bar)
            continue;
        const ToolBarDescription& d = descriptions[i];
        const bool hidden = bar->isHidden();
        if (m_largeButtons)
            bar->LoadToolBar(d.largeBitmap, d.buttons, QSize(32, 32));
        else
            bar->LoadToolBar(d.smallBitmap, d.buttons, QSize(16, 16));
        bar->setVisible(!hidden);
    }
    UpdateToolBarCommands();
    RecalcLayout();
}
