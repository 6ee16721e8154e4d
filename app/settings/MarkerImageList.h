#pragma once
#include <QImage>

#include <vector>

namespace corvanta {

// The 9x9 markers of the time bars: image k marks the bar at place k (bitmap 144, then 187 to 196
// of the language bundle), white made transparent.
class MarkerImageList {
public:
    static constexpr int ImageSize = 9;
    static constexpr unsigned FirstBitmap = 144;
    static constexpr unsigned FurtherBitmaps = 187; // 187..196

    MarkerImageList() = default;
    explicit MarkerImageList(std::vector<QImage> images) : m_images(std::move(images)) {}
    // From the current bundle; a missing bitmap gives an empty (transparent) marker.
    static MarkerImageList fromCurrentBundle();

    int count() const { return static_cast<int>(m_images.size()); }
    // A null image for an index out of range.
    QImage image(int index) const;

private:
    std::vector<QImage> m_images;
};

} // namespace corvanta
