/*
 * Implements the unit conversions. Integer products are widened to __int128 and saturated back to
 * 64 bits. Pane x values are worked out in double and clamped to int. Time texts are made by
 * scaling the magnitude by thousandths up the prefix ladder before formatFixed. Every method reads
 * the multiplier and prefix from the settings at the time of the call, with 1 and prefix index 1
 * ('n') when there are no settings. Parsing goes through picoseconds, then into positions of the
 * unit.
 */
#include "shell/UnitFormatter.h"

#include "display/ViewScale.h"
#include "settings/ViewSettings.h"
#include "text/FrequencyText.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// Scaling multiplies by the double nearest to one thousandth, never divides by 1000.
constexpr double kMilli = 0.001;

// For example, a count of 2^62 times a multiplier of 4 is 2^64, which is above kMax and so gives
// kMax.
std::int64_t saturate(Wide v) {
    if (v > static_cast<Wide>(kMax))
        return kMax;
    if (v < static_cast<Wide>(kMin))
        return kMin;
    return static_cast<std::int64_t>(v);
}

// trunc(value) + left, held to the int range (NaN counts as 0).
int toX(double value, std::int32_t left) {
    if (std::isnan(value))
        value = 0.0;
    // Truncation comes before the left edge is added: -2.7 with left 10 gives -2 + 10 = 8.
    const double x = std::trunc(value) + static_cast<double>(left);
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

std::string formatWithPrefix(double value, int decimals, char prefix, const char* unit) {
    // The digits come first, then the prefix letter, then the unit, so 1.25 with 'u' and "s" ends
    // in "us".
    return corvanta::text::formatFixed(value, 9, decimals) + prefix + unit;
}

} // namespace

CUnitFormatter::CUnitFormatter(const CViewSettings* settings) : m_settings(settings) {}

CUnitFormatter::~CUnitFormatter() = default;

std::int64_t CUnitFormatter::unitMultiplier() const {
    return m_settings ? m_settings->GetTimeUnitValue() : 1;
}

int CUnitFormatter::unitPrefix() const {
    return m_settings ? m_settings->GetTimeUnitPrefix() : 1;
}

std::int64_t CUnitFormatter::PositionsToTime(std::int64_t count) const {
    // The multiplication is done in 128 bits, so it cannot overflow before saturate clamps it.
    return saturate(static_cast<Wide>(count) * unitMultiplier());
}

int CUnitFormatter::TimeToX(std::int64_t time, const ViewScale& scale) const {
    // The start and the time per division are both turned into times, so they are in the same unit
    // as the time argument. With start 1000, 100 per division, a division width of 50, left 10,
    // multiplier 1 and time 1250: 250 / 100 x 50 = 125, giving x 135.
    const double divisor = static_cast<double>(PositionsToTime(scale.TimePerDiv));
    if (divisor == 0.0)
        return toX(0.0, scale.XOffset);
    // The subtraction is done in 128 bits, so a far-off time cannot overflow before it is
    // converted to double.
    const double difference = static_cast<double>(static_cast<Wide>(time) - PositionsToTime(scale.StartPosition));
    return toX(difference / divisor * scale.UnitsPerDiv, scale.XOffset);
}

int CUnitFormatter::PositionToX(std::int64_t position, const ViewScale& scale) const {
    if (scale.TimePerDiv == 0)
        return toX(0.0, scale.XOffset);
    const double difference = static_cast<double>(static_cast<Wide>(position) - scale.StartPosition);
    return toX(difference / static_cast<double>(scale.TimePerDiv) * scale.UnitsPerDiv, scale.XOffset);
}

std::int64_t CUnitFormatter::XToPosition(int x, const ViewScale& scale) const {
    const std::int32_t width = scale.UnitsPerDiv;
    if (width <= 0)
        return 0;
    const std::int64_t d = static_cast<std::int64_t>(x) - scale.XOffset;
    const Wide product = static_cast<Wide>(scale.TimePerDiv) * d;
    // The product is used only while its upper half stays below 0x800000 (so never when negative
    // or beyond 64 bits); else the division comes first.
    const bool fits =
        product >= 0 && product <= static_cast<Wide>(kMax) && (static_cast<std::uint64_t>(product) >> 32) <= 0x7FFFFFu;
    // For example, 75 per division, width 50 and d = -10 give (75 / 50) x -10 = -10 here, whereas
    // the exact value is -15. With 100 per division and d = 125, the product 12500 fits, and 12500
    // / 50 = 250.
    if (!fits)
        return saturate(static_cast<Wide>(scale.TimePerDiv / width) * d);
    return static_cast<std::int64_t>(product) / width;
}

char CUnitFormatter::TimePrefixChar(int index) {
    switch (index) {
    case 1:
        return 'n';
    case 2:
        return 'u';
    case 3:
        return 'm';
    case 4:
        return ' ';
    default:
        return 'p';
    }
}

char CUnitFormatter::FrequencyPrefixChar(int index) {
    return corvanta::UnitPrefixLetter(index);
}

std::string CUnitFormatter::formatTime(double t, int decimals) const {
    int prefix = unitPrefix();
    double magnitude = std::fabs(t);
    // With the ns unit (prefix 1), 2,500,000 becomes 2500 u and then 2.5 m, which stops the loop.
    // The loop also stops at prefix 4 (seconds) however large the value is. The sign is put back
    // afterwards, so -2500 ns gives -2.5 us.
    if (magnitude >= 1000.0) {
        while (prefix < 4) {
            magnitude *= kMilli;
            ++prefix;
            if (magnitude < 1000.0)
                break;
        }
    }
    const double value = t < 0 ? -magnitude : magnitude;
    return formatWithPrefix(value, decimals, TimePrefixChar(prefix), "s");
}

void CUnitFormatter::FormatTime(std::int64_t position, std::string& text) const {
    text = FormatTimeText(position);
}

std::string CUnitFormatter::FormatTimeText(std::int64_t position) const {
    return formatTime(static_cast<double>(PositionsToTime(position)), 5);
}

std::string CUnitFormatter::FormatTimeDecimals(std::int64_t position, int decimals) const {
    // Only 0 to 4 pass through; any other count, 5 included, gives 5.
    return formatTime(static_cast<double>(PositionsToTime(position)), decimals >= 0 && decimals <= 4 ? decimals : 5);
}

std::string CUnitFormatter::FormatTimeValue(double positions) const {
    // The multiplication is done in double here, so there is no saturation.
    return formatTime(positions * static_cast<double>(unitMultiplier()), 5);
}

std::string CUnitFormatter::FormatFrequencyValue(double hertz) {
    return corvanta::FormatFrequencyText(hertz);
}

std::string CUnitFormatter::frequencyOfTime(double time) const {
    // A zero period returns before the division.
    if (time == 0.0)
        return "Hz";
    double seconds = time;
    // The loop multiplies by 0.001 once per prefix step below seconds. For example, 400 at prefix
    // 1 gives 400 x 1e-9 = 4e-7 s, which is 2.5 MHz. A prefix of 4 or more is not scaled at all.
    for (int prefix = unitPrefix(); prefix < 4; ++prefix)
        seconds *= kMilli;
    return FormatFrequencyValue(1.0 / seconds);
}

void CUnitFormatter::FormatFrequency(std::int64_t period, std::string& text) const {
    text = frequencyOfTime(static_cast<double>(PositionsToTime(period)));
}

std::string CUnitFormatter::FormatFrequencyOfPeriod(double period) const {
    return frequencyOfTime(period * static_cast<double>(unitMultiplier()));
}

int CUnitFormatter::ParseTime(const std::string& text, std::int64_t& position) const {
    std::int64_t value = 0;
    if (!corvanta::TimeStringToPicoseconds(text, value))
        return 0;
    if (!corvanta::PsToTimeUnits(value, unitMultiplier(), unitPrefix()))
        return 0;
    // The position is written only after both conversions have succeeded.
    position = value;
    return 1;
}
