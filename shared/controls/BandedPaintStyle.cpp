#include "controls/BandedPaintStyle.h"

#include "controls/BandedPaint.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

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

// The last scroll bars drawn through images, with everything their look is drawn from: the option, the
// widget and the base style it is drawn for, and the painter state each band starts from.
class BandedPaintStyle::BarDrawings {
public:
    struct Key {
        const QWidget* widget = nullptr;
        const QStyle* base = nullptr;
        QRect rect;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QPalette palette;
        QStyle::SubControls subControls;
        QStyle::SubControls activeSubControls;
        int minimum = 0, maximum = 0, sliderPosition = 0, sliderValue = 0, singleStep = 0, pageStep = 0;
        Qt::Orientation orientation = Qt::Vertical;
        bool upsideDown = false;
        QPen pen;
        QBrush brush;
        QFont font;
        QBrush background;
        Qt::BGMode backgroundMode = Qt::TransparentMode;
        QPainter::RenderHints hints;
        Qt::LayoutDirection painterDirection = Qt::LeftToRight;
        QPoint brushOrigin;

        Key(const QStyleOptionSlider& option, const QPainter& painter, const QWidget* widget, const QStyle* base)
            : widget(widget), base(base), rect(option.rect), state(option.state), direction(option.direction),
              palette(option.palette), subControls(option.subControls), activeSubControls(option.activeSubControls),
              minimum(option.minimum), maximum(option.maximum), sliderPosition(option.sliderPosition),
              sliderValue(option.sliderValue), singleStep(option.singleStep), pageStep(option.pageStep),
              orientation(option.orientation), upsideDown(option.upsideDown), pen(painter.pen()),
              brush(painter.brush()), font(painter.font()), background(painter.background()),
              backgroundMode(painter.backgroundMode()), hints(painter.renderHints()),
              painterDirection(painter.layoutDirection()), brushOrigin(painter.brushOrigin()) {}

        bool operator==(const Key& o) const {
            return widget == o.widget && base == o.base && rect == o.rect && state == o.state &&
                   direction == o.direction && subControls == o.subControls &&
                   activeSubControls == o.activeSubControls && minimum == o.minimum && maximum == o.maximum &&
                   sliderPosition == o.sliderPosition && sliderValue == o.sliderValue && singleStep == o.singleStep &&
                   pageStep == o.pageStep && orientation == o.orientation && upsideDown == o.upsideDown &&
                   backgroundMode == o.backgroundMode && hints == o.hints && painterDirection == o.painterDirection &&
                   brushOrigin == o.brushOrigin && pen == o.pen && brush == o.brush && background == o.background &&
                   font == o.font && palette == o.palette;
        }
    };

    // Copies the drawing kept under `key` to the painter; false when there is none (or it cannot
    // be copied as it is).
    bool copy(const Key& key, QPainter& painter) {
        const std::lock_guard<std::mutex> hold(m_mutex);
        const auto at =
            std::find_if(m_drawings.begin(), m_drawings.end(), [&](const Drawing& d) { return d.key == key; });
        if (at == m_drawings.end() || !copyOpaqueBands(painter, key.rect.topLeft(), at->bands))
            return false;
        std::rotate(m_drawings.begin(), at, at + 1);
        return true;
    }

    void keep(Key key, std::vector<QImage> bands) {
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (m_drawings.size() >= Kept)
            m_drawings.pop_back();
        m_drawings.insert(m_drawings.begin(), Drawing{std::move(key), std::move(bands)});
    }

private:
    // A window shows a few tall bars (a pane's, a list's); each changes look at a time.
    static constexpr std::size_t Kept = 4;
    struct Drawing {
        Key key;
        std::vector<QImage> bands;
    };
    std::mutex m_mutex;
    std::vector<Drawing> m_drawings; // the most recently used first
};

BandedPaintStyle::BandedPaintStyle(QStyle* base) : QProxyStyle(base), m_barDrawings(std::make_unique<BarDrawings>()) {}

BandedPaintStyle::~BandedPaintStyle() = default;

void BandedPaintStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const {
    if (control != CC_ScrollBar || !painter || !option) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The base style may set clips of its own while it paints (the Fusion style does for the
    // groove's edge), so a clip cannot hold the bands: each is drawn into an image of its own.
    const auto paint = [&](QPainter& dc) { QProxyStyle::drawComplexControl(control, option, &dc, widget); };
    // A long horizontal bar has no tall fill, but long translucent lines: without a clip Qt's line
    // stroker hands them to the blend one span per pixel (through the thread pool), under a
    // rectangle clip it cuts them to the clip and blends them whole. Bands across the bar would
    // cut its outlines, whose corners the stroker then draws differently.
    const auto clipped = [&](QPainter& dc) { paintUnderRectangleClip(dc, option->rect, [&] { paint(dc); }); };
    const bool tall = option->rect.height() > BandRows;
    // A transient bar's look moves with its animation, outside the option: it is drawn anew.
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (slider && !baseStyle()->styleHint(SH_ScrollBar_Transient, option, widget)) {
        BarDrawings::Key key(*slider, *painter, widget, baseStyle());
        if (m_barDrawings->copy(key, *painter))
            return;
        // A bar no taller than a band is one band, drawn under its rectangle clip as below.
        std::vector<QImage> bands;
        const bool drawn = tall ? paintOpaqueInBands(*painter, option->rect, BandRows, paint, &bands)
                                : paintOpaqueInBands(*painter, option->rect, option->rect.height(), clipped, &bands);
        if (drawn) {
            m_barDrawings->keep(std::move(key), std::move(bands));
            return;
        }
    } else if (tall && paintOpaqueInBands(*painter, option->rect, BandRows, paint)) {
        return;
    }
    clipped(*painter);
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
