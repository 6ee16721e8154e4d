#pragma once
#include <QPoint>

class QWidget;

// CalWindowCenterToPutWindow: the top-left corner, in screen coordinates, that centres a window of
// width x height on the frame's client area; a coordinate that would be negative becomes 0. A
// missing frame gives (0, 0).
QPoint CalWindowCenterToPutWindow(const QWidget* frame, int width, int height);
