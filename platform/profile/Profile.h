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
    virtual bool getBinary(const std::string& section, const std::string& key,
                           std::vector<std::uint8_t>& out) const = 0;
    virtual bool writeBinary(const std::string& section, const std::string& key, const void* data,
                             std::size_t bytes) = 0;
    virtual bool removeKey(const std::string& section, const std::string& key) = 0;
    virtual bool removeSection(const std::string& section) = 0;
    virtual bool hasKey(const std::string& section, const std::string& key) const = 0;

    // Writes are stored at once. Between beginBatch() and endBatch() (they nest) a profile may
    // keep them in memory and store them together at the last endBatch(), which reports whether
    // that worked: for saving many values at a time (a bar layout). flush() stores what is pending
    // and picks up changes made by others; false when the store could not be written.
    virtual void beginBatch() {}
    virtual bool endBatch() { return true; }
    virtual bool flush() { return true; }

    // The process's profile; null until the program (or a test) sets one.
    static Profile* current();
    static void setCurrent(Profile* profile);
};

// Holds a batch of writes open for its scope (Profile::beginBatch); a null profile is allowed.
class ProfileBatch {
public:
    explicit ProfileBatch(Profile* profile) : m_profile(profile)
    {
        if (m_profile)
            m_profile->beginBatch();
    }
    ~ProfileBatch()
    {
        if (m_profile)
            m_profile->endBatch();
    }
    // Ends the batch early and says whether its writes were stored.
    bool commit()
    {
        Profile* p = m_profile;
        m_profile = nullptr;
        return p ? p->endBatch() : true;
    }
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

private:
    Profile* m_profile;
};

} // namespace corvanta
