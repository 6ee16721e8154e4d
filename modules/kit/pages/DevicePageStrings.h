#pragma once
#include "controls/ImageList.h"

#include <QString>
#include <QStringList>

struct SharedMemControlHandle;

// The texts and pictures of a device's control pages, read from the device's own language bundle
// (the control block's) rather than by swapping the process's current one: the pages refresh from
// timers, outside any scope that made the device's bundle current.
namespace corvanta::devicepage {

// The seven trigger-state pictures (state n is picture StateFirst + n; white is transparent).
inline constexpr unsigned int StatePictureFirst = 1003;
inline constexpr int StatePictureCount = 7;

// The string from the device's bundle, or from the current bundle when the block has none;
// "Error Loading String: %d" when it is missing.
QString text(const SharedMemControlHandle* handle, unsigned int id);
// A combo list: the string split at '|'.
QStringList list(const SharedMemControlHandle* handle, unsigned int id);
// The state pictures with their white made transparent (a missing one is blank).
ImageList statePictures(const SharedMemControlHandle* handle);

} // namespace corvanta::devicepage
