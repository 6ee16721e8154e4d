/*
 * Paints a push button entirely by itself, in one of several looks chosen by a kind. SetButtonKind
 * and SetTextStyle turn the kind and text style into flags that the painting and input code read.
 * paintEvent draws the background, picture, check mark, arrow and text in that order; each step
 * returns the x where the next one starts, and then come the focus and default-button frames.
 * Clicks update the checked state in the release handlers, before QPushButton emits clicked(). A
 * press on the right part of a split button is remembered until the release or until the mouse
 * leaves.
 */
#include "kit/pages/GradientButton.h"

#include "controls/SystemColors.h"
#include "kit/pages/SliderBitmaps.h"
#include "resources/Resources.h"
#include "text/ColorRefQt.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

namespace {

// Only kinds whose value lies from KindToggle through KindRadio in the enum keep a checked state;
// SetChecked and clicks leave the others unchecked.
bool keepsCheckedState(int kind) {
    return kind >= CGradientButton::KindToggle && kind <= CGradientButton::KindRadio;
}

bool isMarkKind(int kind) {
    return kind == CGradientButton::KindCheckBox || kind == CGradientButton::KindRadio;
}

// Disabled text: once in the highlight colour one pixel right and down, then in the grey-text
// colour on top.
void drawEmbossedText(QPainter& dc, const QRect& r, int flags, const QString& text) {
    dc.setPen(toQColor(systemColor(SystemColor::ButtonHighlight)));
    dc.drawText(r.translated(1, 1), flags, text);
    dc.setPen(toQColor(systemColor(SystemColor::ButtonShadow)));
    dc.drawText(r, flags, text);
}

} // namespace

CGradientButton::CGradientButton(QWidget* parent) : QPushButton(parent) {
    setMouseTracking(true);
    m_textColor = systemColor(SystemColor::ButtonText);
    // Going through the setters makes the flags match the initial kind and text style from the
    // start.
    SetButtonKind(KindPush);
    SetTextStyle(TextCentred);
}

CGradientButton::CGradientButton(const QString& text, QWidget* parent) : CGradientButton(parent) {
    setText(text);
}

CGradientButton::~CGradientButton() = default;

void CGradientButton::SetButtonKind(int kind) {
    // Every look flag is cleared first, so each kind sets only its own; a kind outside 0 to
    // KindHyperlink leaves m_kind and the checked state as they were.
    m_flatLook = m_hoverTracked = m_arrow = m_split = m_hyperlink = false;
    if (kind < 0 || kind > KindHyperlink)
        return;
    m_kind = kind;
    switch (kind) {
    case KindFlat:
        m_flatLook = true;
        break;
    case KindHoverPush:
        m_hoverTracked = true;
        break;
    case KindArrow:
        m_arrow = true;
        break;
    case KindHoverArrow:
        m_arrow = m_hoverTracked = true;
        break;
    case KindSplit:
        m_split = true;
        break;
    case KindHoverSplit:
        m_split = m_hoverTracked = true;
        break;
    case KindHoverToggle:
        m_hoverTracked = true;
        break;
    case KindHyperlink:
        m_hyperlink = true;
        break;
    default:
        break;
    }
    // Changing to any kind but the two toggles drops the checked state, so a check box or radio
    // starts unchecked.
    if (kind != KindToggle && kind != KindHoverToggle)
        m_checked = false;
    setCursor(m_hyperlink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void CGradientButton::SetTextStyle(int style) {
    m_textShown = m_textCentred = m_textWrapped = false;
    if (style < 0 || style > TextWrapped)
        return;
    m_textStyle = style;
    // TextLeft is shown but neither centred nor wrapped, so drawText draws it as a single
    // left-aligned line.
    m_textShown = style != TextNone;
    m_textCentred = style == TextCentred;
    m_textWrapped = style == TextWrapped;
    update();
}

void CGradientButton::SetFocusStyle(int style) {
    m_focusStyle = style;
    update();
}

void CGradientButton::SetBitmap(unsigned int resourceId, corvanta::COLORREF transparent) {
    m_bitmapId = resourceId;
    m_transparent = transparent;
    // Id 0 clears the picture.
    SetBitmapImage(resourceId != 0 ? corvanta::resources::loadImage(resourceId) : QImage(), transparent);
}

void CGradientButton::SetBitmapImage(const QImage& image, corvanta::COLORREF transparent) {
    m_transparent = transparent;
    m_bitmap = image;
    update();
}

void CGradientButton::SetChecked(bool checked) {
    if (!keepsCheckedState(m_kind))
        return;
    m_checked = checked;
    update();
}

void CGradientButton::SetTextColor(corvanta::COLORREF colour) {
    m_textColor = colour;
    update();
}

void CGradientButton::SetDefaultButton(bool on) {
    m_defaultButton = on;
    update();
}

QSize CGradientButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Worked example: a 60-pixel text, a 16 x 16 picture and a check box give 60 + 16 = 76, then
    // 97 and 117 wide; the height is the larger of the font height plus 10 and 22.
    int w = fm.horizontalAdvance(text()) + 16;
    if (!m_bitmap.isNull())
        w += m_bitmap.width() + 5;
    if (isMarkKind(m_kind))
        w += 20;
    if (m_arrow || m_split)
        w += 14;
    return {w, std::max(fm.height() + 10, m_bitmap.height() + 6)};
}

// ---- Input ---------------------------------------------------------------------------------------

void CGradientButton::applyClickToCheckState() {
    // A click on a checked radio leaves it checked; toggles and check boxes flip.
    if (m_kind == KindRadio)
        m_checked = true;
    else if (keepsCheckedState(m_kind))
        m_checked = !m_checked;
}

void CGradientButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_split)
        m_dropDownPressed = event->position().x() >= width() - SplitHitWidth;
    QPushButton::mousePressEvent(event);
    update();
}

void CGradientButton::mouseReleaseEvent(QMouseEvent* event) {
    // The state changes before clicked() so that a page reading it there sees the new one.
    if (event->button() == Qt::LeftButton && isDown() && rect().contains(event->position().toPoint()))
        applyClickToCheckState();
    QPushButton::mouseReleaseEvent(event);
    // The flag is cleared only after the base handler, so it still holds while clicked() is
    // handled.
    m_dropDownPressed = false;
    update();
}

void CGradientButton::keyReleaseEvent(QKeyEvent* event) {
    // Space released on a pressed button is a keyboard click; auto-repeats are skipped so holding
    // space does not flip the state again.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown())
        applyClickToCheckState();
    QPushButton::keyReleaseEvent(event);
}

void CGradientButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // Only hover kinds track the mouse, and they repaint only when it first comes in.
    if (m_hoverTracked && !m_mouseInside) {
        m_mouseInside = true;
        update();
    }
}

void CGradientButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    m_mouseInside = false;
    m_dropDownPressed = false;
    update();
}

void CGradientButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    update();
}

void CGradientButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    update();
}

// ---- Painting ------------------------------------------------------------------------------------

void CGradientButton::drawBackground(QPainter& dc, bool pressed) {
    // Check boxes, radios, flat buttons and hyperlinks draw no background, so the page behind them
    // shows through.
    if (isMarkKind(m_kind) || m_flatLook || m_hyperlink)
        return;
    const QRect r = rect();
    // An unchecked hover kind is bare until the mouse is over it, then gets a one-pixel frame,
    // raised or sunken when pressed; a checked one falls through to the styled panel.
    if (m_hoverTracked && !m_checked) {
        if (!m_mouseInside)
            return;
        dc.fillRect(r, toQColor(systemColor(SystemColor::ButtonFace)));
        const QColor light = toQColor(systemColor(SystemColor::ButtonHighlight));
        const QColor dark = toQColor(systemColor(SystemColor::ButtonShadow));
        const QColor topLeft = pressed ? dark : light;
        const QColor bottomRight = pressed ? light : dark;
        dc.setPen(topLeft);
        dc.drawLine(r.topLeft(), r.topRight());
        dc.drawLine(r.topLeft(), r.bottomLeft());
        dc.setPen(bottomRight);
        dc.drawLine(r.bottomLeft(), r.bottomRight());
        dc.drawLine(r.topRight(), r.bottomRight());
        return;
    }
    QStyleOptionButton option;
    option.initFrom(this);
    option.features = QStyleOptionButton::None;
    if (m_checked)
        option.state |= QStyle::State_On;
    // A split button never sinks as a whole; only its drop-down part is drawn sunken, below.
    if (pressed && !m_split)
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &dc, this);
    if (m_split && m_dropDownPressed && isDown()) {
        QStyleOptionButton part = option;
        part.rect = QRect(r.right() - SplitDrawWidth + 1, r.top(), SplitDrawWidth, r.height() - 1);
        part.state |= QStyle::State_Sunken | QStyle::State_On;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &part, &dc, this);
    }
}

int CGradientButton::drawBitmap(QPainter& dc, bool pressed) {
    if (m_bitmap.isNull())
        return 0;
    CMaskedBitmap picture;
    picture.Load(m_bitmap, m_transparent);
    int x = 5;
    // Without text, and for kinds other than marks, the picture is centred: a 16-pixel picture on
    // a 40-pixel button goes at x 12; otherwise it sits at x 5.
    if (!m_textShown && !isMarkKind(m_kind))
        x = (width() - picture.Width()) / 2;
    int y = (height() - picture.Height()) / 2;
    // Pressed content moves one pixel right and down, except on flat buttons, hyperlinks, marks
    // and a pressed drop-down part.
    if (pressed && !isMarkKind(m_kind) && !m_flatLook && !m_hyperlink && !m_dropDownPressed) {
        ++x;
        ++y;
    }
    if (isEnabled())
        picture.Draw(dc, QPoint(x, y));
    else
        picture.DrawEmbossed(dc, QPoint(x, y));
    // The picture's right edge is where the next step starts; 0 without a picture, so the mark or
    // text starts at the left edge.
    return x + picture.Width();
}

int CGradientButton::drawMark(QPainter& dc, int left, bool pressed) {
    if (!isMarkKind(m_kind))
        return left;
    const int side = std::max(13, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this));
    // With no picture the mark sits at x 0, otherwise 5 pixels after the picture; its side is at
    // least 13.
    const int x = left == 0 ? 0 : left + 5;
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = QRect(x, (height() - side) / 2, side, side);
    option.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    if (pressed)
        option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(m_kind == KindRadio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                           &option, &dc, this);
    return x + side;
}

void CGradientButton::drawArrow(QPainter& dc, bool pressed) {
    if (!m_arrow && !m_split)
        return;
    const QRect r = rect();
    int x = r.right() + 1 - 10;
    int y = r.bottom() + 1 - 8;
    if (pressed && !m_dropDownPressed) {
        ++x;
        ++y;
    }
    dc.setPen(isEnabled() ? toQColor(systemColor(SystemColor::ButtonText))
                          : toQColor(systemColor(SystemColor::ButtonShadow)));
    // Rows of 5, 3 and 1 pixels.
    for (int row = 0; row < 3; ++row)
        dc.drawLine(x + row, y + row, x + 4 - row, y + row);
    // A split button gets an etched separator 15 pixels from its right edge, dark then light, 3
    // pixels short of the top and bottom; it is hidden while the drop-down part is pressed.
    if (m_split && !m_dropDownPressed) {
        const int sx = r.right() + 1 - 15;
        dc.setPen(toQColor(systemColor(SystemColor::ButtonShadow)));
        dc.drawLine(sx, r.top() + 3, sx, r.bottom() - 3);
        dc.setPen(toQColor(systemColor(SystemColor::ButtonHighlight)));
        dc.drawLine(sx + 1, r.top() + 3, sx + 1, r.bottom() - 3);
    }
}

QRect CGradientButton::drawText(QPainter& dc, int left, bool pressed) {
    QRect area(left, 0, width() - left, height());
    if (m_textStyle == TextLeft)
        area.setLeft(area.left() + 5);
    if (m_arrow)
        area.setRight(area.right() - 6);
    if (m_split)
        area.setRight(area.right() - 12);
    // The area is returned even when nothing is drawn, because paintEvent places the focus
    // rectangle from it.
    if (!m_textShown || area.width() <= 0 || text().isEmpty())
        return area;
    QFont f = font();
    if (m_hyperlink)
        f.setUnderline(true);
    dc.setFont(f);
    const QFontMetrics fm(f);
    int flags = Qt::TextShowMnemonic;
    QString shown = text();
    if (m_textWrapped) {
        flags |= Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignVCenter;
    } else {
        flags |= Qt::TextSingleLine | Qt::AlignVCenter | (m_textCentred ? Qt::AlignHCenter : Qt::AlignLeft);
        // A single line longer than the area is cut with a trailing ellipsis.
        shown = fm.elidedText(shown, Qt::ElideRight, area.width());
    }
    QRect textRect = area;
    if (pressed && !m_flatLook && !m_hyperlink && !isMarkKind(m_kind) && !m_dropDownPressed)
        textRect.translate(1, 1);
    if (!isEnabled()) {
        drawEmbossedText(dc, textRect, flags, shown);
    } else {
        // A hyperlink always uses HyperlinkColor, whatever SetTextColor gave.
        dc.setPen(toQColor(m_hyperlink ? HyperlinkColor : m_textColor));
        dc.drawText(textRect, flags, shown);
    }
    return area;
}

void CGradientButton::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    const bool pressed = isDown();
    drawBackground(dc, pressed);
    int left = drawBitmap(dc, pressed);
    left = drawMark(dc, left, pressed);
    drawArrow(dc, pressed);
    const QRect area = drawText(dc, left, pressed);

    // The focus rectangle runs from 4 pixels after the picture or mark to 4 pixels inside the text
    // area's right edge; flat and hover kinds get none, and a button too narrow for a valid
    // rectangle gets none either.
    if (m_focusStyle != FocusNone && hasFocus() && !m_flatLook && !m_hoverTracked) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(QPoint(left + 4, 4), QPoint(area.right() - 4, height() - 5));
        if (focus.rect.isValid())
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &dc, this);
    }
    const bool frameKind = m_kind == KindPush || m_kind == KindArrow || m_kind == KindSplit;
    // Push, arrow and split kinds that have the focus and are the default get a dark one-pixel
    // border, doubled inwards while pressed.
    if (frameKind && m_focusStyle == FocusRectAndDefault && hasFocus() && (m_defaultButton || isDefault())) {
        const QColor darkShadow(64, 64, 64);
        dc.setPen(darkShadow);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(rect().adjusted(0, 0, -1, -1));
        if (pressed)
            dc.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}
