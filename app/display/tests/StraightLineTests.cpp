// Solid lines of the HIMETRIC painter against Qt's own drawing of the same lines: the painter sets
// horizontal and vertical one-pixel lines straight in the bitmap where it can, and every pixel
// must be the one Qt's cosmetic pen would have set.
#include "display/HimetricPainter.h"

#include "DisplayFixture.h"
#include "PixelReference.h"

#include "text/ColorRefQt.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace corvanta;
using corvanta::test::firstDifference;
using corvanta::test::stripes;
using corvanta::test::ux;
using corvanta::test::uy;

namespace straight_lines {

constexpr double kDpi = test::kTenUnitsDpi;

QPen qtPen(COLORREF c, int width, Qt::PenStyle style) {
    QPen pen(toQColor(c), width, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

struct Line {
    int x1, y1, x2, y2;
};

constexpr int kSpan = 20;        // the bitmap's extent along the lines
constexpr int kFirst = -4;       // line ends from 4 pixels before the bitmap...
constexpr int kLast = kSpan + 4; // ...to 4 pixels past it
constexpr int kEnds = kLast - kFirst + 1;
constexpr int kEveryEnd = kEnds * kEnds;
constexpr int kFar = 100'000'000;
constexpr int kAcross = kEveryEnd + 5; // the bitmap's extent across the lines

// Every horizontal line (vertical when `vertical`) from every start to every end around and
// across a bitmap kSpan pixels long, each on a row of its own; then lines that reach far past the
// bitmap, and lines just beside it.
std::vector<Line> everyStraightLine(bool vertical) {
    std::vector<Line> lines;
    auto add = [&](int from, int to, int across) {
        lines.push_back(vertical ? Line{across, from, across, to} : Line{from, across, to, across});
    };
    for (int from = kFirst; from <= kLast; ++from)
        for (int to = kFirst; to <= kLast; ++to)
            add(from, to, (from - kFirst) * kEnds + (to - kFirst));
    add(-kFar, kFar, kEveryEnd);
    add(kFar, -kFar, kEveryEnd + 1);
    add(5, kFar, kEveryEnd + 2);
    add(-kFar, 5, kEveryEnd + 3);
    add(kFar, kFar + 3, kEveryEnd + 4);
    for (int across : {-1, kAcross, -kFar}) {
        add(0, kSpan, across);
        add(-kFar, kFar, across);
    }
    return lines;
}

struct LineCase {
    const char* name;
    int width = 1;
    Qt::PenStyle style = Qt::SolidLine;
    bool single = false;                       // the painter's single-colour mode gives the colour
    std::function<void(QPainter&)> state = {}; // set after the pen, on both painters
};

TEST(StraightLines, SetTheSamePixelsAsQtsCosmeticPen) {
    test::app();
    const COLORREF red = RGB(230, 20, 10);
    const COLORREF job = RGB(0, 0, 0);
    const LineCase cases[] = {
        {"plain"},
        {"single colour", 1, Qt::SolidLine, true},
        {"two pixels wide", 2},
        {"dashed", 1, Qt::DashLine},
        {"half transparent", 1, Qt::SolidLine, false,
         [](QPainter& p) {
             QPen pen = p.pen();
             QColor c = pen.color();
             c.setAlpha(128);
             pen.setColor(c);
             p.setPen(pen);
         }},
        {"square caps", 1, Qt::SolidLine, false,
         [](QPainter& p) {
             QPen pen = p.pen();
             pen.setCapStyle(Qt::SquareCap);
             p.setPen(pen);
         }},
        {"clipped", 1, Qt::SolidLine, false, [](QPainter& p) { p.setClipRect(QRect(3, 4, 11, 900)); }},
        {"translated", 1, Qt::SolidLine, false, [](QPainter& p) { p.translate(2, 3); }},
        {"xor", 1, Qt::SolidLine, false,
         [](QPainter& p) { p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }},
        {"antialiased", 1, Qt::SolidLine, false, [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            const std::vector<Line> lines = everyStraightLine(vertical);
            MemoryBitmap bitmap(vertical ? kAcross : kSpan, vertical ? kSpan : kAcross, kDpi, kDpi);
            stripes(bitmap.image());
            QImage reference = bitmap.image().copy();
            {
                HimetricPainter dc(bitmap);
                dc.setSingleColour(c.single, job);
                dc.setPixelPen(red, c.width, c.style);
                if (c.state)
                    c.state(dc.painter());
                for (const Line& l : lines)
                    dc.line(ux(l.x1), uy(l.y1), ux(l.x2), uy(l.y2));
            }
            {
                QPainter p(&reference);
                p.setPen(qtPen(c.single ? job : red, c.width, c.style));
                if (c.state)
                    c.state(p);
                for (const Line& l : lines)
                    p.drawLine(l.x1, l.y1, l.x2, l.y2);
            }
            EXPECT_EQ(firstDifference(bitmap.image(), reference), "");
        }
    }
}

// A level trace as the row painters draw it: a vertical edge and a level from the current
// position, pens changing between them, a slanted line now and then, and a wider pen, wandering
// in and out of the bitmap.
TEST(StraightLines, ATraceOfMixedLinesSetsTheSamePixelsAsQt) {
    test::app();
    const COLORREF colours[] = {RGB(230, 20, 10), RGB(10, 200, 30), RGB(250, 250, 250)};
    std::mt19937 random(62);
    std::uniform_int_distribution<int> step(0, 6);
    std::uniform_int_distribution<int> level(-3, 33);
    std::uniform_int_distribution<int> pick(0, 9);
    constexpr int kWidth = 200;
    constexpr int kHeight = 30;
    MemoryBitmap bitmap(kWidth, kHeight, kDpi, kDpi);
    stripes(bitmap.image());
    QImage reference = bitmap.image().copy();
    HimetricPainter dc(bitmap);
    QPainter p(&reference);
    int x = -10;
    int y = level(random);
    dc.moveTo(ux(x), uy(y));
    while (x < kWidth + 10) {
        const int nextX = x + step(random);
        const int nextY = level(random);
        const int kind = pick(random);
        const COLORREF colour = colours[kind % 3];
        const int width = kind == 9 ? 2 : 1;
        dc.setPixelPen(colour, width);
        p.setPen(qtPen(colour, width, Qt::SolidLine));
        if (kind == 0) {
            // Straight to the next level and place.
            dc.lineTo(ux(nextX), uy(nextY));
            p.drawLine(x, y, nextX, nextY);
        } else {
            dc.lineTo(ux(x), uy(nextY));
            p.drawLine(x, y, x, nextY);
            dc.setPixelPen(colours[(kind + 1) % 3], width);
            p.setPen(qtPen(colours[(kind + 1) % 3], width, Qt::SolidLine));
            dc.lineTo(ux(nextX), uy(nextY));
            p.drawLine(x, nextY, nextX, nextY);
        }
        x = nextX;
        y = nextY;
    }
    p.end();
    EXPECT_EQ(firstDifference(bitmap.image(), reference), "");
}

} // namespace straight_lines
