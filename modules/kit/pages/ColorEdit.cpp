#include "kit/pages/ColorEdit.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QKeyEvent>

using corvanta::SystemColor;
using corvanta::systemColor;

CColorEdit::CColorEdit(QWidget* parent)
    : QLineEdit(parent), m_text(systemColor(SystemColor::WindowText)), m_back(systemColor(SystemColor::Window)) {
    applyColours();
}

CColorEdit::~CColorEdit() = default;

void CColorEdit::SetTextColor(corvanta::COLORREF colour) {
    m_text = colour;
    applyColours();
}

void CColorEdit::SetBkColor(corvanta::COLORREF colour) {
    m_back = colour;
    applyColours();
}

void CColorEdit::applyColours() {
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Text, corvanta::toQColor(m_text));
        p.setColor(group, QPalette::Base, corvanta::toQColor(m_back));
    }
    // Read-only and disabled boxes keep the colours, dimmed.
    p.setColor(QPalette::Disabled, QPalette::Base, corvanta::toQColor(m_back));
    p.setColor(QPalette::Disabled, QPalette::Text, corvanta::toQColor(m_text).darker(160));
    setPalette(p);
    update();
}

void CColorEdit::giveFocusAway() {
    // The end-of-edit handler may give the focus straight back (a value to put right): then it
    // stays here.
    m_focusLeft = false;
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
    if (!m_focusLeft && hasFocus())
        clearFocus();
}

void CColorEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_cancelled = false;
        event->accept();
        giveFocusAway();
        return;
    case Qt::Key_Escape:
        m_cancelled = true;
        event->accept();
        giveFocusAway();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CColorEdit::focusInEvent(QFocusEvent* event) {
    m_cancelled = false;
    QLineEdit::focusInEvent(event);
}

void CColorEdit::focusOutEvent(QFocusEvent* event) {
    m_focusLeft = true;
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the keyboard for a while ends no edit: the focus comes back.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    Q_EMIT killFocus();
}

void corvanta::focusRefusedText(QLineEdit* edit) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}
