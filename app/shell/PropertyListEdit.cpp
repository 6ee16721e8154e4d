/*
 * Ends the in-place edit box by key or by focus loss: a key only sets the end reason and moves the
 * focus away, and the focus-out handler alone decides whether the edit is reported or the box is
 * deleted.
 */
#include "shell/PropertyListEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

CPropertyListEdit::CPropertyListEdit(QWidget* parent) : CInPlaceEdit(parent) {}

CPropertyListEdit::~CPropertyListEdit() = default;

void CPropertyListEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
        CInPlaceEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Escape) {
        m_endReason = EndEscape;
        setModified(false);
    } else {
        m_endReason = EndEnter;
    }
    event->accept();
    if (QWidget* target = GetNotifyTarget())
        target->setFocus(Qt::OtherFocusReason);
    // If no target took the focus, the box clears it itself, which still raises the focus-out that
    // ends the edit.
    if (hasFocus())
        clearFocus();
}

void CPropertyListEdit::focusOutEvent(QFocusEvent* event) {
    CInPlaceEdit::focusOutEvent(event);
    // A menu or the edit's own context menu takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (m_endReason != EndEscape && (isModified() || !m_requireModification)) {
        NotifyEditEnd();
        return;
    }
    deleteLater();
}
