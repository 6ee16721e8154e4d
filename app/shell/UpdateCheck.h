#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The update check: log in to the maker's FTP server, fetch the version script "Corvanta.inf",
// read its driver version and compare it with the program's own. Engine code: what the user sees
// goes through UpdateCheckReport, so the check runs on a worker thread and in tests.
namespace corvanta::shell {

// Where the check looks: the profile's settings (section "Update": "Server", "User"; the password
// from the desktop keyring or the profile, UpdateSettings) and the home page ("System",
// "HomePage") that a newer version opens.
struct UpdateCheckSettings {
    std::string server; // a host name or address, optionally ":port"
    std::string user;
    std::string password;
    std::string homePage;
    std::string remoteFile = "Corvanta.inf";
};

// What the check tells the user on its way.
class UpdateCheckReport {
public:
    virtual ~UpdateCheckReport() = default;
    virtual void progress(int position, const std::string& text) = 0;
    // "Error" box with the string of the main program: 61527, 61528 or 61529.
    virtual void errorBox(unsigned stringId) = 0;
    // The transfer library's own description of a failed connection (never holds the password).
    virtual void connectionErrorBox(const std::string& text) = 0;
};

inline constexpr unsigned NoInternetSession = 61527;
inline constexpr unsigned VersionFileMissing = 61528;
inline constexpr unsigned NoFtpConnection = 61529;
inline constexpr unsigned NewVersionAvailable = 61525;
inline constexpr unsigned NothingNew = 61526;
inline constexpr std::size_t VersionTextMax = 255;
// The version script is a few lines; anything larger is not one and is not kept.
inline constexpr long MaxVersionFileBytes = 64 * 1024;

// 1 when the server offers a newer version than the program file ownProgram carries: version
// becomes the server's version. 0 otherwise: version becomes the program's own version, or stays
// empty when the check failed (the failure was reported). The script is fetched into a private
// temporary file, read, and removed; nothing fetched is ever run.
int CheckForUpdate(const UpdateCheckSettings& settings, std::string& version, UpdateCheckReport& report,
                   const std::string& ownProgram);

// The version of "[Version]" DriverVer in a version script: the text after the entry's first
// ',', or the whole entry line when it has none; empty when there is no such entry or no file.
std::string ReadInfDriverVer(const std::string& fileName);
std::string ReadInfDriverVerFromText(std::string_view text);

// A server setting fit to name a host in an address: letters, digits, '.', '-', an optional
// ":port", or a bracketed IPv6 address.
bool IsValidServerSetting(const std::string& server);

} // namespace corvanta::shell
