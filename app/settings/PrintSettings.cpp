/*
 * Checks and reads the print page list and limits margins. Both the check and the reader go
 * through cleanPageList, so they accept the same texts. The reader then splits the cleaned text at
 * commas, reads each side of a hyphen with readPage, expands the range and sorts and deduplicates
 * the result.
 */
#include "settings/PrintSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace corvanta {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The page list without its allowed blanks, ending in exactly one comma; empty when the text is
// refused.
std::string cleanPageList(std::string_view text) {
    std::string_view t = text;
    // "1, 2 ,," becomes "1, 2" here; an all-blank text ends as just the added comma, which the
    // grammar loop refuses.
    while (!t.empty() && (isBlank(t.back()) || t.back() == ','))
        t.remove_suffix(1);

    std::string clean;
    clean.reserve(t.size() + 1);
    bool blankSeen = false;
    for (char c : t) {
        if (isBlank(c)) {
            blankSeen = true;
            continue;
        }
        // Only a blank between two digits is refused: "1 -2" passes, since the hyphen sits between
        // them.
        if (blankSeen && isDigit(c) && !clean.empty() && isDigit(clean.back()))
            return {}; // "1 2": a blank between two digits
        blankSeen = false;
        clean += c;
    }
    // The closing comma ends the last item, so "3-" becomes "3-," and is refused, and the parser
    // always finds a comma after each item.
    clean += ',';

    // digits (',' | '-' digits ... ',')*: no separator first, none doubled, one hyphen per item.
    bool inNumber = false;
    int hyphens = 0;
    for (char c : clean) {
        if (isDigit(c)) {
            inNumber = true;
        } else if (c == ',' || c == '-') {
            if (!inNumber)
                return {};
            inNumber = false;
            if (c == '-') {
                // The count is per item, reset at each comma: "1-2-3" reaches 2 and is refused,
                // "1-2,3-4" is not.
                if (++hyphens > 1)
                    return {};
            } else {
                hyphens = 0;
            }
        } else {
            return {};
        }
    }
    return clean;
}

bool readPage(std::string_view digits, unsigned& page) {
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return false; // also a number too large for 64 bits
    // The range keeps every page within a 16-bit value.
    if (value < 1 || value > 65535)
        return false;
    page = static_cast<unsigned>(value);
    return true;
}

} // namespace

bool ValidatePageListText(std::string_view text) {
    return !cleanPageList(text).empty();
}

bool ParsePageListText(std::string_view text, std::vector<std::uint16_t>& pages) {
    const std::string clean = cleanPageList(text);
    if (clean.empty())
        return false;

    // Collected apart so that a failure on a later item leaves the caller's pages untouched.
    std::vector<std::uint16_t> collected;
    std::string_view rest(clean);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        // The cleaned text ends in a comma, so comma is never npos here.
        rest.remove_prefix(comma + 1);

        const std::size_t hyphen = item.find('-');
        unsigned first = 0;
        unsigned second = 0;
        if (!readPage(item.substr(0, hyphen), first))
            return false;
        if (hyphen == std::string_view::npos)
            second = first;
        else if (!readPage(item.substr(hyphen + 1), second))
            return false;
        // A reversed range is read forwards: "5-3" gives 3, 4, 5.
        if (first > second)
            std::swap(first, second);
        for (unsigned p = first; p <= second; ++p)
            collected.push_back(static_cast<std::uint16_t>(p));
    }
    std::sort(collected.begin(), collected.end());
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    pages = std::move(collected);
    return true;
}

int ListedPage(const std::vector<std::uint16_t>& pages, int n) {
    if (pages.empty() || n < 1)
        return 0;
    const std::size_t index = static_cast<std::size_t>(n) - 1;
    // For pages {2, 5}, n = 3 gives index 2, past the end, so 5.
    return index < pages.size() ? pages[index] : pages.back();
}

float ClampMargin(float millimetres) {
    // NaN fails every comparison inside std::clamp and would pass through unchanged, so it is
    // caught first.
    if (std::isnan(millimetres))
        return PrintSettings::MinMargin;
    return std::clamp(millimetres, PrintSettings::MinMargin, PrintSettings::MaxMargin);
}

} // namespace corvanta
