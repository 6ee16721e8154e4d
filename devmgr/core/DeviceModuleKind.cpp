/*
 * Gives a module kind's language bundle name and builds an instrument's display name by filling a
 * format's "%X" markers from its serial bytes.
 */
#include "DeviceModuleKind.h"

#include "resources/Resources.h"

#include "kit/DeviceModuleApp.h"

std::string DeviceModuleKind::bundleName(int languageIndex) const {
    // Without per-language bundles the base name serves every language.
    if (!bundlePerLanguage)
        return bundleBase;
    return corvanta::resources::bundleName(bundleBase, languageIndex);
}

namespace corvanta {

std::string formatSerialName(const std::string& format, const std::uint8_t (&serial)[8]) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    int next = 0; // the eighth serial byte is never shown
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            const char what = format[i + 1];
            if (what == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (what == 'X') {
                ++i;
                // A "%X" after the seventh is consumed but adds nothing to the name.
                if (next < 7) {
                    const unsigned value = serial[next++];
                    // The high digit only when nonzero: 0x0A gives "A", 0xAB gives "AB".
                    if (value >= 16)
                        out += digits[value >> 4];
                    out += digits[value & 15];
                }
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace corvanta
