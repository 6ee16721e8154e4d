/*
 * Turns real values into text and back without the C library's locale.
 */
#include "SectionWriter.h"

#include <charconv>
#include <cmath>

namespace corvanta::section {

std::string formatReal(double v) {
    char buf[400];
    // Fixed notation with six decimals; 400 bytes hold even the largest double, and a failed
    // conversion gives "0.000000".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000000");
}

bool parseReal(std::string_view text, double& out) {
    out = 0.0;
    double v = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars refuses a leading '+', so one is skipped; the whole text must be consumed and the
    // value finite, else out stays 0.
    if (first != last && *first == '+')
        ++first;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

} // namespace corvanta::section
