/*
 * Checks pattern and number texts character by character, converts picosecond times to seconds,
 * and reads a little-endian 16-bit value from a byte source. Both pattern checks go through
 * checkPattern and differ only in their prefixes and allowed characters; none of the functions
 * keeps state.
 */
#include "PatternText.h"

#include "text/AsciiText.h"
#include "text/UnitText.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace corvanta {

namespace {

// Blanks and tabs removed; with the prefix flag one of the prefixes is required and removed;
// the rest must be non-empty and made of `allowed` characters.
bool checkPattern(std::string text, bool prefix, std::initializer_list<std::string_view> prefixes,
                  bool (*allowed)(char))
{
    ascii::removeBlanksAndTabs(text);
    if (text.empty())
        return false;
    std::string_view rest = text;
    if (prefix) {
        // Prefix mode needs more than two characters, so "0x" alone fails, while " 0x 1f" becomes
        // "0x1f" and leaves "1f".
        if (rest.size() <= 2)
            return false;
        const bool found = std::any_of(prefixes.begin(), prefixes.end(),
                                       [rest](std::string_view p) { return ascii::startsWith(rest, p); });
        if (!found)
            return false;
        // Every prefix passed in is two characters long, so two are dropped whichever one matched.
        rest.remove_prefix(2);
    }
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), allowed);
}

bool isHexPatternChar(char c)
{
    return ascii::isDigit(c) || (c >= 'a' && c <= 'f') || c == 'x';
}
bool isBinaryPatternChar(char c)
{
    return c == '0' || c == '1' || c == 'x';
}
bool isSignedNumberChar(char c)
{
    return ascii::isDigit(c) || c == ' ' || c == '+' || c == '-' || c == '.';
}

} // namespace

bool IsHexPatternText(std::string text, bool prefix)
{
    return checkPattern(std::move(text), prefix, {"0x", "0h"}, isHexPatternChar);
}

bool IsBinaryPatternText(std::string text, bool prefix)
{
    return checkPattern(std::move(text), prefix, {"0b"}, isBinaryPatternChar);
}

bool IsSignedNumberText(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isSignedNumberChar);
}

bool IsSignedNumberText(const char* text)
{
    return text != nullptr && IsSignedNumberText(std::string_view(text));
}

bool TimeStringToSeconds(const std::string& text, double& seconds)
{
    std::int64_t picoseconds = 0;
    const bool ok = TimeStringToPicoseconds(text, picoseconds);
    // Seconds is written even when the conversion fails, from picoseconds as the call left it,
    // starting from 0.
    seconds = static_cast<double>(picoseconds) * 1e-12;
    return ok;
}

double PicosecondsToSeconds(std::int64_t picoseconds, double& seconds)
{
    seconds = static_cast<double>(picoseconds) * 1e-12;
    return seconds;
}

bool ReadFileShort(ByteSource& file, std::uint16_t& value)
{
    std::uint8_t low, high;
    // The high byte is read only after the low one succeeds; on either failure value is left
    // untouched.
    if (file.read(&low, 1) != 1 || file.read(&high, 1) != 1)
        return false;
    // Bytes 0x34 then 0x12 give 0x1234.
    value = static_cast<std::uint16_t>(low | (high << 8));
    return true;
}

} // namespace corvanta
