#pragma once
// Helpers for tests that hold a painter's pixels against Qt's own drawing of the same shapes.
#include <QImage>

#include <string>

namespace corvanta::test {

// A bitmap at 254 dpi has ten HIMETRIC units per pixel: these give a pixel's units, y growing
// downwards in pixels.
constexpr double kTenUnitsDpi = 254;
inline int ux(int pixelX) {
    return pixelX * 10;
}
inline int uy(int pixelY) {
    return -pixelY * 10;
}

// The first pixel where two pictures differ, as text; empty when they are equal.
inline std::string firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) +
                       " against Qt's " + std::to_string(b.pixel(x, y));
    return {};
}

// A background with a few colours in it, so that a pixel drawn in the wrong place or left out shows.
inline void stripes(QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(10 * (x % 7), 20 * (y % 5), 40));
}

} // namespace corvanta::test
