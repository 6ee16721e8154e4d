// The main frame's bar layout: saved to and loaded from the profile (Qt's own layout state of the
// toolbars and docking bars), toolbars arranged in reading order, large and small buttons.
#include "shell/MainFrame.h"

#include "settings/ViewSettings.h"
#include "shell/NewToolBar.h"
#include "shell/YWriterApp.h"

#include "controls/SizingControlBar.h"
#include "profile/Profile.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

using namespace corvanta;

namespace {

constexpr int kLayoutVersion = 1;
constexpr const char* kStateKey = "State";
constexpr const char* kPlacementKey = "Placement";
const QSize kNormalSize(1024, 700);

std::string summarySection(const std::string& name) {
    return name + "-Summary";
}

} // namespace

void CMainFrame::SaveBarLayout(const std::string& name) {
    Profile* profile = Profile::current();
    if (!profile)
        return;
    const QByteArray state = saveState(kLayoutVersion);
    int bars = 0;
    for (const QToolBar* bar : findChildren<QToolBar*>())
        bars += bar->objectName().isEmpty() ? 0 : 1;
    for (const QDockWidget* bar : findChildren<QDockWidget*>())
        bars += bar->objectName().isEmpty() ? 0 : 1;
    QSize screen(0, 0);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    ProfileBatch batch(profile);
    profile->writeBinary(name, kStateKey, state.constData(), static_cast<std::size_t>(state.size()));
    profile->writeInt(summarySection(name), "Bars", bars);
    profile->writeInt(summarySection(name), "ScreenCX", screen.width());
    profile->writeInt(summarySection(name), "ScreenCY", screen.height());
    const QByteArray placement = saveGeometry();
    profile->writeBinary(summarySection(name), kPlacementKey, placement.constData(),
                         static_cast<std::size_t>(placement.size()));
}

void CMainFrame::PlaceFrame(const std::string& name) {
    resize(kNormalSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    std::vector<std::uint8_t> bytes;
    if (const Profile* profile = Profile::current();
        profile && profile->getBinary(summarySection(name), kPlacementKey, bytes) && !bytes.empty() &&
        restoreGeometry(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))))
        return;
    setWindowState(windowState() | Qt::WindowMaximized);
}

void CMainFrame::LoadBarLayout(const std::string& name) {
    const Profile* profile = Profile::current();
    if (!profile)
        return;
    // ScreenCX and ScreenCY are not used when loading.
    if (profile->getInt(summarySection(name), "Bars", 0) <= 0)
        return;
    std::vector<std::uint8_t> bytes;
    if (!profile->getBinary(name, kStateKey, bytes) || bytes.empty())
        return;
    // Bars the layout names that do not exist (a removed device's bar) are left out by the
    // restore; a layout that cannot be read changes nothing.
    if (!restoreState(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())),
                      kLayoutVersion))
        return;
    // A floating bar saved off the screen comes back inside it, at least one menu height in.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int menu = std::max(menuBar() ? menuBar()->sizeHint().height() : 0, 20);
    for (QDockWidget* bar : findChildren<QDockWidget*>()) {
        if (!bar->isFloating())
            continue;
        QPoint at = bar->pos();
        at.setX(std::clamp(at.x(), area.left() + menu, std::max(area.right() - menu, area.left() + menu)));
        at.setY(std::clamp(at.y(), area.top() + menu, std::max(area.bottom() - menu, area.top() + menu)));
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
    if (differs) {
        for (CNewToolBar* bar : bars)
            removeToolBarBreak(bar);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            removeToolBar(bars[i]);
            if (breakBefore[i])
                addToolBarBreak(Qt::TopToolBarArea);
            addToolBar(Qt::TopToolBarArea, bars[i]);
            bars[i]->show();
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
