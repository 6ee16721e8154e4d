#include "controls/BandedPaintStyle.h"

#include "controls/BandedPaint.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <functional>

namespace corvanta {

namespace {

// Paints under a rectangle clip around `area` (intersected with the painter's clip), with room
// around it so that whatever is drawn beside it stays.
void paintUnderRectangleClip(QPainter& painter, const QRect& area, const std::function<void()>& paint) {
    constexpr int Margin = 1 << 16;
    painter.save();
    painter.setClipRect(area.adjusted(-Margin, -Margin, Margin, Margin),
                        painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paint();
    painter.restore();
}

} // namespace

BandedPaintStyle::BandedPaintStyle(QStyle* base) : QProxyStyle(base) {}

void BandedPaintStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    if (control != CC_ScrollBar || !painter || !option) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The base style may set clips of its own while it paints (the Fusion style does for the
    // groove's edge), so a clip cannot hold the bands: each is drawn into an image of its own.
    const auto paint = [&](QPainter& dc) { QProxyStyle::drawComplexControl(control, option, &dc, widget); };
    if (option->rect.height() > BandRows && paintOpaqueInBands(*painter, option->rect, BandRows, paint))
        return;
    // A long horizontal bar has no tall fill, but long translucent lines: without a clip Qt's line
    // stroker hands them to the blend one span per pixel (through the thread pool), under a
    // rectangle clip it cuts them to the clip and blends them whole. Bands across the bar would
    // cut its outlines, whose corners the stroker then draws differently.
    paintUnderRectangleClip(*painter, option->rect, [&] { paint(*painter); });
}

void BandedPaintStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    if (element == CE_ToolBar && painter && option)
        paintUnderRectangleClip(*painter, option->rect,
                                [&] { QProxyStyle::drawControl(element, option, painter, widget); });
    else
        QProxyStyle::drawControl(element, option, painter, widget);
}

void BandedPaintStyle::installForApplication() {
    const QStyle* current = qApp ? QApplication::style() : nullptr;
    if (!current || qobject_cast<const BandedPaintStyle*>(current))
        return;
    // The proxy needs an instance of its own: it takes its base over (and routes the base's own
    // calls through itself), while the application deletes the instance it had. A style without
    // a name (a proxy installed by someone else) is left as it is, with what it overrides.
    QStyle* base = QStyleFactory::create(current->name());
    if (base)
        QApplication::setStyle(new BandedPaintStyle(base));
}

} // namespace corvanta
