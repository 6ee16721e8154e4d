/*
 * Takes and holds one still picture of the primary screen, draws parts of it, and copies a chosen
 * part to the clipboard. Capture fills m_image from a replaceable source kept in a function-local
 * static. A source that has been set wins; without one, the primary screen is grabbed unless the
 * platform name begins with "wayland"; otherwise the picture is emptied. Paint and
 * CopySelectionToClipboard both take logical rectangles and scale them by the picture's device
 * pixel ratio, so neither has anything to work on until a capture succeeds.
 */
#include "ScreenSnapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace {

// One source is shared by every snapshot. An empty function means the real screen is read, so
// setting it back to {} restores that.
CScreenSnapshot::ScreenSource& screenSource() {
    static CScreenSnapshot::ScreenSource source;
    return source;
}

// Window id 0 asks for the whole screen. A missing screen gives a null image, which Capture
// reports as failure.
QImage grabPrimaryScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(0).toImage();
}

} // namespace

void CScreenSnapshot::setScreenSource(ScreenSource source) {
    screenSource() = std::move(source);
}

bool CScreenSnapshot::desktopAllowsScreenGrab() {
    // A Wayland compositor hands no program the other windows' pixels.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool CScreenSnapshot::Capture() {
    if (screenSource())
        m_image = screenSource()();
    else if (desktopAllowsScreenGrab())
        m_image = grabPrimaryScreen();
    else
        m_image = QImage();
    // A failed capture also replaces any earlier picture with a null one, so isEmpty holds after a
    // false return.
    return !m_image.isNull();
}

void CScreenSnapshot::Paint(QPainter& dc, const QRect& source, const QRect& destination) const {
    if (m_image.isNull())
        return;
    // The picture holds device pixels; the rectangles are in logical ones.
    const qreal ratio = m_image.devicePixelRatio();
    // With ratio 2, a source of (10,20,30,40) reads the device pixels (20,40,60,80). Fractions
    // stay unrounded for drawImage.
    const QRectF pixels(source.x() * ratio, source.y() * ratio, source.width() * ratio, source.height() * ratio);
    dc.drawImage(QRectF(destination), m_image, pixels);
}

QRect SelectionRect(const QPoint& start, const QPoint& end) {
    // Example: start (50,80) and end (10,20) give top-left (10,20) with size 40 x 60.
    return QRect(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
                 QSize(std::abs(end.x() - start.x()), std::abs(end.y() - start.y())));
}

bool CopySelectionToClipboard(const CScreenSnapshot& snapshot, const QRect& rectangle) {
    if (rectangle.isEmpty() || snapshot.isEmpty())
        return false;
    const QImage& image = snapshot.image();
    const qreal ratio = image.devicePixelRatio();
    // The rectangle is rounded to whole device pixels, then clipped to the picture, so a rectangle
    // partly outside copies only the part inside. With ratio 1.5, (10,10,21,21) becomes
    // (15,15,32,32), since qRound(31.5) is 32.
    const QRect pixels = QRect(qRound(rectangle.x() * ratio), qRound(rectangle.y() * ratio),
                               qRound(rectangle.width() * ratio), qRound(rectangle.height() * ratio))
                             .intersected(image.rect());
    if (pixels.isEmpty())
        return false;
    QImage part = image.copy(pixels);
    // The part is marked as ratio 1, so its logical size equals its pixel size.
    part.setDevicePixelRatio(1.0);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setImage(part);
    return true;
}
