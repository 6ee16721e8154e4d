/*
 * The end-of-edit notice and any other message both go through PostToOwner, which queues the
 * ownerMessage emission.
 */
#include "controls/InPlaceEdit.h"

#include "messages/Messages.h"

CInPlaceEdit::CInPlaceEdit(QWidget* parent) : QLineEdit(parent) {}

CInPlaceEdit::~CInPlaceEdit() = default;

QWidget* CInPlaceEdit::GetNotifyTarget() const {
    return m_owner ? m_owner.data() : parentWidget();
}

void CInPlaceEdit::NotifyEditEnd() {
    PostToOwner(corvanta::WMU_INPLACE_EDIT_END, 0, 0);
}

void CInPlaceEdit::PostToOwner(unsigned int message, quintptr wParam, qintptr lParam) {
    // A QPointer, so a target destroyed before delivery arrives as nullptr.
    QPointer<QWidget> target = GetNotifyTarget();
    QMetaObject::invokeMethod(
        this, [this, target, message, wParam, lParam] { Q_EMIT ownerMessage(target.data(), message, wParam, lParam); },
        Qt::QueuedConnection);
}
