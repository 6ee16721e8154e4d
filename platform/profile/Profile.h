#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvanta {

// The program's settings profile: sections and keys spelled exactly as the rest of the system
// spells them, with integer, string and binary values. Every library reads and writes the
// profile of the program that loaded it (Profile::current()).
class Profile {
public:
    virtual ~Profile() = default;

    virtual int getInt(const std::string& section, const std::string& key, int defaultValue) const = 0;
    virtual bool writeInt(const std::string& section, const std::string& key, int value) = 0;
    virtual std::string getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue = {}) const = 0;
    virtual bool writeString(const std::string& section, const std::string& key, const std::string& value) = 0;
    // False (and out untouched) when the key is missing or not binary.
    virtual bool getBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const = 0;
    virtual bool writeBinary(const std::string& section, const std::string& key, const void* data,
                             std::size_t bytes) = 0;
    virtual bool removeKey(const std::string& section, const std::string& key) = 0;
    virtual bool removeSection(const std::string& section) = 0;
    virtual bool hasKey(const std::string& section, const std::string& key) const = 0;

    // The process's profile; null until the program (or a test) sets one.
    static Profile* current();
    static void setCurrent(Profile* profile);
};

} // namespace corvanta
