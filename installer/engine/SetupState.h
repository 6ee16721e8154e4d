#pragma once
#include <string>
#include <vector>

namespace corvanta::setup {
struct SetupLocations;
}

// What one run of the installer decides and does: loaded from the state an earlier installation
// recorded, changed by the wizard's pages, read by the install engine.
struct CSetupState {
    int nInstallState = 1;    // 0 installed in another folder, 1 not installed, 2 running from the installed folder
    int bLicenseAccepted = 0; // the licence check box
    int nSetupMode = 0;       // 0 install, 1 update, 2 uninstall, 3 none
    int nInstallType = 0;     // 0 default install, 1 custom install
    int nUserScope = 0;       // 0 all users, 1 current user
    int bDesktopShortcut = 1;
    int bStartupShortcut = 1;
    std::string szDestination;
    std::string szVersion; // the installed version, then the one being installed
    int bShowMessages = 1;
    int nVersionCompare = 0; // sign of the text comparison of the installer's version with the installed one
};

namespace corvanta::setup {

// The recorded installation: the state file's sections and values.
inline constexpr const char* StateSection = "Setup";
inline constexpr const char* UninstallSection = "Uninstall";
inline constexpr const char* DestinationPathValue = "DestinationPath";
inline constexpr const char* VersionValue = "Version";
inline constexpr const char* UserValue = "User";
inline constexpr const char* DesktopShortcutValue = "CreateDesktopShortCut";
inline constexpr const char* StartupShortcutValue = "CreateStartUpShortCut";
inline constexpr const char* DisplayNameValue = "DisplayName";
inline constexpr const char* UninstallStringValue = "UninstallString";

// Setup modes and command words.
inline constexpr int ModeInstall = 0;
inline constexpr int ModeUpdate = 1;
inline constexpr int ModeUninstall = 2;
inline constexpr int ModeNone = 3;

// The command words after the program name: exactly one of "INSTALL" (0), "UPDATE" (1),
// "UNINSTALL" (2), spelled in capitals; anything else, none or more than one word gives 3.
int ParseSetupSwitch(const std::vector<std::string>& words);

// 3 for the wizard, or the mode of an unattended run (stored in nSetupMode), or -1 when the word
// does not fit the installed state.
int ChooseSetupMode(CSetupState& state, int switchWord);

// The version the installer carries ("1.00.00.00"), empty when its file holds none.
std::string GetOwnFileVersion(const std::string& path);

// Fills the state from the recorded installation. ownFolder is the folder the installer runs
// from (the top of its tree); ownVersion its version. The texts compare as the installation
// recorded them (versions byte by byte).
void LoadSetupState(CSetupState& state, const SetupLocations& locations, const std::string& ownFolder,
                    const std::string& ownVersion);

} // namespace corvanta::setup
