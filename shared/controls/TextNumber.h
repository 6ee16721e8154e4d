#pragma once
#include <QString>

namespace corvanta {

// The integer at the start of a caption or item text, read as the C library's atoi reads it:
// leading blanks, an optional sign, then decimal digits up to the first other character; 0 when
// there are none. Values beyond the int range are clamped instead of overflowing.
int leadingInt(const QString& text);

} // namespace corvanta
