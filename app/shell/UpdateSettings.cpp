/*
 * Reads and stores the update check's settings in the profile and decides where the password
 * lives. Load moves a profile password into the keyring when the keyring takes it; otherwise it
 * uses the keyring's own password or the profile's. StorePassword prefers the keyring; otherwise
 * it writes into a profile file first narrowed to its owner. RestrictToOwner does the narrowing on
 * both paths, and HomePage gives the home page setting or its default.
 */
#include "shell/UpdateSettings.h"

#include "profile/Profile.h"

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace corvanta::shell {

bool UpdateSettings::RestrictToOwner(const std::string& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec))
        return false;
    // replace sets exactly owner read and write and drops every other bit, execute included; a
    // failure lands in ec, so the result is false then.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    return !ec;
}

UpdateCheckSettings UpdateSettings::Load(Profile& profile, PasswordStore* keyring, const std::string& profileFile) {
    UpdateCheckSettings settings;
    settings.server = profile.getString(Section, ServerKey, DefaultServer);
    settings.user = profile.getString(Section, UserKey, DefaultUser);
    settings.homePage = HomePage(&profile);

    // Asked before getString, so an entry that holds the empty default still counts as present.
    const bool inProfile = profile.hasKey(Section, PasswordKey);
    const std::string profilePassword = profile.getString(Section, PasswordKey, DefaultPassword);
    if (keyring) {
        // Only a successful keyring write takes the entry out of the profile; a failed write falls
        // through to the keyring's own stored password.
        if (inProfile && keyring->write(profilePassword)) {
            profile.removeKey(Section, PasswordKey);
            profile.flush();
            settings.password = profilePassword;
            return settings;
        }
        if (auto stored = keyring->read()) {
            settings.password = *stored;
            return settings;
        }
    }
    // Reached with no keyring or an empty keyring: the profile's value (possibly the empty
    // default) is used, and the file is narrowed only when the entry exists.
    settings.password = profilePassword;
    if (inProfile)
        RestrictToOwner(profileFile);
    return settings;
}

bool UpdateSettings::StorePassword(Profile& profile, PasswordStore* keyring, const std::string& profileFile,
                                   const std::string& password) {
    if (keyring && keyring->write(password)) {
        profile.removeKey(Section, PasswordKey);
        return profile.flush();
    }
    // The file is the owner's alone before the password goes into it.
    if (!profileFile.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(profileFile).parent_path(), ec);
        // O_CREAT with mode 0600 creates a missing file readable by its owner alone before
        // anything is written; an existing file keeps its mode until RestrictToOwner narrows it.
        const int fd = ::open(profileFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        if (!RestrictToOwner(profileFile))
            return false;
    }
    const bool written = profile.writeString(Section, PasswordKey, password) && profile.flush();
    // Narrowed again after the flush, so the result is true only when the write succeeded and the
    // file ends owner-only.
    return written && (profileFile.empty() || RestrictToOwner(profileFile));
}

std::string UpdateSettings::HomePage(const Profile* profile) {
    return profile ? profile->getString(HomePageSection, HomePageKey, DefaultHomePage) : std::string(DefaultHomePage);
}

} // namespace corvanta::shell
