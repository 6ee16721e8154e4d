/*
 * Validates and repairs UTF-8 with one decoder, sequenceAt, which measures the well-formed
 * sequence at a position. isValidUtf8 fails at the first byte that starts none. validUtf8 copies
 * whole sequences, writes U+FFFD for such a byte, and resumes one byte later.
 */
#include "text/Utf8.h"

namespace corvanta::text {

namespace {

// The length of the whole sequence at s[i], 0 when none begins there.
std::size_t sequenceAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t n;
    char32_t cp;
    if ((c & 0xE0) == 0xC0)
        n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 3, cp = c & 0x07;
    else
        return 0;
    // The n continuation bytes must all lie inside s, so the last one, i + n, must be a valid
    // index.
    if (i + n >= s.size())
        return 0;
    for (std::size_t k = 1; k <= n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast rejects overlong forms: C0 80 decodes to 0, below 0x80. The other tests reject code
    // points past U+10FFFF and surrogates.
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n + 1;
}

} // namespace

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = sequenceAt(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = sequenceAt(s, i)) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // These three bytes are the UTF-8 form of U+FFFD.
            out += "\xEF\xBF\xBD";
            // Skipping only one byte means a cut-off sequence such as E2 82 becomes two
            // replacement characters.
            ++i;
        }
    }
    return out;
}

} // namespace corvanta::text
