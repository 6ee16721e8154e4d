/*
 * Turns marker pictures into 9 x 9 ARGB32 copies and stores them for lookup by index.
 */
#include "VoltageCursorImageList.h"

namespace corvanta {

bool VoltageCursorImageList::add(const QImage& image) {
    if (image.isNull())
        return false;
    QImage marker = image.size() == QSize(Width, Height) ? image : image.scaled(Width, Height);
    marker = marker.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < marker.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(marker.scanLine(y));
        for (int x = 0; x < marker.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu)
                line[x] = 0;
    }
    m_images.push_back(std::move(marker));
    return true;
}

QImage VoltageCursorImageList::image(int index) const {
    if (index < 0 || index >= count())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}

} // namespace corvanta
