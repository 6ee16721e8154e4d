#include "pages/MsoPageStrings.h"

#include "kit/pages/PagePictures.h"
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
    return corvanta::bundlePicture(handle != nullptr ? handle->hinstHardWareLibrary : nullptr, id);
}

corvanta::ImageList statePictures(const SharedMemControlHandle* handle) {
    return corvanta::maskedPictures(handle != nullptr ? handle->hinstHardWareLibrary : nullptr, IdbStateFirst,
                                    StatePictureCount);
}

} // namespace MsoPageStrings
