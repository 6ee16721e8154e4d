/*
 * Reads strings and pictures from the control block's hardware library when it has one, otherwise
 * from the program's resources. It builds 20 x 20 state picture lists with white masked out. list
 * splits a text into entries at each '|'.
 */
#include "kit/pages/PageResources.h"

#include "kit/pages/SliderBitmaps.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"

namespace corvanta::pageresources {

QString text(const SharedMemControlHandle* handle, unsigned int id) {
    // Both a block and a loaded library are needed; otherwise the program's own string with that
    // id is used.
    if (handle != nullptr && handle->hinstHardWareLibrary)
        return QString::fromStdString(handle->hinstHardWareLibrary->loadString(id));
    return QString::fromStdString(resources::loadString(id));
}

QStringList list(const SharedMemControlHandle* handle, unsigned int id) {
    // E.g. "a|b|c" gives three entries; two adjacent bars give an empty entry between them.
    return text(handle, id).split(QLatin1Char('|'));
}

QImage picture(const SharedMemControlHandle* handle, unsigned int id) {
    if (handle != nullptr && handle->hinstHardWareLibrary)
        return handle->hinstHardWareLibrary->image(id);
    return resources::loadImage(id);
}

ImageList statePictures(const SharedMemControlHandle* handle, unsigned int firstId, int count) {
    ImageList images(QSize(20, 20));
    for (int n = 0; n < count; ++n) {
        // White is the pictures' transparent colour.
        CMaskedBitmap masked;
        masked.Load(picture(handle, firstId + static_cast<unsigned>(n)), 0xFFFFFF);
        QImage image = masked.Picture();
        // A missing picture becomes a transparent blank, so picture firstId + n stays at index n.
        if (image.isNull()) {
            image = QImage(20, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        images.add(image);
    }
    return images;
}

} // namespace corvanta::pageresources
