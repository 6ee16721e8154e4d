#include "pages/MsoPageStrings.h"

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
