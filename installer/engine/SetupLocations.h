#pragma once
#include <string>

namespace corvanta::setup {

// Where an installation puts things on a Linux desktop. The registry's machine key becomes the
// state folder, the user's registry profile the config folder, and the shell's special folders
// become the freedesktop folders of menu entries, autostart entries and the desktop.
//
// A run as root installs for the machine (state in /etc/xdg/Tervalon_TW, programs under
// /opt/Tervalon_TW/Corvanta, menu entries in /usr/local/share/applications, autostart entries in
// /etc/xdg/autostart); any other user installs for that user alone (state and profile in
// $XDG_CONFIG_HOME/Tervalon_TW, programs under $XDG_DATA_HOME/Tervalon_TW/Corvanta, entries in
// $XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/autostart).
struct SetupLocations {
    // The shell's special folders by their numbers.
    static constexpr int Desktop = 0;
    static constexpr int Programs = 2;
    static constexpr int Startup = 7;
    static constexpr int CommonPrograms = 23;
    static constexpr int CommonStartup = 24;
    static constexpr int CommonDesktop = 25;

    bool systemWide = false;
    std::string defaultDestination;
    std::string stateFolder;  // the installer's record and state ("Corvanta.ini")
    std::string configFolder; // the user's profiles ("Y_MSO.ini"): the registry's user key
    std::string programs, startup, desktop;
    std::string commonPrograms, commonStartup, commonDesktop;

    // For the running user (root: the machine).
    static SetupLocations forThisUser();
    // Everything below one folder (tests): state and config in <root>/config/Tervalon_TW, entries
    // in <root>/applications, <root>/autostart, <root>/Desktop and <root>/common/..., the default
    // destination <root>/opt/Corvanta.
    static SetupLocations under(const std::string& root);

    // The folder of a special folder number; empty for an unknown number.
    std::string specialFolder(int csidl) const;

    std::string stateFile() const { return stateFolder + "/Corvanta.ini"; }
    std::string recordFile() const { return stateFolder + "/Corvanta.record"; }
    // A program's profile: <config folder>/<program>.ini.
    std::string profileFile(const std::string& program) const { return configFolder + "/" + program + ".ini"; }
};

} // namespace corvanta::setup
