#pragma once
#include <QTreeWidget>

// A tree whose leaf check boxes behave like radio buttons: at most one leaf is checked at a time
// (clicking the checked leaf leaves none checked). It reports how the choice ended (Enter or
// Escape) and whether it changed, and tells its owner when it loses the focus. The analysis bar
// chooses a channel with it (two levels: devices and their channels).
class CSingleCheckTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    enum ExitKey { ExitNone = 0, ExitEnter = 1, ExitEscape = 2 };

    explicit CSingleCheckTreeCtrl(QWidget* parent = nullptr);

    void SetChanged(int flag) { m_changed = flag; }
    int GetChanged() const { return m_changed; }
    int GetExitKey() const { return m_exitKey; }

    // The window the end of the choice is reported to (WMU_INPLACE_EDIT_END); the parent when none.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    QWidget* GetNotifyTarget() const;

    // Unchecks every checked root item and every checked direct child of one (deeper levels are
    // not visited).
    void UncheckAll();
    // What a click on an item's check box (or Space on the selected item) does: nothing for an
    // item with children; for a leaf, every box is cleared and the leaf is checked again unless it
    // was checked before; the choice counts as changed.
    void ToggleLeaf(QTreeWidgetItem* item);
    // The check box of the item at a viewport point; null when the point is not on a box.
    QTreeWidgetItem* checkBoxAt(const QPoint& viewportPoint) const;

Q_SIGNALS:
    // WMU_INPLACE_EDIT_END (wParam 0, lParam 0) to the target, delivered from the event loop after
    // the focus went.
    void ownerMessage(QWidget* target, unsigned int message, quintptr wParam, qintptr lParam);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_changed = 0;
    int m_exitKey = ExitNone;
    QWidget* m_owner = nullptr;
};
