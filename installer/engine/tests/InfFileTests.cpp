// The INF reader and the script's plan: the golden script, tables of broken scripts, and seeded
// mutations of the golden script.
#include "InfFile.h"
#include "InfScript.h"
#include "Mutator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace corvanta::setup;

namespace {

// Reads the bytes unchanged, so a BOM, CR LF and invalid UTF-8 reach the parser as written; a file
// that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string goldenText() {
    // SETUP_TEST_DATA_DIR must expand to a string literal, since it is joined to "/Setup.inf" by
    // literal concatenation.
    return readFile(SETUP_TEST_DATA_DIR "/Setup.inf");
}

// A script with the usual header and destination, and the given install section body.
std::string withInstall(const std::string& body) {
    return "[Version]\nSignature=\"$Windows NT$\"\n[DestinationDirs]\nDefaultDestDir=65600\n"
           "[ProductInstall]\n" +
           body;
}

// A script that is refused, the line the refusal names and a piece of its message. The mutation test
// starts from these too.
struct BrokenScript {
    std::string text;
    // The line the error must name; 0 for a refusal that names no line.
    int line;
    const char* fragment;
};

// Scripts the reader cannot read.
std::vector<BrokenScript> unreadableScripts() {
    return {
        {"[A]\nk=\"open", 2, "not closed"},
        {"[A\nk=v", 1, "without ']'"},
        {"[A] x\nk=v", 1, "after the section header"},
        {"k=v\n[A]", 1, "before the first section"},
        {"[]\n", 1, "without a name"},
        {"[A]\nk=%missing%", 2, "not in [Strings]"},
        {"[A]\nk=%open", 2, "closing '%'"},
        {"[A]\nk=\xC3(", 2, "not UTF-8"},
        {"[A]\nk=\xE0\x80\x80", 2, "not UTF-8"},
        {std::string("[A]\nk=v\0w", 9), 0, "NUL"},
    };
}

// Scripts that read but whose install section cannot be planned.
std::vector<BrokenScript> refusedScripts() {
    return {
        {withInstall("RegisterDlls=X\n"), 6, "directive \"RegisterDlls\" is not supported"},
        {withInstall("CopyFiles=Missing\n"), 6, "[Missing] is missing"},
        {withInstall("CopyFiles=F\n[F]\n..\\evil\n"), 8, "\"..\""},
        {withInstall("CopyFiles=F\n[F]\nbin/../../evil\n"), 8, "\"..\""},
        {withInstall("CopyFiles=F\n[F]\n/etc/passwd\n"), 8, "absolute"},
        {withInstall("CopyFiles=F\n[F]\n~/x\n"), 8, "absolute"},
        {withInstall("CopyFiles=F\n[F]\nC:\\Windows\\x\n"), 8, "drive"},
        {withInstall("CopyFiles=F\n[F]\nok,../../source\n"), 8, "\"..\""},
        {withInstall("CopyFiles=F\n[F]\n\"a\tb\"\n"), 8, "control character"},
        {withInstall("CopyFiles=F\n[F]\nname=x\n"), 8, "file line"},
        {withInstall("CopyFiles=@..\\x\n"), 6, "\"..\""},
        {"[Version]\n[DestinationDirs]\nF=65601\n[ProductInstall]\nCopyFiles=F\n[F]\nx\n", 3, "65601"},
        {"[Version]\n[DestinationDirs]\nF=65600,..\n[ProductInstall]\nCopyFiles=F\n[F]\nx\n", 3, "\"..\""},
        {"[Version]\n[DestinationDirs]\nF=65600,/opt\n[ProductInstall]\nCopyFiles=F\n[F]\nx\n", 3, "absolute"},
        {"[Version]\n[DestinationDirs]\nG=65600\n[ProductInstall]\nCopyFiles=F\n[F]\nx\n", 6, "names no folder"},
        {withInstall("AddReg=R\n[R]\nHKLM,\"Software\\Tervalon_TW\\Y_MSO\\S\",k,0,v\n"), 8, "only HKCU"},
        {withInstall("AddReg=R\n[R]\nHKCU,\"Software\\Other\\S\",k,0,v\n"), 8, "outside Software\\Tervalon_TW"},
        {withInstall("AddReg=R\n[R]\nHKCU,\"Software\\Tervalon_TW\\..\\S\",k,0,v\n"), 8, "not a plain name"},
        {withInstall("AddReg=R\n[R]\nHKCU,\"Software\\Tervalon_TW\\Y_MSO\",k,0,v\n"), 8, "needs a section"},
        {withInstall("AddReg=R\n[R]\nHKCU,\"Software\\Tervalon_TW\\Y_MSO\\S\",k,0x00020000,v\n"), 8, "not supported"},
        {withInstall("AddReg=R\n[R]\nHKCU,\"Software\\Tervalon_TW\\Y_MSO\\S\",k,0x00010001,ten\n"), 8, "32-bit number"},
        {withInstall("AddReg=R\n[R]\nHKCU,\"Software\\Tervalon_TW\\Y_MSO\\S\",k\n"), 8, "profile line"},
        {withInstall("DelReg=R\n[R]\nHKCU,\"Software\\Tervalon_TW\\Y_MSO\",k\n"), 8, "needs a section"},
        {withInstall("UpdateInis=I\n[I]\n../x.ini,S,,\"k=v\"\n"), 8, "\"..\""},
        {withInstall("UpdateInis=I\n[I]\nx.ini,S,,novalue\n"), 8, "not key=value"},
        {withInstall("UpdateInis=I\n[I]\nx.ini,S,\"k=v\",\n"), 8, "key=*"},
        {withInstall("UpdateInis=I\n[I]\nx.ini,S,,\"k=v\",1\n"), 8, "flags"},
        {withInstall("just words\n"), 6, "without a directive"},
    };
}

} // namespace

TEST(InfGolden, TheShippedShapeOfScriptPlansWhatItSays) {
    InfError error;
    const auto file = InfFile::parse(goldenText(), &error);
    ASSERT_TRUE(file) << error.describe("Setup.inf");
    EXPECT_TRUE(file->hasSupportedSignature());
    EXPECT_EQ(file->entry("Version", "DriverVer")->fields, (std::vector<std::string>{"03/01/2024", "1.0.0.0"}));
    EXPECT_EQ(file->entry("version", "provider")->field(0), "Tervalon"); // names fold case, %Maker% resolved

    InfSectionPlan install;
    ASSERT_TRUE(InfScript::plan(*file, "ProductInstall", install, error)) << error.describe("Setup.inf");
    // Each copy's destination and source are the same relative path, and the number is the golden
    // script's line that lists it; the plan keeps the order of those lines.
    const std::vector<std::pair<std::string, int>> copies = {
        {"Setup.inf", 29},
        {"bin/Y_MSO", 32},
        {"bin/setup", 33},
        {"lib/libKivaro.so", 36},
        {"share/corvanta/corvanta.png", 39},
        {"share/corvanta/Doc/繁體使用手冊.pdf", 40},
        {"share/corvanta/lang/YMSO_ENU.txt", 41},
    };
    ASSERT_EQ(install.copies.size(), copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(install.copies[i].destination, copies[i].first);
        EXPECT_EQ(install.copies[i].source, copies[i].first);
        EXPECT_EQ(install.copies[i].line, copies[i].second) << copies[i].first;
    }
    ASSERT_EQ(install.profileValues.size(), 3u);
    EXPECT_EQ(install.profileValues[0].program, "Y_MSO");
    EXPECT_EQ(install.profileValues[0].section, "Update");
    EXPECT_EQ(install.profileValues[0].key, "Server");
    EXPECT_EQ(install.profileValues[0].text, "ftp.tervalon.example");
    EXPECT_TRUE(install.profileValues[0].keepExisting);
    EXPECT_TRUE(install.profileValues[2].isInteger);
    EXPECT_EQ(install.profileValues[2].number, 21);
    ASSERT_EQ(install.iniEntries.size(), 1u);
    EXPECT_EQ(install.iniEntries[0].file, "share/corvanta/install.ini");
    EXPECT_EQ(install.iniEntries[0].key, "Version");
    EXPECT_EQ(install.iniEntries[0].value, "1.0.0.0");
    EXPECT_FALSE(install.iniEntries[0].remove);

    InfSectionPlan uninstall;
    ASSERT_TRUE(InfScript::plan(*file, "MyProgramUninstall", uninstall, error)) << error.describe("Setup.inf");
    // The uninstall section deletes the same files in the same order, so index 5 is the manual, as
    // in copies.
    ASSERT_EQ(uninstall.deletes.size(), copies.size());
    EXPECT_EQ(uninstall.deletes[5].destination, "share/corvanta/Doc/繁體使用手冊.pdf");
    ASSERT_EQ(uninstall.profileDeletes.size(), 1u);
    EXPECT_EQ(uninstall.profileDeletes[0].section, "Update");
    // The profile delete carries an empty key and names only the section.
    EXPECT_TRUE(uninstall.profileDeletes[0].key.empty());
    ASSERT_EQ(uninstall.iniEntries.size(), 1u);
    EXPECT_TRUE(uninstall.iniEntries[0].remove);
}

TEST(InfGolden, TheSuitesOwnTemplatePlansWithItsListsFilledIn) {
    // Each placeholder must occur in the template, and only its first occurrence is replaced; a
    // list value holds one name per line.
    std::string text = readFile(SETUP_SCRIPT_TEMPLATE);
    ASSERT_FALSE(text.empty());
    const auto fill = [&](const std::string& placeholder, const std::string& value) {
        const std::size_t at = text.find(placeholder);
        // An ASSERT inside the lambda ends only the lambda, but it still marks the test failed.
        ASSERT_NE(at, std::string::npos) << placeholder;
        text.replace(at, placeholder.size(), value);
    };
    fill("@SETUP_DATE@", "03/01/2024");
    fill("@SETUP_VERSION@", "1.0.0.0");
    fill("@SETUP_INSTALL_VERSION@", "1.0.0.0");
    fill("@PROGRAM_FILES@", "Y_MSO\nsetup");
    fill("@LIBRARY_FILES@", "libKivaro.so");
    fill("@SHARE_FILES@", "lang/YMSO_ENU.txt");
    InfError error;
    const auto file = InfFile::parse(text, &error);
    ASSERT_TRUE(file) << error.describe("Setup.inf.in");
    InfSectionPlan plan;
    EXPECT_TRUE(InfScript::plan(*file, "ProductInstall", plan, error)) << error.describe("Setup.inf.in");
    // The same plan object is passed to both calls; only their success is checked, not the plan's
    // contents.
    EXPECT_TRUE(InfScript::plan(*file, "MyProgramUninstall", plan, error)) << error.describe("Setup.inf.in");
}

TEST(InfReader, SyntaxAndValues) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        std::vector<std::string> fields;
    };
    // Fields are trimmed at commas. Quotes keep commas and semicolons, and a doubled quote stands
    // for one quote. A trailing backslash joins the next line, and a BOM and CR LF are dropped.
    // %name% comes from [Strings] only outside quotes, and %% gives %. Section names fold case and
    // join. A header's name is trimmed but keeps its inner space.
    const Case cases[] = {
        {"[A]\nk = x , y ,z", "A", "k", {"x", "y", "z"}},
        {"[A]\nk=\"a, b\";comment", "A", "k", {"a, b"}},
        {"[A]\nk=\"say \"\"hi\"\"\"", "A", "k", {"say \"hi\""}},
        {"[A]\nk=\"x;y\"", "A", "k", {"x;y"}},
        {"[A]\nk=one,\\\n  two", "A", "k", {"one", "two"}},
        {"\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", {"v"}},
        {"[Strings]\nn=\"Tervalon\"\n[A]\nk=%n%-x,\"%n%\",100%%", "A", "k", {"Tervalon-x", "%n%", "100%"}},
        {"[A]\nk=1\n[B]\nj=2\n[a]\nm=3", "A", "m", {"3"}}, // a section named again is one section
        {"[ A b ]\nk=", "a B", "k", {""}},
    };
    for (const Case& c : cases) {
        InfError error;
        const auto file = InfFile::parse(c.text, &error);
        ASSERT_TRUE(file) << c.text << ": " << error.describe("x");
        const InfLine* line = file->entry(c.section, c.key);
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(line->fields, c.fields) << c.text;
    }
    // The first line of a joined entry is its line.
    const auto joined = InfFile::parse("[A]\n\nk=a,\\\nb\nj=c");
    EXPECT_EQ(joined->entry("A", "k")->number, 3);
    EXPECT_EQ(joined->entry("A", "j")->number, 5);
}

TEST(InfReader, BrokenScriptsNameTheirLine) {
    for (const BrokenScript& c : unreadableScripts()) {
        InfError error;
        EXPECT_FALSE(InfFile::parse(c.text, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.fragment), std::string::npos) << c.text << " -> " << error.message;
    }
    InfError error;
    // A file that cannot be read has no line to name, so line is 0.
    EXPECT_FALSE(InfFile::load("/nonexistent/Setup.inf", &error));
    EXPECT_EQ(error.line, 0);
}

TEST(InfScript, RefusesWhatItDoesNotSupportOrWhatLeavesTheFolder) {
    for (const BrokenScript& c : refusedScripts()) {
        InfError error;
        const auto file = InfFile::parse(c.text, &error);
        // Each text must still read, so the failure tested is the plan's, not the parser's.
        ASSERT_TRUE(file) << c.text << ": " << error.message;
        InfSectionPlan plan;
        EXPECT_FALSE(InfScript::plan(*file, "ProductInstall", plan, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << " -> " << error.message;
        EXPECT_NE(error.message.find(c.fragment), std::string::npos) << c.text << " -> " << error.message;
    }
    InfError error;
    InfSectionPlan plan;
    // A script without the requested section is refused by that section's name.
    EXPECT_FALSE(InfScript::plan(*InfFile::parse("[A]\n"), "ProductInstall", plan, error));
    EXPECT_NE(error.message.find("[ProductInstall] is missing"), std::string::npos);
}

TEST(InfScript, PathsAreNormalisedBelowTheirFolder) {
    const std::pair<const char*, const char*> good[] = {
        {"a\\b/c", "a/b/c"}, {"./a//b/", "a/b"}, {"a/./b", "a/b"}, {"..a/b..", "..a/b.."}, {"繁體/x", "繁體/x"}};
    for (const auto& [in, out] : good) {
        // Backslashes become slashes, and "." parts and doubled or trailing slashes drop out. ".."
        // counts only as a whole part, so "..a/b.." stays.
        const auto path = normaliseRelativePath(in, false, nullptr);
        ASSERT_TRUE(path) << in;
        EXPECT_EQ(*path, out);
    }
    // Refused: any ".." part, a leading slash, backslash or tilde, a drive prefix, a control
    // character, and a path that is empty or becomes empty, such as "./".
    for (const char* bad : {"..", "a/../b", "/a", "\\a", "~", "c:x", "", "./", "a\nb"})
        EXPECT_FALSE(normaliseRelativePath(bad, false, nullptr)) << bad;
    // With the second argument true, an empty path is accepted and stays empty.
    EXPECT_EQ(*normaliseRelativePath("", true, nullptr), "");
}

// Random changes of the golden script: each is refused with a line inside the file, or planned
// with every path still below its folder.
TEST(InfScript, MutationsAreRefusedOrStayInsideTheirFolders) {
    // Every other round starts from the golden script, the rest from the refused ones in turn.
    const std::string golden = goldenText();
    std::vector<std::string> broken;
    for (const std::vector<BrokenScript>& scripts : {unreadableScripts(), refusedScripts()})
        for (const BrokenScript& b : scripts)
            broken.push_back(b.text);
    // The seed is printed with any failure so the same mutations can be run again.
    const std::uint32_t seed = corvanta::testing::mutationSeed(20240301);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The inserted pieces are the characters the reader and planner treat specially, plus a whole
    // section that copies from above the folder; the NUL piece needs its explicit length of 1.
    corvanta::testing::Mutator mutator(seed, {"..", "\\..\\", "/", "\"", "[", "]", ";", "%", ",", "=", "\n", "\\\n",
                                              "~", std::string("\0", 1), "\xFF",
                                              "C:", "[ProductInstall]\nCopyFiles=Evil\n[Evil]\n..\\x\n"});
    int refused = 0;
    const int rounds = corvanta::testing::mutationCount(6000);
    for (int round = 0; round < rounds; ++round) {
        // Even rounds mutate the golden script; odd round r uses broken[(r / 2) % size], so rounds
        // 1, 3 and 5 take entries 0, 1 and 2.
        const std::string& original = round % 2 ? broken[static_cast<std::size_t>(round / 2) % broken.size()] : golden;
        const std::string text = mutator.mutate(original, 3);
        // A text with n newlines has n + 1 lines, the highest line an error may name.
        const int mutantLines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
        InfError error;
        const auto file = InfFile::parse(text, &error);
        if (!file) {
            ++refused;
            EXPECT_GE(error.line, 0);
            EXPECT_LE(error.line, mutantLines);
            EXPECT_FALSE(error.message.empty());
            continue;
        }
        // Both sections are planned from the same mutant; a refusal of one does not skip the
        // other.
        for (const char* section : {"ProductInstall", "MyProgramUninstall"}) {
            InfSectionPlan plan;
            if (!InfScript::plan(*file, section, plan, error)) {
                EXPECT_LE(error.line, mutantLines);
                EXPECT_FALSE(error.message.empty());
                continue;
            }
            std::vector<std::string> paths;
            for (const auto& c : plan.copies)
                paths.insert(paths.end(), {c.destination, c.source});
            for (const auto& d : plan.deletes)
                paths.push_back(d.destination);
            for (const auto& i : plan.iniEntries)
                paths.push_back(i.file);
            for (const std::string& path : paths) {
                EXPECT_FALSE(path.empty());
                EXPECT_NE(path.front(), '/') << path;
                EXPECT_EQ(path.find('\\'), std::string::npos) << path;
                // Wrapping the path in slashes lets one search find ".." at the start, middle or
                // end; "a/.." becomes "/a/../".
                EXPECT_EQ(("/" + path + "/").find("/../"), std::string::npos) << path;
            }
            // Program names are checked apart from paths: they may not contain a slash, backslash
            // or dot at all.
            for (const auto& v : plan.profileValues)
                EXPECT_EQ(v.program.find_first_of("/\\."), std::string::npos) << v.program;
        }
    }
    EXPECT_GT(refused, 100); // the mutations reach the error paths
}
