#include "controls/BandedScrollBarStyle.h"

#include "controls/BandedPaint.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace corvanta {

BandedScrollBarStyle::BandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    // The base style may set clips of its own while it paints (the Fusion style does for the
    // groove's edge), so a clip cannot hold the bands: each is drawn into an image of its own.
    const auto paint = [&](QPainter& dc) { QProxyStyle::drawComplexControl(control, option, &dc, widget); };
    if (control == CC_ScrollBar && painter && option && option->rect.height() > BandRows &&
        paintOpaqueInBands(*painter, option->rect, BandRows, paint))
        return;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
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
