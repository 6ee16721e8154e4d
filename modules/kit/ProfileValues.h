#pragma once
#include "text/ColorRef.h"

#include <cstdint>
#include <string>

namespace corvanta {

class Profile;

// Reading and writing the kinds of values the model defaults keep in a profile section. Reals are
// profile strings written as "%f" (six decimals, always a decimal point whatever the locale) and
// read back as atof would (a text without a number reads as 0); a missing key gives the default.
// Narrow integers take the low bits of the profile integer. A null profile reads the default and
// writes nothing.
namespace ProfileValues {

double readReal(const Profile* profile, const std::string& section, const std::string& key, double defaultValue);
bool writeReal(Profile* profile, const std::string& section, const std::string& key, double value);

int readInt(const Profile* profile, const std::string& section, const std::string& key, int defaultValue);
std::uint8_t readUInt8(const Profile* profile, const std::string& section, const std::string& key,
                       std::uint8_t defaultValue);
std::uint16_t readUInt16(const Profile* profile, const std::string& section, const std::string& key,
                         std::uint16_t defaultValue);
bool writeInt(Profile* profile, const std::string& section, const std::string& key, int value);

// A colour kept as its profile integer.
COLORREF readColor(const Profile* profile, const std::string& section, const std::string& key, COLORREF defaultValue);

std::string readText(const Profile* profile, const std::string& section, const std::string& key,
                     const std::string& defaultValue);
bool writeText(Profile* profile, const std::string& section, const std::string& key, const std::string& value);

// What the model defaults do with a value read that the device cannot use: value is replaced by
// fallback when ok(value) is false. False when it was replaced.
template <class T, class Ok> bool keep(T& value, const T& fallback, Ok ok) {
    if (ok(value))
        return true;
    value = fallback;
    return false;
}

} // namespace ProfileValues
} // namespace corvanta
