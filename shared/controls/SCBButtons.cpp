/*
 * Paints the small parts of a docking bar's frame: a one-pixel 3-D frame, the glyphs that stand in
 * for a symbol font, and the gripper's close and collapse buttons. Both button types only hold
 * position and state that the bar sets. Their Paint methods choose the frame colours from that
 * state, then draw the glyph through drawBarGlyph.
 */
#include "controls/SCBButtons.h"

#include "controls/FillGradientRect.h"
#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace corvanta {

// The top and left strips stop one pixel short, so bottomRight owns both far corners. For r =
// (0,0) 4x3, topLeft covers x 0..2 of row 0 and y 0..1 of column 0, and bottomRight covers column
// 3 and row 2.
void draw3dRect(QPainter* dc, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    dc->fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    dc->fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    dc->fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    dc->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// Arrows are filled triangles reaching three pixels from the centre. For centre (10,10) the left
// arrow is (8,10), (11,7), (11,13). A glyph that matches no branch, such as "v", draws nothing.
void drawBarGlyph(QPainter* dc, const QRect& r, const QString& glyph, const QColor& colour) {
    const QPoint c = r.center();
    QPolygon arrow;
    if (glyph == QLatin1String("3")) // left
        arrow << QPoint(c.x() - 2, c.y()) << QPoint(c.x() + 1, c.y() - 3) << QPoint(c.x() + 1, c.y() + 3);
    else if (glyph == QLatin1String("4")) // right
        arrow << QPoint(c.x() + 2, c.y()) << QPoint(c.x() - 1, c.y() - 3) << QPoint(c.x() - 1, c.y() + 3);
    else if (glyph == QLatin1String("5")) // up
        arrow << QPoint(c.x(), c.y() - 2) << QPoint(c.x() - 3, c.y() + 1) << QPoint(c.x() + 3, c.y() + 1);
    else if (glyph == QLatin1String("6")) // down
        arrow << QPoint(c.x(), c.y() + 2) << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1);
    // Pen and brush changes stay inside the save and restore, so the caller's painter is left as
    // it was.
    dc->save();
    if (!arrow.isEmpty()) {
        dc->setPen(colour);
        dc->setBrush(colour);
        dc->drawPolygon(arrow);
    } else if (glyph == QLatin1String("r") || glyph == QLatin1String("7")) { // close: a cross
        QPen pen(colour);
        pen.setWidth(1);
        dc->setPen(pen);
        // The cross sits a fifth of the size in from each side: a 7x7 rect gives 1 pixel, so a 5x5
        // box. The second pair of lines, one pixel over, makes each stroke two pixels wide.
        const QRect x = r.adjusted(r.width() / 5, r.height() / 5, -r.width() / 5, -r.height() / 5);
        dc->drawLine(x.topLeft(), x.bottomRight());
        dc->drawLine(x.topRight(), x.bottomLeft());
        dc->drawLine(x.topLeft() + QPoint(1, 0), x.bottomRight() - QPoint(0, 1));
        dc->drawLine(x.topRight() - QPoint(1, 0), x.bottomLeft() - QPoint(0, 1));
    } else if (glyph == QLatin1String("2")) { // restore: two overlapping windows
        dc->setPen(colour);
        dc->setBrush(Qt::NoBrush);
        // The square's side is half the smaller dimension but at least 4. A 12x12 rect gives 6: an
        // outlined back square, and a filled one two pixels left and down.
        const int s = std::max(4, std::min(r.width(), r.height()) / 2);
        const QRect back(c.x() - s / 2 + 1, c.y() - s / 2 - 1, s, s);
        dc->drawRect(back);
        dc->fillRect(back.translated(-2, 2), colour);
    }
    dc->restore();
}

} // namespace corvanta

using corvanta::systemColor;
using corvanta::SystemColor;
using corvanta::toQColor;

void CSCBCloseButton::Paint(QPainter* dc) const {
    const QRect r = rect();
    const QColor light = toQColor(systemColor(SystemColor::ButtonHighlight));
    const QColor dark = toQColor(systemColor(SystemColor::ButtonShadow));
    // Sunken while pushed, raised while hovered, and no frame otherwise.
    if (pushed)
        corvanta::draw3dRect(dc, r, dark, light);
    else if (raised)
        corvanta::draw3dRect(dc, r, light, dark);
    // The cross goes into the 7x7 box two pixels inside the 11x11 button.
    corvanta::drawBarGlyph(dc, QRect(ptOrg + QPoint(2, 2), QSize(Size - 4, Size - 4)), QStringLiteral("r"),
                           toQColor(systemColor(SystemColor::ButtonText)));
}

void CSCBCollapseButton::FillFace(QPainter* dc) const {
    FillGradientRect(dc, rect(), FaceTopColor, FaceBottomColor, true);
}

void CSCBCollapseButton::Paint(QPainter* dc) {
    FillFace(dc);
    const QColor light = toQColor(systemColor(SystemColor::ButtonHighlight));
    const QColor dark = toQColor(systemColor(SystemColor::ButtonShadow));
    if (pushed) {
        corvanta::draw3dRect(dc, rect(), dark, light);
        pushed = false;
    } else if (hot) {
        corvanta::draw3dRect(dc, rect(), light, dark);
    }
    corvanta::drawBarGlyph(dc, rect(), glyph, Qt::black);
}
