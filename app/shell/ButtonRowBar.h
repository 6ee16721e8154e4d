#pragma once
#include "controls/SizingControlBar.h"

#include <QRect>
#include <QSize>

#include <vector>

class QScrollBar;

// What the device button bar and the output bar share: a docking bar whose client area holds
// buttons laid out in rows that wrap at the bar's width, a vertical scroll bar (id 59920) at the
// right edge that scrolls by rows when they do not all fit, a background in the menu-bar colour,
// and clicks on the background that neither start a drag nor toggle docking.
//
// The buttons are laid out again at every paint of the client area (LayoutButtons).
class ButtonRowBar : public CSizingControlBar {
    Q_OBJECT
public:
    static constexpr int ScrollBarId = 59920;
    static constexpr int Margin = 2;

    // Where one button goes: its rectangle (already shifted by the scroll position) and its row.
    struct Placement {
        QRect rect;
        int row = 0;
    };
    // Lays out buttons of the given sizes from (2, 2) to the right, each 2 pixels after the last;
    // a button whose right edge would pass usableWidth starts a new row (unless it is the first of
    // its row), 2 pixels below the tallest button of the row above. With a scroll position s > 0
    // every rectangle moves up so that row s starts at y = 2. lastRow receives the last row number,
    // contentBottom the lowest button edge before the shift.
    static std::vector<Placement> LayoutRows(const std::vector<QSize>& sizes, int usableWidth, int scrollPosition,
                                             int* lastRow, int* contentBottom);

    explicit ButtonRowBar(QWidget* parent = nullptr);
    ~ButtonRowBar() override;

    QScrollBar* scrollBar() const { return m_scrollBar; }
    // The widget the buttons are children of (the bar's client area).
    QWidget* buttonArea() const;
    // The client width the buttons may use (less the scroll bar while it is shown).
    int usableWidth() const;
    int scrollPosition() const;

    // Lays the buttons out and refreshes them.
    virtual void LayoutButtons() = 0;

    // WM_VSCROLL (QAbstractSlider's actions): by rows, within the range.
    void OnVScroll(int action, int position = 0);

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;
    // After a layout: the scroll range becomes 0 .. lastRow; the bar is shown (arrows enabled)
    // when there is more than one row and the buttons pass the client bottom, else hidden.
    void updateScrollBar(int lastRow, int contentBottom);

private:
    class Area;
    void placeScrollBar();

    Area* m_area = nullptr;
    QScrollBar* m_scrollBar = nullptr;
};
