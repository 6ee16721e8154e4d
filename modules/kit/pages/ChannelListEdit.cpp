/*
 * An in-place line edit for one cell of a channel list. Enter and Escape set m_state and move the
 * focus to the notify target. focusOutEvent then uses m_state, isModified and IsValidText to
 * choose among three outcomes: end the edit, post an error to the owner, or delete the box.
 * m_errorPending is set when an error is posted and cleared on focus-in, so losing the focus to
 * the error display posts nothing a second time.
 */
#include "kit/pages/ChannelListEdit.h"

#include "kit/PatternText.h"
#include "messages/Messages.h"
#include "text/PatternText.h"

#include <QFocusEvent>
#include <QKeyEvent>

CChannelListEdit::CChannelListEdit(QWidget* parent) : CInPlaceEdit(parent) {}

CChannelListEdit::~CChannelListEdit() = default;

void CChannelListEdit::SetValueType(int type) {
    m_state = StateFocusLost;
    m_valueType = type;
}

void CChannelListEdit::LimitTextByBits(int bits) {
    switch (m_valueType) {
    case 0:
        setMaxLength(std::max(1, bits));
        break;
    case 1:
    case 2:
    case 3:
        // (bits + 3) / 4 rounds up to whole digits: 10 bits gives 13 / 4 = 3 characters, and 0
        // bits still allows 1.
        setMaxLength(std::max(1, (bits + 3) / 4));
        break;
    default:
        setMaxLength(32767);
        break;
    }
}

bool CChannelListEdit::IsValidText() const {
    // Upper-case ASCII letters are lowered first, so 'F' and 'f' are checked alike.
    std::string t = text().toStdString();
    for (char& c : t)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    switch (m_valueType) {
    case 0:
        return corvanta::IsBinaryPatternText(t, false);
    case 1:
        return corvanta::IsHexPatternText(t, false);
    case 2:
        return corvanta::IsDecimalText(t, false);
    // Type 3, and any other type, accepts every text.
    default:
        return true;
    }
}

void CChannelListEdit::giveFocusToList() {
    // focusOutEvent sets m_focusLeft. If the target's setFocus caused no focus-out, clearFocus
    // forces one, so the end-of-edit check still runs.
    m_focusLeft = false;
    if (QWidget* target = GetNotifyTarget())
        target->setFocus(Qt::OtherFocusReason);
    if (!m_focusLeft && hasFocus())
        clearFocus();
}

void CChannelListEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_state = StateEnter;
        event->accept();
        giveFocusToList();
        return;
    case Qt::Key_Escape:
        // With StateEscape the focus-out skips the check and deletes the box.
        setModified(false);
        m_state = StateEscape;
        event->accept();
        giveFocusToList();
        return;
    default:
        CInPlaceEdit::keyPressEvent(event);
    }
}

void CChannelListEdit::focusInEvent(QFocusEvent* event) {
    m_errorPending = false;
    CInPlaceEdit::focusInEvent(event);
}

void CChannelListEdit::focusOutEvent(QFocusEvent* event) {
    m_focusLeft = true;
    CInPlaceEdit::focusOutEvent(event);
    // A popup, such as a context menu, ends nothing.
    if (m_errorPending || event->reason() == Qt::PopupFocusReason)
        return;
    // Enter or a plain focus loss with a changed text is checked. A valid text ends the edit, and
    // the box is not deleted here.
    if ((m_state == StateFocusLost || m_state == StateEnter) && isModified()) {
        if (IsValidText()) {
            NotifyEditEnd();
        } else {
            m_errorPending = true;
            // State reset so that the next focus-out checks the text again.
            m_state = StateFocusLost;
            PostToOwner(corvanta::WMU_LIST_EDIT_ERROR, IdsInvalidPattern, 0);
        }
        return;
    }
    // Deferred, because this runs inside the box's own event handler.
    deleteLater();
}
