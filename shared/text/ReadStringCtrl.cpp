/*
 * Reads a text the caller keeps without ever reading outside it. Each CReadStringCtrl call and
 * ReadCommaField first passes the shared readable test. Each then copies out a character or a
 * slice and moves the 32-bit position past what it consumed. A token that runs to the end sets the
 * position to length + 1, so the next call fails the test.
 */
#include "ReadStringCtrl.h"

#include <limits>

namespace corvanta {

namespace {

// A text whose length + 1 fits the 32-bit position, and a position inside it.
bool readable(std::string_view text, std::int32_t pos)
{
    // The length must stay below INT32_MAX so that length + 1 still fits the position; for "ab",
    // positions 0 and 1 pass and 2 fails.
    return text.size() < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) && pos >= 0 &&
           static_cast<std::size_t>(pos) < text.size();
}

} // namespace

bool CReadStringCtrl::ReadChar(std::string_view text, char& ch)
{
    if (!readable(text, m_nPos))
        return false;
    ch = text[static_cast<std::size_t>(m_nPos)];
    ++m_nPos;
    return true;
}

std::string CReadStringCtrl::ReadToChar(std::string_view text, char delimiter)
{
    if (!readable(text, m_nPos))
        return {};
    const auto start = static_cast<std::size_t>(m_nPos);
    const std::size_t found = text.find(delimiter, start);
    if (found == std::string_view::npos)
        return {};
    // For "a,b" read from 0 the delimiter is found at 1, so the result is "a" and the position
    // becomes 2.
    m_nPos = static_cast<std::int32_t>(found + 1);
    return std::string(text.substr(start, found - start));
}

std::string CReadStringCtrl::ReadToEnd(std::string_view text)
{
    if (!readable(text, m_nPos))
        return {};
    std::string rest(text.substr(static_cast<std::size_t>(m_nPos)));
    m_nPos = static_cast<std::int32_t>(text.size() + 1);
    return rest;
}

bool ReadCommaField(std::string_view text, std::int32_t& position, std::string& field)
{
    field.clear();
    if (!readable(text, position))
        return false;
    const auto start = static_cast<std::size_t>(position);
    const std::size_t comma = text.find(',', start);
    if (comma != std::string_view::npos) {
        field.assign(text.substr(start, comma - start));
        // Reading "a,,b" from 2 finds the comma at once, giving an empty field and position 3.
        position = static_cast<std::int32_t>(comma + 1);
    } else {
        field.assign(text.substr(start));
        position = static_cast<std::int32_t>(text.size() + 1);
    }
    return true;
}

} // namespace corvanta
