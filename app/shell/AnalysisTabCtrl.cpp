/*
 * Draws the bottom-edge page tabs itself. Each paint fills the strip with the menu-bar colour,
 * then fills each tab that touches the dirty rectangle with its tab colour and draws its text. The
 * text is cut to MaxTextLength characters, elided to the tab's width and centred at the tab's
 * bottom. Tab sizes are measured from the same cut text, so measurement and drawing agree. The
 * strip's own size hint follows the width set by SetStripWidth.
 */
#include "shell/AnalysisTabCtrl.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

CAnalysisTabCtrl::CAnalysisTabCtrl(QWidget* parent) : QTabBar(parent) {
    setObjectName(QString::number(ControlId));
    setFocusPolicy(Qt::NoFocus);
    setShape(QTabBar::RoundedSouth);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
}

QSize CAnalysisTabCtrl::sizeHint() const {
    // The width is 120 until SetStripWidth changes it; the height hint is a fixed 10.
    return QSize(m_stripWidth, 10);
}

QSize CAnalysisTabCtrl::tabSizeHint(int index) const {
    const QString text = tabText(index).left(MaxTextLength);
    // The text's advance plus 12 pixels of padding, never below MinTabWidth: a 20-pixel text gives
    // 50, an 80-pixel text gives 92.
    const int width = std::max(fontMetrics().horizontalAdvance(text) + 12, MinTabWidth);
    // The larger of the strip's current height and one text line, so tabs fill the strip's height.
    return QSize(width, std::max(height(), fontMetrics().height()));
}

// A strip narrower than its tabs shrinks them down to this, their texts shortened.
QSize CAnalysisTabCtrl::minimumTabSizeHint(int index) const {
    return QSize(MinTabWidth, tabSizeHint(index).height());
}

void CAnalysisTabCtrl::paintEvent(QPaintEvent* event) {
    QPainter dc(this);
    dc.fillRect(event->rect(), toQColor(systemColor(SystemColor::MenuBar)));
    const QFontMetrics metrics(font());
    for (int i = 0; i < count(); ++i) {
        // Shrunk by one pixel right and bottom, so the menu-bar background shows as a one-pixel
        // line between neighbouring tabs.
        const QRect item = tabRect(i).adjusted(0, 0, -1, -1);
        if (!item.intersects(event->rect()))
            continue;
        const bool selected = i == currentIndex();
        dc.fillRect(item, toQColor(selected ? SelectedTabColour : TabColour));
        // Elided to the tab's width less 4 pixels, which leaves the centred text about 2 pixels
        // clear of each side.
        const QString text = metrics.elidedText(tabText(i).left(MaxTextLength), Qt::ElideRight, item.width() - 4);
        // Measured with the same rectangle and flags as drawText below, so the selection highlight
        // covers exactly the text's area.
        const QRect textRect =
            metrics.boundingRect(item, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
        if (selected) {
            dc.fillRect(textRect, toQColor(systemColor(SystemColor::Highlight)));
            dc.setPen(toQColor(systemColor(SystemColor::HighlightText)));
        } else {
            dc.setPen(toQColor(systemColor(SystemColor::ButtonText)));
        }
        dc.drawText(item, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
    }
}
