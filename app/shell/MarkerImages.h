#pragma once
#include "controls/ImageList.h"

class CViewSettings;

namespace corvanta::shell {

// The view settings' time-bar markers as an image list for the owner-drawn controls (empty
// before the main frame had them made).
ImageList markerImageListFor(const CViewSettings& settings);

} // namespace corvanta::shell
