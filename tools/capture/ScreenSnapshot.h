#pragma once
#include <QImage>

#include <functional>

class QPainter;
class QPoint;
class QRect;

// One picture of the whole primary screen, taken when asked. Where the desktop does not let a
// program read the screen (Wayland sessions), taking it fails and the picture stays empty.
class CScreenSnapshot {
public:
    // Takes the picture; false when the screen could not be read.
    bool Capture();
    bool isEmpty() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }

    // Draws the source part of the picture (in screen coordinates) into the destination rectangle.
    void Paint(QPainter& dc, const QRect& source, const QRect& destination) const;

    // Where pictures come from: the primary screen, unless a test gives its own picture maker.
    using ScreenSource = std::function<QImage()>;
    static void setScreenSource(ScreenSource source);
    // Whether the desktop lets programs read the screen at all.
    static bool desktopAllowsScreenGrab();

private:
    QImage m_image;
};

// The rectangle between the two corners of a drag, whichever way it went: the left and top edges
// are the smaller coordinates, the width and height the distances (a click gives an empty one).
QRect SelectionRect(const QPoint& start, const QPoint& end);

// Puts the part of the picture inside the rectangle (logical screen coordinates) on the clipboard
// as an image. An empty rectangle (no width or no height) or an empty picture puts nothing there:
// false.
bool CopySelectionToClipboard(const CScreenSnapshot& snapshot, const QRect& rectangle);
