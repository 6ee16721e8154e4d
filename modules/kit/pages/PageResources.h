#pragma once
#include "controls/ImageList.h"

#include <QImage>
#include <QString>
#include <QStringList>

struct SharedMemControlHandle;

// What the control pages read from their device's language bundle: its strings, lists and
// pictures. Read from the device's own bundle (the control block's) rather than by swapping the
// process's current one: the pages refresh from timers, outside any scope that made the device's
// bundle current. A block without a bundle reads the current one.
namespace corvanta::pageresources {

// "Error Loading String: %d" when it is missing.
QString text(const SharedMemControlHandle* handle, unsigned int id);
// A combo list: the string split at '|'.
QStringList list(const SharedMemControlHandle* handle, unsigned int id);
// Null when missing.
QImage picture(const SharedMemControlHandle* handle, unsigned int id);
// count pictures from firstId on with their white made transparent (a missing one blank), 20 x 20:
// the trigger-state pictures of the image combos.
ImageList statePictures(const SharedMemControlHandle* handle, unsigned int firstId, int count);

} // namespace corvanta::pageresources
