#include "pages/MsoPageStrings.h"

#include "kit/pages/SliderBitmaps.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"

namespace MsoPageStrings {

QString text(const SharedMemControlHandle* handle, unsigned int id) {
    // Read from the device's own bundle rather than swapping the process's current one: the
    // pages refresh from timers, outside any scope that made the device's bundle current.
    if (handle != nullptr && handle->hinstHardWareLibrary)
        return QString::fromStdString(handle->hinstHardWareLibrary->loadString(id));
    return QString::fromStdString(corvanta::resources::loadString(id));
}

} // namespace MsoPageStrings

namespace MsoPageStrings {

QStringList list(const SharedMemControlHandle* handle, unsigned int id) {
    return text(handle, id).split(QLatin1Char('|'));
}

} // namespace MsoPageStrings

namespace MsoPageStrings {

QImage picture(const SharedMemControlHandle* handle, unsigned int id) {
    if (handle != nullptr && handle->hinstHardWareLibrary)
        return handle->hinstHardWareLibrary->image(id);
    return corvanta::resources::loadImage(id);
}

corvanta::ImageList statePictures(const SharedMemControlHandle* handle) {
    corvanta::ImageList list(QSize(20, 20));
    for (int n = 0; n < StatePictureCount; ++n) {
        // White is the pictures' transparent colour.
        CMaskedBitmap masked;
        masked.Load(picture(handle, IdbStateFirst + static_cast<unsigned>(n)), 0xFFFFFF);
        QImage image = masked.Picture();
        if (image.isNull()) {
            image = QImage(20, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        list.add(image);
    }
    return list;
}

} // namespace MsoPageStrings
