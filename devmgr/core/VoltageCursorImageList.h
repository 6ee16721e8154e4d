#pragma once
#include <QImage>

#include <vector>

namespace corvanta {

// The marker pictures of the voltage cursors: 9 x 9 pixels each, white transparent. A cursor
// record names its picture by index.
class VoltageCursorImageList {
public:
    static constexpr int Width = 9;
    static constexpr int Height = 9;
    static constexpr unsigned int MaskColor = 0xFFFFFF; // COLORREF white

    // Adds a picture: scaled to 9 x 9 when it has another size, white made transparent. False
    // (nothing added) for a null image.
    bool add(const QImage& image);

    int count() const { return static_cast<int>(m_images.size()); }
    // The picture at index; a null image outside the list.
    QImage image(int index) const;

private:
    std::vector<QImage> m_images;
};

} // namespace corvanta
