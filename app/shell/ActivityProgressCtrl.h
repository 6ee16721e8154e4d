#pragma once
#include "text/ColorRef.h"

#include <QProgressBar>

class QPainter;

// The activity indicator in the last pane of the main frame's status bar: a progress bar whose
// filled part is a bevelled blue bar of nested rounded rectangles that lighten towards the middle.
// The main frame steps it every 500 ms while any device runs (it wraps back to the start after the
// last step) and sets it to 0 while none runs.
class CActivityProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    static constexpr corvanta::COLORREF OutlineColor = 0xC86464;
    static constexpr corvanta::COLORREF BevelColor = 0xD26E6E;

    explicit CActivityProgressCtrl(QWidget* parent = nullptr);

    // The progress-bar step message: the position advances by the step; past the upper bound it
    // starts again at the lower bound.
    void StepIt();
    void SetStep(int step) { m_step = step; }
    int GetStep() const { return m_step; }
    void SetPos(int position) { setValue(position); }
    int GetPos() const { return value(); }
    // Shrinks across the bar: left and right when vertical, top and bottom otherwise.
    bool isVerticalStyle() const { return orientation() == Qt::Vertical; }

    // Paints the control into any painter (the window's paint, tests).
    void PaintTo(QPainter& painter, const QRect& client) const;
    // Nested rounded rectangles from `rect` inwards, each one pixel smaller across the bar and 10
    // lighter in every colour byte that is at most 245.
    void FillBevel(QPainter& painter, QRect rect, corvanta::COLORREF colour) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect shrunk(const QRect& rect) const;

    int m_step = 1;
};
