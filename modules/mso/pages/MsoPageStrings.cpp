#include "pages/MsoPageStrings.h"

#include "kit/pages/PageResources.h"

namespace MsoPageStrings {

QString text(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::pageresources::text(handle, id);
}

QStringList list(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::pageresources::list(handle, id);
}

QImage picture(const SharedMemControlHandle* handle, unsigned int id) {
    return corvanta::pageresources::picture(handle, id);
}

corvanta::ImageList statePictures(const SharedMemControlHandle* handle) {
    return corvanta::pageresources::statePictures(handle, IdbStateFirst, StatePictureCount);
}

} // namespace MsoPageStrings
