#pragma once
#include <QImage>
#include <QSize>
#include <vector>

class QPainter;
class QPoint;

namespace corvanta {

// A list of equally sized images addressed by index, drawn transparently or greyed: what the
// owner-drawn controls take where an image index is given. Owners keep the list; the controls
// only point at it.
class ImageList {
public:
    ImageList() = default;
    explicit ImageList(QSize imageSize) : m_size(imageSize) {}

    // Appends one image, scaled to the list's size when it differs (the first image sets the size
    // of a list made without one). The index of the new image, or -1 for a null image.
    int add(const QImage& image);
    // Cuts a horizontal strip into images of the list's width (the strip's height when the list
    // has no size yet) and appends them. The number of images added.
    int addStrip(const QImage& strip);

    int count() const { return static_cast<int>(m_images.size()); }
    QSize imageSize() const { return m_size; }
    // The image, or a null image for an index out of range.
    QImage image(int index) const;

    // Draws image `index` with its top-left corner at `topLeft`, honouring its alpha; greyed when
    // disabled. False (nothing drawn) for an index out of range or no painter.
    bool draw(QPainter* painter, int index, const QPoint& topLeft, bool disabled = false) const;

private:
    QSize m_size;
    std::vector<QImage> m_images;
};

} // namespace corvanta
