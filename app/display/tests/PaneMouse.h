#pragma once
// Mouse events on a waveform pane as the window system delivers them: moves with the buttons
// held, and a drag from a point along a path. Header-only: the program's tests use it too.
#include "display/Y_WriterView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <initializer_list>

namespace corvanta::test {

inline void paneMove(CY_WriterView& pane, QPoint at, Qt::MouseButtons buttons) {
    QWidget* viewport = pane.viewport();
    QMouseEvent e(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &e);
}

// Hovers over `from`, presses there, moves through the points with the button held and releases at
// the last one (at `from` when the path is empty).
inline void paneDrag(CY_WriterView& pane, QPoint from, std::initializer_list<QPoint> path) {
    paneMove(pane, from, Qt::NoButton);
    QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QPoint last = from;
    for (QPoint p : path) {
        paneMove(pane, p, Qt::LeftButton);
        last = p;
    }
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::NoModifier, last);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace corvanta::test
