#pragma once
#include "text/ColorRef.h"

namespace corvanta {
class ImageList;
}

// The pictures of the program's language bundle as image lists.
namespace corvanta::shell {

// Appends bitmap `id` of the current bundle with the pixels of the mask colour made transparent; a
// bitmap the bundle lacks adds a transparent image of the list's size, so indexes stay in place.
void addBundleImage(ImageList& list, unsigned id, COLORREF mask = 0xFFFFFF);

// The 27 x 11 pictures of signals and buses: bitmap 8000, then bitmaps 151 to 164.
void addSignalImages(ImageList& list);

// The 20 x 20 pictures of trigger conditions and clock edges: bitmaps 1003 to 1011.
void addConditionImages(ImageList& list);

} // namespace corvanta::shell
