/*
 * Fades each pixel of a band of rows one step towards the background on each call. stepOf fixes
 * one step per colour component for the whole call, towards moves a component by that step without
 * passing the background, and fadeBand walks the clipped rows in whichever pixel layout the bitmap
 * has.
 */
#include "PersistenceFade.h"

#include <algorithm>
#include <cstdlib>

namespace corvanta {
namespace {

int stepOf(int b, int f) {
    if (b == f)
        return 0;
    // Background 0 and trace 255 give |-255 / 10| = 25. Components 5 apart give 0, which is raised
    // to 1 so that the fade still reaches the background.
    const int s = std::abs((b - f) / 10);
    return s == 0 ? 1 : s;
}

int towards(int c, int b, int step) {
    if (c < b)
        return std::min(c + step, b);
    if (c > b)
        return std::max(c - step, b);
    return c;
}

} // namespace

void fadeBand(std::uint8_t* bits, int bytesPerLine, int bytesPerPixel, int width, int height, int y0, int y1,
              COLORREF background, COLORREF trace) {
    if (!bits || width <= 0 || height <= 0 || bytesPerPixel < 2 || bytesPerPixel > 4)
        return;
    y0 = std::max(y0, 0);
    // Clipping to 0 .. height keeps every row pointer inside the bitmap. A band that is empty
    // after clipping fades nothing.
    y1 = std::min(y1, height);
    int br = GetRValue(background), bg = GetGValue(background), bb = GetBValue(background);
    int fr = GetRValue(trace), fg = GetGValue(trace), fb = GetBValue(trace);
    if (bytesPerPixel == 2) {
        // 5-6-5 pixels hold 5, 6 and 5 bits, so both colours are cut to those widths before they
        // are compared and stepped.
        br >>= 3, bg >>= 2, bb >>= 3;
        fr >>= 3, fg >>= 2, fb >>= 3;
    }
    const int sr = stepOf(br, fr), sg = stepOf(bg, fg), sb = stepOf(bb, fb);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = row + x * bytesPerPixel;
            if (bytesPerPixel == 2) {
                const int v = px[0] | (px[1] << 8);
                int r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
                if (r == br && g == bg && b == bb)
                    continue;
                r = towards(r, br, sr), g = towards(g, bg, sg), b = towards(b, bb, sb);
                const int n = (r << 11) | (g << 5) | b;
                px[0] = static_cast<std::uint8_t>(n & 0xFF);
                px[1] = static_cast<std::uint8_t>(n >> 8);
            } else {
                // Byte 0 is blue and byte 2 is red. A pixel that is exactly the background is left
                // alone.
                if (px[2] == br && px[1] == bg && px[0] == bb)
                    continue;
                px[0] = static_cast<std::uint8_t>(towards(px[0], bb, sb));
                px[1] = static_cast<std::uint8_t>(towards(px[1], bg, sg));
                px[2] = static_cast<std::uint8_t>(towards(px[2], br, sr));
            }
        }
    }
}

} // namespace corvanta
