#pragma once
#include "text/ColorRef.h"

#include <cstdint>

namespace corvanta {

// The persistence fade of an analog row band: every pixel that is not exactly the background B
// has each colour component moved towards B by a step of |B - F| / 10 (F the trace colour; 1 when
// that is 0 but the components differ, 0 when they are equal), never past B. A trace that is not
// drawn again fades into the background within about ten renders.
//
// Pixels of 2 bytes are 5-6-5 (red high), of 3 and 4 bytes blue, green, red (a fourth byte is left
// as it is). Rows y0 .. y1 - 1 of a bitmap `height` rows high are faded; others are not touched.
void fadeBand(std::uint8_t* bits, int bytesPerLine, int bytesPerPixel, int width, int height, int y0, int y1,
              COLORREF background, COLORREF trace);

} // namespace corvanta
