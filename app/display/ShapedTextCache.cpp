#include "ShapedTextCache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace corvanta {

// A text's glyphs as one line of the font lays them out, from the line's top-left corner.
struct ShapedTextCache::Shape {
    // Drawn by QPainter::drawText: the kept glyphs would not give its pixels.
    bool viaQt = false;
    QGlyphRun run; // without its raw font: that belongs to the thread that draws
    qreal advance = 0;
    qreal naturalWidth = 0;
    qreal ascent = 0;
    qreal height = 0;
};

struct ShapedTextCache::Entry {
    int width = -1; // -1: not measured yet
    std::shared_ptr<const Shape> shape;
};

namespace {

// More texts than a paint of the largest panes and trees meets; the store starts again beyond.
constexpr std::size_t kMaxTexts = 4096;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The texts of every font met, for every thread: numbers and glyph indices, no raw font (font
// engines belong to the thread that made them). The fonts are kept to be compared, never drawn.
class TextStore {
public:
    // The number of a font at a resolution: the same for every font that lays texts out alike.
    int fontId(const QFont& font, int dpi) {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i].dpi == dpi && m_fonts[i].font == font)
                return static_cast<int>(i);
        m_fonts.push_back({font, dpi});
        m_texts.emplace_back();
        return static_cast<int>(m_fonts.size() - 1);
    }

    bool find(int font, std::string_view text, ShapedTextCache::Entry* out) {
        std::lock_guard lock(m_mutex);
        const auto& texts = m_texts[static_cast<std::size_t>(font)];
        const auto it = texts.find(text);
        if (it == texts.end())
            return false;
        *out = it->second;
        return true;
    }

    // Keeps what is known of a text (a width of -1 or a null shape: not known) and gives the whole
    // entry back.
    ShapedTextCache::Entry keep(int font, std::string_view text, const ShapedTextCache::Entry& known) {
        std::lock_guard lock(m_mutex);
        auto& texts = m_texts[static_cast<std::size_t>(font)];
        auto it = texts.find(text);
        if (it == texts.end()) {
            if (m_count >= kMaxTexts) {
                for (auto& t : m_texts)
                    t.clear();
                m_count = 0;
            }
            it = texts.emplace(std::string(text), ShapedTextCache::Entry{}).first;
            ++m_count;
        }
        ShapedTextCache::Entry& e = it->second;
        if (known.width >= 0)
            e.width = known.width;
        if (known.shape)
            e.shape = known.shape;
        return e;
    }

private:
    struct KnownFont {
        QFont font; // compared only: never drawn with
        int dpi;
    };
    std::mutex m_mutex;
    std::vector<KnownFont> m_fonts;
    std::vector<std::unordered_map<std::string, ShapedTextCache::Entry, TextHash, std::equal_to<>>> m_texts;
    std::size_t m_count = 0;
};

TextStore& store() {
    // Never destroyed: a render thread may still measure while the process ends.
    static TextStore* instance = new TextStore;
    return *instance;
}

// Texts that Qt's drawing treats apart: characters it handles on their own (line and item breaks,
// tabs, the separator of alternative texts), and texts that a painter of no set direction lays out
// from the right.
bool isSpecialText(const QString& text) {
    if (text.isRightToLeft())
        return true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || u == 0xfffc)
            return true;
    }
    return false;
}

std::shared_ptr<const ShapedTextCache::Shape> makeShape(const QFont& font, const QRawFont& rawFont,
                                                        const QString& text) {
    auto shape = std::make_shared<ShapedTextCache::Shape>();
    if (isSpecialText(text)) {
        shape->viaQt = true;
        return shape;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Glyphs of other fonts (fallbacks for characters the font lacks) are drawn by Qt.
    if (!oneLine || runs.size() != 1 || runs.front().rawFont() != rawFont) {
        shape->viaQt = true;
        return shape;
    }
    shape->run = runs.front();
    shape->run.setRawFont(QRawFont());
    shape->advance = line.horizontalAdvance();
    shape->naturalWidth = line.naturalTextWidth();
    shape->ascent = line.ascent();
    shape->height = line.ascent() + line.descent();
    return shape;
}

// A coordinate as Qt's text drawing keeps it: in 64ths of a pixel, cut towards zero.
qreal fixed64(qreal v) {
    return static_cast<int>(v * 64) / 64.0;
}

} // namespace

ShapedTextCache::ShapedTextCache(const QPainter& painter)
    : m_font(painter.font()), m_metrics(m_font),
      m_fontId(store().fontId(m_font, painter.device() ? painter.device()->logicalDpiY() : 0)) {}

const QRawFont& ShapedTextCache::rawFont() {
    if (!m_rawFontMade) {
        m_rawFont = QRawFont::fromFont(m_font);
        m_rawFontMade = true;
    }
    return m_rawFont;
}

ShapedTextCache::~ShapedTextCache() = default;

const ShapedTextCache::Entry& ShapedTextCache::entry(std::string_view text, bool shaped) {
    if (m_last && m_lastText == text && (!shaped || m_last->shape))
        return *m_last;
    if (!m_last)
        m_last = std::make_unique<Entry>();
    Entry& e = *m_last;
    m_lastText.assign(text);
    if (!store().find(m_fontId, text, &e))
        e = Entry{};
    if (e.width >= 0 && (!shaped || e.shape))
        return e;
    Entry known;
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (e.width < 0)
        known.width = m_metrics.horizontalAdvance(s);
    if (shaped && !e.shape)
        known.shape = makeShape(m_font, rawFont(), s);
    e = store().keep(m_fontId, text, known);
    return e;
}

int ShapedTextCache::width(std::string_view text) {
    if (text.empty())
        return 0;
    return entry(text, false).width;
}

bool ShapedTextCache::drawsGlyphs(const QPainter& painter) const {
    const QTransform& t = painter.deviceTransform();
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && t.type() <= QTransform::TxTranslate &&
           t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
           painter.layoutDirection() != Qt::RightToLeft && !m_font.underline() && !m_font.strikeOut() &&
           !m_font.overline() && painter.font() == m_font;
}

void ShapedTextCache::drawShape(QPainter& painter, const Shape& shape, const QPointF& origin) {
    QGlyphRun run = shape.run;
    run.setRawFont(rawFont());
    painter.drawGlyphRun(origin, run);
}

void ShapedTextCache::drawText(QPainter& painter, const QRect& rect, int flags, std::string_view text) {
    constexpr int kKept = Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter | Qt::TextSingleLine;
    if (text.empty() || painter.pen().style() == Qt::NoPen)
        return; // Qt draws nothing either
    const Shape* shape = nullptr;
    if ((flags & ~kKept) == 0 && (flags & Qt::TextSingleLine) && drawsGlyphs(painter))
        shape = entry(text, true).shape.get();
    if (!shape || shape->viaQt) {
        painter.drawText(rect, flags, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    // The placement of Qt's text drawing: the line's box centred (or at the top left) for the
    // clip; the glyphs by the line's advance.
    const QRectF r(rect);
    const bool hCentre = flags & Qt::AlignHCenter;
    const qreal yOffset = (flags & Qt::AlignVCenter) ? (r.height() - shape->height) / 2 : 0;
    const qreal boxOffset = hCentre ? (r.width() - shape->naturalWidth) / 2 : 0;
    const bool clip = !r.contains(QRectF(r.x() + boxOffset, r.y() + yOffset, shape->naturalWidth, shape->height));
    const qreal xOffset = hCentre ? (r.width() - shape->advance) / 2 : 0;
    const QPointF origin(fixed64(r.x() + xOffset), fixed64(r.y() + yOffset));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
        drawShape(painter, *shape, origin);
        painter.restore();
        return;
    }
    drawShape(painter, *shape, origin);
}

void ShapedTextCache::drawText(QPainter& painter, const QPointF& baseline, std::string_view text) {
    if (text.empty() || painter.pen().style() == Qt::NoPen)
        return;
    const Shape* shape = drawsGlyphs(painter) ? entry(text, true).shape.get() : nullptr;
    if (!shape || shape->viaQt) {
        painter.drawText(baseline, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    drawShape(painter, *shape, QPointF(fixed64(baseline.x()), baseline.y() - shape->ascent));
}

} // namespace corvanta
