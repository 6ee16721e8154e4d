#include "kit/pages/ColorEdit.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QFocusEvent>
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

namespace {

// Keeps a refused text selected until the user does something with the edit. The window that told
// of the refusal took the activation from the edit's window, and the window manager hands it back
// in steps of its own: on a busy desktop the edit's window can be made active, turned from and made
// active again before the program has handled the first of them. A line edit drops its selection
// when its window becomes active while the focus is elsewhere, so each time the edit has the focus
// again its text is selected again. A key, a click or the focus going to another control ends it.
class RefusedTextSelection : public QObject {
public:
    static constexpr const char* Name = "corvantaRefusedTextSelection";

    explicit RefusedTextSelection(QLineEdit* edit) : QObject(edit), m_edit(edit) {
        setObjectName(QLatin1String(Name));
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_edit->selectAll();
            break;
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                end();
            break;
        }
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::InputMethod:
            end();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void end() {
        m_edit->removeEventFilter(this);
        setParent(nullptr); // a refusal from now on keeps its text anew
        deleteLater();
    }

    QLineEdit* m_edit;
};

} // namespace

void corvanta::focusRefusedText(QLineEdit* edit) {
    if (!edit->findChild<QObject*>(QLatin1String(RefusedTextSelection::Name), Qt::FindDirectChildrenOnly))
        new RefusedTextSelection(edit);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}
