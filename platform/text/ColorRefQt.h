#pragma once
#include "ColorRef.h"

#include <QColor>

// The one conversion between COLORREF and QColor (header only; link corvanta_text_qt, which brings
// Qt6::Gui). The COLORREF's high byte is ignored; a QColor's alpha is dropped.
namespace corvanta {

inline QColor toQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline COLORREF fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return RGB(static_cast<unsigned>(rgb.red()), static_cast<unsigned>(rgb.green()), static_cast<unsigned>(rgb.blue()));
}

} // namespace corvanta
