/*
 * Byte-wise ASCII helpers for std::string: lower-casing, removing a set of characters,
 * case-insensitive equality and a prefix test. The copying toLower fills a new string and
 * lower-cases it with the in-place version, and equalsNoCase compares each pair through the
 * single-character toLower.
 */
#include "AsciiText.h"

#include <algorithm>

namespace corvanta::ascii {

std::string& toLowerInPlace(std::string& text)
{
    for (char& c : text)
        c = toLower(c);
    return text;
}

std::string toLower(std::string_view text)
{
    std::string s(text);
    return toLowerInPlace(s);
}

std::string& removeChars(std::string& text, std::string_view chars)
{
    // Uses erase with remove_if: kept characters move forward in order, and the tail is cut off;
    // an empty `chars` removes nothing.
    text.erase(
        std::remove_if(text.begin(), text.end(), [chars](char c) { return chars.find(c) != std::string_view::npos; }),
        text.end());
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // Texts of different length can never match, so the per-character loop below can index both
    // texts with the same i.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    return true;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace corvanta::ascii
