/*
 * Reads a device page's texts and state pictures from the hardware library in the control block.
 * When the block or its library is null, it falls back to the process's resources; list splits one
 * such string at '|' into combo items, so "Off|On" gives two.
 */
#include "kit/pages/DevicePageStrings.h"

#include "kit/pages/PagePictures.h"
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

ImageList statePictures(const SharedMemControlHandle* handle) {
    // A null block passes a null library, which leaves the choice of source to maskedPictures.
    return maskedPictures(handle != nullptr ? handle->hinstHardWareLibrary : nullptr, StatePictureFirst,
                          StatePictureCount);
}

} // namespace corvanta::devicepage
