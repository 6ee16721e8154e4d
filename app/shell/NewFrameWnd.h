#pragma once
#include <QMainWindow>

class CNewMenu;
class QAction;
class QMenu;

// The base of the main frame: a main window whose menu bar is built from a menu template of the
// language bundle and whose menu entries, toolbar buttons and other command sources all end in
// OnCommand with the command id. Before a popup opens, OnUpdateCommand is asked for each of its
// entries (enable, check), as the class library's update handlers were.
class CNewFrameWnd : public QMainWindow {
    Q_OBJECT
public:
    explicit CNewFrameWnd(QWidget* parent = nullptr);
    ~CNewFrameWnd() override;

    // Builds the menu bar from the menu template (MenuTemplates.h). False for an unknown menu.
    bool LoadFrame(unsigned menuId);
    // The docking sides bars may use (Qt::AllDockWidgetAreas for "any").
    void EnableDocking(Qt::DockWidgetAreas areas);
    Qt::DockWidgetAreas GetDockingAreas() const { return m_dockingAreas; }

    CNewMenu* GetDefaultMenu() const { return m_defaultMenu; }
    CNewMenu* GetSystemMenu() const { return m_systemMenu; }
    // The menu entry with that command id, or null.
    QAction* FindMenuCommand(unsigned id) const;

    // Runs a command as if it had been chosen; false when nobody handles it.
    virtual bool OnCommand(unsigned id);
    // Sets an entry's state before its popup opens. The base disables entries whose command
    // has no handler (CanHandleCommand false).
    virtual void OnUpdateCommand(unsigned id, QAction* action);
    virtual bool CanHandleCommand(unsigned id) const;
    // Asks OnUpdateCommand for every entry of the menu bar (tests, and after state changes).
    void UpdateMenuCommands();

Q_SIGNALS:
    // A command nobody in the frame handled (OnCommand's default).
    void commandTriggered(unsigned id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePopup(QMenu* popup);
    void watchMenu(QMenu* menu);
    void watchAction(QAction* action);
    void onActionTriggered();

    CNewMenu* m_defaultMenu = nullptr;
    CNewMenu* m_systemMenu = nullptr;
    Qt::DockWidgetAreas m_dockingAreas = Qt::NoDockWidgetArea;
};
