#pragma once
#include "FastMath.h"
#include "MemoryBitmap.h"
#include "ShapedTextCache.h"

#include "text/ColorRef.h"

#include <QPainter>
#include <QPoint>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

struct SignalLabelPen;

namespace corvanta {

// Draws into a memory bitmap in HIMETRIC units (0.01 mm, y growing upwards, y = 0 at the top of
// the bitmap) with the drawing state the painters rely on: a current pen, a current position for
// line sequences, and a single-colour mode in which every pen and fill takes one colour
// (RecolourCurrentPen: a reference pass, printing in black).
//
// Pen widths are HIMETRIC units as the labels keep them; a pen is never thinner than one pixel.
// Lines join their end points; rectangles cover their left and top edges and stop one pixel short
// of their right and bottom edges.
class HimetricPainter {
public:
    explicit HimetricPainter(MemoryBitmap& bitmap);
    HimetricPainter(const HimetricPainter&) = delete;
    HimetricPainter& operator=(const HimetricPainter&) = delete;

    MemoryBitmap& bitmap() { return m_bitmap; }
    QPainter& painter() { return m_painter; }

    int px(double x) const { return floorToInt(x * m_sx + 0.5); }
    int py(double y) const { return floorToInt(-y * m_sy + 0.5); }
    // Pixels to units.
    int unitsX(int pixels) const { return floorToInt(pixels / m_sx + 0.5); }
    int unitsY(int pixels) const { return floorToInt(pixels / m_sy + 0.5); }

    // ---- Pens -----------------------------------------------------------------------------------
    void setPen(const SignalLabelPen& pen);
    void setPen(COLORREF color, int widthUnits, Qt::PenStyle style = Qt::SolidLine);
    void setPixelPen(COLORREF color, int widthPixels, Qt::PenStyle style = Qt::SolidLine);
    void setNoPen();
    // From now on every pen and fill is drawn in `color` (when on).
    void setSingleColour(bool on, COLORREF color);
    bool singleColour() const { return m_single; }
    // The colour a fill is drawn in: the job colour in single-colour mode.
    COLORREF fillColor(COLORREF color) const { return m_single ? m_singleColor : color; }

    // ---- Lines and shapes -----------------------------------------------------------------------
    void moveTo(double x, double y) {
        m_curX = px(x);
        m_curY = py(y);
    }
    void lineTo(double x, double y);
    void line(double x1, double y1, double x2, double y2) {
        moveTo(x1, y1);
        lineTo(x2, y2);
    }
    // line(x, y1, x, y2) for every x, with the same pixels. A one-pixel dotted pen's dots are set
    // straight in the bitmap where the painter adds nothing to them (no clip, no transform, an
    // opaque pen): Qt strokes a dotted line one pixel at a time through its generic blend, and
    // the grid draws such lines across every row.
    void verticalLines(const std::vector<int>& xs, double y1, double y2);
    // A rectangle filled with a colour and no outline.
    void fillRect(double left, double top, double right, double bottom, COLORREF color);
    // A rectangle filled with a colour and outlined with the current pen.
    void rectangle(double left, double top, double right, double bottom, COLORREF fill);
    // A closed polygon (unit coordinates), filled with `fill`, outlined with the current pen when
    // `stroke` is set.
    void polygon(const std::vector<QPointF>& points, bool stroke, COLORREF fill);
    // An open polyline with the current pen; the current position ends at its last point.
    void polyline(const std::vector<QPointF>& points);

    // ---- Texts ----------------------------------------------------------------------------------
    void setFont(const QFont& font);
    // Width of a text in units with the current font.
    int textWidth(const std::string& text);
    // A text on one line centred in the rectangle [left, right] x [bottom, top] (units), on a
    // transparent background.
    void drawTextCentred(double left, double right, double bottom, double top, const std::string& text, COLORREF color);
    // A text with its top-left corner at (x, y), on the bitmap's text background.
    void drawTextAt(double x, double y, const std::string& text, COLORREF color, COLORREF background, bool opaque);

private:
    QRect deviceRect(double left, double top, double right, double bottom) const;
    // The pixel a one-pixel pen of `style` sets, when the painter would set exactly the pen's
    // colour there (no clip, no transform, an opaque pen over the bitmap's own pixels); 0 when
    // the line must go through the painter.
    QRgb directPenPixel(Qt::PenStyle style) const;
    // A horizontal or vertical line of a one-pixel solid pen set straight in the bitmap; false
    // when it must go through the painter.
    bool directStraightLine(int x1, int y1, int x2, int y2);
    // The texts of the current font.
    ShapedTextCache& texts();

    MemoryBitmap& m_bitmap;
    QPainter m_painter;
    double m_sx;
    double m_sy;
    int m_curX = 0;
    int m_curY = 0;
    bool m_single = false;
    COLORREF m_singleColor = 0;
    QPen m_pen;
    bool m_penValid = false;
    COLORREF m_penColor = 0;
    int m_penWidth = 0;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    std::unique_ptr<ShapedTextCache> m_texts; // made at the first text of a font
};

// The pixel width of a pen of `units` HIMETRIC units: at least 1.
int penPixels(int units, double dpi);

} // namespace corvanta
