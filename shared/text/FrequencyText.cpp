/*
 * Parses typed frequencies and formats frequencies and periods with SI prefixes. The parser
 * normalises the text, removes an "hz" and then a prefix letter from the end, checks the rest with
 * IsNumberText and reads its leading decimal number. The two formatters scale by 1000 to choose a
 * prefix and share formatScaled, which builds printf-style fixed text without the locale.
 */
#include "text/FrequencyText.h"

#include "AsciiText.h"
#include "UnitText.h"

#include <charconv>
#include <cmath>

namespace {

// "%9.5f%c<unit>": five decimals, right-aligned in at least nine characters. std::to_chars rounds
// as glibc's printf does and never uses the locale's decimal point.
std::string formatScaled(double value, char prefix, const char* unit) {
    // The fixed form of the largest double has 309 integer digits; with a sign, a point and five
    // decimals it still fits in 400 characters.
    char buffer[400];
    std::size_t length = 0;
    if (std::isnan(value)) {
        // NaN is written out by hand as "nan" or "-nan", depending on its sign bit.
        const std::string_view nan = std::signbit(value) ? "-nan" : "nan";
        length = nan.copy(buffer, nan.size());
    } else {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
        // If the conversion fails, length is 0 and the text is only the padding, the prefix and
        // the unit.
        length = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer) : 0;
    }
    std::string text;
    // Pads on the left to nine characters: "2.50000" has seven characters and gets two blanks.
    if (length < 9)
        text.append(9 - length, ' ');
    text.append(buffer, length);
    text += prefix;
    text += unit;
    return text;
}

// The decimal number that starts a number text (digits and at most one point, as atof reads it):
// "1.2.3" is 1.2, "." is 0.
double leadingDecimal(std::string_view text) {
    std::size_t end = 0;
    bool point = false;
    // The scan stops at the first character that is neither a digit nor a first point, so "1.2.3"
    // ends after "1.2".
    while (end < text.size() && (corvanta::ascii::isDigit(text[end]) || (text[end] == '.' && !point))) {
        point = point || text[end] == '.';
        ++end;
    }
    double value = 0.0;
    // from_chars leaves the value untouched when it cannot parse, so "." and an empty span give
    // 0.0.
    std::from_chars(text.data(), text.data() + end, value, std::chars_format::fixed);
    return value;
}

} // namespace

namespace corvanta {

bool ParseFrequencyText(std::string_view text, double& hz) {
    std::string s(text);
    ascii::removeBlanksAndTabs(ascii::toLowerInPlace(s));
    if (s.empty())
        return false;
    // "10khz" becomes "10k" here; "10z" fails because no 'h' comes before the 'z'.
    if (s.back() == 'z') {
        s.pop_back();
        if (s.empty() || s.back() != 'h')
            return false;
        s.pop_back();
        if (s.empty())
            return false;
    }
    double factor = 1.0;
    // Lower-casing happened first, so "2.5 MHz" arrives here as "2.5m" and gets the factor 1e6,
    // which gives 2.5e6.
    switch (s.back()) {
    case 'k':
        factor = 1e3;
        break;
    case 'm':
        factor = 1e6;
        break;
    case 'g':
        factor = 1e9;
        break;
    case 't':
        factor = 1e12;
        break;
    default:
        break;
    }
    if (factor != 1.0) {
        s.pop_back();
        if (s.empty())
            return false;
    }
    if (!IsNumberText(s))
        return false;
    hz = leadingDecimal(s) * factor;
    return true;
}

char UnitPrefixLetter(int steps) {
    switch (steps) {
    case 1:
        return 'K';
    case 2:
        return 'M';
    case 3:
        return 'G';
    case 4:
        return 'T';
    default:
        return ' ';
    }
}

std::string FormatFrequencyText(double hz) {
    int n = 0;
    // Scaling stops after four steps, so 5e15 becomes 5000 and prints as "5000.00000THz", ten
    // characters with no padding.
    while (hz >= 1000.0 && n < 4) {
        hz *= 0.001;
        ++n;
    }
    return formatScaled(hz, UnitPrefixLetter(n), "Hz");
}

std::string FormatPeriodText(double seconds) {
    static const char kPrefix[] = {' ', 'm', 'u', 'n', 'p'};
    int n = 0;
    // Zero and negative values stay below 1, so they always take all four steps and end with 'p'.
    while (seconds < 1.0 && n < 4) {
        seconds *= 1000.0;
        ++n;
    }
    // n is between 0 and 4, which is always a valid index into kPrefix.
    return formatScaled(seconds, kPrefix[n], "s");
}

} // namespace corvanta
