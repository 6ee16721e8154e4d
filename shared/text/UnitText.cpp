#include "UnitText.h"

#include "AsciiText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace corvanta {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

bool hasDigit(std::string_view text)
{
    for (char c : text)
        if (ascii::isDigit(c))
            return true;
    return false;
}

// How much of a time text's number a reading takes.
enum class TimeDigits {
    Leading,   // the leading number, truncated below the picosecond (what atof would read)
    OneNumber, // ... and the number must be the whole text: no second point
    Whole,     // ... and nothing but zeros may lie below the picosecond
};

// The leading decimal number of `text` (digits, an optional '.', digits; what atof reads from a
// text of digits and points) times 10^exponent, truncated towards zero, computed exactly. False
// when the number has no digit or the result exceeds INT64_MAX. `exact` tells whether nothing but
// zeros was truncated, `complete` whether nothing but the number read was there.
bool leadingDecimalTimesPow10(std::string_view text, int exponent, std::int64_t& out, bool& exact, bool& complete)
{
    __int128 value = 0;
    bool anyDigit = false;
    std::size_t i = 0;
    for (; i < text.size() && ascii::isDigit(text[i]); ++i) {
        anyDigit = true;
        value = value * 10 + (text[i] - '0');
        if (value > kInt64Max)
            return false;
    }
    bool inFraction = i < text.size() && text[i] == '.';
    if (inFraction)
        ++i;
    // Shift the fraction's first `exponent` digits in; the rest are truncated.
    for (int e = 0; e < exponent; ++e) {
        int digit = 0;
        if (inFraction && i < text.size() && ascii::isDigit(text[i])) {
            digit = text[i++] - '0';
            anyDigit = true;
        } else {
            inFraction = false;
        }
        value = value * 10 + digit;
        if (value > kInt64Max)
            return false;
    }
    exact = true;
    for (; inFraction && i < text.size() && ascii::isDigit(text[i]); ++i) {
        anyDigit = true;
        exact = exact && text[i] == '0';
    }
    // A second point ("10.0.5") ends the number read: the text is not that number.
    complete = i == text.size();
    if (!anyDigit)
        return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

bool timeTextToPicoseconds(std::string text, std::int64_t& picoseconds, TimeDigits digits)
{
    ascii::removeBlanksAndTabs(ascii::toLowerInPlace(text));
    if (text.empty())
        return false;
    int unit = TimeUnitPicoseconds;
    if (text.back() == 's') {
        text.pop_back();
        if (text.empty())
            return false;
        unit = TimeUnitSeconds;
    }
    const char last = text.back();
    if (last == 'p' || last == 'n' || last == 'u' || last == 'm') {
        unit = last == 'p'   ? TimeUnitPicoseconds
               : last == 'n' ? TimeUnitNanoseconds
               : last == 'u' ? TimeUnitMicroseconds
                             : TimeUnitMilliseconds;
        text.pop_back();
        if (text.empty())
            return false;
    }
    if (!IsNumberText(text))
        return false;
    std::int64_t value;
    bool exact = true, complete = true;
    if (!leadingDecimalTimesPow10(text, 3 * unit, value, exact, complete))
        return false;
    if ((digits != TimeDigits::Leading && !complete) || (digits == TimeDigits::Whole && !exact))
        return false;
    picoseconds = value;
    return true;
}

void formatScaled(double value, char unit, std::string& text)
{
    text.clear();
    double magnitude = std::fabs(value);
    double scaled = value;
    char prefix = ' ';
    if (!(magnitude >= 1.0)) {
        static constexpr char prefixes[] = {'m', 'u', 'n', 'p'};
        for (char p : prefixes) {
            magnitude *= 1000.0;
            scaled *= 1000.0;
            prefix = p;
            if (magnitude >= 1.0)
                break;
        }
    }
    // "%3.2f": two decimals, right-aligned in at least three characters. std::to_chars rounds
    // exactly like glibc's printf and never uses the locale's decimal point.
    char buffer[400];
    std::size_t length;
    if (std::isnan(scaled)) {
        const std::string_view nan = std::signbit(scaled) ? "-nan" : "nan";
        length = nan.copy(buffer, nan.size());
    } else {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::fixed, 2);
        length = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0;
    }
    if (length < 3)
        text.append(3 - length, ' ');
    text.append(buffer, length);
    text.push_back(prefix);
    text.push_back(unit);
}

} // namespace

bool IsNumberText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!ascii::isDigit(c) && c != '.' && c != ' ')
            return false;
    return true;
}

bool IsNumberText(const char* text)
{
    return text != nullptr && IsNumberText(std::string_view(text));
}

bool IsTimeText(std::string text)
{
    ascii::removeBlanksAndTabs(ascii::toLowerInPlace(text));
    if (text.empty() || text.back() != 's')
        return false;
    text.pop_back();
    if (text.size() > 1) {
        const char last = text.back();
        if (last == 'n' || last == 'u' || last == 'm' || last == 'k')
            text.pop_back();
    }
    return IsNumberText(text) && hasDigit(text);
}

bool TimeStringToPicoseconds(std::string text, std::int64_t& picoseconds)
{
    return timeTextToPicoseconds(std::move(text), picoseconds, TimeDigits::Leading);
}

bool TimeStringToOneNumberPicoseconds(std::string text, std::int64_t& picoseconds)
{
    return timeTextToPicoseconds(std::move(text), picoseconds, TimeDigits::OneNumber);
}

bool TimeStringToWholePicoseconds(std::string text, std::int64_t& picoseconds)
{
    return timeTextToPicoseconds(std::move(text), picoseconds, TimeDigits::Whole);
}

std::optional<std::int64_t> PsToTimeUnits(std::int64_t& value, std::int64_t step, int unit)
{
    if (step == 0 || unit < TimeUnitPicoseconds || unit > TimeUnitSeconds)
        return std::nullopt;
    __int128 divisor = step;
    for (int i = 0; i < unit; ++i)
        divisor *= 1000;
    const __int128 result = static_cast<__int128>(value) / divisor; // truncates towards zero
    if (result > kInt64Max || result < std::numeric_limits<std::int64_t>::min())
        return std::nullopt; // only INT64_MIN / -1
    value = static_cast<std::int64_t>(result);
    return value;
}

void FormatSecondsText(double seconds, std::string& text)
{
    formatScaled(seconds, 's', text);
}

void FormatVoltsText(double volts, std::string& text)
{
    formatScaled(volts, 'V', text);
}

bool IsIntegerInRange(std::string text, std::int32_t minimum, std::int32_t maximum)
{
    if (text.empty() || !IsNumberText(ascii::toLowerInPlace(text)))
        return false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size() || !ascii::isDigit(text[i]))
        return false;
    std::int64_t value = 0;
    for (; i < text.size() && ascii::isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return false; // above every 32-bit maximum
    }
    return value >= minimum && value <= maximum;
}

std::string StripDigits(std::string text)
{
    return ascii::removeChars(text, "0123456789");
}

} // namespace corvanta
