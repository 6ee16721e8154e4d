/*
 * A frameless tool-tip window that shows plain text at a screen point. ShowAt sizes the window to
 * the text and restarts one basic timer, and timerEvent closes the window through Pop when that
 * timer fires.
 */
#include "ValueToolTip.h"

#include <QTimerEvent>

CValueToolTip::CValueToolTip(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ValueToolTip"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(200, 200, 255));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setTextFormat(Qt::PlainText);
    setMaximumWidth(32767);
}

void CValueToolTip::ShowAt(const QPoint& global, const QString& text) {
    setText(text);
    adjustSize();
    move(global);
    show();
    raise();
    // Starting a QBasicTimer that is already running restarts it, so each new show gets the full
    // delay.
    m_autoPop.start(AutoPopMs, this);
}

void CValueToolTip::Pop() {
    m_autoPop.stop();
    hide();
}

void CValueToolTip::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_autoPop.timerId())
        Pop();
    else
        QLabel::timerEvent(event);
}
