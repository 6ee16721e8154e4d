// The update check against a real FTP server on the loopback address, the version script's
// reader, and where the password is kept.
#include "FtpTestServer.h"
#include "Mutator.h"
#include "profile/IniProfile.h"
#include "shell/UpdateCheck.h"
#include "shell/UpdateSettings.h"
#include "shell/VersionInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace corvanta::shell;

namespace {

// The program the versions are compared with carries 1.00.00.00.
const std::string OwnProgram = SHELL_CORE_LIBRARY_PATH;

// Records each callback in order. Error ids are kept as decimal text and connection errors get a
// "connection: " prefix, so tests can match boxes by prefix.
struct Recorded : UpdateCheckReport {
    void progress(int position, const std::string& text) override { steps.push_back({position, text}); }
    void errorBox(unsigned id) override { boxes.push_back(std::to_string(id)); }
    void connectionErrorBox(const std::string& text) override { boxes.push_back("connection: " + text); }
    std::vector<std::pair<int, std::string>> steps;
    std::vector<std::string> boxes;
};

// Builds a version script with CRLF line ends: a comment line, a [Version] section holding the
// given DriverVer, and a later [Other] section whose DriverVer must never be read.
std::string script(const std::string& driverVer) {
    return "; version of the suite on the server\r\n[Version]\r\nSignature=\"$Windows NT$\"\r\nDriverVer=" + driverVer +
           "\r\n\r\n[Other]\r\nDriverVer=01/01/2099,99.0\r\n";
}

using Steps = std::vector<std::pair<int, std::string>>;
// These are the expected progress sequences. A failed login stops after 20, a missing file stops
// after 40, and a newer version stops at 80. withFinish adds the 100 step that comes only when no
// newer version is found.
const Steps ToConnect = {{0, "Please Wait.."}, {20, "Connect ...."}};
const Steps ToFind = {{0, "Please Wait.."}, {20, "Connect ...."}, {40, "Connect OK...."}};
const Steps ToCompare = {{0, "Please Wait.."},
                         {20, "Connect ...."},
                         {40, "Connect OK...."},
                         {60, "Get  Version ...."},
                         {80, "Compare ...."}};
Steps withFinish() {
    Steps steps = ToCompare;
    steps.push_back({100, "Finish ...."});
    return steps;
}

// Scripts with the version the reader finds in them, the odd ones among them; the mutation test
// starts from them too.
struct ScriptCase {
    const char* text;
    const char* version;
};
// The reader takes the text after the first ',' of a DriverVer line inside [Version]. It drops
// spaces and trailing ';' comments but keeps quotes, and it gives "" when there is no [Version]
// section.
std::vector<ScriptCase> scriptCases() {
    return {
        {"[Version]\nDriverVer=01/02/2010,2.0.0.2\n", "2.0.0.2"},
        {"[version]\r\ndriverver = 01/02/2010, 2.0.0.2\r\n", "2.0.0.2"}, // spaces dropped, names fold case
        {"[Version]\nDriverVer=2.0.0.2\n", "DriverVer=2.0.0.2"},         // no ',': the whole line
        {"[Version]\nSignature=\"$Windows NT$\"\nDriverVer=1/1/2020,3.1\n", "3.1"},
        {"[Version]\n   \nDriverVer=1/1/2020,3.1\n", ""},                   // a line of blanks ends the search
        {"[Version]\n\n\nDriverVer=1/1/2020,3.1\n", "3.1"},                 // empty lines are skipped
        {"[Version]\nProvider=x\n[Strings]\nDriverVer=1/1/2020,3.1\n", ""}, // another section ends it
        {"[Strings]\nDriverVer=1/1/2020,9.9\n[Version]\nDriverVer=1/1/2020,3.1", "3.1"}, // last line, no break
        {"; [Version]\n[Version];comment\nDriverVer=1/1/2020,3.1 ; note\n", "3.1"},
        {"[Version]\nDriverVer=1/1/2020,\"4.0 beta\"\n", "\"4.0 beta\""},
        {"[Version]\nDriverVerX=1,5.0\n", "5.0"}, // compared over the key's length
        {"", ""},
        {"DriverVer=1,2.0", ""},
    };
}

} // namespace

TEST(UpdateCheck, NewerSameAndOlderVersionsOnARealServer) {
    FtpTestServer ftp;
    struct Case {
        const char* driverVer;
        int result;
        const char* version;
    };
    const Case cases[] = {
        {"01/02/2024,1.0.0.1", 1, "1.0.0.1"},
        {"01/02/2024,1.0.0.0", 0, "1.00.00.00"},
        {"01/02/2024,1.0", 0, "1.00.00.00"},
        {"01/02/2024,0.9.9.9", 0, "1.00.00.00"},
        {"01/02/2024,2", 1, "2"},
        {"2.0.0.0", 0, "1.00.00.00"}, // no ',': the whole entry, which reads as 0.0.0.0
    };
    // The fetched script goes to a private temporary folder, never the current one, and is gone
    // afterwards.
    QTemporaryDir work;
    // The check writes the fetched script into the current folder, so the test switches to the
    // temporary folder here and switches back at the end.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path().toStdString());
    for (const Case& c : cases) {
        ftp.put("Corvanta.inf", script(c.driverVer));
        UpdateCheckSettings settings{ftp.server(), FtpTestServer::User, FtpTestServer::Password, "", "Corvanta.inf"};
        Recorded report;
        std::string version;
        EXPECT_EQ(CheckForUpdate(settings, version, report, OwnProgram), c.result) << c.driverVer;
        EXPECT_EQ(version, c.version) << c.driverVer;
        EXPECT_TRUE(report.boxes.empty()) << c.driverVer;
        EXPECT_EQ(report.steps, c.result == 1 ? ToCompare : withFinish()) << c.driverVer;
    }
    // Each check removes its downloaded script, so the temporary folder ends up empty.
    EXPECT_TRUE(std::filesystem::is_empty(work.path().toStdString()));
    std::filesystem::current_path(previous);
}

TEST(UpdateCheck, FailuresGiveTheirMessagesAndNoVersion) {
    FtpTestServer ftp;
    ftp.put("Other.inf", script("1.0,9.9"));
    // MaxVersionFileBytes + 10 filler bytes come before the script, so the file goes over the size
    // limit; its steps are not checked.
    ftp.put("Huge.inf", std::string(MaxVersionFileBytes + 10, ';') + "\n" + script("1.0,9.9"));
    // This is the port of a server that was started and then stopped, so nothing this test started
    // listens there.
    const int deadPort = [] {
        FtpTestServer stopped;
        stopped.stop();
        return stopped.port();
    }();
    struct Case {
        const char* name;
        UpdateCheckSettings settings;
        std::vector<std::string> boxes; // "connection" stands for the transfer library's own text
        Steps steps;
    };
    const std::string server = ftp.server();
    // A missing file reports id 61528 after a successful connect. Login and connection failures
    // show the transfer library's text first, then id 61529, and stop after the connect step.
    const Case cases[] = {
        {"missing file", {server, FtpTestServer::User, FtpTestServer::Password, "", "Corvanta.inf"}, {"61528"}, ToFind},
        {"too large to be a script",
         {server, FtpTestServer::User, FtpTestServer::Password, "", "Huge.inf"},
         {"61528"},
         {}},
        {"wrong password", {server, FtpTestServer::User, "wrong", "", "Other.inf"}, {"connection", "61529"}, ToConnect},
        {"unknown user",
         {server, "nobody", FtpTestServer::Password, "", "Other.inf"},
         {"connection", "61529"},
         ToConnect},
        {"server down",
         {"127.0.0.1:" + std::to_string(deadPort), FtpTestServer::User, FtpTestServer::Password, "", "Other.inf"},
         {"connection", "61529"},
         ToConnect},
        {"not a host name",
         {"evil.example/../x@y", FtpTestServer::User, FtpTestServer::Password, "", "Other.inf"},
         {"connection", "61529"},
         ToConnect},
    };
    for (const Case& c : cases) {
        Recorded report;
        // Starting from "stale" shows that a failed check clears the version.
        std::string version = "stale";
        EXPECT_EQ(CheckForUpdate(c.settings, version, report, OwnProgram), 0) << c.name;
        EXPECT_EQ(version, "") << c.name;
        ASSERT_EQ(report.boxes.size(), c.boxes.size()) << c.name;
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(report.boxes[i].rfind(c.boxes[i], 0), 0u) << c.name << ": " << report.boxes[i];
        if (!c.steps.empty()) {
            EXPECT_EQ(report.steps, c.steps) << c.name;
        }
        // The password is never shown.
        for (const std::string& box : report.boxes)
            EXPECT_EQ(box.find(FtpTestServer::Password), std::string::npos) << c.name;
    }
}

TEST(UpdateCheck, DriverVersionOfTheScript) {
    for (const ScriptCase& c : scriptCases())
        EXPECT_EQ(ReadInfDriverVerFromText(c.text), c.version) << c.text;
    // A file that cannot be opened gives "", and a value of 400 digits is cut to VersionTextMax
    // characters.
    EXPECT_EQ(ReadInfDriverVer("/nonexistent/Corvanta.inf"), "");
    EXPECT_EQ(ReadInfDriverVerFromText("[Version]\nDriverVer=1," + std::string(400, '7')).size(), VersionTextMax);
}

// Random changes of a script as a server might send it: the reader never fails, and what it
// gives is at most one line and fits the version buffer.
TEST(UpdateCheck, MutatedScriptsGiveAtMostOneShortLine) {
    // The corpus is the full script plus every case text, and the rounds take them in turn.
    std::vector<std::string> corpus = {script("01/02/2024,1.0.0.1")};
    for (const ScriptCase& c : scriptCases())
        corpus.emplace_back(c.text);
    // The seed defaults to 4105 and is traced, so a failing round can be repeated with the same
    // mutations.
    const std::uint32_t seed = corvanta::testing::mutationSeed(4105);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(
        seed, {"[", "]", ";", "\"", ",", "\r", "\n", " ", "[Version]", "DriverVer=", std::string("\0", 1)});
    const int rounds = corvanta::testing::mutationCount(4000);
    for (int round = 0; round < rounds; ++round) {
        const std::string text = mutator.mutate(corpus[static_cast<std::size_t>(round) % corpus.size()]);
        const std::string version = ReadInfDriverVerFromText(text);
        ASSERT_LE(version.size(), VersionTextMax) << corvanta::testing::escaped(text);
        ASSERT_EQ(version.find_first_of("\r\n"), std::string::npos) << corvanta::testing::escaped(text);
        // The results are discarded; these calls only have to complete on any reader output.
        ParseVersionNumbers(version); // reads as numbers without trouble
        CompareVersionStrings(version, "1.00.00.00");
    }
}

TEST(UpdateCheck, ServerSettingsThatAreHostNames) {
    // Accepted are host names, host:port, and a bracketed IPv6 address with or without a port.
    // Rejected are user parts, paths, an empty or 123456 port, a leading dash, an open bracket,
    // control characters and a scheme.
    for (const char* good : {"ftp.tervalon.example", "127.0.0.1:2121", "[::1]:21", "[::1]", "a-b.c"})
        EXPECT_TRUE(IsValidServerSetting(good)) << good;
    for (const char* bad :
         {"", "user@host", "host/path", "host:", "host:port", "-x", "[::1", "host:123456", "h\nst", "ftp://host"})
        EXPECT_FALSE(IsValidServerSetting(bad)) << bad;
}

namespace {
// Keeps the password in memory. With answers false, write fails and stores nothing, while read
// still returns whatever is stored.
class FakeKeyring : public PasswordStore {
public:
    std::optional<std::string> read() override { return stored; }
    bool write(const std::string& password) override {
        if (!answers)
            return false;
        stored = password;
        return true;
    }
    std::optional<std::string> stored;
    bool answers = true;
};

// Masks the status down to permission bits, so they compare with owner_read | owner_write.
std::filesystem::perms permissionsOf(const std::string& file) {
    return std::filesystem::status(file).permissions() & std::filesystem::perms::mask;
}
} // namespace

TEST(UpdateSettings, APasswordInTheProfileMovesToTheKeyring) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("Y_MSO.ini").toStdString();
    corvanta::IniProfile profile(file);
    profile.writeString("Update", "Server", "ftp.mirror.example");
    profile.writeString("Update", "Password", "from-the-profile");
    FakeKeyring keyring;
    // Load copies a profile password into the keyring, removes the profile key, and fills in the
    // user and home page the profile lacks. The second Load then finds the password in the keyring
    // alone.
    const UpdateCheckSettings settings = UpdateSettings::Load(profile, &keyring, file);
    EXPECT_EQ(settings.server, "ftp.mirror.example");
    EXPECT_EQ(settings.user, "anonymous");
    EXPECT_EQ(settings.homePage, "https://www.tervalon.example/corvanta");
    EXPECT_EQ(settings.password, "from-the-profile");
    EXPECT_EQ(keyring.stored, "from-the-profile");
    EXPECT_FALSE(profile.hasKey("Update", "Password"));
    EXPECT_EQ(UpdateSettings::Load(profile, &keyring, file).password, "from-the-profile");
}

TEST(UpdateSettings, WithoutAKeyringThePasswordStaysInAProfileOnlyItsOwnerReads) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("config/Y_MSO.ini").toStdString();
    corvanta::IniProfile profile(file);
    FakeKeyring silent;
    silent.answers = false;
    // When the keyring refuses the write, StorePassword keeps the password in the profile and
    // narrows the file to owner read and write.
    ASSERT_TRUE(UpdateSettings::StorePassword(profile, &silent, file, "kept-here"));
    EXPECT_EQ(permissionsOf(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    profile.writeString("View", "Other", "x"); // the file is written again: still the owner's alone
    EXPECT_EQ(permissionsOf(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A null keyring and a refusing keyring both fall back to the password kept in the profile.
    EXPECT_EQ(UpdateSettings::Load(profile, nullptr, file).password, "kept-here");
    EXPECT_EQ(UpdateSettings::Load(profile, &silent, file).password, "kept-here");

    // A profile written by hand with the password in it is narrowed when it is read.
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    profile.flush();
    UpdateSettings::Load(profile, nullptr, file);
    EXPECT_EQ(permissionsOf(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
