#pragma once
#include <string>
#include <string_view>

// Small ASCII text helpers under the text readers and pattern checks. They never consult the C
// locale, so bytes of UTF-8 sequences (0x80 and above) pass through unchanged.
namespace corvanta::ascii {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline char toLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases 'A' to 'Z' in place; returns the text.
std::string& toLowerInPlace(std::string& text);
std::string toLower(std::string_view text);

// Removes every character that appears in `chars`, in place; returns the text.
std::string& removeChars(std::string& text, std::string_view chars);
// Removes every blank (' ') and tab.
inline std::string& removeBlanksAndTabs(std::string& text)
{
    return removeChars(text, " \t");
}

// ASCII case-insensitive comparison (names compare this way everywhere).
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWith(std::string_view text, std::string_view prefix);

} // namespace corvanta::ascii
