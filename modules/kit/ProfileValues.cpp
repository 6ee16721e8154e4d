/*
 * Typed reads and writes of profile entries by section and key. A null profile makes every read
 * return its default and every write return false. Reals are stored as fixed-point text, the
 * narrow integers and colours go through the int read, and text passes through unchanged.
 */
#include "ProfileValues.h"

#include "profile/Profile.h"
#include "text/Numbers.h"

namespace corvanta::ProfileValues {

double readReal(const Profile* profile, const std::string& section, const std::string& key, double defaultValue) {
    // The default is formatted as writeReal stores a value, so a missing entry and a stored one
    // are both parsed by the same leadingDouble call.
    const std::string fallback = text::formatFixed(defaultValue, 0, 6);
    const std::string value = profile ? profile->getString(section, key, fallback) : fallback;
    return text::leadingDouble(value);
}

bool writeReal(Profile* profile, const std::string& section, const std::string& key, double value) {
    // The && means a null profile returns false before any text is formatted.
    return profile && profile->writeString(section, key, text::formatFixed(value, 0, 6));
}

int readInt(const Profile* profile, const std::string& section, const std::string& key, int defaultValue) {
    return profile ? profile->getInt(section, key, defaultValue) : defaultValue;
}

std::uint8_t readUInt8(const Profile* profile, const std::string& section, const std::string& key,
                       std::uint8_t defaultValue) {
    // Only the low 8 bits are kept: a stored 300 reads as 44, and -1 reads as 255.
    return static_cast<std::uint8_t>(readInt(profile, section, key, defaultValue) & 0xFF);
}

std::uint16_t readUInt16(const Profile* profile, const std::string& section, const std::string& key,
                         std::uint16_t defaultValue) {
    // Only the low 16 bits are kept: a stored 70000 reads as 4464, and -1 reads as 65535.
    return static_cast<std::uint16_t>(readInt(profile, section, key, defaultValue) & 0xFFFF);
}

bool writeInt(Profile* profile, const std::string& section, const std::string& key, int value) {
    return profile && profile->writeInt(section, key, value);
}

COLORREF readColor(const Profile* profile, const std::string& section, const std::string& key, COLORREF defaultValue) {
    // The colour goes through the int read and back, so a stored negative int comes back as the
    // COLORREF with the same 32 bits.
    return static_cast<COLORREF>(readInt(profile, section, key, static_cast<int>(defaultValue)));
}

std::string readText(const Profile* profile, const std::string& section, const std::string& key,
                     const std::string& defaultValue) {
    return profile ? profile->getString(section, key, defaultValue) : defaultValue;
}

bool writeText(Profile* profile, const std::string& section, const std::string& key, const std::string& value) {
    return profile && profile->writeString(section, key, value);
}

} // namespace corvanta::ProfileValues
