#pragma once
#include "shell/UpdateCheck.h"

#include <optional>
#include <string>

namespace corvanta {
class Profile;
}

namespace corvanta::shell {

// Where the update check's password is kept when the desktop offers a keyring (DESIGN.md): the
// program's keyring layer implements it; tests use their own.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // Null when the keyring holds no password (or does not answer).
    virtual std::optional<std::string> read() = 0;
    virtual bool write(const std::string& password) = 0;
};

// The update check's settings in the profile: section "Update" with "Server" and "User" (and
// "Password" where no keyring answers), and the home page "System"/"HomePage".
//
// The password lives in the desktop keyring when one answers: a password found in the profile is
// moved there and taken out of the profile. Without a keyring it stays in the profile, and the
// profile file is made readable by its owner alone. It is never logged or shown.
class UpdateSettings {
public:
    static constexpr const char* Section = "Update";
    static constexpr const char* ServerKey = "Server";
    static constexpr const char* UserKey = "User";
    static constexpr const char* PasswordKey = "Password";
    static constexpr const char* DefaultServer = "ftp.tervalon.example";
    static constexpr const char* DefaultUser = "anonymous";
    static constexpr const char* DefaultPassword = "";
    static constexpr const char* HomePageSection = "System";
    static constexpr const char* HomePageKey = "HomePage";
    static constexpr const char* DefaultHomePage = "https://www.tervalon.example/corvanta";

    // keyring may be null (no keyring answers). profileFile is the file behind the profile, whose
    // permissions are narrowed when it holds the password (empty: not a file).
    static UpdateCheckSettings Load(Profile& profile, PasswordStore* keyring, const std::string& profileFile);
    // Stores a password the user gave: in the keyring, else in the owner-only profile file.
    static bool StorePassword(Profile& profile, PasswordStore* keyring, const std::string& profileFile,
                              const std::string& password);
    // The home page the maker's web-site command and a newer version open.
    static std::string HomePage(const Profile* profile);

    // Narrows the file to read and write by its owner.
    static bool RestrictToOwner(const std::string& file);
};

} // namespace corvanta::shell
