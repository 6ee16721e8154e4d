/*
 * Builds the main window's menu bar from a menu template and routes every chosen entry to
 * OnCommand by the command id stored in the entry. LoadFrame fills a CNewMenu, puts its top-level
 * popups on the bar and connects their entries, and the frame's event filter connects entries
 * added to those popups later. Before a popup opens, updatePopup asks OnUpdateCommand for each of
 * its direct command entries. FindMenuCommand and UpdateMenuCommands find nothing until LoadFrame
 * has succeeded.
 */
#include "shell/NewFrameWnd.h"

#include "shell/NewMenu.h"

#include <QActionEvent>
#include <QMenuBar>

CNewFrameWnd::CNewFrameWnd(QWidget* parent) : QMainWindow(parent) {
    m_systemMenu = new CNewMenu(this);
}

void CNewFrameWnd::watchMenu(QMenu* menu) {
    // Every entry of every popup, nested ones and those added later too, ends in OnCommand once,
    // whether chosen from the menu or triggered by its shortcut.
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        watchAction(action);
}

// An entry that opens a popup is not connected itself; the popup's entries are, recursively.
void CNewFrameWnd::watchAction(QAction* action) {
    if (QMenu* sub = action->menu())
        watchMenu(sub);
    else
        connect(action, &QAction::triggered, this, &CNewFrameWnd::onActionTriggered, Qt::UniqueConnection);
}

void CNewFrameWnd::onActionTriggered() {
    // Entries whose data holds no command id (CommandId gives 0) never reach OnCommand.
    if (const unsigned id = CNewMenu::CommandId(qobject_cast<QAction*>(sender())))
        OnCommand(id);
}

bool CNewFrameWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ActionAdded)
        watchAction(static_cast<QActionEvent*>(event)->action());
    // The base result is passed on, so the added action still reaches its menu.
    return QMainWindow::eventFilter(watched, event);
}

CNewFrameWnd::~CNewFrameWnd() = default;

bool CNewFrameWnd::LoadFrame(unsigned menuId) {
    // The new menu is loaded before the old one is deleted, so a failed load leaves the present
    // menu bar as it was.
    auto* menu = new CNewMenu(this);
    if (!menu->LoadMenuA(menuId)) {
        delete menu;
        return false;
    }
    delete m_defaultMenu;
    m_defaultMenu = menu;
    menuBar()->clear();
    // Only popup entries at the top of the template go on the bar; a top-level command entry is
    // not shown there.
    for (QAction* action : menu->actions()) {
        if (QMenu* popup = action->menu()) {
            menuBar()->addMenu(popup);
            watchMenu(popup);
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { updatePopup(popup); });
        }
    }
    return true;
}

void CNewFrameWnd::EnableDocking(Qt::DockWidgetAreas areas) {
    m_dockingAreas = areas;
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
}

QAction* CNewFrameWnd::FindMenuCommand(unsigned id) const {
    return m_defaultMenu ? m_defaultMenu->FindCommand(id) : nullptr;
}

bool CNewFrameWnd::OnCommand(unsigned id) {
    // The base handles nothing: it passes the id out through the signal and reports it unhandled.
    Q_EMIT commandTriggered(id);
    return false;
}

void CNewFrameWnd::OnUpdateCommand(unsigned id, QAction* action) {
    action->setEnabled(CanHandleCommand(id));
}

bool CNewFrameWnd::CanHandleCommand(unsigned) const {
    return false;
}

void CNewFrameWnd::UpdateMenuCommands() {
    if (!m_defaultMenu)
        return;
    // CommandActions walks the popups too, so this reaches nested entries that updatePopup, which
    // sees one popup's own entries, does not.
    for (QAction* action : m_defaultMenu->CommandActions())
        if (!action->menu())
            OnUpdateCommand(CNewMenu::CommandId(action), action);
}

void CNewFrameWnd::updatePopup(QMenu* popup) {
    for (QAction* action : popup->actions()) {
        const unsigned id = CNewMenu::CommandId(action);
        if (id != 0 && !action->menu())
            OnUpdateCommand(id, action);
    }
}
