/*
 * A QSlider drawn with pictures: a channel image is composed once per size into a backing bitmap,
 * and a thumb image is placed from the value. SetBitmaps or SetBitmapImages loads the thumbs and
 * flags, then calls buildChannel. resizeEvent rebuilds the channel, because ThumbRect and
 * PositionAt both measure against m_client, which buildChannel sets. ThumbRect maps the value to
 * pixels and PositionAt maps pixels back, so dragging and drawing agree. The mouse and key
 * handlers change QSlider's value and emit released() when a change ends.
 */
#include "kit/pages/BitmapSlider.h"

#include "controls/FillGradientRect.h"
#include "resources/Resources.h"
#include "text/ColorRefQt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

CBitmapSlider::CBitmapSlider(QWidget* parent) : CBitmapSlider(Qt::Horizontal, parent) {}

CBitmapSlider::CBitmapSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Until the first buildChannel, the client is the widget's initial rect, so ThumbRect has a
    // box to work from.
    m_client = rect();
}

CBitmapSlider::~CBitmapSlider() = default;

bool CBitmapSlider::SetBitmaps(unsigned int channelId, unsigned int thumbId, unsigned int pressedThumbId,
                               unsigned int flags) {
    using corvanta::resources::loadImage;
    return SetBitmapImages(channelId != 0 ? loadImage(channelId) : QImage(), loadImage(thumbId),
                           pressedThumbId != 0 ? loadImage(pressedThumbId) : QImage(), flags);
}

bool CBitmapSlider::SetBitmapImages(const QImage& channel, const QImage& thumb, const QImage& pressedThumb,
                                    unsigned int flags) {
    // Orientation is read only here, so a later setOrientation takes effect only after the next
    // SetBitmapImages.
    m_vertical = orientation() == Qt::Vertical;
    m_tooltip = (flags & (Tooltip | TooltipFollowsThumb)) != 0;
    m_tooltipFollows = (flags & TooltipFollowsThumb) != 0;
    m_flags = flags;
    m_track = channel;
    // Only the thumb's load decides the result. A pressed thumb that fails to load stays null, and
    // paintEvent then keeps using the normal thumb.
    m_pressedThumb.LoadWithCornerColor(pressedThumb);
    const bool ok = m_thumb.LoadWithCornerColor(thumb);
    buildChannel();
    update();
    return ok;
}

void CBitmapSlider::SetSliderPos(int position) {
    setValue(position);
    update();
}

QString CBitmapSlider::GetTooltipText() const {
    return QString::number(value());
}

// ---- The channel ---------------------------------------------------------------------------------

void CBitmapSlider::drawScale(QImage& picture) {
    QPainter dc(&picture);
    const QRect r = picture.rect();
    dc.setPen(corvanta::toQColor(ScaleColor));
    dc.drawLine(r.left(), r.top(), r.right(), r.top());
    if (m_flags & HorizontalScale) {
        // The spacing is twenty steps over the width the thumb centre can cover. A 220-pixel
        // picture with a 20-pixel thumb gives a spacing of 10 and ticks at x = 10, 20, ... 210 (21
        // ticks), with the even ticks labelled 0, 10, ... 100.
        double spacing = (r.width() - m_thumb.Width()) * 0.05;
        if (spacing <= 0)
            spacing = 1;
        QFont small = font();
        // Labels take about half the picture's height, but never less than 8 pixels.
        small.setPixelSize(std::max(8, r.height() / 2 - 1));
        dc.setFont(small);
        const QFontMetrics fm(small);
        int tick = 0;
        for (double x = r.left() + m_thumb.Width() / 2; x < r.right() + 1; x += spacing, ++tick) {
            const int xi = static_cast<int>(x);
            // Even ticks are a third of the height and carry a label; odd ticks are a fifth of the
            // height and carry none.
            const bool even = tick % 2 == 0;
            dc.setPen(corvanta::toQColor(ScaleColor));
            dc.drawLine(xi, r.top(), xi, r.top() + r.height() / (even ? 3 : 5));
            if (!even)
                continue;
            const QString label = QString::number(tick * 5);
            const int w = fm.horizontalAdvance(label);
            int left = xi - w / 2;
            // A label that would run past the right edge is pulled back so it ends on that edge.
            if (left + w > r.right() + 1)
                left = r.right() + 1 - w;
            dc.setPen(Qt::black);
            dc.drawText(QPoint(left, r.bottom() - fm.descent()), label);
        }
    }
    if (m_flags & VerticalScale) {
        // Ten steps over the height the thumb does not cover, at least one pixel so the loop
        // advances. The lines cover the right quarter of the width.
        const int spacing = std::max(1, (r.height() - m_thumb.Height()) / 10);
        dc.setPen(corvanta::toQColor(ScaleColor));
        for (int y = r.top() + m_thumb.Height() / 2; y < r.bottom() + 1; y += spacing)
            dc.drawLine(r.right() - r.width() / 4, y, r.right(), y);
    }
}

void CBitmapSlider::buildChannel() {
    // The client is re-read from the widget each time, so a drawn channel does not shrink by two
    // more pixels on every rebuild.
    m_client = rect();
    m_channel.Create(m_client.size());
    QImage& canvas = m_channel.Canvas();
    {
        QPainter dc(&canvas);
        // The whole slider gets the gradient first, and the picture is drawn over it afterwards.
        FillGradientRect(&dc, canvas.rect(), CSliderChannelBitmap::TopColor, CSliderChannelBitmap::BottomColor, true);
    }
    QImage picture = m_track;
    if (picture.isNull()) {
        // Drawn: the slider keeps a client one pixel shorter at the top and at the bottom.
        m_client.adjust(0, 1, 0, -1);
        // The picture is at least 1×1, so a very small slider still has a valid image to paint on.
        picture = QImage(m_client.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        {
            QPainter dc(&picture);
            FillGradientRect(&dc, picture.rect(), CSliderChannelBitmap::TopColor, CSliderChannelBitmap::BottomColor,
                             true);
        }
        drawScale(picture);
    }
    int x = 0;
    int y = 0;
    // The three centring flags are tried in this order and only the first one set applies. With
    // none set, the picture starts at the client's top-left.
    if (m_flags & CentreInClient) {
        x = (m_client.width() - picture.width()) / 2;
        y = (m_client.height() - picture.height()) / 2;
    } else if (m_flags & CentreInThumbHeight) {
        x = (m_client.width() - picture.width()) / 2;
        y = (m_thumb.Height() - picture.height()) / 2;
    } else if (m_flags & CentreInThumbWidth) {
        x = (m_thumb.Width() - picture.width()) / 2;
        y = (m_client.height() - picture.height()) / 2;
    }
    // OffsetX puts the picture where the thumb's left edge sits at the start of travel: a 20-pixel
    // thumb gives x = 13 − 10 = 3.
    if (m_flags & OffsetX)
        x = ThumbInset - m_thumb.Width() / 2;
    if (m_flags & OffsetY)
        y = ThumbInset - m_thumb.Height() / 2;
    QSize target = picture.size();
    // The scale flags stretch the picture along the slider. With OffsetX the same margin is left
    // at both ends, so a 200-pixel client with x = 3 gets a 194-pixel picture.
    if (m_flags & HorizontalScale)
        target.setWidth(m_client.width() - ((m_flags & OffsetX) ? 2 * x : 0));
    if (m_flags & VerticalScale)
        target.setHeight(m_client.height() - ((m_flags & OffsetY) ? 2 * y : 0));
    QPainter dc(&canvas);
    dc.drawImage(QRect(QPoint(m_client.left() + x, m_client.top() + y), target), picture);
}

void CBitmapSlider::resizeEvent(QResizeEvent* event) {
    QSlider::resizeEvent(event);
    // The channel bitmap is sized to the widget, so it is rebuilt on every size change.
    buildChannel();
}

// ---- The thumb -----------------------------------------------------------------------------------

QRect CBitmapSlider::ThumbRect() const {
    // An empty range puts the thumb at the start. Example: 200 pixels wide, range 0–100, value 50,
    // 20-pixel thumb gives travel 200 − 26 − 1 = 173. Then 173 × 0.5 truncates to 86, left = 86 −
    // 10 + 13 = 89, and the centre sits at 99.
    const int span = maximum() - minimum();
    const double fraction = span > 0 ? static_cast<double>(value() - minimum()) / span : 0.0;
    const QSize thumb(m_thumb.Width(), m_thumb.Height());
    if (m_vertical) {
        const int top = m_client.top() + static_cast<int>((m_client.height() - 2 * ThumbInset - 1) * fraction) -
                        thumb.height() / 2 + ThumbInset;
        return {QPoint(m_client.left() + (m_client.width() - thumb.width()) / 2, top), thumb};
    }
    const int left = m_client.left() + static_cast<int>((m_client.width() - 2 * ThumbInset - 1) * fraction) -
                     thumb.width() / 2 + ThumbInset;
    return {QPoint(left, m_client.top() + (m_client.height() - thumb.height()) / 2), thumb};
}

int CBitmapSlider::PositionAt(const QPoint& point) const {
    // The inverse of ThumbRect. On that slider, x = 99 gives along = 86, and 86 / 173 ≈ 0.497
    // rounds to value 50. Points outside the travel clamp to the ends of the range.
    const int length = (m_vertical ? m_client.height() : m_client.width()) - 2 * ThumbInset - 1;
    const int along = (m_vertical ? point.y() - m_client.top() : point.x() - m_client.left()) - ThumbInset;
    if (length <= 0)
        return minimum();
    const double fraction = std::clamp(static_cast<double>(along) / length, 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(fraction * (maximum() - minimum())));
}

void CBitmapSlider::paintEvent(QPaintEvent* event) {
    QPainter dc(this);
    const QRect clip = event->rect();
    // Only the invalidated part of the prebuilt channel is copied.
    if (!m_channel.IsNull())
        dc.drawImage(clip.topLeft(), m_channel.Image(), clip);
    // The pressed picture is used only while dragging, and only if one was loaded.
    const CMaskedBitmap& thumb = (m_dragging && !m_pressedThumb.IsNull()) ? m_pressedThumb : m_thumb;
    if (!thumb.IsNull()) {
        if (isEnabled())
            thumb.Draw(dc, ThumbRect().topLeft());
        else
            thumb.DrawEmbossed(dc, ThumbRect().topLeft());
    }
    if (hasFocus()) {
        dc.setPen(QPen(Qt::white, 1, Qt::DotLine));
        dc.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---- Input ---------------------------------------------------------------------------------------

void CBitmapSlider::showTooltip() {
    if (!m_tooltip)
        return;
    const QRect thumb = ThumbRect();
    QToolTip::showText(mapToGlobal(QPoint(thumb.left(), thumb.bottom() + 1)), GetTooltipText(), this);
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so they reach the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_mouseDown = true;
    const QPoint p = event->position().toPoint();
    const QRect thumb = ThumbRect();
    if (thumb.contains(p)) {
        m_dragging = true;
        const QPoint centre = thumb.center();
        // The grab offset is the press's distance from the thumb centre along the slider.
        // mouseMoveEvent subtracts it, so the thumb keeps its place under the cursor instead of
        // jumping to centre on it.
        m_grabOffset = m_vertical ? p.y() - centre.y() : p.x() - centre.x();
        // setSliderDown marks the drag to QSlider, which emits sliderPressed; the release clears
        // it again.
        setSliderDown(true);
        showTooltip();
    } else {
        // Beside the thumb: one page towards the press.
        const int towards = PositionAt(p);
        // The page step goes in the direction of the value that the pressed point stands for.
        triggerAction(towards > value() ? SliderPageStepAdd : SliderPageStepSub);
    }
    update();
    event->accept();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint() - (m_vertical ? QPoint(0, m_grabOffset) : QPoint(m_grabOffset, 0));
    const QRect before = ThumbRect();
    setSliderPosition(PositionAt(p));
    // Only the old and new thumb areas are repainted.
    update(before.united(ThumbRect()));
    if (m_tooltipFollows || m_tooltip)
        showTooltip();
    event->accept();
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a press that this slider accepted is passed on.
    if (event->button() != Qt::LeftButton || !m_mouseDown) {
        event->ignore();
        return;
    }
    if (m_dragging && m_tooltip)
        QToolTip::hideText();
    const bool wasDragging = m_dragging;
    m_mouseDown = false;
    m_dragging = false;
    if (wasDragging)
        setSliderDown(false);
    update();
    event->accept();
    // released() follows a page-step press as well as a drag.
    Q_EMIT released();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
    const int before = value();
    QSlider::keyPressEvent(event);
    update();
    // Only a key that changed the value counts as the end of a change.
    if (value() != before)
        Q_EMIT released();
}

void CBitmapSlider::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the page the slider sits on, never the slider.
    event->ignore();
}
