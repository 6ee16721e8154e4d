/*
 * Checks the shell's start-up pieces: language names and indexes, the command line, the demo file
 * list and its paths, version numbers and the version markers in files, the version file list, the
 * recent file list and the values a profile gives the program. Tests that touch settings open a
 * TestProfile first; the functions under test take no profile argument and are checked against
 * what it holds. Two tests feed seeded mutations of sample inputs through the parsers and check
 * rules that must hold for any input, tracing the seed so a failing run can be named.
 */
#include "shell/AppLanguage.h"
#include "shell/DemoFileList.h"
#include "shell/RecentFileList.h"
#include "shell/ShellCommandLine.h"
#include "shell/UpdateCheck.h"
#include "shell/UpdateSettings.h"
#include "shell/VersionInfo.h"

#include "Mutator.h"
#include "ProfileMutation.h"
#include "TestProfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

using namespace corvanta::shell;

namespace {

// Matching is by exact name and case, so "chinese_cht", "" and "Klingon" all fall to index 1,
// English_USA; indexes outside 0..2 (7, 5, -1) likewise give the English name, bundle and help
// suffix.
TEST(Language, NamesAndIndexesMapBothWays) {
    EXPECT_EQ(LanguageNameToIndex("Chinese_CHT"), 0);
    EXPECT_EQ(LanguageNameToIndex("English_USA"), 1);
    EXPECT_EQ(LanguageNameToIndex("Chinese_PRC"), 2);
    EXPECT_EQ(LanguageNameToIndex(""), 1);
    EXPECT_EQ(LanguageNameToIndex("chinese_cht"), 1);
    EXPECT_EQ(LanguageNameToIndex("Klingon"), 1);
    EXPECT_EQ(LanguageIndexToName(0), "Chinese_CHT");
    EXPECT_EQ(LanguageIndexToName(2), "Chinese_PRC");
    EXPECT_EQ(LanguageIndexToName(7), "English_USA");
    EXPECT_EQ(LanguageBundleName(0), "YMSO_CHT");
    EXPECT_EQ(LanguageBundleName(1), "YMSO_ENU");
    EXPECT_EQ(LanguageBundleName(2), "YMSO_CHS");
    EXPECT_EQ(LanguageBundleName(-1), "YMSO_ENU");
    EXPECT_EQ(HelpFileSuffix(0), "_CHT.html");
    EXPECT_EQ(HelpFileSuffix(5), "_ENU.html");
}

TEST(Language, AnUnknownStoredNameIsOnlyRewrittenWhenTheUserChangedTheLanguage) {
    TestProfile profile;
    // A missing setting gives 0, unlike LanguageNameToIndex(""), which gives 1, so an empty
    // profile and an unknown stored name start in different languages.
    EXPECT_EQ(LoadLanguageIndex(), 0); // empty profile: "Chinese_CHT"

    profile->writeString("System", "Language", "Klingon");
    EXPECT_EQ(LoadLanguageIndex(), 1);
    // The unknown name already loads as 1, so saving 1 changes nothing and returns false, and
    // "Klingon" stays in the profile.
    EXPECT_FALSE(SaveLanguageSetting(1));
    EXPECT_EQ(profile->getString("System", "Language"), "Klingon");

    EXPECT_TRUE(SaveLanguageSetting(2));
    EXPECT_EQ(profile->getString("System", "Language"), "Chinese_PRC");
    EXPECT_TRUE(SaveLanguageSetting(1));
    EXPECT_EQ(profile->getString("System", "Language"), "English_USA");
    EXPECT_TRUE(SaveLanguageSetting(0));
    EXPECT_EQ(profile->getString("System", "Language"), "Chinese_CHT");
}

TEST(CommandLine, DocumentsAndSwitchesAreTold) {
    // A relative document is taken from the working folder: later starts from elsewhere find it.
    const std::string here = std::filesystem::current_path().string();
    // Expected documents are absolute: a relative argument is joined to the working folder, and
    // "./sub/../d.ywv" is expected in its normalised form.
    const auto inHere = [&here](const char* name) { return (std::filesystem::path(here) / name).string(); };
    struct Case {
        std::vector<std::string> args;
        ShellCommandLine::Command command;
        std::string file;
        ShellCommandLine::Registration registration;
        bool automation;
    } cases[] = {
        {{}, ShellCommandLine::FileNew, "", ShellCommandLine::NoRegistration, false},
        {{"/home/u/a.ywv"}, ShellCommandLine::FileOpen, "/home/u/a.ywv", ShellCommandLine::NoRegistration, false},
        {{"a.ywv", "b.ywv"}, ShellCommandLine::FileOpen, inHere("a.ywv"), ShellCommandLine::NoRegistration, false},
        {{"/RegServer"}, ShellCommandLine::FileNew, "", ShellCommandLine::RegServer, false},
        {{"-regserver"}, ShellCommandLine::FileNew, "", ShellCommandLine::RegServer, false},
        {{"x.ywv", "-UNREGSERVER"}, ShellCommandLine::FileOpen, inHere("x.ywv"), ShellCommandLine::UnregServer, false},
        {{"/RegServer", "more"}, ShellCommandLine::FileOpen, inHere("more"), ShellCommandLine::NoRegistration, false},
        {{"-RegServerX"}, ShellCommandLine::FileNew, "", ShellCommandLine::NoRegistration, false},
        {{"/tmp/RegServer"}, ShellCommandLine::FileOpen, "/tmp/RegServer", ShellCommandLine::NoRegistration, false},
        {{"-Embedding"}, ShellCommandLine::FileNew, "", ShellCommandLine::NoRegistration, true},
        {{"./sub/../d.ywv"}, ShellCommandLine::FileOpen, inHere("d.ywv"), ShellCommandLine::NoRegistration, false},
        {{"-verbose", "c.ywv"}, ShellCommandLine::FileOpen, inHere("c.ywv"), ShellCommandLine::NoRegistration, false},
    };
    // Traced cases: only the first document counts ("a.ywv b.ywv" opens a); switches start with
    // '/' or '-' in any case but must match whole ("-RegServerX" is ignored); "/RegServer more"
    // opens "more" and drops the registration, while "x.ywv -UNREGSERVER" keeps both;
    // "/tmp/RegServer" is a path, and "-verbose" is skipped.
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& a : c.args)
            trace += a + " ";
        // The arguments joined with spaces name the failing case in the output.
        SCOPED_TRACE(trace);
        const ShellCommandLine line = ParseShellCommandLine(c.args);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.fileName, c.file);
        EXPECT_EQ(line.registration, c.registration);
        EXPECT_EQ(line.automation, c.automation);
    }
}

// A list with every kind of line the reader meets: blanks outside and inside quotes, comments, a
// line without '=', an empty path, CR and CR LF ends, a second '=', a last line without an end.
const char* const kOddDemoList = "Demo one = C:\\x\\a.ywv ; note\r\n"
                                 "; a whole comment line\n"
                                 "no equals sign here\n"
                                 "\n"
                                 "Empty path=\n"
                                 "\"My demo\"=\"/demo/b c.ywv\"\r"
                                 "a=b=c\n"
                                 "Last=/x/last.ywv";

TEST(DemoList, LinesAreReadAsTheStartDialogShowsThem) {
    // "Demo one" loses its blanks outside quotes, the "; note" comment and the blanks before it
    // are dropped, comment, blank and '='-less lines give nothing, an empty path is kept, "a=b=c"
    // splits at the first '=', a lone CR ends a line, quotes stay in both name and path, and the
    // unended last line is read.
    const auto entries = ParseDemoFileList(kOddDemoList);
    const std::vector<DemoFileEntry> expected = {{"Demoone", "C:\\x\\a.ywv"},
                                                 {"Emptypath", ""},
                                                 {"\"My demo\"", "\"/demo/b c.ywv\""},
                                                 {"a", "b=c"},
                                                 {"Last", "/x/last.ywv"}};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(ParseDemoFileList("").empty());
    // NUL bytes and 0xff around an '=' still make one entry: the split cares only for '='.
    EXPECT_TRUE(ParseDemoFileList(std::string("\0\0=\xff", 4)).size() == 1);
}

// Seeded mutations of the shipped list and the odd one: every entry is one line split at its first
// '=', there are never more entries than lines, and each path resolves beside the list.
TEST(DemoList, MutatedListsGiveOneLineEntriesThatResolveBesideTheList) {
    const std::string shipped = corvanta::testing::readFileBytes(SHELL_DEMO_LIST);
    ASSERT_FALSE(shipped.empty());
    const std::string corpus[] = {shipped, kOddDemoList};
    const std::uint32_t seed = corvanta::testing::mutationSeed(2024);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The inserted tokens are the characters the reader treats specially, so mutations hit
    // quoting, comments, line ends and relative parts.
    corvanta::testing::Mutator mutator(seed, {"=", ";", "\"", " ", "\r", "\n", "\r\n", "..", "/", "\\"});
    const int rounds = corvanta::testing::mutationCount(4000);
    for (int round = 0; round < rounds; ++round) {
        // Rounds alternate between the shipped list and the odd one.
        const std::string text = mutator.mutate(corpus[round % 2]);
        const auto entries = ParseDemoFileList(text);
        // Each '\n' and each '\r' counts as a line, so CR LF counts twice; this is a loose upper
        // bound on entries.
        const auto lines = std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r') + 1;
        ASSERT_LE(static_cast<long>(entries.size()), lines) << corvanta::testing::escaped(text);
        for (const DemoFileEntry& e : entries) {
            ASSERT_EQ(e.name.find_first_of("=\r\n"), std::string::npos) << corvanta::testing::escaped(text);
            ASSERT_EQ(e.path.find_first_of("\r\n"), std::string::npos) << corvanta::testing::escaped(text);
            // The list path is absolute, so any non-empty resolved path must start with '/'; an
            // empty path resolves to empty.
            const std::string resolved = ResolveDemoPath("/opt/corvanta/share/DemoFileList.txt", e.path);
            if (!resolved.empty() && resolved.front() != '/')
                FAIL() << "a path that does not resolve to a whole one: " << resolved;
        }
    }
}

TEST(DemoList, TheListIsFoundByPathAndItsRelativePathsBesideIt) {
    QTemporaryDir dir;
    const std::string list = dir.filePath(QStringLiteral("DemoFileList.txt")).toStdString();
    std::vector<DemoFileEntry> entries = {{"stale", "x"}};
    // A missing file returns false and also clears the stale entry, so callers never keep an old
    // list.
    EXPECT_FALSE(LoadDemoFileList(list, entries));
    EXPECT_TRUE(entries.empty());

    std::ofstream(list) << "One=demo/one.ywv\nTwo=\"/abs/two.ywv\"\n";
    ASSERT_TRUE(LoadDemoFileList(list, entries));
    ASSERT_EQ(entries.size(), 2u);
    const std::string folder = dir.path().toStdString();
    // The relative path is taken beside the list, and the quoted absolute one comes back without
    // its quotes even though the entry keeps them.
    EXPECT_EQ(ResolveDemoPath(list, entries[0].path), folder + "/demo/one.ywv");
    EXPECT_EQ(ResolveDemoPath(list, entries[1].path), "/abs/two.ywv");
    EXPECT_EQ(ResolveDemoPath(list, ""), "");
    // ".." is resolved too: the result sits in the folder's parent.
    EXPECT_EQ(ResolveDemoPath(list, "../up.ywv"), std::filesystem::path(folder).parent_path().string() + "/up.ywv");
}

TEST(Versions, NumbersCompareAsTheUpdateCheckNeeds) {
    // Parts are read as numbers, so "00" is 0; an empty part between dots counts 0, a trailing dot
    // adds no part, and blanks around numbers are skipped.
    EXPECT_EQ(ParseVersionNumbers("2.00.00.01"), (std::vector<std::uint32_t>{2, 0, 0, 1}));
    EXPECT_EQ(ParseVersionNumbers("1..3"), (std::vector<std::uint32_t>{1, 0, 3}));
    EXPECT_EQ(ParseVersionNumbers("1.2."), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(ParseVersionNumbers(" 2 . 1"), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_TRUE(ParseVersionNumbers("").empty());
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"2.0.0.2", "2.00.00.01", 1},
        {"2.0.0.2", "2.00.00.02", 0},
        {"2.0", "2.0.0.0", 0},
        {"2.0.0.1", "2.0", 1},
        {"2.0", "2.0.0.1", -1},
        {"", "1.0", -1},
        {"", "", 0},
        {"10.0", "9.9", 1},
        {"DriverVer=1.0", "0.1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.result);
    }
}

TEST(Versions, FileVersionsAreReadFromTheMarkerOfEachFile) {
    QTemporaryDir dir;
    const auto write = [&](const char* name, const std::string& bytes) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    const std::string key = std::string("CorvantaFile") + "Version:";
    EXPECT_EQ(ReadFileVersionString(write("a", std::string(100, 'x') + key + "2,0,0,1" + std::string(1, '\0'))),
              "2.00.00.01");
    // A marker split across the reader's blocks is still found.
    EXPECT_EQ(ReadFileVersionString(write("b", std::string((1 << 20) - 5, '\0') + key + "1,12,3,45" + '\0')),
              "1.12.03.45");
    // No marker, a marker without its NUL end, a part that is not a number and a missing file each
    // give an empty string.
    EXPECT_EQ(ReadFileVersionString(write("c", "no version here")), "");
    EXPECT_EQ(ReadFileVersionString(write("d", key + "1,2,3")), ""); // not ended
    EXPECT_EQ(ReadFileVersionString(write("e", key + "1,x,3,4" + '\0')), "");
    EXPECT_EQ(ReadFileVersionString(dir.filePath(QStringLiteral("missing")).toStdString()), "");
}

TEST(Versions, TheVersionListShowsProgramsAndLibrariesOnly) {
    QTemporaryDir dir;
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(dir.path().toStdString()) / "bin";
    const fs::path lib = fs::path(dir.path().toStdString()) / "lib";
    fs::create_directories(bin);
    fs::create_directories(lib);
    for (const char* name : {"Y_MSO", "notes.txt"})
        std::ofstream(bin / name) << "x";
    // Only the executable file in bin is listed; notes.txt lacks the execute bit and the folder is
    // skipped.
    fs::permissions(bin / "Y_MSO", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_directories(bin / "folder");
    for (const char* name : {"libKivaro.so", ".so", "readme.txt", "libz.so.1"})
        std::ofstream(lib / name) << "x";

    // Given only the bin folder, the list also takes lib beside it: there "libKivaro.so" counts,
    // while ".so" with no name, readme.txt and "libz.so.1" do not; programs come before libraries.
    const auto files = ListVersionFiles(bin.string());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "Y_MSO");
    EXPECT_EQ(files[1].name, "libKivaro.so");
    EXPECT_EQ(files[1].path, (lib / "libKivaro.so").string());
}

TEST(RecentFiles, NewestFirstKeptUnderTheStandardKeys) {
    TestProfile profile;
    profile->writeString("Recent File List", "File1", "/a.ywv");
    profile->writeString("Recent File List", "File2", "/b.ywv");
    RecentFileList list;
    list.ReadList();
    // File1 is read as the newest, File2 after it.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"/a.ywv", "/b.ywv"}));
    list.Add("/b.ywv"); // moves up, not twice
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"/b.ywv", "/a.ywv"}));
    for (const char* p : {"/c", "/d", "/e"})
        list.Add(p);
    // With four entries held here, adding three more pushes the oldest, "/a.ywv", out.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"/e", "/d", "/c", "/b.ywv"}));
    list.Remove(1);
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"/e", "/c", "/b.ywv"}));
    // An index past the end is ignored, leaving three entries.
    list.Remove(9);
    list.WriteList();
    EXPECT_EQ(profile->getString("Recent File List", "File2"), "/c");
    // Keys past the written entries read empty, and list[7] beyond the list gives an empty string
    // rather than failing.
    EXPECT_EQ(profile->getString("Recent File List", "File4"), "");
    EXPECT_EQ(list[7], "");
}

// Seeded mutations of a profile holding the program's own start-up values (language, recent files,
// the update check's settings, the home page), odd ones among them: the language is one of the
// three, the recent files keep their places and save what they read, and a server that is no host
// name never reaches the update check.
TEST(ProgramProfile, MutatedProfilesGiveValuesTheProgramCanUse) {
    TestProfile profile;
    // fileOf writes the given values into the profile and returns the text of its three sections
    // as one corpus entry.
    const auto fileOf = [&](const std::vector<std::array<const char*, 3>>& values) {
        return corvanta::testing::profileFileWith(profile.profile(), {"System", "Recent File List", "Update"}, [&] {
            for (const auto& [section, key, value] : values)
                profile->writeString(section, key, value);
        });
    };
    // The second entry holds odd values: an unknown language, File3 without File1 and File2, and a
    // server carrying a user and a path.
    const std::vector<std::string> corpus = {fileOf({{"System", "Language", "English_USA"},
                                                     {"Recent File List", "File1", "/home/user/a.ywv"},
                                                     {"Recent File List", "File2", "/home/user/b c.ywv"},
                                                     {"Update", "Server", "ftp.tervalon.example:2121"},
                                                     {"Update", "User", "anonymous"},
                                                     {"System", "HomePage", "https://www.tervalon.example/corvanta"}}),
                                             fileOf({{"System", "Language", "Klingon"},
                                                     {"Recent File List", "File3", "/gap/before.ywv"},
                                                     {"Update", "Server", "user@host/path"},
                                                     {"Update", "Password", "secret"}})};
    const std::uint32_t seed = corvanta::testing::mutationSeed(1218);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, corvanta::testing::profileTokens());
    // Run on each mutated profile: the language must be 0..2, the recent list keeps its default
    // size, and writing it and reading it back gives every place unchanged.
    const auto check = [&](corvanta::IniProfile& mutated) {
        const int language = LoadLanguageIndex();
        ASSERT_TRUE(language >= 0 && language <= 2) << language;
        RecentFileList list;
        list.ReadList();
        ASSERT_EQ(list.GetSize(), RecentFileList::DefaultSize);
        std::vector<std::string> places;
        for (int i = 0; i < list.GetSize(); ++i)
            places.push_back(list[i]);
        list.WriteList();
        RecentFileList again;
        again.ReadList();
        for (int i = 0; i < again.GetSize(); ++i)
            ASSERT_EQ(again[i], places[static_cast<std::size_t>(i)]);
        // A server that fails IsValidServerSetting must make CheckForUpdate return 0; the Silent
        // report drops the progress and error boxes so the loop goes on without dialogs.
        const UpdateCheckSettings update = UpdateSettings::Load(mutated, nullptr, std::string());
        if (!IsValidServerSetting(update.server)) {
            // Refused before any connection: the check ends with its error and no version.
            struct Silent : UpdateCheckReport {
                void progress(int, const std::string&) override {}
                void errorBox(unsigned) override {}
                void connectionErrorBox(const std::string&) override {}
            } report;
            std::string version = "unchanged";
            ASSERT_EQ(CheckForUpdate(update, version, report, SHELL_CORE_LIBRARY_PATH), 0) << update.server;
        }
    };
    // Each mutated profile is written to a file beside the test profile, named with ".mutated",
    // and the check runs against it.
    corvanta::testing::mutateProfileFiles(corpus, mutator, corvanta::testing::mutationCount(100),
                                          profile.path() + ".mutated", check);
}

} // namespace
