/*
 * Images are stored converted to premultiplied ARGB at one common size: a list made without a size
 * takes it from its first image, and each image is scaled to that size. addStrip cuts a strip into
 * cells and feeds each one through add, and draw converts the stored image to a pixmap, greying it
 * through the application style when disabled.
 */
#include "controls/ImageList.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace corvanta {

int ImageList::add(const QImage& image) {
    if (image.isNull())
        return -1;
    // An invalid or empty size counts as no size yet.
    if (!m_size.isValid() || m_size.isEmpty())
        m_size = image.size();
    QImage stored = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (stored.size() != m_size)
        stored = stored.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_images.push_back(std::move(stored));
    return count() - 1;
}

int ImageList::addStrip(const QImage& strip) {
    if (strip.isNull())
        return 0;
    // Without a size the cells are square: a 48x16 strip gives three 16x16 images, and so does a
    // 50-wide one, because a last cell narrower than the width is dropped.
    if (!m_size.isValid() || m_size.isEmpty())
        m_size = QSize(strip.height(), strip.height());
    const int width = m_size.width();
    int added = 0;
    for (int x = 0; x + width <= strip.width(); x += width) {
        if (add(strip.copy(x, 0, width, strip.height())) >= 0)
            ++added;
    }
    return added;
}

QImage ImageList::image(int index) const {
    if (index < 0 || index >= count())
        return {};
    return m_images[static_cast<std::size_t>(index)];
}

bool ImageList::draw(QPainter* painter, int index, const QPoint& topLeft, bool disabled) const {
    if (painter == nullptr || index < 0 || index >= count())
        return false;
    // The pixmap is made anew at each draw; only the QImage is stored.
    const QPixmap pixmap = QPixmap::fromImage(m_images[static_cast<std::size_t>(index)]);
    if (!disabled) {
        painter->drawPixmap(topLeft, pixmap);
        return true;
    }
    // The style's disabled look (greyed and lightened), as a disabled icon is drawn elsewhere.
    QStyleOption option;
    option.palette = QApplication::palette();
    const QPixmap greyed = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    painter->drawPixmap(topLeft, greyed);
    return true;
}

} // namespace corvanta
