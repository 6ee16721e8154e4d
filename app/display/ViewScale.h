#pragma once
#include <cstdint>

class CViewSettings;

// The nineteen scale values of a waveform pane, addressed by index as documents store them:
// indices 0-4 and 14-15 are signed 64-bit, 16 a double, the rest 32-bit ints.
//
//   0 start line (documents only)        10 client height in HIMETRIC
//   1 start position (left edge)         11 centre x (half the width in whole divisions)
//   2 pixel length (1)                   12 x offset (0)
//   3 page span (positions, >= 1)        13 ruler line (-1200)
//   4 time per division (>= 1)           14 centre position
//   5 units per division (1000)          15 half span (positions covered by value 11)
//   6 zoom index                         16 units per position (double)
//   7, 8 client width, height (pixels)   17, 18 screen dots per inch (x, y)
//   9 client width in HIMETRIC
//
// Plain data: the view guards writes with its memory-DC lock (CY_WriterView::SetViewScale); a
// render worker reads a copy taken while it holds that lock.
struct ViewScale {
    static constexpr int Count = 19;

    std::int64_t StartLine = 0;
    std::int64_t StartPosition = 0;
    std::int64_t PixelLength = 0;
    std::int64_t PageSpan = 0;
    std::int64_t TimePerDiv = 0;
    std::int32_t UnitsPerDiv = 0;
    std::int32_t ZoomIndex = 0;
    std::int32_t ClientWidth = 1;
    std::int32_t ClientHeight = 1;
    std::int32_t HimetricWidth = 1;
    std::int32_t HimetricHeight = 1;
    std::int32_t CentreX = 0;
    std::int32_t XOffset = 0;
    std::int32_t RulerLine = 0;
    std::int64_t CentrePosition = 0;
    std::int64_t HalfSpan = 0;
    double UnitsPerPosition = 0.0;
    std::int32_t DpiX = 0;
    std::int32_t DpiY = 0;

    // Every value 0, except 7-10, which become 1.
    void reset();

    // Index access as the documents and SetViewScale use it: 8 bytes for 0-4 and 14-16, 4 bytes
    // for the others. False (nothing copied) for an index outside 0..18.
    bool setRaw(int index, const void* value);
    bool getRaw(int index, void* value) const;
    // Whether an index is one of the 64-bit values.
    static bool isWide(int index);

    // ---- Arithmetic of the time axis (no window: the view calls these) -------------------------

    // The position span covered by x units from the x offset: with d = x - x offset and
    // p = time per division x d, p / units per division; left of the offset, and where p would
    // not stay well inside 64 bits, (time per division / units per division) x d, so the product
    // never overflows. Saturates at the 64-bit limits; 0 while units per division is not positive.
    std::int64_t spanOfUnits(std::int64_t x) const;
    // x of a position: trunc((position - start) / time per division x units per division) + x
    // offset, in double precision; clamped to the int range. The x offset alone while time per
    // division is not positive.
    std::int32_t positionToX(std::int64_t position) const;

    // RecomputeScale without the window test: units per position, page span (at least 1), pixel
    // length 1, centre x, half span, centre position, x offset 0, ruler line -1200.
    void recompute();
    // Only the centre values (11, 14, 15), as UpdateScrollBar refreshes them.
    void recomputeCentre();

    // SetZoomIndex: time per division and units per division from table entry i. An index
    // outside the table changes nothing (false).
    bool setZoomIndex(const CViewSettings& table, int index);
    // SetTimePerDiv: t below 1 becomes 1; the zoom index becomes the first entry not below t, moved
    // on over equal entries; the last entry when every entry is below t.
    void setTimePerDiv(const CViewSettings& table, std::int64_t t);
    // SetTimePerDivCapped: the same without moving over equal entries.
    void setTimePerDivCapped(const CViewSettings& table, std::int64_t t);
    // ChooseUnitsPerDiv: the units per division of the first entry for which
    // v < (pane width / that entry's units) x the time-unit multiplier; the last entry's otherwise.
    int chooseUnitsPerDiv(const CViewSettings& table, std::int64_t v) const;
};

namespace corvanta {

// a + b and a - b, saturated at the 64-bit limits.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingSub(std::int64_t a, std::int64_t b);
// trunc(a x b / c) computed in 128 bits, saturated; 0 when c is 0. roundUp rounds the quotient
// towards plus infinity instead.
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c, bool roundUp = false);
// A double cut into the 64-bit range (NaN gives 0), truncated towards zero.
std::int64_t clampToInt64(double v);

} // namespace corvanta
