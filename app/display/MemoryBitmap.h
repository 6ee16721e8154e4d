#pragma once
#include "text/ColorRef.h"

#include <QFont>
#include <QImage>

namespace corvanta {

// A pane's memory DC with its bitmap: the off-screen picture that the render pipeline and the
// painters draw into and the pane copies to the screen. The bitmap has a fixed depth of 32 bits
// (blue, green, red and an unused byte per pixel). Besides the pixels it keeps what the memory DC
// kept: the screen resolution its HIMETRIC units are mapped with, the background and text colours
// and the display font.
//
// Not guarded itself: whoever draws into it holds the pane's memory-DC lock.
class MemoryBitmap {
public:
    // A bitmap cleared to `fill`.
    MemoryBitmap(int widthPixels, int heightPixels, double dpiX, double dpiY, const QColor& fill = Qt::black);
    // A bitmap on the pixels of an earlier one of the same size (cleared to `fill`): no new memory,
    // whose first touch costs more than the clearing.
    MemoryBitmap(QImage&& recycled, double dpiX, double dpiY, const QColor& fill = Qt::black);

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    double dpiX() const { return m_dpiX; }
    double dpiY() const { return m_dpiY; }
    // Bytes per pixel of the bitmap (4) and its bytes per row.
    int bytesPerPixel() const { return m_image.depth() / 8; }
    int bytesPerLine() const { return static_cast<int>(m_image.bytesPerLine()); }

    // The bitmap's extent in HIMETRIC units (width, and height as a positive value).
    int himetricWidth() const;
    int himetricHeight() const;

    COLORREF backgroundColor = 0;
    COLORREF textColor = 0xFFFFFF;
    QFont font;

private:
    QImage m_image;
    double m_dpiX;
    double m_dpiY;
};

} // namespace corvanta
