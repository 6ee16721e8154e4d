/*
 * Checks that banded painting gives the same pixels as painting in one go: paintInBands and
 * paintOpaqueInBands against direct painting, and BandedPaintStyle against a plain Fusion style.
 * Each test starts two images from the same canvas, paints one the reference way and one through
 * the code under test, and compares them with firstDifference. The paintOpaqueInBands tests also
 * check that it returns false and leaves the image untouched when the painter's state would make
 * bands visible. The style tests cover scroll bar states and lengths, painting by the widgets
 * themselves, tool bars, installing the style for the application, and redrawing of an unchanged
 * scroll bar.
 */
#include "controls/BandedPaint.h"
#include "controls/BandedPaintStyle.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using corvanta::BandedPaintStyle;
using corvanta::BandRows;
using corvanta::paintInBands;
using corvanta::paintOpaqueInBands;

namespace {

// Where two images first differ, or empty when they are the same pixel for pixel.
std::string firstDifference(const QImage& actual, const QImage& expected) {
    // Comparing the sizes first keeps the pixel loop inside both images.
    if (actual.size() != expected.size())
        return "sizes differ";
    // Rows are scanned top to bottom, so the message names the first differing pixel in that
    // order, with both colours as ARGB hex and the expected one labelled as Qt's drawing.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       QColor::fromRgba(actual.pixel(x, y)).name(QColor::HexArgb).toStdString() + ", Qt draws " +
                       QColor::fromRgba(expected.pixel(x, y)).name(QColor::HexArgb).toStdString();
    // The tests compare this with "" so that a failure prints the difference as gtest's message.
    return {};
}

QImage canvas(const QSize& size) {
    // Every image starts with this same opaque fill, so pixels a paint leaves alone match, and
    // translucent drawing blends over a known background.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xd0, 0xc8, 0xb0));
    return image;
}

// Lines, a gradient and antialiased curves over the whole image, partly outside `area`.
void drawScene(QPainter& painter, const QRect& area) {
    // Save and restore keep the pen, brush and antialiasing set here from leaking into the next
    // call, since paintInBands runs this scene once per band on the same painter.
    painter.save();
    QLinearGradient gradient(0, 0, 7, painter.device()->height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(0.6, QColor(250, 120, 10, 200));
    gradient.setColorAt(1, Qt::white);
    // The fill reaches 3 to 6 pixels beyond the area on each side, so the comparison also covers
    // pixels the scene paints outside `area`.
    painter.fillRect(area.adjusted(-3, -5, 4, 6), gradient);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(area.left() + 1, 0, area.left() + 1, painter.device()->height() - 1);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(20, 160, 40, 180), 1.5));
    painter.setBrush(QColor(200, 30, 90, 120));
    painter.drawEllipse(QRectF(area).adjusted(-2.3, -4.7, 1.9, 3.1));
    painter.drawRoundedRect(QRectF(area).adjusted(2.5, 2.5, -2.5, -2.5), 5, 5);
    painter.setPen(QPen(QColor(20, 20, 200, 150), 1));
    // A diagonal with fractional end points crosses every band boundary, where antialiased
    // coverage would show any seam.
    painter.drawLine(QPointF(0.2, 0.7), QPointF(painter.device()->width() - 0.4, painter.device()->height() - 0.3));
    painter.restore();
}

TEST(PaintInBands, DrawsEveryPixelAsWithoutBandsAlsoOutsideTheArea) {
    struct Case {
        int height;
        int bandRows;
    };
    // Heights below, at, just above and at several multiples of the band height, with bands of 8
    // and 64 rows.
    for (const Case c : {Case{20, 8}, Case{63, 64}, Case{64, 64}, Case{65, 64}, Case{129, 64}, Case{301, 8},
                         Case{38, 8}, Case{626, 64}}) {
        SCOPED_TRACE("height " + std::to_string(c.height) + ", bands of " + std::to_string(c.bandRows));
        // The canvas is 20 rows taller than the area, leaving 10 rows above and below it.
        const QSize size(40, c.height + 20);
        const QRect area(6, 10, 25, c.height);
        QImage expected = canvas(size);
        {
            QPainter painter(&expected);
            drawScene(painter, area);
        }
        QImage actual = canvas(size);
        int runs = 0;
        {
            QPainter painter(&actual);
            paintInBands(painter, area, c.bandRows, [&] {
                ++runs;
                drawScene(painter, area);
            });
            // The painter had no clip before the call, and it must have none afterwards.
            EXPECT_FALSE(painter.hasClipping());
        }
        // One run per band, rounding up: height 65 with bands of 64 gives (65 + 63) / 64 = 2,
        // height 64 gives 1, height 20 with bands of 8 gives 3.
        EXPECT_EQ(runs, (c.height + c.bandRows - 1) / c.bandRows);
        EXPECT_EQ(firstDifference(actual, expected), "");
    }
}

TEST(PaintInBands, KeepsThePaintersOwnClip) {
    const QSize size(40, 300);
    const QRect area(5, 10, 30, 280);
    QRegion clip(QRect(0, 40, 40, 100));
    // The union of a rectangle and an ellipse gives a clip that is not a rectangle.
    clip += QRegion(QRect(10, 170, 20, 90), QRegion::Ellipse);
    for (const bool regionClip : {false, true}) {
        SCOPED_TRACE(regionClip ? "region clip" : "rectangle clip");
        const auto clipped = [&](QPainter& painter) {
            if (regionClip)
                painter.setClipRegion(clip);
            else
                painter.setClipRect(QRect(3, 50, 30, 170));
        };
        QImage expected = canvas(size);
        {
            QPainter painter(&expected);
            clipped(painter);
            drawScene(painter, area);
        }
        QImage actual = canvas(size);
        {
            QPainter painter(&actual);
            clipped(painter);
            // 280 rows in bands of 16 make 18 runs, and the painter's own clip must still hold in
            // each of them.
            paintInBands(painter, area, 16, [&] { drawScene(painter, area); });
        }
        EXPECT_EQ(firstDifference(actual, expected), "");
    }
}

// An opaque scene as a style paints a control: a gradient over the whole area, then lines and
// curves, some of them under a clip it sets in place of the painter's when `ownClip`.
void drawControl(QPainter& painter, const QRect& area, bool ownClip = true) {
    painter.save();
    QLinearGradient gradient(area.left(), 0, area.right(), 0);
    gradient.setColorAt(0, QColor(0xe8, 0xe8, 0xe8));
    gradient.setColorAt(1, QColor(0x90, 0xa0, 0xb0));
    painter.fillRect(area, gradient);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    // This replaces the painter's clip, as a style may. The cases where the painter is already
    // clipped skip it, since replacing the clip would discard the painter's one.
    if (ownClip)
        painter.setClipRect(area.adjusted(1, 0, -1, -3));
    painter.drawRect(area.adjusted(1, 0, -1, -1));
    // Switching clipping off altogether would also drop a band's clip, so an equal image shows
    // that paintOpaqueInBands copes with a paint that changes the clip.
    if (ownClip)
        painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(200, 40, 40, 140), 1));
    painter.setBrush(QColor(40, 40, 200, 90));
    painter.drawRoundedRect(QRectF(area).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
    painter.restore();
}

TEST(PaintOpaqueInBands, DrawsEveryPixelAsWithoutBandsAlsoWhereThePaintSetsItsOwnClip) {
    struct Case {
        int height;
        QPoint offset;     // where the painter's origin lies on the image
        bool painterClip;  // whether the painter is clipped to a part of the area (a paint that
                           // replaces the clip would leave it without bands, so this one does not)
    };
    const Case cases[] = {
        {65, {0, 0}, false}, {129, {3, 7}, false}, {301, {0, 0}, true}, {626, {2, 1}, false}, {626, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height) + (c.painterClip ? ", clipped" : ""));
        const QRect area(4, 6, 17, c.height);
        const QSize size = area.size() + QSize(20, 20);
        const auto prepared = [&](QPainter& painter) {
            painter.translate(c.offset);
            if (c.painterClip)
                painter.setClipRect(area.adjusted(3, 40, 0, -50));
        };
        QImage expected = canvas(size);
        {
            QPainter painter(&expected);
            prepared(painter);
            drawControl(painter, area, !c.painterClip);
        }
        QImage actual = canvas(size);
        {
            QPainter painter(&actual);
            prepared(painter);
            // The callback draws on the painter it is handed, not on the outer one, and true means
            // the control was painted in bands.
            EXPECT_TRUE(paintOpaqueInBands(painter, area, BandRows,
                                           [&](QPainter& band) { drawControl(band, area, !c.painterClip); }));
        }
        EXPECT_EQ(firstDifference(actual, expected), "");
    }
}

// Each case sets a painter state or paints something under which bands would not reproduce the
// unbanded pixels. The function must then refuse and paint nothing at all.
TEST(PaintOpaqueInBands, PaintsNothingWhereBandsWouldChangeThePixels) {
    const QRect area(0, 0, 20, 200);
    const QImage untouched = canvas(area.size());
    struct Case {
        const char* name;
        std::function<void(QPainter&)> prepare;
        std::function<void(QPainter&)> paint;
    };
    const auto control = [&](QPainter& band) { drawControl(band, area); };
    const Case cases[] = {
        {"a translucent band", [](QPainter&) {},
         [&](QPainter& band) {
             drawControl(band, area);
             // The Clear composition punches a transparent 3 by 1 hole at row 150, so that band is
             // not opaque.
             band.setCompositionMode(QPainter::CompositionMode_Clear);
             band.fillRect(QRect(5, 150, 3, 1), Qt::black);
         }},
        {"a scaled painter", [](QPainter& painter) { painter.scale(2, 2); }, control},
        {"half a pixel's translation", [](QPainter& painter) { painter.translate(0.5, 0); }, control},
        {"a translucent painter", [](QPainter& painter) { painter.setOpacity(0.5); }, control},
        {"another composition", [](QPainter& painter) { painter.setCompositionMode(QPainter::CompositionMode_Multiply); },
         control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = untouched;
        {
            QPainter painter(&image);
            c.prepare(painter);
            // The image is compared with the untouched canvas below, so even partial drawing
            // before the refusal fails the test.
            EXPECT_FALSE(paintOpaqueInBands(painter, area, BandRows, c.paint));
        }
        EXPECT_EQ(firstDifference(image, untouched), "");
    }
}

// A scroll bar that hands out its style option.
class OptionBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    // Exposes the protected initStyleOption, so the tests draw from the option the widget's own
    // paint would build.
    QStyleOptionSlider option() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return option;
    }
};

QImage drawBar(const QStyle& style, const QStyleOptionSlider& option, const QWidget* bar) {
    QImage image = canvas(option.rect.size());
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar);
    return image;
}

class BandedStyle : public ::testing::Test {
protected:
    std::unique_ptr<QStyle> fusion{QStyleFactory::create(QStringLiteral("Fusion"))};
    // The reference and the banded style each get their own Fusion instance.
    std::unique_ptr<QStyle> banded{new BandedPaintStyle(QStyleFactory::create(QStringLiteral("Fusion")))};
};

TEST_F(BandedStyle, DrawsEveryStateOfAScrollBarAsTheBaseStyle) {
    struct State {
        const char* name;
        QStyle::State set;
        QStyle::SubControls active;
        bool disabled;
    };
    const State states[] = {
        {"plain", {}, QStyle::SC_None, false},
        {"hover slider", QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider, false},
        {"hover add arrow", QStyle::State_MouseOver, QStyle::SC_ScrollBarAddLine, false},
        {"hover sub page", QStyle::State_MouseOver, QStyle::SC_ScrollBarSubPage, false},
        {"pressed slider", QStyle::State_Sunken, QStyle::SC_ScrollBarSlider, false},
        {"pressed sub arrow", QStyle::State_Sunken, QStyle::SC_ScrollBarSubLine, false},
        {"pressed add arrow", QStyle::State_Sunken, QStyle::SC_ScrollBarAddLine, false},
        {"pressed add page", QStyle::State_Sunken, QStyle::SC_ScrollBarAddPage, false},
        {"disabled", {}, QStyle::SC_None, true},
    };
    // Lengths below, at and above one band and of several bands, odd ones among them.
    const int lengths[] = {17, 40, 63, 64, 65, 100, 127, 128, 129, 301, 626};
    // 2 orientations times 11 lengths times 2 page steps times 3 values times 9 states make 1188
    // comparisons.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        for (const int length : lengths) {
            OptionBar bar(orientation);
            const int extent = fusion->pixelMetric(QStyle::PM_ScrollBarExtent);
            bar.resize(orientation == Qt::Vertical ? QSize(extent, length) : QSize(length, extent));
            // A page step of 1 gives the shortest slider, and 700 a slider that fills most of the
            // groove.
            for (const int pageStep : {1, 700}) {
                bar.setRange(0, 1000);
                bar.setPageStep(pageStep);
                for (const int value : {0, 437, 1000}) {
                    bar.setValue(value);
                    for (const State& state : states) {
                        SCOPED_TRACE(std::string(orientation == Qt::Vertical ? "vertical " : "horizontal ") +
                                     std::to_string(length) + ", page " + std::to_string(pageStep) + ", value " +
                                     std::to_string(value) + ", " + state.name);
                        QStyleOptionSlider option = bar.option();
                        // SC_All is used because the bar's own paint asks for every sub-control.
                        option.subControls = QStyle::SC_All;
                        option.state |= state.set;
                        option.activeSubControls = state.active;
                        if (state.disabled)
                            option.state &= ~QStyle::State_Enabled;
                        const std::string difference =
                            firstDifference(drawBar(*banded, option, &bar), drawBar(*fusion, option, &bar));
                        // ASSERT stops at the first mismatch rather than repeating it for every
                        // later combination.
                        ASSERT_EQ(difference, "");
                        // Vertical bars longer than one band must be accepted by
                        // paintOpaqueInBands, so the equal images above come from banded drawing
                        // and not from a fallback to the base style.
                        if (orientation == Qt::Vertical && length > BandRows) {
                            // Drawn in bands, not left to the base style as if it were not opaque.
                            QImage image = canvas(option.rect.size());
                            QPainter painter(&image);
                            ASSERT_TRUE(paintOpaqueInBands(painter, option.rect, BandRows, [&](QPainter& band) {
                                fusion->drawComplexControl(QStyle::CC_ScrollBar, &option, &band, &bar);
                            }));
                        }
                    }
                }
            }
        }
    }
}

TEST_F(BandedStyle, ScrollBarWidgetPaintsAsWithTheBaseStyle) {
    // The bar's own paint (QScrollBar::paintEvent), as the program's bars paint.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        for (const int length : {50, 129, 626, 903}) {
            for (const bool enabled : {true, false}) {
                SCOPED_TRACE(std::string(orientation == Qt::Vertical ? "vertical " : "horizontal ") +
                             std::to_string(length) + (enabled ? "" : ", disabled"));
                // QScrollBar::paintEvent builds its own option here, so this covers what the
                // program's bars actually draw.
                QScrollBar reference(orientation);
                QScrollBar bar(orientation);
                reference.setStyle(fusion.get());
                bar.setStyle(banded.get());
                for (QScrollBar* each : {&reference, &bar}) {
                    const QSize hint = each->sizeHint();
                    // The length runs along the bar, and the thickness comes from each bar's own
                    // size hint.
                    each->resize(orientation == Qt::Vertical ? QSize(hint.width(), length)
                                                             : QSize(length, hint.height()));
                    each->setRange(0, 5000);
                    each->setPageStep(40);
                    each->setValue(1234);
                    each->setEnabled(enabled);
                }
                // Equal size hints are checked first, because grab renders at each bar's size.
                EXPECT_EQ(bar.sizeHint(), reference.sizeHint());
                EXPECT_EQ(firstDifference(bar.grab().toImage(), reference.grab().toImage()), "");
            }
        }
    }
}

TEST_F(BandedStyle, ToolBarPaintsAsWithTheBaseStyle) {
    // A tool bar in each area of a window: its panel's lines run along it.
    for (const Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea}) {
        SCOPED_TRACE("area " + std::to_string(static_cast<int>(area)));
        // One window per style, with the same size and the same tool bar, so the two bars get the
        // same geometry.
        QMainWindow windows[2];
        QToolBar* bars[2] = {};
        for (int i = 0; i < 2; ++i) {
            windows[i].resize(1280, 700);
            bars[i] = new QToolBar;
            bars[i]->setStyle(i == 0 ? fusion.get() : banded.get());
            windows[i].addToolBar(area, bars[i]);
            bars[i]->addAction(QStringLiteral("Open"));
            bars[i]->addSeparator();
            bars[i]->addAction(QStringLiteral("Zoom"));
            // Showing the windows lays them out, giving the tool bars their real sizes before the
            // grab.
            windows[i].show();
        }
        // The sizes must match before the pixel comparison means anything.
        ASSERT_EQ(bars[1]->size(), bars[0]->size());
        EXPECT_EQ(firstDifference(bars[1]->grab().toImage(), bars[0]->grab().toImage()), "");
    }
}

TEST(BandedPaintStyle, InstalledForTheApplicationKeepsItsLookAndPalette) {
    const QString name = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    QScrollBar before(Qt::Vertical);
    before.resize(before.sizeHint().width(), 300);
    // The look before installation is the reference for the bar created afterwards.
    const QImage look = before.grab().toImage();

    BandedPaintStyle::installForApplication();
    QStyle* installed = QApplication::style();
    EXPECT_NE(qobject_cast<BandedPaintStyle*>(installed), nullptr);
    // Installing a second time must keep the style already in place.
    BandedPaintStyle::installForApplication();
    EXPECT_EQ(QApplication::style(), installed); // not wrapped twice
    // Installation keeps the application's palette.
    EXPECT_EQ(QApplication::palette(), palette);
    QScrollBar after(Qt::Vertical);
    after.resize(after.sizeHint().width(), 300);
    EXPECT_EQ(after.style(), installed);
    EXPECT_EQ(firstDifference(after.grab().toImage(), look), "");

    // Back to the plain style for the other tests; the application deletes the banded one.
    QApplication::setStyle(QStyleFactory::create(name));
    EXPECT_EQ(qobject_cast<BandedPaintStyle*>(QApplication::style()), nullptr);
}

// Fusion, counting the scroll bars it draws.
class CountingStyle : public QProxyStyle {
public:
    // Fusion behind a proxy that counts its scroll bar draws. The counter is mutable because
    // drawComplexControl is const.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override {
        if (control == CC_ScrollBar)
            ++scrollBars;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable int scrollBars = 0;
};

TEST_F(BandedStyle, ScrollBarDrawnAgainTheSameIsCopiedAndAnyChangeDrawsItAnew) {
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(orientation == Qt::Vertical ? "vertical" : "horizontal");
        auto* counting = new CountingStyle;
        // Each orientation gets a new counting style and a new banded style around it.
        const BandedPaintStyle style(counting);
        OptionBar bar(orientation);
        // A second bar with the same settings, used only as another widget in the changes below.
        OptionBar other(orientation);
        const int extent = fusion->pixelMetric(QStyle::PM_ScrollBarExtent);
        for (OptionBar* each : {&bar, &other}) {
            each->resize(orientation == Qt::Vertical ? QSize(extent, 626) : QSize(626, extent));
            each->setRange(0, 1000);
            each->setPageStep(40);
            each->setValue(437);
        }
        QStyleOptionSlider first = bar.option();
        first.subControls = QStyle::SC_All; // as the bar's own paint asks
        // The expected image comes from the separate plain Fusion, so only the banded style's
        // draws move the counter.
        const QImage expected = drawBar(*fusion, first, &bar);
        ASSERT_EQ(firstDifference(drawBar(style, first, &bar), expected), "");
        const int once = counting->scrollBars;
        ASSERT_EQ(firstDifference(drawBar(style, first, &bar), expected), "");
        // An identical second draw must not reach the base style again.
        EXPECT_EQ(counting->scrollBars, once) << "the same bar again is copied";

        // Each change of what the look is drawn from draws the bar again, as the base style draws it.
        struct Change {
            const char* name;
            std::function<void(QStyleOptionSlider&)> option;
            std::function<void(QPainter&)> painter;
            const QWidget* widget;
        };
        const auto none = [](QStyleOptionSlider&) {};
        const auto plain = [](QPainter&) {};
        // Each change alters one input of the drawing: a field of the option, the painter's brush
        // origin, or the widget passed.
        const Change changes[] = {
            {"value", [](QStyleOptionSlider& o) { o.sliderPosition = o.sliderValue = 900; }, plain, &bar},
            {"page", [](QStyleOptionSlider& o) { o.pageStep = 400; }, plain, &bar},
            {"range", [](QStyleOptionSlider& o) { o.maximum = 5000; }, plain, &bar},
            {"hover",
             [](QStyleOptionSlider& o) {
                 o.state |= QStyle::State_MouseOver;
                 o.activeSubControls = QStyle::SC_ScrollBarSlider;
             },
             plain, &bar},
            {"pressed",
             [](QStyleOptionSlider& o) {
                 o.state |= QStyle::State_Sunken;
                 o.activeSubControls = QStyle::SC_ScrollBarAddLine;
             },
             plain, &bar},
            {"disabled", [](QStyleOptionSlider& o) { o.state &= ~QStyle::State_Enabled; }, plain, &bar},
            {"palette", [](QStyleOptionSlider& o) { o.palette.setColor(QPalette::Button, Qt::red); }, plain, &bar},
            {"longer",
             [](QStyleOptionSlider& o) {
                 if (o.orientation == Qt::Vertical)
                     o.rect.setHeight(o.rect.height() + 70);
                 else
                     o.rect.setWidth(o.rect.width() + 70);
             },
             plain, &bar},
            {"painter's brush origin", none, [](QPainter& p) { p.setBrushOrigin(3, 5); }, &bar},
            {"another widget", none, plain, &other},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            // Every change starts again from the first option, so only one input differs at a
            // time.
            QStyleOptionSlider option = first;
            change.option(option);
            const int before = counting->scrollBars;
            const auto draw = [&](const QStyle& with) {
                QImage image = canvas(option.rect.size());
                QPainter painter(&image);
                change.painter(painter);
                with.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, change.widget);
                return image;
            };
            // Only the banded style's draw can raise the count, because the plain Fusion draw goes
            // to a different instance.
            EXPECT_EQ(firstDifference(draw(style), draw(*fusion)), "");
            EXPECT_GT(counting->scrollBars, before);
            // And back: the first look again, as the base style draws it.
            EXPECT_EQ(firstDifference(drawBar(style, first, &bar), expected), "");
        }
    }
}

} // namespace
