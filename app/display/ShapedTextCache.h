#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QRect>

#include <memory>
#include <string>
#include <string_view>

class QPainter;

namespace corvanta {

// The texts of one painter's font, measured and shaped once: shaping a text (HarfBuzz through
// Qt's text engine) costs far more than drawing its glyphs, and the panes and the trees draw the
// same few texts on many rows at every paint. What a text measures and its glyphs are kept in a
// store of the whole process, by font and text, for every painter and thread that uses the same
// font; the store forgets everything once it holds a few thousand texts.
//
// Every result is the one Qt gives for the same font: width() is QFontMetrics::horizontalAdvance,
// and the drawText() functions set the same pixels as QPainter::drawText with the same arguments.
// They draw the kept glyphs where that gives exactly Qt's pixels (a raster painter moved at most
// by a translation, left-to-right, a text of one line in the font's own glyphs) and hand the text
// to QPainter::drawText otherwise (a scaled or rotated painter, a text that needs another font's
// glyphs, control characters).
//
// Made from a painter, for the font the painter has then; used on the thread that made it, with
// painters whose font is still that font (another font goes to Qt's own drawing).
class ShapedTextCache {
public:
    explicit ShapedTextCache(const QPainter& painter);
    ~ShapedTextCache();
    ShapedTextCache(const ShapedTextCache&) = delete;
    ShapedTextCache& operator=(const ShapedTextCache&) = delete;

    const QFont& font() const { return m_font; }
    // QFontMetrics(font()).height().
    int height() const { return m_metrics.height(); }

    // QFontMetrics(font()).horizontalAdvance(text) of the UTF-8 text.
    int width(std::string_view text);
    // painter.drawText(rect, flags, text).
    void drawText(QPainter& painter, const QRect& rect, int flags, std::string_view text);
    // painter.drawText(baseline, text): the text's baseline starts at `baseline`.
    void drawText(QPainter& painter, const QPointF& baseline, std::string_view text);

    // What is kept of a text (defined with the store).
    struct Shape;
    struct Entry;

private:
    // The kept entry of a text: its width always, its shape when `shaped` (made now when missing).
    const Entry& entry(std::string_view text, bool shaped);
    // Whether the kept glyphs give this painter Qt's own pixels.
    bool drawsGlyphs(const QPainter& painter) const;
    void drawShape(QPainter& painter, const Shape& shape, const QPointF& origin);
    const QRawFont& rawFont();

    QFont m_font;
    QFontMetrics m_metrics;
    QRawFont m_rawFont; // the font's own glyphs, on this thread (made at the first drawing)
    bool m_rawFontMade = false;
    int m_fontId = 0;
    // The last text met: a segment's text is measured and then drawn.
    std::string m_lastText;
    std::unique_ptr<Entry> m_last;
};

} // namespace corvanta
