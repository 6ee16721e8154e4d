#pragma once
#include <QProxyStyle>

namespace corvanta {

// A style that looks and behaves as its base style and paints scroll bars longer than a band in
// bands along their length (see BandedPaint.h): the groove, slider and edges of a long bar are
// long runs of spans that would otherwise each go through the raster engine's thread pool. A bar
// whose look does not cover it opaquely (a translucent style) is painted without bands.
class BandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of `base`.
    explicit BandedScrollBarStyle(QStyle* base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Makes the application's style a banded one over a new instance of the style it has (the
    // same look, palette and behaviour); nothing when it is banded already or has no name of its
    // own (a proxy style someone installed).
    static void installForApplication();
};

} // namespace corvanta
