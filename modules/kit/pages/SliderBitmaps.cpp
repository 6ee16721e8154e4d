/*
 * Holds the pictures behind the drawn slider and buttons, each with its size cached at attach
 * time. CMaskedBitmap turns a picture and a key colour into a one-bit mask and an ARGB copy whose
 * left-out pixels are fully clear, so drawing is a plain drawImage. DrawEmbossed builds a stamp
 * from the copy's dark kept pixels and draws it twice in system colours. CSliderChannelBitmap
 * gives the slider a black canvas of at least 1x1 to paint its background into.
 */
#include "kit/pages/SliderBitmaps.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QPainter>

using corvanta::COLORREF;

void CSizedBitmap::Attach(const QImage& image) {
    // A null image gives a size of 0x0.
    m_image = image;
    m_width = image.width();
    m_height = image.height();
}

bool CMaskedBitmap::Load(const QImage& image, COLORREF transparent) {
    // A null image empties picture, mask and copy and returns false; the previous transparent
    // colour is kept.
    if (image.isNull()) {
        Attach(QImage());
        m_mask = QImage();
        m_picture = QImage();
        return false;
    }
    Attach(image);
    m_transparent = transparent;
    // Only the RGB part is compared; alpha is masked off on both sides.
    const QRgb key = corvanta::toQColor(transparent).rgb() & 0xFFFFFF;
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    m_mask = QImage(rgb.size(), QImage::Format_Mono);
    m_mask.setColor(0, qRgb(0, 0, 0));
    m_mask.setColor(1, qRgb(255, 255, 255));
    m_picture = rgb;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // A pixel is left out when its colour is the key or when it is already fully
            // transparent; mask index 1 marks it.
            const bool leftOut = (line[x] & 0xFFFFFF) == key || qAlpha(line[x]) == 0;
            m_mask.setPixel(x, y, leftOut ? 1 : 0);
            if (leftOut)
                out[x] = 0; // black and clear
        }
    }
    return true;
}

bool CMaskedBitmap::LoadWithCornerColor(const QImage& image) {
    // The corner pixel is read only from a non-null image; a null one goes to Load, which clears
    // everything and returns false.
    if (image.isNull())
        return Load(image, 0);
    return Load(image, corvanta::fromQColor(image.pixelColor(0, 0)));
}

void CMaskedBitmap::Draw(QPainter& dc, const QPoint& at) const {
    if (!m_picture.isNull())
        dc.drawImage(at, m_picture);
}

void CMaskedBitmap::DrawEmbossed(QPainter& dc, const QPoint& at) const {
    if (m_picture.isNull())
        return;
    // The one-bit copy: the kept pixels that are darker than middle grey.
    QImage stamp(m_picture.size(), QImage::Format_ARGB32);
    stamp.fill(Qt::transparent);
    for (int y = 0; y < stamp.height(); ++y)
        for (int x = 0; x < stamp.width(); ++x) {
            const QRgb p = m_picture.pixel(x, y);
            // Only kept pixels whose grey value is under 128 make the stamp.
            if (qAlpha(p) != 0 && qGray(p) < 128)
                stamp.setPixel(x, y, 0xFF000000);
        }
    // SourceIn keeps the stamp's alpha and takes the colour from the fill, giving a one-colour
    // copy of the stamp.
    auto tinted = [&stamp](const QColor& colour) {
        QImage out = stamp;
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), colour);
        return out;
    };
    // The highlight goes first, one pixel right and down, and the shadow is drawn over it, so the
    // shadow wins where the two overlap.
    dc.drawImage(at + QPoint(1, 1),
                 tinted(corvanta::toQColor(corvanta::systemColor(corvanta::SystemColor::ButtonHighlight))));
    dc.drawImage(at, tinted(corvanta::toQColor(corvanta::systemColor(corvanta::SystemColor::ButtonShadow))));
}

void CSliderChannelBitmap::Create(const QSize& size) {
    // Growing an empty size to 1x1 keeps the canvas non-null.
    QImage canvas(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    Attach(canvas);
}
