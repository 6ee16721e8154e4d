#include "kit/pages/DevicePageStrings.h"

#include "kit/pages/SliderBitmaps.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"

namespace corvanta::devicepage {

QString text(const SharedMemControlHandle* handle, unsigned int id) {
    if (handle != nullptr && handle->hinstHardWareLibrary)
        return QString::fromStdString(handle->hinstHardWareLibrary->loadString(id));
    return QString::fromStdString(resources::loadString(id));
}

QStringList list(const SharedMemControlHandle* handle, unsigned int id) {
    return text(handle, id).split(QLatin1Char('|'));
}

QImage picture(const SharedMemControlHandle* handle, unsigned int id) {
    if (handle != nullptr && handle->hinstHardWareLibrary)
        return handle->hinstHardWareLibrary->image(id);
    return resources::loadImage(id);
}

ImageList statePictures(const SharedMemControlHandle* handle) {
    ImageList list(QSize(20, 20));
    for (int n = 0; n < StatePictureCount; ++n) {
        // White is the pictures' transparent colour.
        CMaskedBitmap masked;
        masked.Load(picture(handle, StatePictureFirst + static_cast<unsigned>(n)), 0xFFFFFF);
        QImage image = masked.Picture();
        if (image.isNull()) {
            image = QImage(20, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        list.add(image);
    }
    return list;
}

} // namespace corvanta::devicepage
