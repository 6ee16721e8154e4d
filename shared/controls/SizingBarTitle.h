#pragma once
#include <QWidget>

class CSizingControlBar;

namespace corvanta {

// The title area of a docking bar as Qt's dock layout sees it: the gripper strip of a docked bar
// (left of a top or bottom bar, above a left or right bar) or the caption of a floating one. It
// paints nothing itself (the bar paints its whole frame) and passes every mouse event on to the
// bar, so dragging it moves the bar.
class SizingBarTitle : public QWidget {
    Q_OBJECT
public:
    explicit SizingBarTitle(CSizingControlBar* bar);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Height of a floating bar's caption.
    int captionHeight() const;

private:
    CSizingControlBar* m_bar;
};

} // namespace corvanta
