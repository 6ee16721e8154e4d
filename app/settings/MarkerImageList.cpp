/*
 * Builds the eleven time-bar markers from the current bundle, index 0 from FirstBitmap and indexes
 * 1 to 10 from the ten ids after FurtherBitmaps. Each bitmap is copied into a fresh 9x9 image in
 * which white and fully transparent pixels stay transparent and every other pixel becomes opaque;
 * image() then hands them out by index.
 */
#include "settings/MarkerImageList.h"

#include "resources/Resources.h"

namespace corvanta {

namespace {

// A marker of the list's size with its white pixels transparent (the mask colour).
QImage maskedMarker(const QImage& source) {
    QImage marker(MarkerImageList::ImageSize, MarkerImageList::ImageSize, QImage::Format_ARGB32);
    marker.fill(Qt::transparent);
    if (source.isNull())
        return marker;
    const QImage rgb = source.convertToFormat(QImage::Format_ARGB32);
    // Only the top-left 9x9 of a larger source is read; a smaller source leaves the rest of the
    // marker transparent.
    for (int y = 0; y < std::min(rgb.height(), MarkerImageList::ImageSize); ++y) {
        for (int x = 0; x < std::min(rgb.width(), MarkerImageList::ImageSize); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            // The white test ignores alpha, so a half-transparent white pixel stays clear, while
            // any other colour is drawn fully opaque.
            if ((pixel & 0xFFFFFF) != 0xFFFFFF && qAlpha(pixel) != 0)
                marker.setPixel(x, y, pixel | 0xFF000000u);
        }
    }
    return marker;
}

} // namespace

MarkerImageList MarkerImageList::fromCurrentBundle() {
    std::vector<QImage> images;
    images.push_back(maskedMarker(resources::loadImage(FirstBitmap)));
    for (unsigned id = FurtherBitmaps; id < FurtherBitmaps + 10; ++id)
        images.push_back(maskedMarker(resources::loadImage(id)));
    return MarkerImageList(std::move(images));
}

QImage MarkerImageList::image(int index) const {
    return index >= 0 && index < count() ? m_images[static_cast<std::size_t>(index)] : QImage();
}

} // namespace corvanta
