/*
 * Fills SetupLocations either from the running user's writable standard folders as Qt reports
 * them, or entirely below one root for tests. specialFolder then maps a shell folder number to one
 * of the filled paths.
 */
#include "SetupLocations.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace corvanta::setup {

namespace {
std::string location(QStandardPaths::StandardLocation which) {
    // cleanPath drops doubled and trailing separators, so the suffixes below join with a single
    // '/'.
    return QDir::cleanPath(QStandardPaths::writableLocation(which)).toStdString();
}
} // namespace

SetupLocations SetupLocations::forThisUser() {
    SetupLocations l;
    const std::string config = location(QStandardPaths::GenericConfigLocation);
    const std::string data = location(QStandardPaths::GenericDataLocation);
    // Effective user id 0 selects the machine-wide state folder and destination. The config, menu
    // and desktop folders still come from the running account.
    l.systemWide = geteuid() == 0;
    l.configFolder = config + "/Tervalon_TW";
    l.programs = data + "/applications";
    l.startup = config + "/autostart";
    l.desktop = location(QStandardPaths::DesktopLocation);
    l.commonPrograms = "/usr/local/share/applications";
    l.commonStartup = "/etc/xdg/autostart";
    // Linux desktops have no desktop folder shared by all users: the link goes to the desktop of
    // the user who installs.
    l.commonDesktop = l.desktop;
    if (l.systemWide) {
        l.stateFolder = "/etc/xdg/Tervalon_TW";
        l.defaultDestination = "/opt/Tervalon_TW/Corvanta";
    } else {
        l.stateFolder = l.configFolder;
        l.defaultDestination = data + "/Tervalon_TW/Corvanta";
    }
    return l;
}

SetupLocations SetupLocations::under(const std::string& root) {
    // Neither the environment nor the user id is read here, so systemWide stays false and state
    // shares the config folder.
    SetupLocations l;
    l.configFolder = root + "/config/Tervalon_TW";
    l.stateFolder = l.configFolder;
    l.defaultDestination = root + "/opt/Corvanta";
    l.programs = root + "/applications";
    l.startup = root + "/autostart";
    l.desktop = root + "/Desktop";
    l.commonPrograms = root + "/common/applications";
    l.commonStartup = root + "/common/autostart";
    l.commonDesktop = root + "/common/Desktop";
    return l;
}

std::string SetupLocations::specialFolder(int csidl) const {
    // Any other number gives an empty string, which the link maker treats as failure.
    switch (csidl) {
    case Desktop:
        return desktop;
    case Programs:
        return programs;
    case Startup:
        return startup;
    case CommonPrograms:
        return commonPrograms;
    case CommonStartup:
        return commonStartup;
    case CommonDesktop:
        return commonDesktop;
    default:
        return {};
    }
}

} // namespace corvanta::setup
