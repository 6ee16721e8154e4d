/*
 * Exercises IniProfile against real files in temporary folders: each test writes through one
 * object and, where the file matters, reads it back through a second object opened on a fresh
 * copy, so nothing comes from the first object's memory. The cases cover exact round trips of odd
 * section and key names, strings, binary values and integers, damaged files, removal, refused
 * empty names, batching, a file that cannot be written, the default path, the process-wide current
 * profile, and use from several threads and beside a Qt event loop.
 */
#include "profile/IniProfile.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

using namespace corvanta;
namespace fs = std::filesystem;

namespace {

// Makes a unique folder under /tmp with mkdtemp and deletes it with everything in it when the test
// ends, so no two tests share files.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/corvanta-profile-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(m_path); }
    // Full path of a name inside the folder; the file itself is not created.
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// QSettings shares what it read of a file between objects of one process; a copy under a new name
// is read from the disk afresh.
std::string freshCopy(const TempDir& dir, const std::string& path)
{
    // Counts across all calls in the process, so each copy gets a new name even when one test
    // makes several copies in the same folder.
    static int n = 0;
    const std::string copy = dir.file("copy" + std::to_string(++n) + ".ini");
    fs::copy_file(path, copy);
    return copy;
}

// Writes the bytes exactly, with no newline translation, replacing any earlier content; used to
// plant hand-made INI text.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the whole file as raw bytes, or an empty string when it cannot be opened, so a find() on
// it simply fails.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names chosen to trip an INI store: group separators at the start, at the end and doubled,
// backslashes, percent sequences that must stay literal, case variants of one word, INI syntax
// characters, quotes, the marker text QSettings uses for byte arrays, non-ASCII text, a tab and a
// newline. None is empty, and none is just "a" or "b", which the check at the end relies on.
const std::vector<std::string> kNames = {"MSO3700PROBEDEFAULT",
                                         "Bar-3",
                                         "Tervalon_YMSO_All_ToolBar_State-Summary",
                                         "with space",
                                         " lead",
                                         "trail ",
                                         "a  b",
                                         "a/b",
                                         "/lead",
                                         "trail/",
                                         "a//b",
                                         "a\\b",
                                         "\\",
                                         "100%",
                                         "%2F",
                                         "%25",
                                         "General",
                                         "general",
                                         "GENERAL",
                                         "%General",
                                         "%47eneral",
                                         "[x]",
                                         "=",
                                         "k=v",
                                         ";semi",
                                         "#hash",
                                         "\"quoted\"",
                                         "@ByteArray(x)",
                                         "中文",
                                         "Ünïcödé",
                                         "a.b",
                                         "Key",
                                         "key",
                                         "KEY",
                                         "x\ty",
                                         "line\nbreak"};

} // namespace

// Each of the 36 names is used both as a section and as a key, 1296 pairs, each with its own value
// from a running counter, so any two names that collapse into one show up as a wrong value.
TEST(IniProfile, SectionAndKeyNamesRoundTripExactly)
{
    TempDir dir;
    const std::string path = dir.file("names.ini");
    {
        IniProfile p(path);
        // One batch for all 1296 writes: the file is written once when the batch ends, which
        // happens before p is destroyed because locals leave scope in reverse order.
        ProfileBatch batch(&p);
        int i = 0;
        for (const auto& section : kNames)
            for (const auto& key : kNames)
                ASSERT_TRUE(p.writeInt(section, key, i++)) << section << " / " << key;
    }
    // Read through a fresh copy so the values come from the disk, not from what QSettings still
    // holds for the first file.
    IniProfile back(freshCopy(dir, path));
    // Restarts the counter so the pair read in the same order gets the value it was written with.
    int i = 0;
    for (const auto& section : kNames)
        for (const auto& key : kNames) {
            EXPECT_TRUE(back.hasKey(section, key)) << section << " / " << key;
            EXPECT_EQ(back.getInt(section, key, -1), i++) << section << " / " << key;
        }
    // Letter case counts, in both sections and keys.
    EXPECT_FALSE(back.hasKey("mso3700probedefault", "Key"));
    EXPECT_FALSE(back.hasKey("MSO3700PROBEDEFAULT", "kEY"));
    // '/' is no group separator: "a/b" and section "a" key "b" are different.
    EXPECT_FALSE(back.hasKey("a", "b"));
}

TEST(IniProfile, StringsRoundTrip)
{
    TempDir dir;
    const std::string path = dir.file("strings.ini");
    // Seventeen values, among them the empty string, commas that QSettings treats as list
    // separators, text that looks like a comment or the byte-array marker, line ends, backslashes,
    // leading zeros and percent sequences; each must come back unchanged.
    const std::vector<std::string> values = {"",
                                             "plain",
                                             " lead and trail ",
                                             "a,b",
                                             "a, b, c",
                                             "x=y;z",
                                             "#not a comment",
                                             "@ByteArray(abc)",
                                             "@@",
                                             "\"q\"",
                                             "line1\nline2\r\n",
                                             "tab\there",
                                             "中文 Ünïcödé",
                                             "\\back\\slash",
                                             "007",
                                             "1.5",
                                             "%25%2F"};
    {
        IniProfile p(path);
        // Keys v0..v16 carry the index of each value, so a failure names the value.
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(p.writeString("Strings", "v" + std::to_string(i), values[i]));
        // The same object reads its own writes.
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(p.getString("Strings", "v" + std::to_string(i), "default"), values[i]);
    }
    IniProfile back(freshCopy(dir, path));
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back.getString("Strings", "v" + std::to_string(i), "default"), values[i]) << i;
        // Preset to 9 to check that getBinary leaves out untouched when it refuses a string value.
        std::vector<std::uint8_t> bytes = {9};
        EXPECT_FALSE(back.getBinary("Strings", "v" + std::to_string(i), bytes)) << "a string is not binary";
        EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
    }
    // A missing key gives the given default, and a missing section gives the empty default
    // argument.
    EXPECT_EQ(back.getString("Strings", "missing", "default"), "default");
    EXPECT_EQ(back.getString("Missing", "v0"), "");
}

TEST(IniProfile, BinaryRoundTripsByteForByte)
{
    TempDir dir;
    const std::string path = dir.file("binary.ini");
    // All 256 byte values in order, so any byte lost or escaped wrongly shows up.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> big(70000);
    // Fixed seed, so the 70000 bytes are the same on every run and a failure repeats.
    std::mt19937 rng(3);
    for (auto& b : big)
        b = static_cast<std::uint8_t>(rng());
    // Starts like the byte-array marker and holds NUL, line ends, a quote, a backslash, INI syntax
    // and 0xFF, which is not valid UTF-8 on its own.
    const std::vector<std::uint8_t> tricky = {'@', 'B', 'y', 't', 'e', ')', 0, '\n', '\r', '"', '\\', ';', '=', 0xFF};
    {
        IniProfile p(path);
        ASSERT_TRUE(p.writeBinary("Bin", "all", all.data(), all.size()));
        ASSERT_TRUE(p.writeBinary("Bin", "big", big.data(), big.size()));
        ASSERT_TRUE(p.writeBinary("Bin", "tricky", tricky.data(), tricky.size()));
        // Zero bytes with a null pointer is a valid empty value.
        ASSERT_TRUE(p.writeBinary("Bin", "empty", nullptr, 0));
        // A null pointer with a nonzero size is refused and writes nothing, as the hasKey check
        // below confirms.
        EXPECT_FALSE(p.writeBinary("Bin", "null", nullptr, 4));
    }
    IniProfile back(freshCopy(dir, path));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(back.getBinary("Bin", "all", out));
    EXPECT_EQ(out, all);
    ASSERT_TRUE(back.getBinary("Bin", "big", out));
    EXPECT_EQ(out, big);
    ASSERT_TRUE(back.getBinary("Bin", "tricky", out));
    EXPECT_EQ(out, tricky);
    // Filled first so the check shows that an empty value clears out instead of leaving old bytes.
    out = {1, 2};
    ASSERT_TRUE(back.getBinary("Bin", "empty", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(back.getBinary("Bin", "missing", out));
    EXPECT_FALSE(back.hasKey("Bin", "null"));
    // Binary is not text.
    EXPECT_EQ(back.getInt("Bin", "all", -5), -5);
    EXPECT_EQ(back.getString("Bin", "all", "d"), "d");
}

TEST(IniProfile, IntegersParseWithoutLocaleAndBadTextGivesTheDefault)
{
    TempDir dir;
    const std::string path = dir.file("ints.ini");
    // Written by hand, not through the profile, so getInt meets text as another program or a
    // person could leave it.
    writeFile(path, "[Ints]\n"
                    "plain=42\n"
                    "negative=-2147483648\n"
                    "max=2147483647\n"
                    "spaced=  17  \n"
                    "plus=+5\n"
                    "quoted=\"23\"\n"
                    "garbage=abc\n"
                    "trailing=12abc\n"
                    "decimal=1.5\n"
                    "comma=1,5\n"
                    "hex=0x10\n"
                    "overflow=2147483648\n"
                    "huge=999999999999999999999999\n"
                    "empty=\n"
                    "binary=@ByteArray(12)\n");
    IniProfile p(path);
    EXPECT_EQ(p.getInt("Ints", "plain", -1), 42);
    // Spelled -2147483647 - 1 because 2147483648 does not fit in an int, so a literal -2147483648
    // would not be an int.
    EXPECT_EQ(p.getInt("Ints", "negative", -1), -2147483647 - 1);
    EXPECT_EQ(p.getInt("Ints", "max", -1), 2147483647);
    // Blanks around the digits, a leading plus and surrounding quotes are all accepted, giving 17,
    // 5 and 23.
    EXPECT_EQ(p.getInt("Ints", "spaced", -1), 17);
    EXPECT_EQ(p.getInt("Ints", "plus", -1), 5);
    EXPECT_EQ(p.getInt("Ints", "quoted", -1), 23);
    // Each of these is not a whole decimal 32-bit integer: letters, trailing text, a fraction, a
    // comma, hex, 2147483648 one past the maximum, a huge number, empty text and a byte array; a
    // missing key is checked the same way.
    for (const char* bad :
         {"garbage", "trailing", "decimal", "comma", "hex", "overflow", "huge", "empty", "binary", "missing"})
        EXPECT_EQ(p.getInt("Ints", bad, -7), -7) << bad;
    // A bad integer is still an ordinary string for getString.
    EXPECT_EQ(p.getString("Ints", "garbage"), "abc");

    ASSERT_TRUE(p.writeInt("Ints", "written", -123));
    EXPECT_EQ(p.getInt("Ints", "written", 0), -123);
    // writeInt stores plain decimal text, which getString returns as it is.
    EXPECT_EQ(p.getString("Ints", "written"), "-123");
    IniProfile back(freshCopy(dir, path));
    EXPECT_EQ(back.getInt("Ints", "written", 0), -123);
}

TEST(IniProfile, GarbageFilesNeverCrash)
{
    TempDir dir;
    // Hand-made damage: an unclosed section header, lines without keys, an unclosed byte array, a
    // malformed variant, an unclosed quote, stray escapes, embedded NULs (the length is passed so
    // std::string keeps them) and a 100000-character value.
    const std::vector<std::string> files = {
        std::string("[Sec\nkey=1\n"),
        std::string("no section line\n=\n==\n[]\n[Sec]\nkey\n"),
        std::string("[Sec]\nkey=@ByteArray(unterminated\n"),
        std::string("[Sec]\nkey=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xffgarbage)\n"),
        std::string("[Sec]\nkey=\"unterminated\n"),
        std::string("[Sec]\nkey=\\x\\u\\0\\\n"),
        std::string("\0\0\0[Sec]\0key=1\0\n", 17),
        std::string("[Sec]\nkey=") + std::string(100000, 'x') + "\n",
    };
    // Fixed seed; adds 20 files of up to 1999 random bytes each.
    std::mt19937 rng(11);
    std::vector<std::string> all = files;
    for (int n = 0; n < 20; ++n) {
        std::string random(static_cast<std::size_t>(rng() % 2000), '\0');
        for (auto& c : random)
            c = static_cast<char>(rng());
        all.push_back(random);
    }
    int i = 0;
    for (const auto& content : all) {
        const std::string path = dir.file("garbage" + std::to_string(i++) + ".ini");
        writeFile(path, content);
        IniProfile p(path);
        // Only -9, the default, or 1 is allowed: some damaged files may still yield key=1, but no
        // other number may appear.
        const int v = p.getInt("Sec", "key", -9);
        EXPECT_TRUE(v == -9 || v == 1) << i;
        std::vector<std::uint8_t> out;
        // Results ignored: these reads only must not crash.
        p.getBinary("Sec", "key", out);
        p.getString("Sec", "key");
        // The file can still take writes (or says it cannot), and reads them back.
        if (p.writeInt("Sec", "new", 5)) {
            EXPECT_EQ(p.getInt("Sec", "new", 0), 5);
        }
    }
}

TEST(IniProfile, RemoveKeysAndSections)
{
    TempDir dir;
    const std::string path = dir.file("remove.ini");
    IniProfile p(path);
    ASSERT_TRUE(p.writeInt("A", "x", 1));
    ASSERT_TRUE(p.writeInt("A", "y", 2));
    // "A/B" is a section of its own and "AB" shares the prefix without a separator; removing
    // section "A" must touch neither.
    ASSERT_TRUE(p.writeInt("A/B", "z", 3));
    ASSERT_TRUE(p.writeInt("AB", "z", 4));
    EXPECT_TRUE(p.removeKey("A", "x"));
    EXPECT_FALSE(p.hasKey("A", "x"));
    EXPECT_TRUE(p.hasKey("A", "y"));
    // Removing a key that is not there still reports success.
    EXPECT_TRUE(p.removeKey("A", "never there"));
    EXPECT_TRUE(p.removeSection("A"));
    EXPECT_FALSE(p.hasKey("A", "y"));
    EXPECT_EQ(p.getInt("A/B", "z", 0), 3); // not a sub-section of "A"
    EXPECT_EQ(p.getInt("AB", "z", 0), 4);
    // The fresh copy confirms that the removals and the kept section reached the file.
    IniProfile back(freshCopy(dir, path));
    EXPECT_FALSE(back.hasKey("A", "y"));
    EXPECT_EQ(back.getInt("A/B", "z", 0), 3);
}

TEST(IniProfile, EmptyNamesAreRefused)
{
    TempDir dir;
    IniProfile p(dir.file("empty.ini"));
    // Each write with an empty section or key is refused, and the reads, hasKey and removeSection
    // give false or the default.
    EXPECT_FALSE(p.writeInt("", "k", 1));
    EXPECT_FALSE(p.writeString("S", "", "v"));
    EXPECT_FALSE(p.writeBinary("", "", "x", 1));
    EXPECT_EQ(p.getInt("", "k", 8), 8);
    EXPECT_EQ(p.getString("S", "", "d"), "d");
    EXPECT_FALSE(p.hasKey("", ""));
    EXPECT_FALSE(p.removeSection(""));
}

TEST(IniProfile, WritesReachTheFileAtOnceExceptInABatch)
{
    TempDir dir;
    // Two folders that do not exist yet; the first write must create them.
    const std::string path = dir.file("sub/folder/now.ini");
    IniProfile p(path);
    ASSERT_TRUE(p.writeInt("S", "a", 1));
    EXPECT_NE(readFile(path).find("a=1"), std::string::npos); // folders made, value written
    {
        ProfileBatch batch(&p);
        // 500 sections written inside the batch; none reaches the file until commit, yet the same
        // object reads them at once.
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(p.writeInt("Bar-" + std::to_string(i), "Visible", i));
        EXPECT_EQ(readFile(path).find("Bar-"), std::string::npos); // not yet
        EXPECT_EQ(p.getInt("Bar-7", "Visible", 0), 7);             // but readable
        // commit ends the batch and stores it; the batch destructor then does nothing because
        // commit cleared its profile pointer.
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_NE(readFile(path).find("[Bar-499]"), std::string::npos);
    // A batch over no profile does nothing, and its commit reports success.
    ProfileBatch nothing(nullptr);
    EXPECT_TRUE(nothing.commit());
}

TEST(IniProfile, AFileThatCannotBeWrittenIsReported)
{
    TempDir dir;
    writeFile(dir.file("plainfile"), "x");
    // The profile's folder path runs through a regular file, so the folder cannot be made and the
    // file cannot be written; both a write and flush must return false.
    IniProfile p(dir.file("plainfile/profile.ini")); // its folder is a file
    EXPECT_FALSE(p.writeInt("S", "k", 1));
    EXPECT_FALSE(p.flush());
}

TEST(IniProfile, DefaultFileIsInTheUsersConfigFolder)
{
    TempDir dir;
    // Saves the caller's XDG_CONFIG_HOME to restore it afterwards; on Linux Qt derives
    // GenericConfigLocation from it, so pointing it at the temporary folder keeps the test away
    // from the user's real profile.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(IniProfile::defaultFilePath(), (dir.path() / "Tervalon_TW/Y_MSO.ini").string());
    {
        IniProfile p;
        EXPECT_EQ(p.filePath(), IniProfile::defaultFilePath());
        // This write must create the Tervalon_TW folder and the file inside it.
        EXPECT_TRUE(p.writeString("System", "Language", "English_USA"));
    }
    EXPECT_TRUE(fs::exists(dir.path() / "Tervalon_TW/Y_MSO.ini"));
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Profile, CurrentIsProcessWide)
{
    TempDir dir;
    // Relies on no earlier test leaving a current profile set.
    EXPECT_EQ(Profile::current(), nullptr);
    IniProfile p(dir.file("current.ini"));
    Profile::setCurrent(&p);
    Profile* seen = nullptr;
    // Read from another thread to show the pointer is one for the process, not one per thread.
    std::thread([&] { seen = Profile::current(); }).join();
    EXPECT_EQ(seen, &p);
    // Cleared before p leaves scope, so no later test sees a pointer to a destroyed profile.
    Profile::setCurrent(nullptr);
    EXPECT_EQ(Profile::current(), nullptr);
}

TEST(IniProfile, ThreadsReadAndWriteTogether)
{
    TempDir dir;
    const std::string path = dir.file("threads.ini");
    IniProfile p(path);
    std::vector<std::thread> threads;
    // Six threads, each with its own batch, its own sections T<t> and B<t> and 100 keys; values
    // i*t and blobs of i bytes of value t make each entry checkable, including an empty blob at
    // i=0.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&p, t] {
            ProfileBatch batch(&p);
            for (int i = 0; i < 100; ++i) {
                p.writeInt("T" + std::to_string(t), "k" + std::to_string(i), i * t);
                // A thread reads its own write back while the other threads keep writing.
                EXPECT_EQ(p.getInt("T" + std::to_string(t), "k" + std::to_string(i), -1), i * t);
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(i), static_cast<std::uint8_t>(t));
                p.writeBinary("B" + std::to_string(t), "k" + std::to_string(i), bytes.data(), bytes.size());
            }
        });
    for (auto& th : threads)
        th.join();
    // Stores whatever the batches left pending before the file is copied.
    EXPECT_TRUE(p.flush());
    IniProfile back(freshCopy(dir, path));
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(back.getInt("T" + std::to_string(t), "k" + std::to_string(i), -1), i * t);
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(back.getBinary("B" + std::to_string(t), "k" + std::to_string(i), bytes));
            EXPECT_EQ(bytes, std::vector<std::uint8_t>(static_cast<std::size_t>(i), static_cast<std::uint8_t>(t)));
        }
}

// The profile works the same once a QCoreApplication runs an event loop in the creating thread:
// QSettings must not save on its own from there while another thread writes.
TEST(IniProfile, WorksBesideAnEventLoop)
{
    TempDir dir;
    // QCoreApplication keeps argc and argv, so they must outlive it; the name is a writable array
    // because argv takes char*.
    int argc = 1;
    char name[] = "profile_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    IniProfile p(dir.file("loop.ini"));
    std::thread writer([&p] {
        for (int i = 0; i < 200; ++i)
            p.writeInt("Loop", "k" + std::to_string(i), i);
    });
    // Runs the event loop in this thread while the writer thread writes, so anything QSettings
    // would do from the loop overlaps the writes.
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents();
    writer.join();
    QCoreApplication::processEvents();
    // Each value written from the other thread must be readable here after the loop ran.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(p.getInt("Loop", "k" + std::to_string(i), -1), i);
}
