#include "controls/BandedScrollBarStyle.h"

#include "controls/BandedPaint.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace corvanta {

namespace {
// Room around a bar's rectangle inside its clip: whatever the style draws beside it stays.
constexpr int ClipMargin = 1 << 16;
} // namespace

BandedScrollBarStyle::BandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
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
    painter->save();
    painter->setClipRect(option->rect.adjusted(-ClipMargin, -ClipMargin, ClipMargin, ClipMargin),
                         painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paint(*painter);
    painter->restore();
}

void BandedScrollBarStyle::installForApplication() {
    const QStyle* current = qApp ? QApplication::style() : nullptr;
    if (!current || qobject_cast<const BandedScrollBarStyle*>(current))
        return;
    // The proxy needs an instance of its own: it takes its base over (and routes the base's own
    // calls through itself), while the application deletes the instance it had. A style without
    // a name (a proxy installed by someone else) is left as it is, with what it overrides.
    QStyle* base = QStyleFactory::create(current->name());
    if (base)
        QApplication::setStyle(new BandedScrollBarStyle(base));
}

} // namespace corvanta
