/*
 * Turns off background filling and marks the label translucent, then replaces QLabel's painting
 * with one drawText call.
 */
#include "kit/pages/TransparentStatic.h"

#include <QPainter>

CTransparentStatic::CTransparentStatic(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

CTransparentStatic::CTransparentStatic(const QString& text, QWidget* parent) : CTransparentStatic(parent) {
    setText(text);
}

CTransparentStatic::~CTransparentStatic() = default;

void CTransparentStatic::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    dc.setFont(font());
    // The pen comes from the Active or the Disabled palette group, so a disabled label greys as
    // its palette says; TextShowMnemonic underlines the character after '&'.
    dc.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    dc.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}
