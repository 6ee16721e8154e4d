#pragma once
#include "text/ByteSource.h"

#include <cstdint>
#include <string>
#include <string_view>

// The text helpers that every device module compiles in beside the
// shared text utilities (shared/text). Free functions, no state, no C locale. The pen and brush
// helpers belong to the painters, not here.
namespace corvanta {

// After removing blanks and tabs: non-empty and only decimal digits, 'x' and 'a' to 'f' (lower
// case only: callers lower-case first). With the prefix flag the text must first be longer than
// 2 characters and begin with "0x" or "0h", which are removed, and the rest must be non-empty.
// Unlike the shared IsHexText it does not accept 'z'.
bool IsHexPatternText(std::string text, bool prefix);

// The same with the characters '0', '1' and 'x' and the prefix "0b"; no 'z' (unlike the shared
// IsBinaryText).
bool IsBinaryPatternText(std::string text, bool prefix);

// Non-empty, and every character a decimal digit, a blank, '+', '-' or '.'; the order of the
// characters is not checked ("1-2" passes, "1e3" does not). A null C string is FALSE.
bool IsSignedNumberText(std::string_view text);
bool IsSignedNumberText(const char* text);

// The text converted with TimeStringToPicoseconds, times 1e-12. A text that does not convert gives
// 0.0 seconds; the result tells whether it converted (callers may ignore it).
bool TimeStringToSeconds(const std::string& text, double& seconds);

// picoseconds x 1e-12, stored and returned.
double PicosecondsToSeconds(std::int64_t picoseconds, double& seconds);

// Two bytes read one at a time, the first the low byte, as a 16-bit little-endian value. FALSE
// when either byte is missing (the output is then unchanged).
bool ReadFileShort(ByteSource& file, std::uint16_t& value);

} // namespace corvanta
