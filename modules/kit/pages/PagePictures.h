#pragma once
#include "controls/ImageList.h"

#include <QImage>

#include <memory>

namespace corvanta {

class LanguageBundle;

// The pictures a device's pages take from its language bundle.

// A picture of the bundle (of the current bundle without one); null when it is missing.
QImage bundlePicture(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int id);
// count 20 x 20 pictures from firstId on, their white made transparent (a missing one is blank):
// picture n of the list is firstId + n.
ImageList maskedPictures(const std::shared_ptr<const LanguageBundle>& bundle, unsigned int firstId, int count);

} // namespace corvanta
