/*
 * Loads bitmaps from the current resource bundle into image lists, turning one key colour
 * transparent. Fixed ranges of signal and condition pictures are added in index order, so each
 * picture's list index follows from its bitmap number.
 */
#include "shell/BundleImages.h"

#include "controls/ImageList.h"
#include "resources/Resources.h"

#include <QImage>

namespace corvanta::shell {

void addBundleImage(ImageList& list, unsigned id, COLORREF mask) {
    QImage image = resources::loadImage(id).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        image = QImage(list.imageSize().isValid() ? list.imageSize() : QSize(1, 1), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    // Only the RGB bits are compared, so a pixel of the mask colour matches whatever its alpha.
    // Matching pixels are set to 0, which is fully transparent.
    const QRgb clear = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask)) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == clear)
                image.setPixel(x, y, 0);
    list.add(image);
}

void addSignalImages(ImageList& list) {
    addBundleImage(list, 8000);
    for (unsigned id = 151; id <= 164; ++id)
        addBundleImage(list, id);
}

void addConditionImages(ImageList& list) {
    for (unsigned id = 1003; id <= 1011; ++id)
        addBundleImage(list, id);
}

} // namespace corvanta::shell
