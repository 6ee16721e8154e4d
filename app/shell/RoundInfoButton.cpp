/*
 * Stores three texts and a cell colour and paints them as rows stacked upward from the bottom of
 * the rect that the base class passes to DrawRows. SetInfo compares each value before storing it,
 * so the caller repaints only when something differs.
 */
#include "shell/RoundInfoButton.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QPainter>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

namespace {
constexpr corvanta::COLORREF kMiddleRowColour = 0xC8C8C8;
}

CRoundInfoButton::CRoundInfoButton(const QString& caption, QWidget* parent) : RoundButtonBase(parent) {
    setText(caption);
}

// Every field is compared and stored even after an earlier one has changed, so one call updates
// all four; a new middle text alone returns 1.
int CRoundInfoButton::SetInfo(const QString& topText, const QString& middleText, const QString& bottomText,
                              corvanta::COLORREF cellColour) {
    int changed = 0;
    if (m_top != topText) {
        m_top = topText;
        changed = 1;
    }
    if (m_middle != middleText) {
        m_middle = middleText;
        changed = 1;
    }
    if (m_bottom != bottomText) {
        m_bottom = bottomText;
        changed = 1;
    }
    if (m_cellColour != cellColour) {
        m_cellColour = cellColour;
        changed = 1;
    }
    return changed;
}

void CRoundInfoButton::DrawRows(QPainter& dc, const QRect& rect) {
    const int line = lineHeight();
    const QColor face = toQColor(systemColor(SystemColor::ButtonFace));
    const QColor text = toQColor(systemColor(SystemColor::ButtonText));
    // From the bottom up: the bottom text 2 pixels in from the left and above the bottom edge.
    int bottom = rect.bottom() - 2 + 1;
    // QRect::bottom() is the last pixel row, hence the +1 above. An empty bottom text takes no
    // row, so the middle and top rows move down by one line height.
    if (!m_bottom.isEmpty()) {
        const QRect row(rect.left() + 2, bottom - line, rect.width() - 4, line);
        drawTextRow(dc, row, m_bottom, Qt::AlignLeft | Qt::AlignBottom, text, face, isHovered());
        bottom -= line;
    }
    const QRect middle(rect.left() + 2, bottom - line, rect.width() - 4, line);
    // The middle row ignores hover and always draws black on its fixed background.
    drawTextRow(dc, middle, m_middle, Qt::AlignHCenter | Qt::AlignBottom, Qt::black, toQColor(kMiddleRowColour), false);
    bottom -= line;
    // The top row is right-aligned on the caller's cell colour.
    const QRect top(rect.left() + 2, bottom - line, rect.width() - 4, line);
    drawTextRow(dc, top, m_top, Qt::AlignRight | Qt::AlignBottom, Qt::black, toQColor(m_cellColour), false);
}
