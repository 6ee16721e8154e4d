/*
 * Loads pictures from a device's language bundle, or from the program's resources without one, and
 * builds 20 x 20 image lists with white made transparent.
 */
#include "kit/pages/PagePictures.h"

#include "kit/pages/SliderBitmaps.h"
#include "resources/LanguageBundle.h"
#include "resources/Resources.h"

namespace corvanta {

QImage bundlePicture(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int id) {
    if (bundle)
        return bundle->image(id);
    return resources::loadImage(id);
}

ImageList maskedPictures(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int firstId, int count) {
    ImageList list(QSize(20, 20));
    for (int n = 0; n < count; ++n) {
        // White is the pictures' transparent colour.
        CMaskedBitmap masked;
        masked.Load(bundlePicture(bundle, firstId + static_cast<unsigned>(n)), 0xFFFFFF);
        QImage image = masked.Picture();
        // A missing picture becomes a transparent 20 x 20 image, so picture firstId + n still sits
        // at index n.
        if (image.isNull()) {
            image = QImage(20, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        list.add(image);
    }
    return list;
}

} // namespace corvanta
