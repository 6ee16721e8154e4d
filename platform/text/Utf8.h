#pragma once
#include <string>
#include <string_view>

namespace corvanta::text {

// Whole UTF-8: every sequence complete, shortest, and no surrogate or code point past U+10FFFF.
bool isValidUtf8(std::string_view s);

// The text with each byte that begins no whole sequence replaced by U+FFFD; valid UTF-8 comes back
// unchanged. Names read from outside go through it before they are kept where only UTF-8 is kept
// (the profile), so that what is shown and what is stored agree.
std::string validUtf8(std::string_view s);

} // namespace corvanta::text
