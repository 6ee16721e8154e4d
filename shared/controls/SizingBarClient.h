#pragma once
#include <QWidget>

class CSizingControlBar;

namespace corvanta {

// The part of a docking bar below (or beside) its title area. It holds the contained window in its
// contents rectangle; its margins are the bar's frame (sizing edge, collapse button), which the bar
// paints. Mouse events in the margins go on to the bar.
class SizingBarClient : public QWidget {
    Q_OBJECT
public:
    explicit SizingBarClient(CSizingControlBar* bar);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    CSizingControlBar* m_bar;
};

} // namespace corvanta
