/*
 * Paints a push button flat with rounded corners. Its face is a vertical gradient image built at
 * the widget's size, behind a shadow and outline pair and, while hovered or focused, an inset
 * inner frame. createFace rebuilds the face and the corner mask whenever the size changes, both on
 * resize and before each paint. Enter, leave and move events keep the hover flag that picks the
 * inner frame's colour. The caption is drawn either as text, embossed when disabled and split at
 * its first newline, or as an image from the image list chosen from the caption.
 */
#include "controls/FlatButton.h"

#include "controls/FillGradientRect.h"
#include "controls/ImageList.h"
#include "controls/SystemColors.h"
#include "controls/TextNumber.h"
#include "text/ColorRefQt.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyle>

using corvanta::toQColor;

namespace {

// The caption rectangle is inset by this amount only when the inner frame is drawn.
constexpr int kEdge = 2; // the desktop's 3-D edge, by which the inner frame is inset

// A rectangle with its four corner pixels cut away: the 2x2 rounded corners of the button.
QRegion roundedRegion(const QRect& r) {
    QRegion region(r);
    // Setting this as the widget mask makes the four corner pixels transparent, matching
    // roundRect, which never paints them.
    region -= QRegion(r.left(), r.top(), 1, 1);
    region -= QRegion(r.right(), r.top(), 1, 1);
    region -= QRegion(r.left(), r.bottom(), 1, 1);
    region -= QRegion(r.right(), r.bottom(), 1, 1);
    return region;
}

// A rounded outline (2x2 corners) drawn inside the rectangle, filled with the brush.
void roundRect(QPainter& dc, const QRect& r, const QColor& pen, const QBrush& brush) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The fill is inset by one pixel and the lines stop one short of each end, so the corner
    // pixels are never painted.
    dc.fillRect(r.adjusted(1, 1, -1, -1), brush);
    dc.setPen(pen);
    dc.drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    dc.drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    dc.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    dc.drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
}

// Disabled text, embossed: once one pixel right and down in the highlight colour, once in place
// in the shadow colour.
void drawEmbossed(QPainter& dc, const QRect& r, int flags, const QString& text) {
    dc.setPen(toQColor(corvanta::systemColor(corvanta::SystemColor::ButtonHighlight)));
    // The highlight copy is drawn first, so the shadow copy in place lies over it.
    dc.drawText(r.translated(1, 1), flags, text);
    dc.setPen(toQColor(corvanta::systemColor(corvanta::SystemColor::ButtonShadow)));
    dc.drawText(r, flags, text);
}

} // namespace

CFlatButton::CFlatButton(QWidget* parent) : QPushButton(parent) {
    // Tracking delivers moves without a pressed button, which mouseMoveEvent needs to detect
    // hovering.
    setMouseTracking(true);
}

CFlatButton::CFlatButton(const QString& caption, QWidget* parent) : CFlatButton(parent) {
    setText(caption);
}

CFlatButton::~CFlatButton() = default;

void CFlatButton::setFaceMode(int mode) {
    m_faceMode = mode;
    update();
}

void CFlatButton::setImageList(const corvanta::ImageList* list) {
    m_imageList = list;
    update();
}

void CFlatButton::createFace() {
    const QRect client = rect();
    // Returning here leaves m_faceBitmap null, and DrawItem then fills with plain white.
    if (client.isEmpty())
        return; // a zero-sized button gets its face when it first has a size
    // An unchanged size keeps the cached face and the mask, so paint events cost no rebuild.
    if (!m_faceBitmap.isNull() && m_faceBitmap.size() == client.size())
        return;
    setMask(roundedRegion(client));
    m_faceBitmap = QImage(client.size(), QImage::Format_RGB32);
    m_faceBitmap.fill(Qt::white);
    QPainter dc(&m_faceBitmap);
    // The face runs from white at the top to FaceBottomColor at the bottom, one line per pixel
    // row.
    FillGradientRect(&dc, QRect(QPoint(0, 0), client.size()), 0xFFFFFF, FaceBottomColor, true);
}

void CFlatButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // The face follows the size: a button laid out anew must not show a tiled face.
    createFace();
}

void CFlatButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    m_tracking = true;
    // The repaint happens only when the hover state actually changes.
    if (!m_hover) {
        m_hover = true;
        update();
    }
}

void CFlatButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    m_hover = false;
    m_tracking = false;
    update();
}

void CFlatButton::mouseMoveEvent(QMouseEvent* event) {
    // A move inside without an enter (the button appeared under the mouse) counts as hovering.
    if (!m_tracking && rect().contains(event->position().toPoint())) {
        // Setting m_tracking keeps this branch from firing again on every later move.
        m_tracking = true;
        m_hover = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CFlatButton::paintEvent(QPaintEvent*) {
    createFace();
    QPainter dc(this);
    DrawItem(dc, rect());
}

void CFlatButton::DrawItem(QPainter& dc, const QRect& itemRect) {
    m_focused = hasFocus();
    m_emphasised = m_focused || isDown() || isDefault();

    // The face is used as a texture brush aligned with the widget, so each fill shows the gradient
    // rows at their own height.
    const QBrush face = m_faceBitmap.isNull() ? QBrush(Qt::white) : QBrush(m_faceBitmap);
    QRect r = itemRect;
    roundRect(dc, r, toQColor(corvanta::systemColor(corvanta::SystemColor::ButtonShadow)), face);
    // The outline is one pixel smaller at the right and bottom, leaving the shadow colour visible
    // along those two edges.
    roundRect(dc, r.adjusted(0, 0, -1, -1), toQColor(OutlineColor), face);
    if (m_focused || m_hover) {
        r.adjust(kEdge, kEdge, -kEdge, -kEdge);
        // Hover takes precedence over focus for the inner frame's colour.
        roundRect(dc, r, toQColor(m_hover ? HoverColor : FocusColor), face);
    }
    // An empty caption draws nothing further, which also means no image in image mode, since the
    // image index comes from the caption.
    if (text().isEmpty())
        return;
    drawCaption(dc, r, isEnabled());
}

void CFlatButton::drawCaption(QPainter& dc, QRect r, bool enabled) {
    dc.setFont(font());
    const QString caption = text();
    if (m_faceMode == FaceCaption) {
        const int newline = static_cast<int>(caption.indexOf(u'\n'));
        const int lineHeight = dc.fontMetrics().height();
        if (enabled) {
            dc.setPen(toQColor(corvanta::systemColor(corvanta::SystemColor::ButtonText)));
            if (newline < 0) {
                dc.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
            } else {
                if (r.height() > 2 * lineHeight)
                    r.setTop(r.top() + (r.height() - 2 * lineHeight) / 2);
                dc.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, caption);
            }
        } else if (newline < 0) {
            drawEmbossed(dc, r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
        } else {
            // Example: r top 0 and height 30 give middle 15, upper 0..14 bottom-aligned and lower
            // 15..29 top-aligned. All text after the first newline goes into the lower half.
            const int middle = r.top() + r.height() / 2;
            const QRect upper(r.left(), r.top(), r.width(), middle - r.top());
            const QRect lower(r.left(), middle, r.width(), r.bottom() - middle + 1);
            drawEmbossed(dc, upper, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextShowMnemonic, caption.left(newline));
            drawEmbossed(dc, lower, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, caption.mid(newline + 1));
        }
        return;
    }
    // An image is drawn only in image mode with a non-empty list. It is centred on r, and its
    // index comes from leadingInt of the caption. Other face modes draw no caption at all.
    if (m_faceMode == FaceImage && m_imageList != nullptr && m_imageList->count() > 0) {
        const QSize size = m_imageList->imageSize();
        const QPoint at(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2);
        m_imageList->draw(&dc, corvanta::leadingInt(caption), at, !enabled);
    }
}
