/*
 * Gives rounded buttons a shared way to paint. At each paint the subclass draws its rows into an
 * off-screen image of the button's size, and that image then fills an antialiased rounded outline
 * that is drawn in bands. Enter and leave events set the hover flag and each paint takes the focus
 * flag, so the inner edge colour follows both.
 */
#include "shell/RoundButtonBase.h"

#include "controls/BandedPaint.h"
#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QBrush>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

RoundButtonBase::RoundButtonBase(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void RoundButtonBase::setHovered(bool hover) {
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}

int RoundButtonBase::lineHeight() const {
    return fontMetrics().height();
}

void RoundButtonBase::buildMemoryBitmap() {
    // The size is at least 1 by 1 pixel, so a zero-sized button still gets a usable image.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    m_memory = QImage(size, QImage::Format_RGB32);
    m_memory.fill(toQColor(systemColor(SystemColor::ButtonFace)));
}

void RoundButtonBase::drawTextRow(QPainter& dc, const QRect& row, const QString& text, int alignment,
                                  const QColor& textColour, const QColor& background, bool inverted) const {
    QColor fore = textColour;
    QColor back = background;
    if (inverted) {
        // Each channel is inverted: a text colour of (0,0,0) on (192,192,192) becomes
        // (255,255,255) on (63,63,63).
        fore = QColor(255 - fore.red(), 255 - fore.green(), 255 - fore.blue());
        back = QColor(255 - back.red(), 255 - back.green(), 255 - back.blue());
    }
    dc.fillRect(row, back);
    dc.setPen(fore);
    dc.drawText(row, alignment | Qt::TextSingleLine, text);
}

void RoundButtonBase::paintEvent(QPaintEvent*) {
    m_focus = hasFocus();
    // The image is rebuilt on any size change, including a resize that happened while the button
    // was hidden.
    if (m_memory.size() != size())
        buildMemoryBitmap();
    m_memory.fill(toQColor(systemColor(SystemColor::ButtonFace)));
    {
        QPainter memory(&m_memory);
        memory.setFont(font());
        DrawRows(memory, QRect(QPoint(0, 0), size()));
    }

    QPainter dc(this);
    // An antialiased rounded rectangle filled with a bitmap gives several spans per row: in bands
    // of a few rows each blend stays below the raster engine's thread-pool threshold.
    corvanta::paintInBands(dc, rect(), OutlineBandRows, [&] { drawOutline(dc); });
}

void RoundButtonBase::drawOutline(QPainter& dc) const {
    const QRect item = rect();
    dc.fillRect(item, toQColor(systemColor(SystemColor::ButtonFace)));
    dc.setRenderHint(QPainter::Antialiasing, true);
    // The outline: corner ellipse 10 x 10, filled with the rows.
    dc.setBrush(QBrush(m_memory));
    dc.setPen(QPen(toQColor(OuterPenColor), 1));
    // Half-pixel insets put the 1-pixel pens on pixel centres. The inner line sits one pixel
    // inside the outer one, with a corner radius one smaller.
    dc.drawRoundedRect(QRectF(item).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // Focus takes precedence over hover.
    const corvanta::COLORREF inner = m_focus ? FocusPenColor : (m_hover ? HoverPenColor : InnerPenColor);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(toQColor(inner), 1));
    dc.drawRoundedRect(QRectF(item).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
}

void RoundButtonBase::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (isVisible())
        buildMemoryBitmap();
}

void RoundButtonBase::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void RoundButtonBase::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}
