// Texts measured and drawn from the kept shapes against Qt's own measure and drawing of the same
// text: every pixel and every width, over texts, rectangles, fonts and painter states.
#include "display/HimetricPainter.h"
#include "display/ShapedTextCache.h"

#include "DisplayFixture.h"

#include "text/ColorRefQt.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace corvanta;

namespace {

QFont makeFont(const char* family, int pixels, int points = 0, bool bold = false, bool italic = false) {
    QFont f{QString::fromLatin1(family)};
    if (points > 0)
        f.setPointSize(points);
    else
        f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

std::vector<QFont> fonts() {
    test::app();
    return {
        makeFont("DejaVu Sans", 0, 9),                // a point size: the image's resolution counts
        makeFont("Times New Roman", 11),              // the tree's font (a substitute here)
        makeFont("DejaVu Sans Mono", 13, 0, true),    // bold
        makeFont("Nimbus Roman", 17, 0, false, true), // italic: glyphs beyond their advance
        makeFont("WenQuanYi Micro Hei", 15),          // Chinese in the font's own glyphs
        makeFont("DejaVu Serif", 90),                 // too large for the glyph cache: outlines
    };
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = {
        "1.25us",
        "12345678",
        "  0.50000ns",
        "0x3FA9",
        "FFFFFFFF",
        "top\\cpu\\alu\\result_bus[31]",
        "",
        " ",
        "a b  ",
        "AV Wa fi ffl To.",
        "\xC2\xB5s",                                        // µs
        "\xE8\xA8\x8A\xE8\x99\x9F\xE5\x90\x8D\xE7\xA8\xB1", // 訊號名稱
        "CH1 \xE9\x9B\xBB\xE5\xA3\x93 ok",                  // CH1 電壓 ok
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc",             // Hebrew then Latin
        "x\ty",
        "line\nbreak",
    };
    return t;
}

// A painter's state before a text is drawn.
struct PainterState {
    const char* name;
    std::function<void(QPainter&)> apply;
};

std::vector<PainterState> states() {
    return {
        {"plain", [](QPainter&) {}},
        {"translated", [](QPainter& p) { p.translate(7, -3); }},
        {"translated by a part of a pixel", [](QPainter& p) { p.translate(0.5, 0.25); }},
        {"clipped", [](QPainter& p) { p.setClipRect(QRect(9, 12, 40, 25)); }},
        {"scaled", [](QPainter& p) { p.scale(1.5, 1.25); }},
        {"rotated", [](QPainter& p) { p.rotate(20); }},
        {"no text antialiasing", [](QPainter& p) { p.setRenderHint(QPainter::TextAntialiasing, false); }},
        {"coloured pen", [](QPainter& p) { p.setPen(QColor(200, 30, 90)); }},
        {"left to right", [](QPainter& p) { p.setLayoutDirection(Qt::LeftToRight); }},
        {"right to left", [](QPainter& p) { p.setLayoutDirection(Qt::RightToLeft); }},
    };
}

QImage blank(QImage::Format format = QImage::Format_RGB32) {
    QImage image(230, 120, format);
    image.fill(Qt::white);
    return image;
}

// Draws with Qt and with the cache on two equal images; the first differing pixel, or "".
std::string compare(const QFont& font, const PainterState& state, QImage::Format format,
                    const std::function<void(QPainter&)>& qt,
                    const std::function<void(QPainter&, ShapedTextCache&)>& cached) {
    QImage expected = blank(format);
    QImage actual = blank(format);
    {
        QPainter p(&expected);
        p.setFont(font);
        state.apply(p);
        qt(p);
    }
    {
        QPainter p(&actual);
        p.setFont(font);
        state.apply(p);
        ShapedTextCache cache(p);
        cached(p, cache);
    }
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != actual.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

std::string describe(const QFont& font, const std::string& text, const PainterState& state) {
    return font.toString().toStdString() + " / \"" + text + "\" / " + state.name;
}

const std::vector<QRect>& rects() {
    static const std::vector<QRect> r = {
        QRect(10, 20, 200, 40), // wide and tall
        QRect(7, 9, 61, 17),    // odd sizes
        QRect(3, 4, 40, 10),    // narrower and lower than most texts: clipped
        QRect(-13, 2, 80, 21),  // starting left of the image
        QRect(20, 30, 1, 1),    // a pixel
        QRect(15, 15, 0, 0),    // nothing
    };
    return r;
}

TEST(ShapedText, RectangleTextsHaveQtsPixels) {
    const int flagSets[] = {Qt::AlignCenter | Qt::TextSingleLine, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                            Qt::AlignHCenter | Qt::TextSingleLine, Qt::AlignCenter | Qt::TextWordWrap};
    for (const QFont& font : fonts())
        for (const PainterState& state : states())
            for (const std::string& text : texts())
                for (const QRect& r : rects())
                    for (int flags : flagSets) {
                        const QString s = QString::fromStdString(text);
                        const std::string diff = compare(
                            font, state, QImage::Format_RGB32, [&](QPainter& p) { p.drawText(r, flags, s); },
                            [&](QPainter& p, ShapedTextCache& c) { c.drawText(p, r, flags, text); });
                        ASSERT_EQ(diff, "") << describe(font, text, state) << " / rect " << r.x() << "," << r.y() << " "
                                            << r.width() << "x" << r.height() << " / flags " << flags;
                    }
}

TEST(ShapedText, BaselineTextsHaveQtsPixels) {
    const QPointF points[] = {QPointF(5, 20), QPointF(0, 11), QPointF(-3, 70), QPointF(12.5, 40.25)};
    for (const QFont& font : fonts())
        for (const PainterState& state : states())
            for (const std::string& text : texts())
                for (const QPointF& at : points) {
                    const QString s = QString::fromStdString(text);
                    const std::string diff = compare(
                        font, state, QImage::Format_RGB32, [&](QPainter& p) { p.drawText(at, s); },
                        [&](QPainter& p, ShapedTextCache& c) { c.drawText(p, at, text); });
                    ASSERT_EQ(diff, "") << describe(font, text, state) << " / at " << at.x() << "," << at.y();
                }
}

// A text drawn again and again from the kept shape, on single-colour and other image formats.
TEST(ShapedText, KeptShapesDrawQtsPixelsOnEveryImageFormat) {
    const PainterState plain{"plain", [](QPainter&) {}};
    for (QImage::Format format :
         {QImage::Format_Mono, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB16, QImage::Format_Grayscale8})
        for (const QFont& font : fonts())
            for (const std::string& text : texts()) {
                const QString s = QString::fromStdString(text);
                const QRect r(4, 6, 150, 31);
                const std::string diff = compare(
                    font, plain, format,
                    [&](QPainter& p) {
                        for (int i = 0; i < 3; ++i)
                            p.drawText(r.translated(0, 25 * i), Qt::AlignCenter | Qt::TextSingleLine, s);
                    },
                    [&](QPainter& p, ShapedTextCache& c) {
                        for (int i = 0; i < 3; ++i)
                            c.drawText(p, r.translated(0, 25 * i), Qt::AlignCenter | Qt::TextSingleLine, text);
                    });
                ASSERT_EQ(diff, "") << describe(font, text, plain) << " / format " << format;
            }
}

TEST(ShapedText, WidthsAreQtsAdvances) {
    const std::vector<QFont> all = fonts();
    QImage image = blank();
    for (const QFont& font : all) {
        QPainter p(&image);
        p.setFont(font);
        const QFontMetrics metrics(p.font());
        ShapedTextCache cache(p);
        // Twice: measured, then from the store.
        for (int pass = 0; pass < 2; ++pass)
            for (const std::string& text : texts())
                EXPECT_EQ(cache.width(text), metrics.horizontalAdvance(QString::fromStdString(text)))
                    << font.toString().toStdString() << " / \"" << text << "\"";
    }
}

// The store is shared by every painter: a text measured in one font must not answer for another
// size, nor for the same font at another resolution.
TEST(ShapedText, AnotherFontSizeOrResolutionIsMeasuredAfresh) {
    test::app();
    const std::string text = "12345678";
    QImage screen = blank();
    QImage print(600, 200, QImage::Format_RGB32);
    print.setDotsPerMeterX(23622); // 600 dpi
    print.setDotsPerMeterY(23622);
    QPainter p(&screen);
    int previous = -1;
    for (int points : {9, 10, 20}) {
        p.setFont(makeFont("DejaVu Sans", 0, points));
        ShapedTextCache cache(p);
        const int w = cache.width(text);
        EXPECT_EQ(w, QFontMetrics(p.font()).horizontalAdvance(QString::fromStdString(text))) << points;
        EXPECT_GT(w, previous) << points;
        previous = w;
    }
    QPainter onPrint(&print);
    onPrint.setFont(makeFont("DejaVu Sans", 0, 20));
    ShapedTextCache printCache(onPrint);
    EXPECT_EQ(printCache.width(text), QFontMetrics(onPrint.font()).horizontalAdvance(QString::fromStdString(text)));
    EXPECT_GT(printCache.width(text), 4 * previous);
}

// A cache made for one font and handed a painter whose font has changed since draws in the new font.
TEST(ShapedText, APainterWithAnotherFontGetsThatFontsPixels) {
    test::app();
    const QRect r(5, 5, 200, 60);
    QImage expected = blank();
    QImage actual = blank();
    {
        QPainter p(&expected);
        p.setFont(makeFont("DejaVu Sans", 30));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("1.25us"));
    }
    {
        QPainter p(&actual);
        p.setFont(makeFont("DejaVu Sans", 12));
        ShapedTextCache cache(p);
        cache.drawText(p, r, Qt::AlignCenter | Qt::TextSingleLine, "1.25us");
        p.fillRect(actual.rect(), Qt::white);
        p.setFont(makeFont("DejaVu Sans", 30));
        cache.drawText(p, r, Qt::AlignCenter | Qt::TextSingleLine, "1.25us");
    }
    EXPECT_EQ(actual, expected);
}

// Render threads draw texts that another thread shaped, with font engines of their own.
TEST(ShapedText, ShapesKeptOnOneThreadDrawQtsPixelsOnAnother) {
    test::app();
    const QFont font = makeFont("DejaVu Sans", 0, 11);
    const std::vector<std::string> shown = {"1.25us", "0x3FA9", "top\\cpu\\alu\\result_bus[31]"};
    const QRect r(3, 3, 220, 30);
    {
        QImage image = blank();
        QPainter p(&image);
        p.setFont(font);
        ShapedTextCache cache(p);
        for (const std::string& text : shown)
            cache.drawText(p, r, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    std::vector<std::string> failures(2);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (const std::string& text : shown) {
                    const std::string diff = compare(
                        font, {"plain", [](QPainter&) {}}, QImage::Format_RGB32,
                        [&](QPainter& p) {
                            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(text));
                        },
                        [&](QPainter& p, ShapedTextCache& c) {
                            c.drawText(p, r, Qt::AlignCenter | Qt::TextSingleLine, text);
                        });
                    if (!diff.empty() && failures[t].empty())
                        failures[t] = text + ": " + diff;
                }
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& f : failures)
        EXPECT_EQ(f, "");
}

// More texts than the store keeps: it starts again and still answers right.
TEST(ShapedText, AStoreThatStartsAgainStillMeasuresRight) {
    test::app();
    QImage image = blank();
    QPainter p(&image);
    p.setFont(makeFont("DejaVu Sans Mono", 12));
    const QFontMetrics metrics(p.font());
    ShapedTextCache cache(p);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6000; i += round == 0 ? 1 : 97) {
            const std::string text = "v" + std::to_string(i * 7919);
            ASSERT_EQ(cache.width(text), metrics.horizontalAdvance(QString::fromStdString(text))) << text;
        }
}

// ---- The pane's painter ----------------------------------------------------------------------------

// The HIMETRIC painter's texts: a segment's text centred in its band and a text at a corner on its
// background, in colour and in single-colour mode, against Qt's drawing of the same rectangle.
TEST(HimetricTexts, CentredAndCornerTextsHaveQtsPixels) {
    test::app();
    for (bool single : {false, true})
        for (const std::string& text : texts()) {
            MemoryBitmap bitmap(300, 80, 254, 254); // 10 units a pixel
            bitmap.font = makeFont("DejaVu Sans", 0, 8);
            QImage expected = bitmap.image().copy();
            {
                HimetricPainter dc(bitmap);
                dc.setSingleColour(single, RGB(0, 0, 255));
                dc.setPixelPen(RGB(0, 255, 0), 1);
                // [105, 1405] x [-230, -370] units: pixels 11 to 140, rows 23 to 36 (low band).
                dc.drawTextCentred(105, 1405, -370, -230, text, RGB(255, 255, 0));
                dc.drawTextAt(30, -450, text, RGB(255, 0, 0), RGB(40, 40, 40), true);
                dc.drawTextAt(1500, -100, text, RGB(0, 255, 255), RGB(40, 40, 40), false);
                // The pen of the row is still the one set before the texts.
                dc.line(0, -790, 2990, -790);
                EXPECT_EQ(dc.textWidth(text),
                          dc.unitsX(QFontMetrics(dc.painter().font()).horizontalAdvance(QString::fromStdString(text))));
            }
            {
                QPainter p(&expected);
                p.setFont(bitmap.font);
                const QString s = QString::fromStdString(text);
                p.setPen(QColor(255, 255, 0));
                p.drawText(QRect(QPoint(11, 23), QPoint(141, 37)), Qt::AlignCenter | Qt::TextSingleLine, s);
                const QFontMetrics fm = p.fontMetrics();
                const QRect corner(3, 45, fm.horizontalAdvance(s), fm.height());
                p.fillRect(corner, QColor(40, 40, 40));
                p.setPen(QColor(255, 0, 0));
                p.drawText(corner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
                p.setPen(QColor(0, 255, 255));
                p.drawText(QRect(150, 10, fm.horizontalAdvance(s), fm.height()),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
                QPen row(single ? QColor(0, 0, 255) : QColor(0, 255, 0), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                row.setCosmetic(true);
                p.setPen(row);
                p.drawLine(0, 79, 299, 79);
            }
            EXPECT_EQ(bitmap.image(), expected) << "\"" << text << "\" single " << single;
        }
}

} // namespace
