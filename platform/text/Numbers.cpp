/*
 * Implements the locale-free parsers and formatters on std::from_chars and std::to_chars, with
 * small helpers in an unnamed namespace. The whole-text parsers trim blanks and check the sign and
 * the shape of the text by hand. Only then does from_chars convert, so its own rules never decide
 * what is accepted. The prefix readers skip white space, measure the number with scanDecimal or a
 * digit loop, and report how many characters they used. The fixed, general and scientific
 * formatters share formatFloat and pad. formatPrintf runs vsnprintf with the C locale installed
 * for the calling thread only.
 */
#include "Numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <type_traits>

namespace corvanta::text {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(char c)
{
    // Only space and tab, so the whole-text parsers treat a surrounding newline as Invalid rather
    // than skipping it.
    return c == ' ' || c == '\t';
}
bool isSpace(char c)
{
    // Space plus '\t' through '\r' (9 to 13), the C locale's isspace set, decided without
    // consulting any locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

template <class T> ParseResult<T> parseIntegral(std::string_view text)
{
    ParseResult<T> r;
    text = trimBlanks(text);
    if (text.empty())
        return r; // Empty
    // From here every early return reports Invalid with value 0, unless a later step changes the
    // error to OutOfRange.
    r.error = ParseError::Invalid;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* start = p;
    // from_chars takes no '+', so start moves past it; a '-' stays in front for from_chars to
    // read, which keeps the most negative value reachable, e.g. "-2147483648".
    if (*p == '+') {
        start = ++p;
    } else if (*p == '-') {
        // Unsigned types reject any '-', even "-0", before from_chars sees it.
        if constexpr (!std::is_signed_v<T>)
            return r;
        ++p;
    }
    // Requires a digit right after the sign, which rejects "+", "-", "+-5" and "--5"; without it,
    // from_chars would read "-5" out of "+-5".
    if (p == end || !isDigit(*p))
        return r;
    T value{};
    const auto [ptr, ec] = std::from_chars(start, end, value);
    // Checked before the range, so "99999999999999999999999999x" is Invalid, not OutOfRange; text
    // left over such as " 34" in "12 34" also lands here.
    if (ptr != end)
        return r;
    // On overflow from_chars still moves ptr past all the digits, so the check above has already
    // passed.
    if (ec == std::errc::result_out_of_range) {
        r.error = ParseError::OutOfRange;
        return r;
    }
    if (ec != std::errc())
        return r;
    r.value = value;
    r.error = ParseError::None;
    return r;
}

// Length of the longest decimal floating-point number at the start of s (no sign, no blanks):
// digits [. digits] [e [sign] digits], at least one mantissa digit. 0 when there is none.
std::size_t scanDecimal(std::string_view s, std::size_t* mantissaEnd = nullptr)
{
    // digits counts mantissa digits on both sides of the point, so ".5" and "5." are accepted
    // while "." alone gives 0.
    std::size_t i = 0, digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // mantissaEnd marks where an exponent would start, and it is written only when a number was
    // found.
    if (mantissaEnd)
        *mantissaEnd = i;
    // The exponent is taken only when at least one digit follows the 'e' and its optional sign:
    // "2es" and "1e" both give length 1.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// Decimal exponent of the leading significant digit of a scanned number that std::from_chars
// found out of range: positive means overflow, otherwise underflow.
long long decimalMagnitude(std::string_view number, std::size_t mantissaEnd)
{
    // position counts mantissa digits across the point, and intDigits counts those before it. The
    // result is intDigits - 1 - firstNonZero + exponent. For "0.000001e-400" that is 1 - 1 - 6 -
    // 400 = -406, an underflow. For "1000000e303" it is 7 - 1 - 0 + 303 = 309, an overflow.
    long long intDigits = 0, position = 0, firstNonZero = -1;
    bool afterPoint = false;
    for (std::size_t i = 0; i < mantissaEnd; ++i) {
        const char c = number[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        if (!afterPoint)
            ++intDigits;
        if (c != '0' && firstNonZero < 0)
            firstNonZero = position;
        ++position;
    }
    // An all-zero mantissa gives 0, which leadingDouble treats as underflow.
    if (firstNonZero < 0)
        return 0;
    long long exponent = 0;
    if (mantissaEnd < number.size()) {
        std::size_t i = mantissaEnd + 1; // after 'e'
        bool negative = false;
        if (number[i] == '+' || number[i] == '-')
            negative = number[i++] == '-';
        for (; i < number.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    return intDigits - 1 - firstNonZero + exponent;
}

// Skips white space including newlines, then an optional sign. With no digit after them, the
// result is 0 and consumed stays 0, however much white space or sign came first.
template <class T> T leadingIntegral(std::string_view text, std::size_t* consumed)
{
    if (consumed)
        *consumed = 0;
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i]))
        return 0;
    // Accumulate towards the sign so that the most negative value is reachable; clamp on overflow.
    T value = 0;
    bool clamped = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const T digit = static_cast<T>(text[i] - '0');
        // After a clamp the loop still runs to the last digit, so consumed covers the whole
        // number: "92233720368547758070000" consumes all 23 characters.
        if (clamped)
            continue;
        if (negative) {
            // For int, value -214748364 with digit 8 gives (INT_MIN + 8) / 10 = -214748364, so it
            // is not less, and the step yields exactly INT_MIN. With digit 9 the limit is
            // -214748363, so the value clamps.
            if (value < (std::numeric_limits<T>::min() + digit) / 10) {
                value = std::numeric_limits<T>::min();
                clamped = true;
            } else {
                value = value * 10 - digit;
            }
        } else if (value > (std::numeric_limits<T>::max() - digit) / 10) {
            value = std::numeric_limits<T>::max();
            clamped = true;
        } else {
            value = value * 10 + digit;
        }
    }
    // consumed includes the skipped white space and the sign: "  12abc" gives 4.
    if (consumed)
        *consumed = i;
    return value;
}

std::string pad(std::string s, int width)
{
    // Widened to long long so that negating INT_MIN cannot overflow.
    const long long w = width < 0 ? -static_cast<long long>(width) : width;
    if (static_cast<long long>(s.size()) < w) {
        // A positive width pads on the left and a negative one on the right ("2.5", -6 gives "2.5
        // "). Text longer than the width is returned whole.
        if (width > 0)
            s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
        else
            s.append(static_cast<std::size_t>(w) - s.size(), ' ');
    }
    return s;
}

std::string formatFloat(double value, int width, int precision, std::chars_format format)
{
    if (precision < 0)
        precision = 6;
    // Beyond 1100 digits every further digit of a double is 0 (the smallest subnormal has 1074
    // fraction digits); the cap keeps a silly precision from allocating without bound.
    if (precision > 1100)
        precision = 1100;
    // The 340 spare bytes hold the integer part of the largest doubles in fixed form (up to 309
    // digits), a sign and a point, on top of the precision digits.
    std::string buffer(static_cast<std::size_t>(precision) + 340, '\0');
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    // If to_chars fails, the text is empty, and pad then yields only blanks.
    buffer.resize(ec == std::errc() ? static_cast<std::size_t>(ptr - buffer.data()) : 0);
    return pad(std::move(buffer), width);
}

locale_t cLocale()
{
    // Created once, in a thread-safe static initialisation, and kept for the life of the process;
    // formatPrintf installs it per thread.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

ParseResult<int> parseInt(std::string_view text)
{
    return parseIntegral<int>(text);
}
ParseResult<std::int64_t> parseInt64(std::string_view text)
{
    return parseIntegral<std::int64_t>(text);
}
ParseResult<unsigned> parseUInt(std::string_view text)
{
    return parseIntegral<unsigned>(text);
}
ParseResult<std::uint64_t> parseUInt64(std::string_view text)
{
    return parseIntegral<std::uint64_t>(text);
}

ParseResult<double> parseDouble(std::string_view text)
{
    ParseResult<double> r;
    // The sign is stripped before scanning because scanDecimal reads no sign. The number must then
    // fill the rest of the text, which rejects "inf", "nan", "0x1p3", "1,5" and "1.5.2" before
    // from_chars runs.
    text = trimBlanks(text);
    if (text.empty())
        return r;
    r.error = ParseError::Invalid;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t mantissaEnd = 0;
    const std::size_t length = scanDecimal(text, &mantissaEnd);
    if (length == 0 || length != text.size())
        return r;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + length, value, std::chars_format::general);
    // Covers both overflow ("1e999", or 400 nines) and underflow ("1e-999").
    if (ec == std::errc::result_out_of_range) {
        r.error = ParseError::OutOfRange;
        return r;
    }
    if (ec != std::errc() || ptr != text.data() + length)
        return r;
    if (!std::isfinite(value)) {
        r.error = ParseError::OutOfRange;
        return r;
    }
    // The sign is applied after conversion, so "-0" gives -0.0.
    r.value = negative ? -value : value;
    r.error = ParseError::None;
    return r;
}

int leadingInt(std::string_view text, std::size_t* consumed)
{
    return leadingIntegral<int>(text, consumed);
}

std::int64_t leadingInt64(std::string_view text, std::size_t* consumed)
{
    return leadingIntegral<std::int64_t>(text, consumed);
}

double leadingDouble(std::string_view text, std::size_t* consumed)
{
    if (consumed)
        *consumed = 0;
    // Same prefix rules as leadingIntegral, but the number is measured by scanDecimal, so a point
    // or exponent that has no digits is left unread.
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::string_view number = text.substr(i);
    std::size_t mantissaEnd = 0;
    const std::size_t length = scanDecimal(number, &mantissaEnd);
    // Covers "-", "." and "inf": the result is 0, and consumed stays 0.
    if (length == 0)
        return 0;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + length, value, std::chars_format::general);
    // On out of range, from_chars leaves no usable value, so decimalMagnitude decides between
    // infinity (positive magnitude) and 0 (otherwise), as strtod would.
    if (ec == std::errc::result_out_of_range)
        value = decimalMagnitude(number.substr(0, length), mantissaEnd) > 0 ? HUGE_VAL : 0.0;
    else if (ec != std::errc())
        return 0;
    if (consumed)
        *consumed = i + length;
    return negative ? -value : value;
}

std::string formatFixed(double value, int width, int precision)
{
    return formatFloat(value, width, precision, std::chars_format::fixed);
}

std::string formatGeneral(double value, int width, int precision)
{
    return formatFloat(value, width, precision, std::chars_format::general);
}

std::string formatScientific(double value, int width, int precision)
{
    return formatFloat(value, width, precision, std::chars_format::scientific);
}

std::string formatShortest(double value)
{
    char buffer[64];
    // With no format and no precision, to_chars writes the shortest text that reads back to the
    // same double, so "0.1" rather than 17 digits.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

std::string formatInt(std::int64_t value, int width)
{
    char buffer[32];
    // The error code is not checked; 32 bytes hold any 64-bit integer with its sign (at most 20
    // characters).
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return pad(std::string(buffer, ptr), width);
}

std::string formatUInt(std::uint64_t value, int width)
{
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return pad(std::string(buffer, ptr), width);
}

std::string formatPrintf(const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args, so the copy is needed for the second pass when the text
    // does not fit in the buffer.
    va_copy(again, args);
    const locale_t previous = uselocale(cLocale());
    char buffer[256];
    // vsnprintf returns the full length the text needs, even when it cut the text to fit the
    // buffer.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string result;
    // Up to 255 characters fit in one pass. A result of 0, or a negative error, leaves the string
    // empty.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer) {
        result.assign(buffer, static_cast<std::size_t>(n));
    } else if (n > 0) {
        result.resize(static_cast<std::size_t>(n));
        // The size + 1 lets vsnprintf write its terminator into the string's own terminator slot.
        std::vsnprintf(result.data(), result.size() + 1, format, again);
    }
    // Restores the thread's previous locale before returning, so the caller's locale is unchanged.
    uselocale(previous);
    va_end(again);
    va_end(args);
    return result;
}

} // namespace corvanta::text
