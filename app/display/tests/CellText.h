#pragma once
// Reading a value text back from a pane's pixels: the text is drawn alone, centred in its cell as
// the bus painter draws it, and compared with the ink found there.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace corvanta::test {

// How well a text in the font and colour, drawn alone centred in the cell on the cell's colour,
// covers the ink of the image there: inked pixels in both over inked pixels in either, the best of
// the offsets of one pixel up or down and up to `reach` pixels left or right (the cell's ends may
// round to the neighbouring pixel; the pane's own text placement may lie a little aside of Qt's).
// Ink is any pixel far from the cell's colour.
inline double cellTextOverlap(const QImage& img, const QRect& cell, const QFont& font, const QColor& textColor,
                              QRgb cellRgb, const QString& text, int reach = 1) {
    auto ink = [cellRgb](QRgb p) {
        return std::abs(qRed(p) - qRed(cellRgb)) + std::abs(qGreen(p) - qGreen(cellRgb)) +
                   std::abs(qBlue(p) - qBlue(cellRgb)) >
               150;
    };
    QImage expected(img.size(), QImage::Format_RGB32);
    expected.fill(cellRgb);
    QPainter p(&expected);
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.end();
    const QRect box = QFontMetrics(font)
                          .boundingRect(cell, Qt::AlignCenter | Qt::TextSingleLine, text)
                          .adjusted(-1 - reach, -2, 1 + reach, 2);
    const QRect inside = img.rect().adjusted(1, 1, -1, -1);
    double best = 0;
    const int across = 2 * reach + 1;
    for (int offset = 0; offset < 3 * across; ++offset) {
        const int dx = offset % across - reach, dy = offset / across - 1;
        int both = 0, either = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!inside.contains(x, y) || !img.rect().contains(x + dx, y + dy))
                    continue;
                const bool want = ink(expected.pixel(x, y));
                const bool got = ink(img.pixel(x + dx, y + dy));
                both += want && got ? 1 : 0;
                either += want || got ? 1 : 0;
            }
        best = std::max(best, either ? double(both) / either : 0.0);
    }
    return best;
}

} // namespace corvanta::test
