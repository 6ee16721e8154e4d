/*
 * Lays a bar's buttons out in wrapping rows and scrolls them by whole rows. The inner Area paints
 * its background and then asks the bar to lay the buttons out. LayoutRows computes each button's
 * rectangle and row, shifts them up past the rows scrolled off, and reports the last row and the
 * content bottom. From these, updateScrollBar sets the range and shows or hides the scroll bar.
 * Scroll actions move the value one row at a time and repaint the area, which runs the layout
 * again.
 */
#include "shell/ButtonRowBar.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QAbstractSlider>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// The client area: paints the background, lays the buttons out at each paint and keeps mouse
// clicks on the background to itself.
class ButtonRowBar::Area : public QWidget {
public:
    explicit Area(ButtonRowBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter dc(this);
        dc.fillRect(event->rect(), corvanta::toQColor(corvanta::systemColor(corvanta::SystemColor::MenuBar)));
        dc.end();
        // The flag stops a layout started from this paint from starting another one if the layout
        // leads back into paintEvent.
        if (!m_inLayout) {
            m_inLayout = true;
            m_bar->LayoutButtons();
            m_inLayout = false;
        }
    }
    // Accepting clicks on the background keeps them from passing on to the parent widgets behind
    // the area.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    ButtonRowBar* m_bar;
    bool m_inLayout = false;
};

std::vector<ButtonRowBar::Placement> ButtonRowBar::LayoutRows(const std::vector<QSize>& sizes, int usableWidth,
                                                              int scrollPosition, int* lastRow, int* contentBottom) {
    std::vector<Placement> out;
    out.reserve(sizes.size());
    // Each row's top and height are kept so that a scroll position can be turned into a pixel
    // shift.
    std::vector<int> rowTop{Margin};
    std::vector<int> rowHeight{0};
    int x = Margin, y = Margin, row = 0, bottom = 0;
    for (const QSize& size : sizes) {
        QRect rect(x, y, size.width(), size.height());
        // A button wraps when it would cross the usable width, unless it already starts its row,
        // so a button wider than the bar gets a row to itself. For example, with buttons 60 and 50
        // wide and a width of 100, the second button would start at Margin + 60 + Margin and
        // overrun, so it moves to the next row at x = Margin.
        if (rect.left() + rect.width() > usableWidth && rect.left() > Margin) {
            // The next row starts Margin below the tallest button of the current row.
            y += rowHeight[row] + Margin;
            ++row;
            rowTop.push_back(y);
            rowHeight.push_back(0);
            rect.moveTo(Margin, y);
        }
        rowHeight[row] = std::max(rowHeight[row], size.height());
        out.push_back({rect, row});
        bottom = std::max(bottom, rect.top() + rect.height());
        x = rect.left() + rect.width() + Margin;
    }
    // Scroll position n hides rows 0 to n-1: everything moves up by the bottom of row n-1, which
    // puts row n at y = Margin. A position past the last row is ignored.
    if (scrollPosition > 0 && scrollPosition <= row) {
        const int shift = rowTop[scrollPosition - 1] + rowHeight[scrollPosition - 1];
        for (Placement& p : out)
            p.rect.translate(0, -shift);
    }
    if (lastRow)
        *lastRow = row;
    if (contentBottom)
        *contentBottom = bottom;
    return out;
}

ButtonRowBar::ButtonRowBar(QWidget* parent) : CSizingControlBar(parent) {
    m_area = new Area(this, clientArea());
    m_scrollBar = new QScrollBar(Qt::Vertical, m_area);
    m_scrollBar->setObjectName(QString::number(ScrollBarId));
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setPageStep(1);
    m_scrollBar->setEnabled(false);
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // The slider has already moved for this action; the rows decide where it ends.
        OnVScroll(action, m_scrollBar->sliderPosition());
    });
}

ButtonRowBar::~ButtonRowBar() = default;

QWidget* ButtonRowBar::buttonArea() const {
    return m_area;
}

int ButtonRowBar::OnCreate() {
    if (CSizingControlBar::OnCreate() == -1)
        return -1;
    m_area->setGeometry(clientArea()->contentsRect());
    m_area->show();
    placeScrollBar();
    m_scrollBar->show();
    return 0;
}

void ButtonRowBar::placeScrollBar() {
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The scroll bar runs along the area's right edge at full height, as wide as the style's
    // scroll-bar extent.
    m_scrollBar->setGeometry(m_area->width() - width, 0, width, m_area->height());
}

void ButtonRowBar::OnSize(int cx, int cy) {
    CSizingControlBar::OnSize(cx, cy);
    m_area->setGeometry(clientArea()->contentsRect());
    if (!m_scrollBar->isHidden())
        placeScrollBar();
    m_area->update();
}

int ButtonRowBar::usableWidth() const {
    const int width = m_area->width();
    // While the scroll bar is shown, its width is taken off, so the buttons wrap before reaching
    // it.
    return m_scrollBar->isHidden() ? width : width - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int ButtonRowBar::scrollPosition() const {
    return m_scrollBar->value();
}

void ButtonRowBar::OnVScroll(int action, int position) {
    const int current = m_scrollBar->value();
    const int maximum = m_scrollBar->maximum();
    int next = current;
    switch (action) {
    // Arrow steps and page steps both move one row; dragging takes the slider's position, clamped
    // to the range.
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        next = std::max(current - 1, 0);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        next = std::min(current + 1, maximum);
        break;
    case QAbstractSlider::SliderMove:
        next = std::clamp(position, 0, maximum);
        break;
    default: // top, bottom: the position stays
        break;
    }
    // Signals are blocked so that setting the position and value emits nothing; the repaint below
    // lays the buttons out at the new row.
    QSignalBlocker block(m_scrollBar);
    m_scrollBar->setSliderPosition(next);
    m_scrollBar->setValue(next);
    m_area->update();
}

void ButtonRowBar::updateScrollBar(int lastRow, int contentBottom) {
    {
        QSignalBlocker block(m_scrollBar);
        // The range runs from 0 to the last row, so each step is one row; signals are blocked so
        // that a clamped value emits nothing.
        m_scrollBar->setRange(0, std::max(lastRow, 0));
    }
    // The scroll bar is needed only when there is more than one row and the content, with its
    // bottom margin, is taller than the area.
    const bool needed = lastRow > 0 && contentBottom + Margin > m_area->height();
    if (needed) {
        if (m_scrollBar->isHidden()) {
            placeScrollBar();
            m_scrollBar->show();
            // Showing or hiding the scroll bar changes usableWidth, so the area is repainted to
            // lay the rows out again.
            m_area->update();
        }
        m_scrollBar->setEnabled(true);
    } else {
        m_scrollBar->setEnabled(false);
        if (!m_scrollBar->isHidden()) {
            m_scrollBar->hide();
            m_area->update();
        }
    }
}
