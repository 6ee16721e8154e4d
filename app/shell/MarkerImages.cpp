/*
 * Copies each image of the view settings' marker image list, in index order, into a square image
 * list of the marker image size.
 */
#include "shell/MarkerImages.h"

#include "settings/MarkerImageList.h"
#include "settings/ViewSettings.h"

namespace corvanta::shell {

ImageList markerImageListFor(const CViewSettings& settings) {
    ImageList list(QSize(MarkerImageList::ImageSize, MarkerImageList::ImageSize));
    if (const MarkerImageList* markers = settings.GetMarkerImageList())
        for (int i = 0; i < markers->count(); ++i)
            list.add(markers->image(i));
    return list;
}

} // namespace corvanta::shell
