/*
 * Builds the pane's off-screen 32-bit picture, cleared when it is made, and converts its pixel
 * size to HIMETRIC through the resolution it keeps.
 */
#include "MemoryBitmap.h"

#include <cmath>

namespace corvanta {

// A size below 1 becomes 1 and a resolution that is not positive becomes 96 dpi, so the HIMETRIC
// divisions always have a positive divisor.
MemoryBitmap::MemoryBitmap(int widthPixels, int heightPixels, double dpiX, double dpiY, const QColor& fill)
    : m_image(widthPixels < 1 ? 1 : widthPixels, heightPixels < 1 ? 1 : heightPixels, QImage::Format_RGB32),
      m_dpiX(dpiX > 0 ? dpiX : 96.0), m_dpiY(dpiY > 0 ? dpiY : 96.0) {
    m_image.fill(fill);
}

MemoryBitmap::MemoryBitmap(QImage&& recycled, double dpiX, double dpiY, const QColor& fill)
    : m_image(std::move(recycled)), m_dpiX(dpiX > 0 ? dpiX : 96.0), m_dpiY(dpiY > 0 ? dpiY : 96.0) {
    m_image.fill(fill);
}

int MemoryBitmap::himetricWidth() const {
    // 2540 HIMETRIC units per inch, rounded half up: 960 pixels at 96 dpi give 25400.
    return static_cast<int>(std::floor(width() * 2540.0 / m_dpiX + 0.5));
}

int MemoryBitmap::himetricHeight() const {
    return static_cast<int>(std::floor(height() * 2540.0 / m_dpiY + 0.5));
}

} // namespace corvanta
