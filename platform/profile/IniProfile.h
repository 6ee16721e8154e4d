#pragma once
#include "Profile.h"

#include <memory>
#include <mutex>
#include <string>

class QSettings;

namespace corvanta {

// The Profile as an INI file written through QSettings, in place of the registry key
// "Software\Tervalon_TW\Y_MSO". Safe to use from several threads.
//
// Names: sections and keys are kept exactly as spelled, in any letter case, with blanks, '%',
// '/' and '\' (QSettings would take '/' and '\' as group separators: they are stored escaped).
// Letter case counts: "Key" and "key" are two keys. The registry folded case, but the system
// spells every name the same way each time, so nothing relies on folding; an exact match also
// keeps two names that differ only by case (as two devices' bar keys might) apart. An empty
// section or key name is refused (false, or the default).
//
// Values: strings are UTF-8 (bytes that are not valid UTF-8 are not kept: use binary); binary
// values round-trip byte for byte and are told apart from strings; integers are read without the
// locale, and a text that is not a whole decimal 32-bit integer gives the default.
//
// Writes reach the file at once (the file is rewritten), except inside a batch (beginBatch).
class IniProfile : public Profile {
public:
    // The user's profile: defaultFilePath().
    IniProfile();
    // A profile in the given file (tests use one in a temporary folder). Missing folders are
    // created on the first write.
    explicit IniProfile(const std::string& filePath);
    ~IniProfile() override; // stores pending writes

    // <the user's config folder (QStandardPaths::GenericConfigLocation)>/Tervalon_TW/Y_MSO.ini
    static std::string defaultFilePath();
    const std::string& filePath() const { return m_filePath; }

    int getInt(const std::string& section, const std::string& key, int defaultValue) const override;
    bool writeInt(const std::string& section, const std::string& key, int value) override;
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue = {}) const override;
    bool writeString(const std::string& section, const std::string& key, const std::string& value) override;
    bool getBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const override;
    bool writeBinary(const std::string& section, const std::string& key, const void* data, std::size_t bytes) override;
    bool removeKey(const std::string& section, const std::string& key) override;
    bool removeSection(const std::string& section) override;
    bool hasKey(const std::string& section, const std::string& key) const override;

    void beginBatch() override;
    bool endBatch() override;
    bool flush() override;

private:
    bool storeLocked(); // under m_mutex: writes the file unless a batch is open

    std::string m_filePath;
    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    int m_batchDepth = 0;
};

} // namespace corvanta
