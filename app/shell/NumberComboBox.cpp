/*
 * An editable combo box whose keys, whether they reach the line edit or the combo itself, all go
 * through preTranslateKey, so Tab, Escape, Enter and Up/Down act the same in both places. The
 * owner sets the focusToView, cancelled and focusLost callbacks; any left empty is skipped.
 * FillTimePerDiv refills the list from the host's view settings without emitting change signals.
 */
#include "shell/NumberComboBox.h"

#include "display/DisplayHost.h"
#include "settings/ViewSettings.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

CNumberComboBox::CNumberComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // a typed text stays what was typed
    setFocusPolicy(Qt::StrongFocus);
    lineEdit()->setMaxLength(TextLimit);
    lineEdit()->installEventFilter(this);
}

int CNumberComboBox::GetValidSelection() const {
    const int index = currentIndex();
    // For entries "1 ms" and "2 ms" with "2 ms" last chosen, the index stays 1 while the text
    // matches; a typed "3 ms" gives -1.
    return index >= 0 && itemText(index) == currentText() ? index : -1;
}

void CNumberComboBox::FillTimePerDiv(corvanta::DisplayHost* host) {
    // Blocked signals keep clear() and the refill from reporting index or text changes to
    // listeners.
    const QSignalBlocker block(this);
    clear();
    if (!host)
        return;
    const CViewSettings& settings = host->viewSettings();
    for (int n = 0; n < settings.GetTimePerDivCount(); ++n)
        addItem(QString::fromStdString(host->formatTime(settings.GetTimePerDivEntry(n))));
    setCurrentIndex(-1);
}

bool CNumberComboBox::preTranslateKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Tab:
        // Tab is consumed even when the focus chain has no other widget.
        if (QWidget* next = nextInFocusChain(); next && next != this)
            next->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Escape:
        if (cancelled)
            cancelled();
        // Escape first lets the owner restore its text, then falls into Enter's handling and hands
        // focus to the view.
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusToView)
            focusToView();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Alt or Ctrl with Up/Down passes to the combo's default handling.
        if (mods & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        // The key is consumed even when the list is already open.
        if (!view()->isVisible())
            showPopup();
        return true;
    default:
        return false;
    }
}

bool CNumberComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The line edit receives typed keys before the combo, so it is filtered here.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && preTranslateKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void CNumberComboBox::keyPressEvent(QKeyEvent* event) {
    if (!preTranslateKey(event))
        QComboBox::keyPressEvent(event);
}

void CNumberComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Focus moving into the combo's own list does not count as leaving.
    if (event->reason() == Qt::PopupFocusReason || view()->isVisible())
        return;
    if (focusLost)
        focusLost();
}
