#pragma once
#include <QProxyStyle>

#include <memory>

namespace corvanta {

// A style that looks and behaves as its base style and paints the long controls so that Qt's
// raster engine does not hand their fills and lines to its thread pool one by one (see
// BandedPaint.h): a scroll bar taller than a band in bands of rows (a bar whose look does not
// cover it opaquely, as in a translucent style, without bands); a long horizontal scroll bar and a
// tool bar's panel under a rectangle clip.
// A banded scroll bar costs a run of the base style per band: the last few scroll bars drawn are
// kept as images (a short one as one band), and a bar drawn exactly as one of them (same option,
// widget and painter state) is copied from it.
class BandedPaintStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of `base`.
    explicit BandedPaintStyle(QStyle* base);
    ~BandedPaintStyle() override;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    // A tool bar's panel: long lines along the bar, painted as those of a horizontal scroll bar.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Makes the application's style a banded one over a new instance of the style it has (the
    // same look, palette and behaviour); nothing when it is banded already or has no name of its
    // own (a proxy style someone installed).
    static void installForApplication();

private:
    class BarDrawings;
    std::unique_ptr<BarDrawings> m_barDrawings;
};

} // namespace corvanta
