/*
 * An in-place line editor that tells an owner object when an edit ends by invoking slot names
 * given at construction. Enter and focus loss post the done slot through the event queue, and
 * Escape calls the cancel slot at once. Tab and Backtab are swallowed in event() before focus
 * handling sees them, and Up and Down are swallowed in keyPressEvent, so the editor keeps the
 * focus while a name is typed.
 */
#include "TreeLabelEdit.h"

#include <QKeyEvent>
#include <QMetaObject>

CTreeLabelEdit::CTreeLabelEdit(QWidget* parent, QObject* owner, const char* doneSlot, const char* cancelSlot)
    : QLineEdit(parent), m_owner(owner), m_doneSlot(doneSlot), m_cancelSlot(cancelSlot) {
    setFrame(true);
}

void CTreeLabelEdit::Commit() {
    // The owner is held through a QPointer, which reads as null once the owner is destroyed, so
    // nothing is invoked on a dead object.
    if (m_owner)
        QMetaObject::invokeMethod(m_owner, m_doneSlot, Qt::QueuedConnection);
}

bool CTreeLabelEdit::event(QEvent* event) {
    // Tab and Backtab would move the focus (and so end the edit) before keyPressEvent sees them.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CTreeLabelEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        event->accept();
        return;
    case Qt::Key_Escape:
        event->accept();
        if (m_owner)
            QMetaObject::invokeMethod(m_owner, m_cancelSlot, Qt::DirectConnection);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CTreeLabelEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Commit();
}
