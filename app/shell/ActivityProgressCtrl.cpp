/*
 * A QProgressBar that shows ongoing activity rather than completion. StepIt advances the value by
 * m_step and wraps to the minimum once it passes the maximum. Painting clears the damaged area,
 * then draws the filled part as a rounded outline with a bevel of shrinking rectangles inside it.
 * The range starts at 0..10 and the built-in text is hidden.
 */
#include "shell/ActivityProgressCtrl.h"

#include "text/ColorRefQt.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using corvanta::COLORREF;

CActivityProgressCtrl::CActivityProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 10);
    setValue(0);
    setTextVisible(false);
}

void CActivityProgressCtrl::StepIt() {
    // Wraps around: with range 0..10 and a step of 3, a value of 9 goes to 0 rather than 12.
    int next = value() + m_step;
    if (next > maximum())
        next = minimum();
    setValue(next);
}

// Trims one pixel from each long side, so the bevel narrows across the bar's thickness.
QRect CActivityProgressCtrl::shrunk(const QRect& rect) const {
    return isVerticalStyle() ? rect.adjusted(1, 0, -1, 0) : rect.adjusted(0, 1, 0, -1);
}

void CActivityProgressCtrl::FillBevel(QPainter& painter, QRect rect, COLORREF colour) const {
    painter.setPen(Qt::NoPen);
    // Each pass draws a smaller rectangle and lightens each channel by 10 unless it is already
    // above 245. The loop ends when the rectangle has no area left.
    while (rect.width() > 0 && rect.height() > 0) {
        painter.setBrush(corvanta::toQColor(colour));
        painter.drawRoundedRect(rect, 1, 1);
        rect = shrunk(rect);
        unsigned r = corvanta::GetRValue(colour), g = corvanta::GetGValue(colour), b = corvanta::GetBValue(colour);
        if (r <= 245)
            r += 10;
        if (g <= 245)
            g += 10;
        if (b <= 245)
            b += 10;
        colour = corvanta::RGB(r, g, b);
    }
}

void CActivityProgressCtrl::PaintTo(QPainter& painter, const QRect& client) const {
    const int upper = maximum();
    if (upper <= 0)
        return;
    // The 64-bit product cannot overflow int. For example, value 5, width 200 and maximum 10 fill
    // 100 pixels.
    const qint64 filled = static_cast<qint64>(value()) * client.width() / upper;
    QRect bar(client.left(), client.top(), static_cast<int>(std::clamp<qint64>(filled, 0, client.width())),
              client.height());
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(corvanta::toQColor(OutlineColor));
    painter.drawRoundedRect(bar, 1, 1);
    FillBevel(painter, shrunk(bar), BevelColor);
    painter.restore();
}

void CActivityProgressCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(backgroundRole()));
    PaintTo(painter, rect());
}
