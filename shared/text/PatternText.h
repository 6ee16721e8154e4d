#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Checks of number and pattern texts in binary,
// hexadecimal and decimal notation, and conversions of logic patterns through a bit string.
//
// A bit string is a text of '0', '1', 'x' (unknown) and 'z' (high impedance), most significant bit
// first unless made with the reverse flag; other characters count as '0' where a bit string is
// read. Every function is free, keeps no state and never consults the C locale; letters are
// compared as ASCII.
namespace corvanta {

// Radix codes shared by all pattern functions.
enum PatternRadixCode : int {
    RadixInvalid = -1,
    RadixBinary = 0,
    RadixHexadecimal = 1,
    RadixDecimal = 2,
    RadixAscii = 3,
};

// The longest bit string that the conversions through decimal produce or read (64 Ki bits, about
// 19700 decimal digits). Beyond it those calls fail instead of spending quadratic time on one typed
// text.
constexpr int kMaxPatternBits = 65536;

// The widest bit string that FitBitsToWidth pads to: the widest bus, one bit per label of a device
// (a device keeps at most 131,072). Beyond it padding fails instead of taking unbounded memory.
constexpr int kMaxBusBits = 131072;

// Digit tests on a whole text (null C strings are FALSE):
// non-empty, only decimal digits, 'a' to 'f', 'x' and 'z' (lower case only).
bool IsHexDigits(std::string_view text);
bool IsHexDigits(const char* text);
// non-empty, only '0', '1', 'x' and 'z'.
bool IsBinaryDigits(std::string_view text);
bool IsBinaryDigits(const char* text);

// Remove every blank and tab; an empty text fails. With the prefix flag the text must be longer
// than 2 characters and: IsDecimalText drops a leading "0d" when present (optional); IsHexText
// needs "0x" or "0h"; IsBinaryText needs "0b" (the prefix is removed). The rest must be non-empty
// and pass the digit test (IsNumberText's characters, IsHexDigits', IsBinaryDigits'). These do not
// lower-case: their callers do.
bool IsDecimalText(std::string text, bool prefix = false);
bool IsHexText(std::string text, bool prefix = false);
bool IsBinaryText(std::string text, bool prefix = false);

// Lower-cases the text and tries, in order, IsHexText with the prefix flag (1), IsBinaryText with
// it (0), IsDecimalText with it (2) and without it (2); otherwise -1.
int GetPatternRadix(std::string text);

// Converts a pattern text into a bit string. `bits` is emptied first. For radices 0 to 2 the text
// itself is lower-cased and its blanks removed (tabs are not):
// - 1 hexadecimal: must pass IsHexDigits; each digit gives four bits, most significant first,
//   'x' gives "xxxx" and 'z' "zzzz";
// - 2 decimal: must pass IsNumberText and start with a digit; the value of its leading digits is
//   written in binary without leading zeros ("0" for zero), of any length up to kMaxPatternBits
//   bits (a longer value fails);
// - 0 binary: must pass IsBinaryDigits; the characters are copied.
// With the reverse flag the result comes out least significant bit first.
// - 3 ASCII: each byte of the text gives its 8 bits and the first byte ends up least significant
//   ("AB" gives "0100001001000001"); the text is taken as it is (case and blanks are part of an
//   ASCII pattern), any text is accepted and the reverse flag has no effect.
// FALSE (and `bits` empty) for a text that fails its test and for a radix outside 0..3.
bool PatternToBits(int radix, std::string& text, std::string& bits, bool reverse);

// Converts a bit string into a pattern text (`text` is emptied first):
// - 0: a copy;
// - 1 hexadecimal: groups of four from the right end (the leftmost group takes the rest); a group
//   holding 'x' gives 'x', else one holding 'z' gives 'z', else its digit '0'-'9', 'A'-'F';
// - 2 decimal: the exact unsigned value of any length ('x' and 'z' count as 0; "0" for an empty
//   string); FALSE when the value has more than kMaxPatternBits significant bits;
// - 3 ASCII: groups of eight from the right end, most significant first; 'x' or 'z' in a group
//   gives that letter, else the byte of the group's value (any byte, NUL included).
// FALSE for a radix outside 0..3; else TRUE.
bool BitsToPatternText(int radix, std::string_view bits, std::string& text);

// Lower-cases a copy of the text and removes blanks and tabs; when it is longer than 2 characters
// and begins with "0b", "0x" or "0d", the prefix is removed and gives the radix; otherwise the
// text is decimal. Then PatternToBits without reversal. Unlike the pattern checks above, "0h" is
// no prefix here: "0h1f" is read as decimal and fails.
bool PatternTextToBits(std::string text, std::string& bits);

// PatternToBits with the from-radix and the reverse flag, then FitBitsToWidth when the width is
// above 0, then BitsToPatternText with the to-radix. FALSE (and `text` empty) when a step fails or
// the width would pad beyond kMaxBusBits.
bool ConvertPatternText(std::string pattern, int fromRadix, std::string& text, int width, int toRadix, bool reverse);

// Fits a bit string to exactly `width` characters in place: leading characters are cut off (TRUE
// when one of them was not '0'), or '0' characters are put in front (FALSE); an equal length
// changes nothing (FALSE). A negative width counts as 0. A width above kMaxBusBits that would need
// padding leaves the string unchanged (FALSE).
bool FitBitsToWidth(std::string& bits, int width);

// The value of a bit string: a '1' at distance d from the right end adds 2^d, every other
// character nothing; only the last 64 characters carry weight.
std::uint64_t BinaryTextToInt64(std::string_view bits);

// The n lowest bits set: 0 for n <= 0, all bits for n >= 64.
std::uint64_t LowBitMask64(int n);

} // namespace corvanta
