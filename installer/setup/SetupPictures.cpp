/*
 * Paints the installer's pictures in code. Each is a gradient fill with three stepped traces drawn
 * by one shared helper, plus white title text. The icon prefers a PNG from the install tree and is
 * drawn small only when that file is absent.
 */
#include "SetupPictures.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace setup_pictures {

namespace {
// A few traces of a waveform, the suite's own subject.
void drawTraces(QPainter& p, const QRectF& area, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    for (int row = 0; row < 3; ++row) {
        // Rows sit at 25%, 47% and 69% of the area's height. For example, an area 120 high with
        // its top at 135 gives y = 165, 191.4 and 217.8.
        const double y = area.top() + area.height() * (0.25 + 0.22 * row);
        QPainterPath path(QPointF(area.left(), y));
        // Odd rows start high, so neighbouring traces are out of step.
        bool high = row % 2 == 1;
        // Each step draws a vertical edge at x: the two lineTo calls share x and flip the level
        // between them. The result is a square wave whose step widens by 6 per row: 14, 20, 26.
        for (double x = area.left(); x < area.right(); x += 14 + 6 * row) {
            path.lineTo(x, high ? y - 10 : y);
            high = !high;
            path.lineTo(x, high ? y - 10 : y);
        }
        p.drawPath(path);
    }
}
} // namespace

QPixmap SidePicture(int width, int height) {
    // The gradient fills the whole pixmap, so its uninitialised contents never show.
    QPixmap picture(width, height);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, height);
    band.setColorAt(0, QColor(0x12, 0x3c, 0x73));
    band.setColorAt(1, QColor(0x2f, 0x8f, 0xc4));
    p.fillRect(picture.rect(), band);
    drawTraces(p, QRectF(8, height * 0.45, width - 16, height * 0.4), QColor(0x9e, 0xe6, 0x7a));
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 24, width, 30), Qt::AlignHCenter, QStringLiteral("Corvanta"));
    title.setPixelSize(12);
    title.setBold(false);
    p.setFont(title);
    p.drawText(QRect(0, 56, width, 20), Qt::AlignHCenter, QStringLiteral("Tervalon"));
    return picture;
}

QPixmap SummaryPicture(int width, int height) {
    QPixmap picture(width, height);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, width, height);
    band.setColorAt(0, QColor(0x1d, 0x5e, 0x3a));
    band.setColorAt(1, QColor(0x4f, 0xad, 0x6c));
    p.fillRect(picture.rect(), band);
    drawTraces(p, QRectF(8, height * 0.45, width - 16, height * 0.4), QColor(0xff, 0xe0, 0x82));
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(20);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 24, width, 30), Qt::AlignHCenter, QStringLiteral("✓"));
    return picture;
}

QIcon SetupIcon(const QString& ownFolder) {
    const QString file = ownFolder + QStringLiteral("/share/corvanta/corvanta.png");
    if (QFile::exists(file))
        return QIcon(file);
    QPixmap drawn(32, 32);
    drawn.fill(QColor(0x12, 0x3c, 0x73));
    QPainter p(&drawn);
    drawTraces(p, QRectF(2, 8, 28, 20), QColor(0x9e, 0xe6, 0x7a));
    return QIcon(drawn);
}

} // namespace setup_pictures
