/*
 * Draws an image button's rows into the shared memory bitmap: a title, an optional middle row with
 * up to two marker images and their coloured texts, and a bottom text. SetInfo stores the values
 * and returns 1 only when at least one of them differed from the stored value. DrawRows lays out
 * the rows at one line height each.
 */
#include "shell/RoundImageButton.h"

#include "controls/SystemColors.h"
#include "settings/MarkerImageList.h"
#include "text/ColorRefQt.h"

#include <QPainter>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

CRoundImageButton::CRoundImageButton(const QString& caption, QWidget* parent) : RoundButtonBase(parent) {
    setText(caption);
}

void CRoundImageButton::SetImageList(const corvanta::MarkerImageList* list) {
    m_images = list;
}

int CRoundImageButton::SetInfo(int leftImage, int rightImage, const QString& title, const QString& leftText,
                               const QString& rightText, const QString& bottomText, corvanta::COLORREF leftColour,
                               corvanta::COLORREF rightColour) {
    int changed = 0;
    // Each member is compared and assigned separately. One differing value is enough to return 1,
    // and an equal value leaves its member untouched.
    auto put = [&changed](auto& member, const auto& value) {
        if (member != value) {
            member = value;
            changed = 1;
        }
    };
    put(m_leftImage, leftImage);
    put(m_rightImage, rightImage);
    put(m_title, title);
    put(m_leftText, leftText);
    put(m_rightText, rightText);
    put(m_bottomText, bottomText);
    put(m_leftColour, leftColour);
    put(m_rightColour, rightColour);
    return changed;
}

void CRoundImageButton::DrawRows(QPainter& dc, const QRect& rect) {
    const int line = lineHeight();
    const QColor face = toQColor(systemColor(SystemColor::ButtonFace));
    const QColor shadow = toQColor(systemColor(SystemColor::ButtonShadow));
    const QColor text = toQColor(systemColor(SystemColor::ButtonText));
    // Image widths used for layout come from the first image in the list; with no list, or an
    // empty one, they count as 0.
    const QSize imageSize = m_images && m_images->count() > 0 ? m_images->image(0).size() : QSize(0, 0);

    // The title 2 pixels below the top.
    const QRect titleRow(rect.left() + 2, rect.top() + 2, rect.width() - 4, line);
    // The title and bottom rows invert their colours while the button is hovered.
    drawTextRow(dc, titleRow, m_title, Qt::AlignHCenter | Qt::AlignVCenter, text, shadow, isHovered());

    // The middle row, when there is an image: the two images and their texts.
    const bool hasMiddle = m_leftImage >= 0 || m_rightImage >= 0;
    // With neither image the middle row has height 0, so the bottom row follows directly under the
    // title.
    const QRect middle(rect.left() + 2, titleRow.bottom() + 1, rect.width() - 4, hasMiddle ? line : 0);
    if (hasMiddle)
        dc.fillRect(middle, face);
    // The horizontal middle of the button splits the row when both images are shown.
    const int half = rect.left() + rect.width() / 2;
    const auto drawImage = [&](int index, int x) {
        if (!m_images || index < 0)
            return;
        const QImage image = m_images->image(index);
        // The image is centred vertically in the middle row, and a null image at that index is
        // skipped.
        if (!image.isNull())
            dc.drawImage(QPoint(x, middle.top() + (middle.height() - image.height()) / 2), image);
    };
    if (m_leftImage >= 0) {
        drawImage(m_leftImage, rect.left() + 2);
        // The left text ends at the middle when a right image follows, otherwise at the right
        // edge; it starts two pixels after the image.
        const int right = m_rightImage >= 0 ? half : rect.right();
        const QRect leftRow(rect.left() + 2 + imageSize.width() + 2, middle.top(),
                            right - (rect.left() + 4 + imageSize.width()), middle.height());
        dc.setPen(toQColor(m_leftColour));
        dc.drawText(leftRow, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, m_leftText);
    }
    if (m_rightImage >= 0) {
        drawImage(m_rightImage, half + 2);
        const int left = m_leftImage >= 0 ? half + imageSize.width() + 2 : rect.left() + imageSize.width() + 2;
        const QRect rightRow(left, middle.top(), rect.right() - left, middle.height());
        dc.setPen(toQColor(m_rightColour));
        dc.drawText(rightRow, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, m_rightText);
    }

    // The bottom text, centred.
    const QRect bottomRow(rect.left() + 2, middle.top() + middle.height(), rect.width() - 4, line);
    drawTextRow(dc, bottomRow, m_bottomText, Qt::AlignHCenter | Qt::AlignBottom, Qt::black, face, isHovered());
}
