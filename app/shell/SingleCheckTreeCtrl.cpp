/*
 * Makes the leaf check boxes of a QTreeWidget exclusive. Clicks, double clicks and Space on a box
 * are handled here instead of in the base class, and each one goes through ToggleLeaf. Enter and
 * Escape are caught in event(): they record the exit key and move the focus to the parent. Losing
 * the focus then queues ownerMessage to the notify target. The owner reads GetChanged and
 * GetExitKey after that message.
 */
#include "shell/SingleCheckTreeCtrl.h"

#include "messages/Messages.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>

CSingleCheckTreeCtrl::CSingleCheckTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
}

// With no owner set, the parent receives the end-of-choice message.
QWidget* CSingleCheckTreeCtrl::GetNotifyTarget() const {
    return m_owner ? m_owner : parentWidget();
}

void CSingleCheckTreeCtrl::UncheckAll() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = topLevelItem(i);
        if (root->checkState(0) != Qt::Unchecked)
            root->setCheckState(0, Qt::Unchecked);
        for (int c = 0; c < root->childCount(); ++c)
            if (root->child(c)->checkState(0) != Qt::Unchecked)
                root->child(c)->setCheckState(0, Qt::Unchecked);
    }
}

void CSingleCheckTreeCtrl::ToggleLeaf(QTreeWidgetItem* item) {
    if (!item || item->childCount() > 0)
        return;
    // The state is read before UncheckAll clears it. A leaf that was checked therefore stays
    // unchecked, so clicking the chosen leaf leaves no choice.
    const bool wasChecked = item->checkState(0) == Qt::Checked;
    UncheckAll();
    if (!wasChecked)
        item->setCheckState(0, Qt::Checked);
    // Every toggle, including one that unchecks, marks the choice as changed.
    m_changed = 1;
}

QTreeWidgetItem* CSingleCheckTreeCtrl::checkBoxAt(const QPoint& viewportPoint) const {
    QTreeWidgetItem* item = itemAt(viewportPoint);
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable))
        return nullptr;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The style computes the indicator rect within this item's rect. Only a press inside the box
    // toggles; a press on the text goes to the base class and only selects.
    const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    return box.contains(viewportPoint) ? item : nullptr;
}

void CSingleCheckTreeCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = checkBoxAt(event->position().toPoint())) {
            ToggleLeaf(item); // a parent's box changes nothing
            event->accept();
            return;
        }
    }
    QTreeWidget::mousePressEvent(event);
}

// The box's own release and double click would toggle it again: the press has dealt with it.
void CSingleCheckTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && checkBoxAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CSingleCheckTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers press, release, double click, release. Each press of a double click therefore
    // toggles once, and an unchecked leaf ends unchecked again, just as after two single clicks.
    if (event->button() == Qt::LeftButton && checkBoxAt(event->position().toPoint())) {
        ToggleLeaf(checkBoxAt(event->position().toPoint()));
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CSingleCheckTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // With no current item, ToggleLeaf does nothing, but the key is still consumed.
        ToggleLeaf(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool CSingleCheckTreeCtrl::event(QEvent* event) {
    // Enter and Escape end the choice before any other handling sees them.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // ShortcutOverride is accepted so these keys arrive as key presses instead of firing
            // shortcuts such as a dialog's default button. Only the KeyPress changes state.
            if (event->type() == QEvent::KeyPress) {
                if (key == Qt::Key_Escape) {
                    m_exitKey = ExitEscape;
                    // After Escape, GetChanged reports 0 even when a box was toggled.
                    m_changed = 0;
                } else {
                    m_exitKey = ExitEnter;
                }
                // Moving the focus away triggers focusOutEvent, which reports the end of the
                // choice.
                if (QWidget* parent = parentWidget())
                    parent->setFocus();
            }
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void CSingleCheckTreeCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    QPointer<QWidget> target = GetNotifyTarget();
    QPointer<CSingleCheckTreeCtrl> self = this;
    // The signal is queued so it fires after the focus change has finished. Both pointers are
    // guarded because the tree or the target may be deleted first.
    QMetaObject::invokeMethod(
        this,
        [self, target] {
            if (self && target)
                Q_EMIT self->ownerMessage(target, corvanta::WMU_INPLACE_EDIT_END, 0, 0);
        },
        Qt::QueuedConnection);
}
