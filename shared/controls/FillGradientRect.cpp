#include "controls/FillGradientRect.h"

#include <QPainter>
#include <QRect>

namespace {

// One channel at step i of n: the start value moved linearly towards the end value; the last
// line stops one step short of the end colour, as the desktop's gradient fill does.
int channelAt(int from, int to, long long i, long long n) {
    return from + static_cast<int>((static_cast<long long>(to - from) * i) / n);
}

} // namespace

bool FillGradientRect(QPainter* dc, const QRect& rect, corvanta::COLORREF start, corvanta::COLORREF end,
                      bool vertical) {
    if (dc == nullptr || !dc->isActive())
        return false;
    if (rect.isEmpty())
        return true;
    using namespace corvanta;
    const int steps = vertical ? rect.height() : rect.width();
    for (int i = 0; i < steps; ++i) {
        const QColor colour(channelAt(GetRValue(start), GetRValue(end), i, steps),
                            channelAt(GetGValue(start), GetGValue(end), i, steps),
                            channelAt(GetBValue(start), GetBValue(end), i, steps));
        if (vertical)
            dc->fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), colour);
        else
            dc->fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), colour);
    }
    return true;
}
