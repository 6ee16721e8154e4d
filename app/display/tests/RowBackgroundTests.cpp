// The row backgrounds against Qt's own drawing of the same shapes: the dotted grid lines, which the
// painter sets straight in the bitmap where it can, and the cleared band under them.
#include "display/HimetricPainter.h"
#include "display/PaintContext.h"
#include "display/RowPainter.h"

#include "DisplayFixture.h"
#include "PixelReference.h"

#include "kit/SignalLabel.h"
#include "text/ColorRefQt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace corvanta;
using corvanta::test::firstDifference;
using corvanta::test::stripes;
using corvanta::test::ux;
using corvanta::test::uy;

namespace {

constexpr double kDpi = test::kTenUnitsDpi;

QPen qtDotPen(COLORREF c) {
    QPen pen(toQColor(c), 1, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

constexpr int kHeight = 24;
constexpr int kFirst = -5;         // line ends from 5 pixels above the bitmap...
constexpr int kLast = kHeight + 5; // ...to 5 pixels below it
constexpr int kEnds = kLast - kFirst + 1;

// Every line from every start to every end around and across a bitmap of kHeight rows, each in
// a column of its own, drawn by `draw` as line(x, from, x, to) in pixels.
void everyLine(const std::function<void(int x, int from, int to)>& draw) {
    for (int from = kFirst; from <= kLast; ++from)
        for (int to = kFirst; to <= kLast; ++to)
            draw((from - kFirst) * kEnds + (to - kFirst), from, to);
}

struct DotCase {
    const char* name;
    bool twice;                           // drawn a second time over the first
    bool single;                          // the painter's single-colour mode gives the colour
    std::function<void(QPainter&)> state; // painter state that takes the lines through Qt
};

TEST(DottedGridLines, SetTheSamePixelsAsQtsDottedPen) {
    test::app();
    const COLORREF grey = RGB(150, 150, 150);
    const COLORREF job = RGB(0, 0, 0);
    const DotCase cases[] = {
        {"plain", false, false, nullptr},
        {"drawn twice", true, false, nullptr},
        {"single colour", false, true, nullptr},
        {"clipped", false, false, [](QPainter& p) { p.setClipRect(QRect(3, 4, 900, 11)); }},
        {"translated", false, false, [](QPainter& p) { p.translate(2, 3); }},
        {"xor", false, false, [](QPainter& p) { p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); }},
    };
    for (const DotCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBitmap bitmap(kEnds * kEnds + 2, kHeight, kDpi, kDpi);
        stripes(bitmap.image());
        QImage reference = bitmap.image().copy();
        {
            HimetricPainter dc(bitmap);
            if (c.state)
                c.state(dc.painter());
            dc.setSingleColour(c.single, job);
            dc.setPixelPen(grey, 1, Qt::DotLine);
            for (int pass = 0; pass < (c.twice ? 2 : 1); ++pass)
                everyLine([&](int x, int from, int to) { dc.verticalLines({ux(x)}, uy(from), uy(to)); });
            // Several columns at once, one of them left of the bitmap and one right of it.
            dc.verticalLines({ux(-1), ux(kEnds * kEnds), ux(kEnds * kEnds + 1), ux(kEnds * kEnds + 2)}, uy(1),
                             uy(kHeight - 2));
        }
        {
            QPainter p(&reference);
            if (c.state)
                c.state(p);
            p.setPen(qtDotPen(c.single ? job : grey));
            for (int pass = 0; pass < (c.twice ? 2 : 1); ++pass)
                everyLine([&](int x, int from, int to) { p.drawLine(x, from, x, to); });
            for (int x : {-1, kEnds * kEnds, kEnds * kEnds + 1, kEnds * kEnds + 2})
                p.drawLine(x, 1, x, kHeight - 2);
        }
        EXPECT_EQ(firstDifference(bitmap.image(), reference), "");
    }
}

TEST(DottedGridLines, LeaveTheCurrentPositionAtTheLastLinesEnd) {
    test::app();
    MemoryBitmap bitmap(40, 30, kDpi, kDpi);
    bitmap.image().fill(Qt::black);
    QImage reference = bitmap.image().copy();
    {
        HimetricPainter dc(bitmap);
        dc.setPixelPen(RGB(150, 150, 150), 1, Qt::DotLine);
        dc.verticalLines({ux(5), ux(9)}, uy(2), uy(20));
        dc.setPixelPen(RGB(255, 0, 0), 1);
        dc.lineTo(ux(30), uy(25));
    }
    {
        QPainter p(&reference);
        p.setPen(qtDotPen(RGB(150, 150, 150)));
        p.drawLine(5, 2, 5, 20);
        p.drawLine(9, 2, 9, 20);
        QPen red(Qt::red, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        red.setCosmetic(true);
        p.setPen(red);
        p.drawLine(9, 20, 30, 25);
    }
    EXPECT_EQ(firstDifference(bitmap.image(), reference), "");
}

struct BackgroundCase {
    const char* name;
    bool selected;
    bool grid;
    bool white;
    bool singleBefore; // the painter comes from a reference pass in the job colour
};

// A row band from pixel 10 to 110 (exclusive) of a 300 x 130 bitmap: the band in the row colour
// (white from pixel 1 to the width minus 2 when printing white) and, with the grid, the grey dots
// of every division line from the band's top to its bottom.
TEST(RowBackgrounds, AreTheBandInTheRowColourUnderTheDottedDivisionLines) {
    test::app();
    const COLORREF back = RGB(20, 30, 40);
    const COLORREF select = RGB(200, 180, 0);
    const COLORREF job = RGB(150, 150, 150);
    const std::vector<int> grid = {ux(0), ux(37), ux(150), ux(299), ux(300)};
    const BackgroundCase cases[] = {
        {"plain", false, false, false, false},
        {"checked row", true, false, false, false},
        {"grid", false, true, false, false},
        {"checked row with grid", true, true, false, false},
        {"after a reference pass", false, true, false, true},
        {"printed white", false, true, true, false},
    };
    for (const BackgroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        SignalLabel label;
        label.BackColor = back;
        label.SelectColor = select;
        label.Selected = c.selected ? 1 : 0;
        label.RowTop[0] = uy(10);
        label.RowBottom[0] = uy(110);
        MemoryBitmap bitmap(300, 130, kDpi, kDpi);
        stripes(bitmap.image());
        QImage reference = bitmap.image().copy();
        RenderJobStruct jobStruct;
        jobStruct.jobColour = job;
        {
            HimetricPainter dc(bitmap);
            dc.setSingleColour(c.singleBefore, job);
            PaintContext ctx{dc, jobStruct, 0, ux(300)};
            RowBackground bg;
            bg.white = c.white;
            bg.grid = c.grid;
            bg.gridPositions = &grid;
            RowPainter::forLabel(label).paintBackground(ctx, label, bg);
        }
        {
            QPainter p(&reference);
            if (c.white) {
                p.fillRect(QRect(QPoint(1, 10), QPoint(297, 109)), Qt::white);
            } else {
                const QColor colour = toQColor(c.selected ? select : back);
                p.fillRect(QRect(QPoint(0, 10), QPoint(299, 109)), colour);
            }
            if (c.grid) {
                p.setPen(qtDotPen(c.singleBefore ? job : RGB(150, 150, 150)));
                for (int x : {0, 37, 150, 299, 300})
                    p.drawLine(x, 10, x, 110);
            }
        }
        EXPECT_EQ(firstDifference(bitmap.image(), reference), "");
    }
}

} // namespace
