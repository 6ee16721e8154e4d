/*
 * Replaces %1 and %2 in one left-to-right pass; inserted arguments are not scanned again.
 */
#include "KivaroStrings.h"

namespace KivaroStrings {

std::string format(const std::string& text, const std::string& arg1, const std::string& arg2) {
    std::string out;
    out.reserve(text.size() + arg1.size() + arg2.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' at the end or before another character is copied: "%3%1" with arg1 "a" gives
        // "%3a".
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? arg1 : arg2;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace KivaroStrings
