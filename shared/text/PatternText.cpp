/*
 * Converts pattern texts in binary, hexadecimal, decimal or ASCII to a bit string of '0', '1', 'x'
 * and 'z' characters with the most significant bit first, and converts bit strings back.
 * PatternToBits and BitsToPatternText are the two halves; ConvertPatternText chains them, with
 * FitBitsToWidth cutting or padding the bits in between, and PatternTextToBits picks the radix
 * from a prefix. Decimal values go through arbitrary-precision base-2^32 limbs limited to
 * kMaxPatternBits bits. The text checks sort typed text by radix for GetPatternRadix.
 */
#include "PatternText.h"

#include "AsciiText.h"
#include "UnitText.h"

#include <algorithm>
#include <vector>

namespace corvanta {

namespace {

bool isHexDigitChar(char c)
{
    // Only lower-case letters pass, so callers lower-case the text first; 'x' and 'z' count as
    // digits.
    return ascii::isDigit(c) || (c >= 'a' && c <= 'f') || c == 'x' || c == 'z';
}
bool isBinaryDigitChar(char c)
{
    return c == '0' || c == '1' || c == 'x' || c == 'z';
}

template <typename Pred> bool allOf(std::string_view text, Pred pred)
{
    // all_of is true for an empty range, so the empty check makes an empty text fail.
    return !text.empty() && std::all_of(text.begin(), text.end(), pred);
}

// Decimal digits (no leading zeros needed) into a bit string, most significant bit first,
// without leading zeros ("0" for zero). False when the value needs more than kMaxPatternBits bits.
bool decimalToBits(std::string_view digits, std::string& bits)
{
    // Leading zeros are dropped, but one digit is kept, so "000" becomes "0".
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    // d digits (no leading zero) need more than (d - 1) x log2(10) bits: refuse early what
    // cannot fit (log10(2) = 0.30103); the exact bit count is checked below.
    if (digits.size() > static_cast<std::size_t>(kMaxPatternBits) * 30103 / 100000 + 2)
        return false;
    std::vector<std::uint32_t> limbs; // little-endian base 2^32
    std::size_t i = 0;
    while (i < digits.size()) {
        // Nine decimal digits fit in 32 bits (999999999 < 2^32), so each chunk is added in one
        // multiply-and-carry pass.
        const std::size_t n = std::min<std::size_t>(9, digits.size() - i);
        std::uint64_t chunk = 0, scale = 1;
        for (std::size_t k = 0; k < n; ++k) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i + k] - '0');
            scale *= 10;
        }
        i += n;
        std::uint64_t carry = chunk;
        for (std::uint32_t& limb : limbs) {
            // The limb times 10^9 plus the carry stays below 2^62, so it fits in 64 bits. Example:
            // "4294967296" is first read as 429496729, then the chunk "6" with scale 10 gives
            // 4294967296, which leaves limb 0 and carry 1.
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * scale + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        // A carry out of the top limb becomes a new limb; for "0" the carry is 0, so no limb is
        // added and the limbs stay empty.
        if (carry != 0)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    }
    while (!limbs.empty() && limbs.back() == 0)
        limbs.pop_back();
    bits.clear();
    if (limbs.empty()) {
        bits = "0";
        return true;
    }
    int topBits = 32;
    // The top limb is nonzero after the trim, so this search for its highest set bit always stops.
    while (!(limbs.back() >> (topBits - 1) & 1u))
        --topBits;
    const std::size_t total = (limbs.size() - 1) * 32 + static_cast<std::size_t>(topBits);
    if (total > static_cast<std::size_t>(kMaxPatternBits))
        return false;
    bits.reserve(total);
    // d counts down from total - 1 to 0 and takes bit d % 32 of limb d / 32, so the most
    // significant bit comes first.
    for (std::size_t d = total; d-- > 0;)
        bits.push_back((limbs[d / 32] >> (d % 32) & 1u) ? '1' : '0');
    return true;
}

// The exact unsigned value of a bit string as decimal digits. False beyond kMaxPatternBits
// significant bits.
bool bitsToDecimal(std::string_view bits, std::string& text)
{
    // Empty bits, or bits without any '1', give "0"; characters other than '1' count as zero bits.
    const std::size_t firstOne = bits.find('1');
    if (firstOne == std::string_view::npos) {
        text = "0";
        return true;
    }
    bits.remove_prefix(firstOne);
    if (bits.size() > static_cast<std::size_t>(kMaxPatternBits))
        return false;
    std::vector<std::uint32_t> limbs((bits.size() + 31) / 32, 0);
    for (std::size_t d = 0; d < bits.size(); ++d)
        if (bits[bits.size() - 1 - d] == '1')
            limbs[d / 32] |= 1u << (d % 32);
    // Repeated division by 10^9 gives nine decimal digits at a time, least significant first.
    std::vector<std::uint32_t> groups;
    while (!limbs.empty()) {
        std::uint64_t remainder = 0;
        for (std::size_t k = limbs.size(); k-- > 0;) {
            // The remainder is below 10^9, so shifting it up 32 bits and adding a limb stays below
            // 2^62 and cannot overflow.
            const std::uint64_t v = (remainder << 32) | limbs[k];
            limbs[k] = static_cast<std::uint32_t>(v / 1000000000u);
            remainder = v % 1000000000u;
        }
        groups.push_back(static_cast<std::uint32_t>(remainder));
        while (!limbs.empty() && limbs.back() == 0)
            limbs.pop_back();
    }
    // Only the top group is printed without padding; groups [5, 1] give "1" followed by
    // "000000005", which is "1000000005".
    text = std::to_string(groups.back());
    for (std::size_t k = groups.size() - 1; k-- > 0;) {
        const std::string g = std::to_string(groups[k]);
        text.append(9 - g.size(), '0');
        text += g;
    }
    return true;
}

// Cuts a bit string into groups of `width` from the right end (the leftmost group takes the
// rest) and calls emit(group) from the most significant group on.
template <typename Emit> void forEachGroupFromLeft(std::string_view bits, std::size_t width, Emit emit)
{
    // For 10 bits in groups of 4, the first group takes 2 bits, then 4 and 4; for an exact
    // multiple, the first group is a full width.
    std::size_t first = bits.size() % width;
    if (first == 0)
        first = width;
    for (std::size_t pos = 0; pos < bits.size();) {
        const std::size_t n = pos == 0 ? std::min(first, bits.size()) : width;
        emit(bits.substr(pos, n));
        pos += n;
    }
}

// 'x' when the group holds an 'x', else 'z' when it holds a 'z', else 0 and its value.
char groupValue(std::string_view group, unsigned& value)
{
    // 'x' wins over 'z': the group "0x1z" gives 'x'.
    if (group.find('x') != std::string_view::npos)
        return 'x';
    if (group.find('z') != std::string_view::npos)
        return 'z';
    value = 0;
    // Only '1' sets a bit; every other character shifts in a 0.
    for (char c : group)
        value = (value << 1) | (c == '1' ? 1u : 0u);
    return 0;
}

} // namespace

bool IsHexDigits(std::string_view text)
{
    return allOf(text, isHexDigitChar);
}
bool IsHexDigits(const char* text)
{
    // A null pointer is rejected before a string_view is built from it.
    return text != nullptr && IsHexDigits(std::string_view(text));
}
bool IsBinaryDigits(std::string_view text)
{
    return allOf(text, isBinaryDigitChar);
}
bool IsBinaryDigits(const char* text)
{
    return text != nullptr && IsBinaryDigits(std::string_view(text));
}

// The text is passed by value, so removing blanks does not change the caller's string.
bool IsDecimalText(std::string text, bool prefix)
{
    ascii::removeBlanksAndTabs(text);
    if (text.empty())
        return false;
    std::string_view rest = text;
    if (prefix) {
        // With prefix, any text of two characters or fewer fails; the "0d" itself is optional, so
        // "123" passes but "12" does not.
        if (rest.size() <= 2)
            return false;
        if (ascii::startsWith(rest, "0d"))
            rest.remove_prefix(2);
    }
    return IsNumberText(rest);
}

bool IsHexText(std::string text, bool prefix)
{
    ascii::removeBlanksAndTabs(text);
    if (text.empty())
        return false;
    std::string_view rest = text;
    if (prefix) {
        // A hex prefix must be "0x" or "0h", and at least one digit must follow it.
        if (rest.size() <= 2 || !(ascii::startsWith(rest, "0x") || ascii::startsWith(rest, "0h")))
            return false;
        rest.remove_prefix(2);
    }
    return IsHexDigits(rest);
}

bool IsBinaryText(std::string text, bool prefix)
{
    ascii::removeBlanksAndTabs(text);
    if (text.empty())
        return false;
    std::string_view rest = text;
    if (prefix) {
        if (rest.size() <= 2 || !ascii::startsWith(rest, "0b"))
            return false;
        rest.remove_prefix(2);
    }
    return IsBinaryDigits(rest);
}

int GetPatternRadix(std::string text)
{
    // The text is lower-cased first because the checks accept only lower-case letters. Hex and
    // binary need their prefixes, and decimal is tried last, with and without "0d".
    ascii::toLowerInPlace(text);
    if (IsHexText(text, true))
        return RadixHexadecimal;
    if (IsBinaryText(text, true))
        return RadixBinary;
    if (IsDecimalText(text, true) || IsDecimalText(text, false))
        return RadixDecimal;
    return RadixInvalid;
}

bool PatternToBits(int radix, std::string& text, std::string& bits, bool reverse)
{
    bits.clear();
    if (radix == RadixAscii) {
        // The last character supplies the leftmost eight bits: "AB" gives 01000010 01000001. ASCII
        // text is neither lower-cased nor stripped of blanks.
        bits.reserve(text.size() * 8);
        for (std::size_t k = text.size(); k-- > 0;) {
            const auto byte = static_cast<unsigned char>(text[k]);
            for (int b = 7; b >= 0; --b)
                bits.push_back((byte >> b & 1u) ? '1' : '0');
        }
        return true;
    }
    if (radix != RadixBinary && radix != RadixHexadecimal && radix != RadixDecimal)
        return false;

    // `text` is a reference, so the caller's string is lower-cased and loses its blanks here; tabs
    // are not removed.
    ascii::removeChars(ascii::toLowerInPlace(text), " ");
    switch (radix) {
    case RadixHexadecimal:
        if (!IsHexDigits(text))
            return false;
        bits.reserve(text.size() * 4);
        for (char c : text) {
            if (c == 'x' || c == 'z') {
                bits.append(4, c);
                continue;
            }
            // 'a' to 'f' map to 10 to 15, and each digit becomes four bits: "a" gives 1010, "x"
            // gives xxxx.
            const unsigned v = ascii::isDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'a' + 10);
            for (int b = 3; b >= 0; --b)
                bits.push_back((v >> b & 1u) ? '1' : '0');
        }
        break;
    case RadixDecimal: {
        // After these checks, only the digits before the first non-digit are converted.
        if (!IsNumberText(text) || !ascii::isDigit(text.front()))
            return false;
        // find_first_not_of returns npos for a text of only digits; min turns that into the text's
        // length.
        const std::size_t end = std::min(text.find_first_not_of("0123456789"), text.size());
        if (!decimalToBits(std::string_view(text).substr(0, end), bits)) {
            // On failure, the output is cleared, so no partial bits are left behind.
            bits.clear();
            return false;
        }
        break;
    }
    default: // RadixBinary
        if (!IsBinaryDigits(text))
            return false;
        bits = text;
        break;
    }
    if (reverse)
        std::reverse(bits.begin(), bits.end());
    return true;
}

bool BitsToPatternText(int radix, std::string_view bits, std::string& text)
{
    text.clear();
    switch (radix) {
    case RadixBinary:
        // Binary bits are copied as they are, without any check.
        text.assign(bits);
        return true;
    case RadixHexadecimal:
        text.reserve(bits.size() / 4 + 1);
        forEachGroupFromLeft(bits, 4, [&text](std::string_view group) {
            unsigned v = 0;
            const char special = groupValue(group, v);
            // Hex digits come out in upper case: "101111" is split into "10" and "1111" and gives
            // "2F".
            text.push_back(special ? special : "0123456789ABCDEF"[v]);
        });
        return true;
    case RadixDecimal:
        if (!bitsToDecimal(bits, text)) {
            text.clear();
            return false;
        }
        return true;
    case RadixAscii:
        text.reserve(bits.size() / 8 + 1);
        forEachGroupFromLeft(bits, 8, [&text](std::string_view group) {
            unsigned v = 0;
            const char special = groupValue(group, v);
            // Each full 8-bit group becomes one byte; a shorter leftmost group gives a smaller
            // value.
            text.push_back(special ? special : static_cast<char>(static_cast<unsigned char>(v)));
        });
        return true;
    default:
        return false;
    }
}

bool PatternTextToBits(std::string text, std::string& bits)
{
    ascii::removeBlanksAndTabs(ascii::toLowerInPlace(text));
    int radix = RadixDecimal;
    // A prefix is recognised only when at least one character follows it, and only "0b", "0x" or
    // "0d"; anything else, such as "012", is read whole as decimal.
    if (text.size() > 2 && text[0] == '0') {
        switch (text[1]) {
        case 'b':
            radix = RadixBinary;
            break;
        case 'x':
            radix = RadixHexadecimal;
            break;
        case 'd':
            radix = RadixDecimal;
            break;
        default:
            radix = -1;
            break;
        }
        if (radix >= 0)
            text.erase(0, 2);
        else
            radix = RadixDecimal;
    }
    return PatternToBits(radix, text, bits, false);
}

bool ConvertPatternText(std::string pattern, int fromRadix, std::string& text, int width, int toRadix, bool reverse)
{
    text.clear();
    std::string bits;
    if (!PatternToBits(fromRadix, pattern, bits, reverse))
        return false;
    if (width > 0) {
        // A width above kMaxBusBits is refused only when it would need padding; the bits-lost
        // result of FitBitsToWidth is not used here.
        if (width > kMaxBusBits && static_cast<std::size_t>(width) > bits.size())
            return false;
        FitBitsToWidth(bits, width);
    }
    return BitsToPatternText(toRadix, bits, text);
}

bool FitBitsToWidth(std::string& bits, int width)
{
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    // The lowest w bits are kept. Example: "10110" with width 3 cuts "10", which holds a '1', so
    // bits become "110" and the result is true; an 'x' or 'z' in the cut part also counts as lost.
    if (bits.size() > w) {
        const std::size_t cut = bits.size() - w;
        const bool lost = bits.find_first_not_of('0') < cut;
        bits.erase(0, cut);
        return lost;
    }
    // Padding with zeros happens only up to kMaxBusBits. A width of 0 or less gives w = 0, so all
    // bits are cut.
    if (bits.size() < w && width <= kMaxBusBits)
        bits.insert(0, w - bits.size(), '0');
    return false;
}

std::uint64_t BinaryTextToInt64(std::string_view bits)
{
    // Only the lowest 64 bits are kept.
    if (bits.size() > 64)
        bits.remove_prefix(bits.size() - 64);
    std::uint64_t value = 0;
    for (char c : bits)
        value = (value << 1) | (c == '1' ? 1u : 0u);
    return value;
}

std::uint64_t LowBitMask64(int n)
{
    if (n <= 0)
        return 0;
    // An n of 64 or more is handled separately because shifting a 64-bit value by 64 is undefined.
    if (n >= 64)
        return ~std::uint64_t{0};
    return (std::uint64_t{1} << n) - 1;
}

} // namespace corvanta
