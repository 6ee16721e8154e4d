/*
 * Converts between pixels and HIMETRIC units using a resolution set through setDpi or, while none
 * is set, the primary screen's logical DPI, with 96 when there is no GUI application or screen.
 * Each conversion reads the resolution again, so a new setting applies from the next call.
 */
#include "Himetric.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>

namespace corvanta::Himetric {
namespace {

// Zero means unset; setDpi stores 0 for values that are not positive.
std::atomic<double> g_dpiX{0.0};
std::atomic<double> g_dpiY{0.0};

double screenDpi(bool horizontal) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
            if (dpi > 0)
                return dpi;
        }
    }
    return 96.0;
}

int roundToInt(double v) {
    // Halves round upwards: 2.5 gives 3, -2.5 gives -2.
    return static_cast<int>(std::floor(v + 0.5));
}

} // namespace

double dpiX() {
    const double set = g_dpiX.load();
    return set > 0 ? set : screenDpi(true);
}

double dpiY() {
    const double set = g_dpiY.load();
    return set > 0 ? set : screenDpi(false);
}

void setDpi(double x, double y) {
    g_dpiX.store(x > 0 ? x : 0.0);
    g_dpiY.store(y > 0 ? y : 0.0);
}

int pixelsToX(int pixels) {
    // At 96 dpi, 10 pixels give 10 * 2540 / 96 = 264.58, rounded to 265.
    return roundToInt(pixels * 2540.0 / dpiX());
}

int pixelsToY(int pixels) {
    return roundToInt(pixels * 2540.0 / dpiY());
}

int xToPixels(int units) {
    return roundToInt(units * dpiX() / 2540.0);
}

int yToPixels(int units) {
    return roundToInt(units * dpiY() / 2540.0);
}

} // namespace corvanta::Himetric
