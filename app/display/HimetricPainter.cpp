#include "HimetricPainter.h"

#include "kit/SignalLabel.h"
#include "text/ColorRefQt.h"

#include <QFontMetrics>

#include <algorithm>

namespace corvanta {

int penPixels(int units, double dpi) {
    const int p = floorToInt(units * dpi / 2540.0 + 0.5);
    return p < 1 ? 1 : p;
}

HimetricPainter::HimetricPainter(MemoryBitmap& bitmap)
    : m_bitmap(bitmap), m_painter(&bitmap.image()), m_sx(bitmap.dpiX() / 2540.0), m_sy(bitmap.dpiY() / 2540.0) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setFont(bitmap.font);
    m_pen = QPen(toQColor(0), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    m_pen.setCosmetic(true);
    m_painter.setPen(m_pen);
    m_penValid = true;
}

void HimetricPainter::setPen(const SignalLabelPen& pen) {
    if (pen.Style == SignalLabelPen::None) {
        setNoPen();
        return;
    }
    setPen(pen.Color, pen.Width);
}

void HimetricPainter::setPen(COLORREF color, int widthUnits, Qt::PenStyle style) {
    setPixelPen(color, penPixels(widthUnits, m_bitmap.dpiX()), style);
}

void HimetricPainter::setPixelPen(COLORREF color, int widthPixels, Qt::PenStyle style) {
    const COLORREF c = m_single ? m_singleColor : color;
    const int w = widthPixels < 1 ? 1 : widthPixels;
    // The painters select a pen for every segment; most are the pen already selected.
    if (m_penValid && m_penColor == c && m_penWidth == w && m_penStyle == style)
        return;
    m_pen = QPen(toQColor(c), w, style, Qt::FlatCap, Qt::MiterJoin);
    m_pen.setCosmetic(true);
    m_painter.setPen(m_pen);
    m_penValid = true;
    m_penColor = c;
    m_penWidth = w;
    m_penStyle = style;
}

void HimetricPainter::setNoPen() {
    m_pen = QPen(Qt::NoPen);
    m_painter.setPen(m_pen);
    m_penValid = false;
}

void HimetricPainter::setSingleColour(bool on, COLORREF color) {
    m_single = on;
    m_singleColor = color;
    if (on && m_pen.style() != Qt::NoPen) {
        m_pen.setColor(toQColor(color));
        m_painter.setPen(m_pen);
        m_penColor = color;
    }
}

void HimetricPainter::lineTo(double x, double y) {
    const int nx = px(x);
    const int ny = py(y);
    if (!directStraightLine(m_curX, m_curY, nx, ny))
        m_painter.drawLine(m_curX, m_curY, nx, ny);
    m_curX = nx;
    m_curY = ny;
}

bool HimetricPainter::directStraightLine(int x1, int y1, int x2, int y2) {
    // The level traces are almost all such lines, and Qt's cosmetic stroker walks each of them
    // pixel by pixel through a span blend.
    if (x1 != x2 && y1 != y2)
        return false;
    const QRgb pixel = directPenPixel(Qt::SolidLine);
    if (pixel == 0)
        return false;
    QImage& image = m_bitmap.image();
    // Qt's pixels of a one-pixel solid cosmetic line with flat caps: from the lower end up to one
    // short of the higher end, whichever way the line runs, and the one pixel of a line of no
    // length; what lies outside the bitmap is left out.
    const bool horizontal = y1 == y2;
    const int across = horizontal ? y1 : x1;
    const int acrossLimit = horizontal ? image.height() : image.width();
    const int alongLimit = horizontal ? image.width() : image.height();
    int lo = horizontal ? std::min(x1, x2) : std::min(y1, y2);
    int hi = horizontal ? std::max(x1, x2) : std::max(y1, y2);
    if (hi > lo)
        --hi;
    if (across < 0 || across >= acrossLimit)
        return true;
    lo = std::max(lo, 0);
    hi = std::min(hi, alongLimit - 1);
    if (lo > hi)
        return true;
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    if (horizontal) {
        QRgb* p = reinterpret_cast<QRgb*>(bits + across * stride) + lo;
        std::fill(p, p + (hi - lo + 1), pixel);
    } else {
        uchar* p = bits + lo * stride + across * static_cast<qsizetype>(sizeof(QRgb));
        for (int y = lo; y <= hi; ++y, p += stride)
            *reinterpret_cast<QRgb*>(p) = pixel;
    }
    return true;
}

QRgb HimetricPainter::directPenPixel(Qt::PenStyle style) const {
    const QPen& pen = m_painter.pen();
    if (pen.style() != style || !pen.isCosmetic() || pen.widthF() != 1.0 || pen.capStyle() != Qt::FlatCap ||
        pen.dashOffset() != 0.0 || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255)
        return 0;
    if (!m_painter.isActive() || m_painter.hasClipping() || m_painter.deviceTransform().type() != QTransform::TxNone ||
        m_painter.compositionMode() != QPainter::CompositionMode_SourceOver || m_painter.opacity() != 1.0 ||
        m_painter.testRenderHint(QPainter::Antialiasing))
        return 0;
    const QImage& image = m_bitmap.image();
    const QImage::Format f = image.format();
    // An opaque colour is the same word in each of these formats. A shared image would be copied
    // by bits() behind the painter's back.
    if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
        !image.isDetached())
        return 0;
    return pen.color().rgba();
}

void HimetricPainter::verticalLines(const std::vector<int>& xs, double y1, double y2) {
    if (xs.empty())
        return;
    const int from = py(y1);
    const int to = py(y2);
    const QRgb dot = directPenPixel(Qt::DotLine);
    QImage& image = m_bitmap.image();
    const int width = image.width();
    const int height = image.height();
    // Qt's dots of a one-pixel cosmetic dotted line: every third pixel from the start, the end
    // pixel left out; a line drawn upwards starts one pixel above its start point, and a line of
    // no length is its one pixel. Where the end lies outside the bitmap the dots keep their
    // places; a start outside it moves them, so such a line goes through the painter.
    int first = from;
    int step = 3;
    int count = 1;
    if (from < to) {
        count = (to - from + 2) / 3;
    } else if (from > to) {
        first = from - 1;
        step = -3;
        count = (from - to + 2) / 3;
    }
    const bool direct = dot != 0 && first >= 0 && first < height;
    uchar* bits = direct ? image.bits() : nullptr;
    const qsizetype stride = image.bytesPerLine();
    if (direct) {
        // Only the dots inside the bitmap.
        if (step > 0)
            count = std::min(count, (height - 1 - first) / 3 + 1);
        else
            count = std::min(count, first / 3 + 1);
    }
    for (int xUnits : xs) {
        const int x = px(xUnits);
        if (!direct || x < 0 || x >= width) {
            m_painter.drawLine(x, from, x, to);
            continue;
        }
        uchar* p = bits + first * stride + x * static_cast<qsizetype>(sizeof(QRgb));
        const qsizetype jump = step * stride;
        for (int i = 0; i < count; ++i, p += jump)
            *reinterpret_cast<QRgb*>(p) = dot;
    }
    m_curX = px(xs.back());
    m_curY = to;
}

QRect HimetricPainter::deviceRect(double left, double top, double right, double bottom) const {
    int l = px(left), r = px(right), t = py(top), b = py(bottom);
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void HimetricPainter::fillRect(double left, double top, double right, double bottom, COLORREF color) {
    const QRect r = deviceRect(left, top, right, bottom);
    if (r.width() > 0 && r.height() > 0)
        m_painter.fillRect(r, toQColor(fillColor(color)));
}

void HimetricPainter::rectangle(double left, double top, double right, double bottom, COLORREF fill) {
    const QRect r = deviceRect(left, top, right, bottom);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    m_painter.fillRect(r, toQColor(fillColor(fill)));
    if (m_pen.style() != Qt::NoPen)
        m_painter.drawRect(r.adjusted(0, 0, -1, -1));
}

void HimetricPainter::polygon(const std::vector<QPointF>& points, bool stroke, COLORREF fill) {
    if (points.size() < 2)
        return;
    QPolygon poly;
    poly.reserve(static_cast<int>(points.size()));
    for (const QPointF& p : points)
        poly << QPoint(px(p.x()), py(p.y()));
    m_painter.save();
    m_painter.setBrush(toQColor(fillColor(fill)));
    if (!stroke)
        m_painter.setPen(Qt::NoPen);
    m_painter.drawPolygon(poly);
    m_painter.restore();
}

void HimetricPainter::polyline(const std::vector<QPointF>& points) {
    if (points.empty())
        return;
    QPolygon poly;
    poly.reserve(static_cast<int>(points.size()) + 1);
    poly << QPoint(m_curX, m_curY);
    for (const QPointF& p : points)
        poly << QPoint(px(p.x()), py(p.y()));
    m_painter.drawPolyline(poly);
    m_curX = poly.last().x();
    m_curY = poly.last().y();
}

void HimetricPainter::setFont(const QFont& font) {
    m_painter.setFont(font);
    m_texts.reset();
}

ShapedTextCache& HimetricPainter::texts() {
    if (!m_texts)
        m_texts = std::make_unique<ShapedTextCache>(m_painter);
    return *m_texts;
}

int HimetricPainter::textWidth(const std::string& text) {
    return unitsX(texts().width(text));
}

void HimetricPainter::drawTextCentred(double left, double right, double bottom, double top, const std::string& text,
                                      COLORREF color) {
    const QRect r = deviceRect(left, top, right, bottom);
    // Only the pen changes for the text; the painter's pen is always m_pen otherwise.
    m_painter.setPen(toQColor(color));
    texts().drawText(m_painter, r.adjusted(0, 0, 1, 1), Qt::AlignCenter | Qt::TextSingleLine, text);
    m_painter.setPen(m_pen);
}

void HimetricPainter::drawTextAt(double x, double y, const std::string& text, COLORREF color, COLORREF background,
                                 bool opaque) {
    ShapedTextCache& t = texts();
    const QRect r(px(x), py(y), t.width(text), t.height());
    if (opaque)
        m_painter.fillRect(r, toQColor(background));
    m_painter.setPen(toQColor(color));
    t.drawText(m_painter, r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    m_painter.setPen(m_pen);
}

} // namespace corvanta
