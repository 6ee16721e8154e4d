#include "VcdBitNames.h"

#include <charconv>

namespace corvanta {

namespace {

// A whole text as a decimal index with an optional '-', within 32 bits (what declarations use).
bool parseIndex(std::string_view s, std::int64_t& out) {
    if (s.empty())
        return false;
    std::int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    out = v;
    return true;
}

} // namespace

VcdBitNames::VcdBitNames(std::string_view reference, std::int32_t width)
    : m_base(reference), m_left(static_cast<std::int64_t>(width) - 1), m_step(-1) {
    if (reference.empty() || reference.back() != ']')
        return;
    const std::size_t open = reference.rfind('[');
    if (open == std::string_view::npos)
        return;
    const std::string_view inside = reference.substr(open + 1, reference.size() - open - 2);
    const std::size_t colon = inside.find(':');
    std::int64_t left = 0;
    std::int64_t right = 0;
    if (colon == std::string_view::npos || !parseIndex(inside.substr(0, colon), left) ||
        !parseIndex(inside.substr(colon + 1), right))
        return; // a single index, or no range at all: part of the base
    m_base = reference.substr(0, open);
    const std::int64_t span = left >= right ? left - right + 1 : right - left + 1;
    if (span != width)
        return; // the width decides how the value is read; the range cannot name its bits
    m_left = left;
    m_step = left >= right ? -1 : 1;
}

std::string VcdBitNames::name(std::int32_t place) const {
    std::string out;
    appendName(out, place);
    return out;
}

void VcdBitNames::appendName(std::string& out, std::int32_t place) const {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, index(place));
    out += m_base;
    out += '[';
    out.append(digits, r.ptr);
    out += ']';
}

} // namespace corvanta
