#include "pages/MsoPageStrings.h"

#include "kit/pages/DevicePageStrings.h"

namespace MsoPageStrings {

QString text(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::devicepage::text(handle, id);
}

QStringList list(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::devicepage::list(handle, id);
}

QImage picture(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::devicepage::picture(handle, id);
}

corvanta::ImageList statePictures(const SharedMemControlHandle* handle) {
    return corvanta::devicepage::statePictures(handle);
}

} // namespace MsoPageStrings
