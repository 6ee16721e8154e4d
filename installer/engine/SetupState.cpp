/*
 * Works out what one run of the installer should do. LoadSetupState resets the state to its
 * defaults and reads the state file. Whether a destination was recorded, and whether it is the
 * folder the installer runs from, sets nInstallState. nInstallState then picks the default mode
 * and decides whether the recorded choices are read. ChooseSetupMode checks a word from
 * ParseSetupSwitch against nInstallState, so LoadSetupState must run first.
 */
#include "SetupState.h"

#include "SetupLocations.h"
#include "profile/IniProfile.h"
#include "shell/VersionInfo.h"
#include "text/AsciiText.h"

#include <filesystem>

namespace corvanta::setup {

namespace {

// The same folder once both are made absolute and cleaned (links resolved where they exist).
bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    const auto canonical = [&](const std::string& path) {
        auto result = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
        std::string text = result.lexically_normal().string();
        // Strips trailing slashes but keeps a lone root, so "/opt/x/" and "/opt/x" compare equal
        // and "/" stays "/".
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    // An empty path never matches, not even another empty one.
    return !a.empty() && !b.empty() && canonical(a) == canonical(b);
}

// Only Yes or No, in any case, changes the field; a missing or other value leaves the default in
// place.
void readYesNo(const Profile& profile, const char* value, int& field) {
    const std::string text = profile.getString(StateSection, value);
    if (ascii::equalsNoCase(text, "Yes"))
        field = 1;
    else if (ascii::equalsNoCase(text, "No"))
        field = 0;
}

// Called only for a recorded installation, so its choices override the defaults LoadSetupState
// set.
void readChoices(const Profile& profile, CSetupState& state) {
    const std::string user = profile.getString(StateSection, UserValue);
    if (ascii::equalsNoCase(user, "AllUser"))
        state.nUserScope = 0;
    else if (ascii::equalsNoCase(user, "CurrentUser"))
        state.nUserScope = 1;
    readYesNo(profile, DesktopShortcutValue, state.bDesktopShortcut);
    readYesNo(profile, StartupShortcutValue, state.bStartupShortcut);
}

} // namespace

// Words match exactly, so "install" gives ModeNone.
int ParseSetupSwitch(const std::vector<std::string>& words) {
    if (words.size() != 1)
        return ModeNone;
    if (words[0] == "UNINSTALL")
        return ModeUninstall;
    if (words[0] == "INSTALL")
        return ModeInstall;
    if (words[0] == "UPDATE")
        return ModeUpdate;
    return ModeNone;
}

int ChooseSetupMode(CSetupState& state, int switchWord) {
    if (switchWord == ModeNone)
        return ModeNone;
    // Not installed (1) accepts only INSTALL, installed elsewhere (0) accepts UPDATE or UNINSTALL,
    // and running from the installed folder (2) accepts only UNINSTALL; a refused word returns -1
    // and leaves nSetupMode as it was.
    switch (state.nInstallState) {
    case 1:
        if (switchWord == ModeInstall) {
            state.nSetupMode = ModeInstall;
            return ModeInstall;
        }
        return -1;
    case 0:
        if (switchWord == ModeUpdate || switchWord == ModeUninstall) {
            state.nSetupMode = switchWord;
            return switchWord;
        }
        return -1;
    case 2:
        if (switchWord == ModeUninstall) {
            state.nSetupMode = ModeUninstall;
            return ModeUninstall;
        }
        return -1;
    default:
        return -1;
    }
}

std::string GetOwnFileVersion(const std::string& path) {
    return shell::ReadFileVersionString(path);
}

void LoadSetupState(CSetupState& state, const SetupLocations& locations, const std::string& ownFolder,
                    const std::string& ownVersion) {
    state.nInstallState = 1;
    state.bLicenseAccepted = 0;
    state.nInstallType = 0;
    // A user who is not root cannot write the folders shared by all users.
    state.nUserScope = locations.systemWide ? 0 : 1;
    state.bDesktopShortcut = 1;
    state.bStartupShortcut = 1;
    state.bShowMessages = 1;
    state.nVersionCompare = 0;

    const IniProfile profile(locations.stateFile());
    const std::string destination = profile.getString(StateSection, DestinationPathValue);
    if (!destination.empty()) {
        state.szDestination = destination;
        // A recorded destination means an installation exists; the state is 2 when the installer
        // runs from that folder and 0 otherwise.
        state.nInstallState = sameFolder(destination, ownFolder) ? 2 : 0;
    } else {
        state.nInstallState = 1;
        state.szDestination = locations.defaultDestination;
    }
    // Without a recorded version, szVersion keeps what it held before the call.
    state.szVersion = profile.getString(StateSection, VersionValue, state.szVersion);

    switch (state.nInstallState) {
    case 1:
        if (state.szVersion.empty())
            state.szVersion = ownVersion;
        state.nSetupMode = ModeInstall;
        break;
    case 0: {
        const int compared = ownVersion.compare(state.szVersion);
        state.nVersionCompare = compared > 0 ? 1 : (compared < 0 ? -1 : 0);
        state.szVersion = ownVersion;
        state.nSetupMode = compared > 0 ? ModeUpdate : ModeUninstall;
        readChoices(profile, state);
        break;
    }
    default:
        readChoices(profile, state);
        state.nSetupMode = ModeUninstall;
        break;
    }
}

} // namespace corvanta::setup
