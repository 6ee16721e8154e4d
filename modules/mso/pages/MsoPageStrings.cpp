/*
 * Fetches the mixed-signal pages' texts and pictures by id: texts and combo lists come from the
 * kit's device-page helpers, and pictures from the kit's bundle loaders using the control block's
 * hardware library.
 */
#include "pages/MsoPageStrings.h"

#include "kit/pages/DevicePageStrings.h"
#include "kit/pages/PagePictures.h"
#include "store/SharedMemControlHandle.h"

namespace MsoPageStrings {

QString text(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::devicepage::text(handle, id);
}

QStringList list(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::devicepage::list(handle, id);
}

QImage picture(const SharedMemControlHandle* handle, unsigned int id) {
    // A null handle passes a null library to the loader.
    return corvanta::bundlePicture(handle != nullptr ? handle->hinstHardWareLibrary : nullptr, id);
}

corvanta::ImageList statePictures(const SharedMemControlHandle* handle) {
    // The state pictures are the StatePictureCount ids counted up from IdbStateFirst.
    return corvanta::maskedPictures(handle != nullptr ? handle->hinstHardWareLibrary : nullptr, IdbStateFirst,
                                    StatePictureCount);
}

} // namespace MsoPageStrings
