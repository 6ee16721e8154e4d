#include "controls/SizingBarTitle.h"

#include "controls/SizingControlBar.h"

#include <QFontMetrics>

namespace corvanta {

SizingBarTitle::SizingBarTitle(CSizingControlBar* bar) : QWidget(bar), m_bar(bar) {
    // Transparent: the bar paints the strip; mouse events go on to the bar.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

int SizingBarTitle::captionHeight() const {
    return std::max(16, QFontMetrics(font()).height() + 6);
}

QSize SizingBarTitle::sizeHint() const {
    if (m_bar->isFloating())
        return QSize(60, captionHeight());
    const int strip = CSizingControlBar::NonClientInset + m_bar->gripperSize;
    // A top or bottom bar has its strip at the left (the dock layout reads the width of a
    // vertical title); the others have it at the top.
    if (m_bar->IsDockedTopBottom())
        return QSize(strip, 0);
    return QSize(0, strip);
}

QSize SizingBarTitle::minimumSizeHint() const {
    return sizeHint();
}

} // namespace corvanta
