/*
 * Paints a tab bar in its own colours. paintEvent leaves mode 0 to QTabBar. Otherwise it erases
 * the background and draws each tab through DrawItem, and mode 2 adds the page frame and the tab
 * edge lines. Each colour comes from GetTabFaceColor and GetTabLabelColor, which use the face
 * colour when the back colour is NoColor, shaded by ScaleColorUp and ScaleColorDown. The look
 * flags are one value for the whole process.
 */
#include "kit/pages/ColorTabCtrl.h"

#include "controls/SCBButtons.h"
#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <algorithm>

using corvanta::COLORREF;
using corvanta::toQColor;

namespace {

// A function-local static, so every CColorTabCtrl reads and writes the same value.
unsigned int& lookFlags() {
    static unsigned int flags = 0;
    return flags;
}

constexpr int kImageWidth = 16;
constexpr int kImageAdvance = 19; // an image and its gap before the label

} // namespace

COLORREF ScaleColorDown(COLORREF colour, double f) {
    // For example, RGB(200, 100, 50) with f 0.5 gives (100, 50, 25).
    f = std::clamp(f, 0.0, 1.0);
    return corvanta::RGB(static_cast<unsigned>(corvanta::GetRValue(colour) * f),
                         static_cast<unsigned>(corvanta::GetGValue(colour) * f),
                         static_cast<unsigned>(corvanta::GetBValue(colour) * f));
}

COLORREF ScaleColorUp(COLORREF colour, double f) {
    f = std::max(f, 1.0);
    // For example, a channel of 200 with f 1.5 gives 300, which is capped to 255.
    const auto channel = [f](unsigned value) { return std::min(255u, static_cast<unsigned>(value * f)); };
    return corvanta::RGB(channel(corvanta::GetRValue(colour)), channel(corvanta::GetGValue(colour)),
                         channel(corvanta::GetBValue(colour)));
}

QString FitTextToWidth(const QFontMetrics& metrics, const QString& text, int width) {
    // A negative width is treated as 0.
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
}

CColorTabCtrl::CColorTabCtrl(int drawMode, QWidget* parent)
    : QTabBar(parent), m_faceColor(corvanta::systemColor(corvanta::SystemColor::ButtonFace)) {
    // An out-of-range mode is refused, which leaves m_drawMode at its default of 0.
    SetDrawMode(drawMode);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideRight);
}

void CColorTabCtrl::SetBackColor(COLORREF colour) {
    m_backColor = colour;
    update();
}

void CColorTabCtrl::SetFaceColor(COLORREF colour) {
    m_faceColor = colour;
    update();
}

bool CColorTabCtrl::SetDrawMode(int mode) {
    if (mode < 0 || mode > 2)
        return false;
    m_drawMode = mode;
    update();
    return true;
}

void CColorTabCtrl::SetLookFlags(bool enable, unsigned int flags) {
    // When enable is false, every flag is cleared, whatever flags holds.
    lookFlags() = enable ? flags : 0;
}

unsigned int CColorTabCtrl::GetLookFlags() {
    return lookFlags();
}

COLORREF CColorTabCtrl::GetTabFaceColor(bool selected) const {
    // The selected tab always takes the face colour.
    if (selected || m_backColor == NoColor)
        return m_faceColor;
    return m_backColor;
}

COLORREF CColorTabCtrl::GetTabLabelColor(bool selected) const {
    if (selected)
        return corvanta::systemColor(corvanta::SystemColor::WindowText);
    // Unselected labels are half the bar colour: (192, 192, 192) becomes (96, 96, 96).
    return ScaleColorDown(m_backColor == NoColor ? m_faceColor : m_backColor, 0.5);
}

int CColorTabCtrl::displayTop() const {
    // The bottom edge of the lowest tab, or 0 with no tabs.
    int bottom = 0;
    for (int i = 0; i < count(); ++i)
        bottom = std::max(bottom, tabRect(i).bottom() + 1);
    return bottom;
}

QSize CColorTabCtrl::minimumSizeHint() const {
    return QSize(0, 0);
}

void CColorTabCtrl::EraseBackground(QPainter& dc) {
    const QRect client = rect();
    // The palette's Window colour first, then the bar colour around the tab row.
    dc.fillRect(client, palette().color(QPalette::Window));
    QRect tabs;
    for (int i = 0; i < count(); ++i)
        tabs = tabs.united(tabRect(i));
    const int h = tabs.height();
    const QColor back = toQColor(m_backColor == NoColor ? m_faceColor : m_backColor);
    if (tabs.top() > client.top())
        dc.fillRect(QRect(client.left(), client.top(), client.width(), tabs.top() - client.top()), back);
    // A 2-pixel strip left of the tabs, 2 pixels taller than the row.
    dc.fillRect(QRect(client.left(), client.top(), 2, h + 2), back);
    // The strip right of the tabs starts 2 pixels after their total width.
    const int right = client.left() + tabs.width() + 2;
    if (right <= client.right())
        dc.fillRect(QRect(right, client.top(), client.right() - right + 1, h + 2), back);
}

void CColorTabCtrl::PaintPageFrame(QPainter& dc, const QRect& r) {
    const COLORREF face = GetTabFaceColor(false);
    // Light edges are the face colour times 1.5 and dark edges times 0.75.
    corvanta::draw3dRect(&dc, r, toQColor(ScaleColorUp(face, 1.5)), toQColor(ScaleColorDown(face, 0.75)));
}

void CColorTabCtrl::PaintTabEdges(QPainter& dc, const QRect& r, bool selected) {
    const COLORREF face = GetTabFaceColor(selected);
    const QColor light = toQColor(ScaleColorUp(face, 1.5));
    const QColor dark = toQColor(ScaleColorDown(face, 0.75));
    if (selected) {
        // The selected tab has light left and top edges and a dark right edge, with no bottom
        // edge, so that it opens into the page.
        dc.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), light);
        dc.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
        dc.fillRect(QRect(r.right(), r.top(), 1, r.height() - 1), dark);
    } else {
        // An unselected tab has dark lines one pixel left of its rectangle and on its right
        // column.
        dc.fillRect(QRect(r.left() - 1, r.top(), 1, r.height()), dark);
        dc.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    }
}

void CColorTabCtrl::DrawItem(QPainter& dc, int index, QRect r, bool selected) {
    // The selected face stops 1 pixel short. An unselected face reaches 2 pixels lower, over the
    // frame line.
    if (selected)
        r.setBottom(r.bottom() - 1);
    else
        r.setBottom(r.bottom() + 2);
    dc.fillRect(r, toQColor(GetTabFaceColor(selected)));
    // The label is inset 3 pixels, or 4 pixels from the top when selected.
    QRect text = r.adjusted(3, selected ? 4 : 3, 0, 0);
    const QIcon icon = tabIcon(index);
    if (!icon.isNull()) {
        // The icon is 16 by 16 at the label's corner, and the text then starts 19 pixels further
        // right.
        icon.paint(&dc, QRect(text.topLeft(), QSize(kImageWidth, kImageWidth)));
        text.setLeft(text.left() + kImageAdvance);
    }
    text.setRight(text.right() - 3);
    dc.setFont(font());
    dc.setPen(toQColor(GetTabLabelColor(selected)));
    // No mnemonic processing: "&" in a device name shows as it is.
    dc.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                FitTextToWidth(dc.fontMetrics(), tabText(index), text.width()));
}

void CColorTabCtrl::paintEvent(QPaintEvent* event) {
    if (m_drawMode == 0) {
        QTabBar::paintEvent(event);
        return;
    }
    QPainter dc(this);
    EraseBackground(dc);
    const int current = currentIndex();
    if (m_drawMode == 1) {
        for (int i = 0; i < count(); ++i)
            DrawItem(dc, i, tabRect(i), i == current);
        return;
    }
    QRect frame = rect();
    // 2 pixels above the row's bottom, so the frame meets the tabs.
    frame.setTop(displayTop() - 2);
    PaintPageFrame(dc, frame);
    // Unselected tabs are drawn first, each shortened by 2 pixels. The selected tab is drawn last,
    // raised and lengthened by 2 pixels, so it covers its neighbours and the frame line.
    for (int i = count() - 1; i >= 0; --i) {
        if (i == current)
            continue;
        QRect r = tabRect(i);
        r.setBottom(r.bottom() - 2);
        DrawItem(dc, i, r, false);
        PaintTabEdges(dc, r, false);
    }
    // currentIndex is -1 when the bar has no tabs.
    if (current >= 0) {
        const QRect r = tabRect(current).adjusted(0, -2, 0, 2);
        DrawItem(dc, current, r, true);
        PaintTabEdges(dc, r, true);
    }
}
