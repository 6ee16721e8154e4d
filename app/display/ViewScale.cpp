/*
 * Holds a waveform pane's scale values behind index-based raw access and derives the time-axis
 * quantities from them, using 128-bit intermediates and saturation so that large positions and
 * times do not wrap. recompute sets the units per position and the page span from the HIMETRIC
 * width, then recomputeCentre derives the centre values from the start position. Both read
 * TimePerDiv and UnitsPerDiv, which setZoomIndex and the time-per-division setters take from the
 * view settings table, so those setters must run first.
 */
#include "ViewScale.h"

#include "settings/ViewSettings.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace corvanta {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Cuts a 128-bit result into the int64 range for the add, subtract and mulDiv helpers.
std::int64_t saturate(__int128 v) {
    if (v > kMax)
        return kMax;
    if (v < kMin)
        return kMin;
    return static_cast<std::int64_t>(v);
}

} // namespace

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    return saturate(static_cast<__int128>(a) + b);
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    return saturate(static_cast<__int128>(a) - b);
}

std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c, bool roundUp) {
    if (c == 0)
        return 0;
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / c;
    // Division truncates towards zero, so a positive inexact quotient falls one short of the
    // ceiling: 7/2 gives 3, which is raised to 4. A negative quotient is already the ceiling (-7/2
    // gives -3), hence the sign test.
    if (roundUp && (p % c) != 0 && ((p < 0) == (c < 0)))
        ++q;
    return saturate(q);
}

std::int64_t clampToInt64(double v) {
    if (std::isnan(v))
        return 0;
    // The literal is 2^63 as a double. Converting a double outside the int64 range is undefined,
    // so values at or beyond either bound saturate before the cast.
    if (v >= 9.2233720368547758e18)
        return kMax;
    if (v <= -9.2233720368547758e18)
        return kMin;
    return static_cast<std::int64_t>(v);
}

} // namespace corvanta

using corvanta::clampToInt64;
using corvanta::saturatingAdd;

void ViewScale::reset() {
    *this = ViewScale{}; // the member defaults are the reset values
}

bool ViewScale::isWide(int index) {
    return (index >= 0 && index <= 4) || (index >= 14 && index <= 16);
}

namespace {

// Maps a document index to the member it stands for; setRaw and getRaw take the byte count to copy
// from isWide, not from the member's type.
void* slot(ViewScale& s, int index) {
    switch (index) {
    case 0:
        return &s.StartLine;
    case 1:
        return &s.StartPosition;
    case 2:
        return &s.PixelLength;
    case 3:
        return &s.PageSpan;
    case 4:
        return &s.TimePerDiv;
    case 5:
        return &s.UnitsPerDiv;
    case 6:
        return &s.ZoomIndex;
    case 7:
        return &s.ClientWidth;
    case 8:
        return &s.ClientHeight;
    case 9:
        return &s.HimetricWidth;
    case 10:
        return &s.HimetricHeight;
    case 11:
        return &s.CentreX;
    case 12:
        return &s.XOffset;
    case 13:
        return &s.RulerLine;
    case 14:
        return &s.CentrePosition;
    case 15:
        return &s.HalfSpan;
    case 16:
        return &s.UnitsPerPosition;
    case 17:
        return &s.DpiX;
    case 18:
        return &s.DpiY;
    default:
        return nullptr;
    }
}

} // namespace

bool ViewScale::setRaw(int index, const void* value) {
    void* target = slot(*this, index);
    if (!target || !value)
        return false;
    // memcpy lets a single untyped interface write members of different types; for wide indices
    // the caller's buffer must hold at least 8 bytes.
    std::memcpy(target, value, isWide(index) ? 8 : 4);
    return true;
}

bool ViewScale::getRaw(int index, void* value) const {
    // The cast lets the const reader share the lookup; the member is only read.
    const void* source = slot(const_cast<ViewScale&>(*this), index);
    if (!source || !value)
        return false;
    std::memcpy(value, source, isWide(index) ? 8 : 4);
    return true;
}

std::int64_t ViewScale::spanOfUnits(std::int64_t x) const {
    if (UnitsPerDiv <= 0)
        return 0;
    // Example: TimePerDiv 1000, UnitsPerDiv 1000, x 500 and offset 0 give p 500000 and a span of
    // 500. A negative d takes the divide-first path instead, where 1000/1000 = 1 times -500 gives
    // -500.
    const __int128 d = static_cast<__int128>(x) - XOffset;
    const __int128 p = static_cast<__int128>(TimePerDiv) * d;
    // Beyond 2^55 (and for every negative product) the division goes first, as the unit helper
    // does; the product is then taken in 128 bits so that it saturates instead of wrapping.
    if (p < 0 || p >= (static_cast<__int128>(1) << 55)) {
        const __int128 perUnit = TimePerDiv / UnitsPerDiv;
        const __int128 r = perUnit * d;
        if (r > std::numeric_limits<std::int64_t>::max())
            return std::numeric_limits<std::int64_t>::max();
        if (r < std::numeric_limits<std::int64_t>::min())
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(r);
    }
    return static_cast<std::int64_t>(p / UnitsPerDiv);
}

std::int32_t ViewScale::positionToX(std::int64_t position) const {
    if (TimePerDiv <= 0)
        return XOffset;
    // The difference is taken in 128 bits before the conversion to double, so positions far apart
    // do not overflow.
    const double diff = static_cast<double>(static_cast<__int128>(position) - StartPosition);
    const double x = std::trunc(diff / static_cast<double>(TimePerDiv) * UnitsPerDiv) + XOffset;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

void ViewScale::recompute() {
    const std::int64_t tpd = TimePerDiv < 1 ? 1 : TimePerDiv;
    UnitsPerPosition = static_cast<double>(UnitsPerDiv) / static_cast<double>(tpd);
    // Example: UnitsPerDiv 1000 and TimePerDiv 100 give 10 units per position, so a HIMETRIC width
    // of 20000 spans 2000 positions.
    PageSpan = UnitsPerPosition > 0 ? clampToInt64(std::trunc(HimetricWidth / UnitsPerPosition)) : 1;
    if (PageSpan < 1)
        PageSpan = 1;
    PixelLength = 1;
    recomputeCentre();
}

void ViewScale::recomputeCentre() {
    XOffset = 0;
    // Integer division drops any partial division: a width of 25000 with 1000 units per division
    // puts the centre at 12000, not 12500.
    CentreX = UnitsPerDiv > 0 ? (HimetricWidth / 2 / UnitsPerDiv) * UnitsPerDiv : 0;
    HalfSpan = spanOfUnits(CentreX);
    CentrePosition = saturatingAdd(StartPosition, HalfSpan);
    RulerLine = -1200;
}

bool ViewScale::setZoomIndex(const CViewSettings& table, int index) {
    if (index < 0 || index >= table.GetTimePerDivCount())
        return false;
    ZoomIndex = index;
    TimePerDiv = table.GetTimePerDivEntry(index);
    UnitsPerDiv = table.GetPixelsPerDivEntry(index);
    return true;
}

namespace {

void applyTimePerDiv(ViewScale& s, const CViewSettings& table, std::int64_t t, bool skipEqual) {
    if (t < 1)
        t = 1;
    s.TimePerDiv = t;
    const int count = table.GetTimePerDivCount();
    // The search starts from the last entry, so a t above every entry keeps it. With skipEqual,
    // entries 10, 20, 20, 40 and t 15 pick index 2 rather than 1.
    int index = count - 1;
    for (int n = 0; n < count; ++n) {
        if (table.GetTimePerDivEntry(n) >= t) {
            index = n;
            if (skipEqual)
                while (index + 1 < count && table.GetTimePerDivEntry(index + 1) == table.GetTimePerDivEntry(index))
                    ++index;
            break;
        }
    }
    // An empty table leaves the index at -1, which is raised to 0 here.
    if (index < 0)
        index = 0;
    s.ZoomIndex = index;
    s.UnitsPerDiv = table.GetPixelsPerDivEntry(index);
}

} // namespace

void ViewScale::setTimePerDiv(const CViewSettings& table, std::int64_t t) {
    applyTimePerDiv(*this, table, t, true);
}

void ViewScale::setTimePerDivCapped(const CViewSettings& table, std::int64_t t) {
    applyTimePerDiv(*this, table, t, false);
}

int ViewScale::chooseUnitsPerDiv(const CViewSettings& table, std::int64_t v) const {
    const int count = table.GetTimePerDivCount();
    const std::int64_t multiplier = table.GetTimeUnitValue();
    for (int n = 0; n < count; ++n) {
        const int units = table.GetPixelsPerDivEntry(n);
        if (units <= 0)
            continue;
        // The width per unit is integer-divided first, then scaled by the multiplier in 128 bits
        // so the product cannot overflow.
        const __int128 limit = static_cast<__int128>(HimetricWidth / units) * multiplier;
        if (static_cast<__int128>(v) < limit)
            return units;
    }
    return count > 0 ? table.GetPixelsPerDivEntry(count - 1) : 0;
}
