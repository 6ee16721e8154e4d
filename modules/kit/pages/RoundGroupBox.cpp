/*
 * Paints a group box by hand instead of using the style's frame. A filled caption band with
 * rounded top corners is drawn, then a plain rectangle from the band down to the bottom, with the
 * title centred in the band. The band's height comes from BandHeight, so a larger font gives a
 * taller band and a shorter frame.
 */
#include "kit/pages/RoundGroupBox.h"

#include "text/ColorRefQt.h"

#include <QPainter>
#include <QPainterPath>

CRoundGroupBox::CRoundGroupBox(QWidget* parent) : QGroupBox(parent) {}

CRoundGroupBox::CRoundGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

CRoundGroupBox::~CRoundGroupBox() = default;

int CRoundGroupBox::BandHeight() const {
    // With a font 13 pixels high the band is 17.
    return QFontMetrics(font()).height() + 4;
}

void CRoundGroupBox::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    // The box is drawn one pixel inside the widget. A widget too small to leave any area draws
    // nothing.
    const QRect r = rect().adjusted(1, 1, -1, -1);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // One space on each side keeps the title clear of the band's edges.
    const QString caption = QLatin1Char(' ') + title() + QLatin1Char(' ');
    const int band = BandHeight();
    // Half-pixel offsets put the one-pixel antialiased outline on pixel centres, so it stays
    // sharp.
    const QRectF b(r.left() + 0.5, r.top() + 0.5, r.width() - 1, band);
    const double d = 2.0 * CornerRadius;

    // The band: rounded top corners, straight sides and bottom.
    QPainterPath path;
    // The path runs up the left side, then takes quarter arcs of diameter 2 * CornerRadius = 10 at
    // each top corner (180 to 90 degrees, then 90 to 0). It closes back along the band's bottom
    // edge.
    path.moveTo(b.left(), b.bottom());
    path.lineTo(b.left(), b.top() + CornerRadius);
    path.arcTo(QRectF(b.left(), b.top(), d, d), 180.0, -90.0);
    path.lineTo(b.right() - CornerRadius, b.top());
    path.arcTo(QRectF(b.right() - d, b.top(), d, d), 90.0, -90.0);
    path.lineTo(b.right(), b.bottom());
    path.closeSubpath();
    // Only the band's curves are antialiased. The frame below is drawn with sharp pixels.
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(Qt::black);
    dc.setBrush(corvanta::toQColor(BandColor));
    dc.drawPath(path);
    dc.setRenderHint(QPainter::Antialiasing, false);

    // The frame below it.
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(r.left(), r.top() + band, r.width() - 1, r.height() - band - 1));

    // The caption turns grey while the box is disabled.
    dc.setPen(isEnabled() ? Qt::black : Qt::gray);
    dc.drawText(QRect(r.left(), r.top() + 2, r.width(), band - 2), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                caption);
}
