#include "kit/pages/WindowPlacement.h"

#include <QWidget>

#include <algorithm>

QPoint CalWindowCenterToPutWindow(const QWidget* frame, int width, int height) {
    if (frame == nullptr)
        return {};
    const QRect client = frame->rect();
    const QPoint centre =
        frame->mapToGlobal(QPoint(client.left() + client.width() / 2, client.top() + client.height() / 2));
    // Example: a client centre mapped to (500,400) and a 700x400 window give (150,200); a centre
    // at (300,150) gives (0,0).
    return {std::max(0, centre.x() - width / 2), std::max(0, centre.y() - height / 2)};
}
