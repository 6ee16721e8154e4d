/*
 * Google Test checks of the bundle text format, of loading bundles and their image folders from
 * disk, of the load cache, and of the process-wide current bundle and language folder. Text
 * bundles are built in memory with fromText, or written into a per-test temporary folder with
 * writeFile and loaded with loadFrom. The current bundle and the language folder are shared by
 * every test in the process, so tests that change them set them back to null or to the default
 * before they end. Seeded random and mutated input checks that no input crashes the parser or
 * keeps a partial string.
 */
#include "Mutator.h"
#include "resources/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>
#include <unistd.h>

using namespace corvanta;
namespace fs = std::filesystem;

namespace {

// A unique folder under /tmp for one test; the destructor removes it with everything inside, also
// when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // A writable array, because mkdtemp replaces the XXXXXX in place.
        char pattern[] = "/tmp/corvanta-lang-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    fs::path m_path;
};

// Parent folders are made first; binary mode writes CR LF and any other bytes unchanged, and the
// temporary stream closes at the end of the statement, so the file is complete on return.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Matches a part of a message, so a test does not depend on the order of problems; only the kept
// problems (at most 100) are searched.
bool anyProblemContains(const LanguageBundle& b, const std::string& part) {
    for (const auto& p : b.problems())
        if (p.find(part) != std::string::npos)
            return true;
    return false;
}

// Worked out without the resources code, as the expected value for the folder tests; this overload
// throws if the link cannot be read.
std::string exeFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// A bundle with every kind of line the format has: a byte-order mark, a comment, CR LF ends, empty
// and blank lines, escapes, tabs in the text, the lowest and highest ids, no end on the last line.
const char* const kEveryKindOfLine = "\xEF\xBB\xBF# Kivaro, English\r\n"
                                     "\r\n"
                                     "61447\tWait failed: \r\n"
                                     "1218\t\xE6\xA0\xA1\xE6\xAD\xA3\xE5\xAE\x8C\xE6\x88\x90!\n"
                                     "100\tTwo\\nlines\\tand a tab \\\\ backslash\n"
                                     "0\t\n"
                                     "65535\t# not a comment\n"
                                     "7\ttabs\tinside\tkept\n"
                                     "   \t  \n"
                                     "8\tlast line without a newline";

// Every kind of bad line: no tab, no id, ids that are no number or too large, a repeated id, escapes
// the format does not have, bytes that are no UTF-8.
const char* const kBadLines = "1\tgood\n"
                              "no tab here\n"
                              "\tno id\n"
                              "abc\tnot a number\n"
                              "-1\tnegative\n"
                              " 2\tleading blank\n"
                              "65536\ttoo large\n"
                              "99999999999999999999999999999999\thuge\n"
                              "1\trepeated\n"
                              "3\tbad \\q escape\n"
                              "4\tends in a backslash\\\n"
                              "5\tbad utf-8 \xC3\x28\n"
                              "6\toverlong \xC0\xAF\n"
                              "7\tsurrogate \xED\xA0\x80\n"
                              "8\ttruncated \xE6\xA0\n";

} // namespace

TEST(Resources, BundleNamesByLanguageIndex) {
    EXPECT_EQ(resources::bundleName("Kivaro", 0), "Kivaro_CHT");
    EXPECT_EQ(resources::bundleName("Kivaro", 1), "Kivaro_ENU");
    EXPECT_EQ(resources::bundleName("YMSO", resources::SimplifiedChinese), "YMSO_CHS");
    EXPECT_EQ(resources::bundleName("MSO37128", 7), "MSO37128_ENU"); // every other index: English
    // A negative index also falls to the English suffix.
    EXPECT_EQ(resources::bundleName("Fennick", -1), "Fennick_ENU");
    EXPECT_STREQ(resources::languageSuffix(resources::TraditionalChinese), "CHT");
    EXPECT_STREQ(resources::languageSuffix(resources::English), "ENU");
}

TEST(LanguageBundle, ParsesTheTextFormat) {
    const auto b = LanguageBundle::fromText("Kivaro_ENU", kEveryKindOfLine);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->problemCount(), 0u) << (b->problems().empty() ? "" : b->problems().front());
    EXPECT_EQ(b->name(), "Kivaro_ENU");
    // Seven ids: 61447, 1218, 100, 0, 65535, 7 and 8; the comment line after the byte-order mark,
    // the empty line and the line of only spaces and a tab add nothing and report nothing.
    EXPECT_EQ(b->stringCount(), 7u);
    // The CR of the CR LF end is dropped, but the space before it is kept.
    EXPECT_EQ(b->loadString(61447), "Wait failed: ");
    EXPECT_EQ(b->loadString(1218), "\xE6\xA0\xA1\xE6\xAD\xA3\xE5\xAE\x8C\xE6\x88\x90!");
    EXPECT_EQ(b->loadString(100), "Two\nlines\tand a tab \\ backslash");
    EXPECT_TRUE(b->hasString(0));
    EXPECT_EQ(b->loadString(0), "");
    // A '#' starts a comment only at the head of a line, not in the text.
    EXPECT_EQ(b->loadString(65535), "# not a comment");
    EXPECT_EQ(b->loadString(7), "tabs\tinside\tkept");
    EXPECT_EQ(b->loadString(8), "last line without a newline");
    EXPECT_EQ(b->loadString(9), "Error Loading String: 9");
    // findString on a miss must leave its output untouched, unlike loadString, which gives the
    // error text.
    std::string out = "unchanged";
    EXPECT_FALSE(b->findString(9, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(b->findString(7, out));
    EXPECT_EQ(out, "tabs\tinside\tkept");
}

TEST(LanguageBundle, BadLinesAreReportedAndSkipped) {
    const auto b = LanguageBundle::fromText("Bad_ENU", kBadLines);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->loadString(1), "good"); // the first of a repeated id is kept
    // An unknown escape is reported, yet the line is kept with its backslash as written; a
    // trailing backslash in 397 is handled the same way.
    EXPECT_EQ(b->loadString(3), "bad \\q escape");
    EXPECT_EQ(b->loadString(4), "ends in a backslash\\");
    // Lines with a leading blank before the id or with bad UTF-8 are dropped whole.
    for (unsigned id : {2u, 5u, 6u, 7u, 8u})
        EXPECT_FALSE(b->hasString(id)) << id;
    // Only ids 1, 3 and 4 survive from the fifteen lines.
    EXPECT_EQ(b->stringCount(), 3u);
    // Every line but the first gives exactly one problem: 15 - 1 = 14.
    EXPECT_EQ(b->problemCount(), 14u);
    EXPECT_TRUE(anyProblemContains(*b, "Bad_ENU.txt line 2: no tab after the id"));
    EXPECT_TRUE(anyProblemContains(*b, "line 3: no id before the tab"));
    EXPECT_TRUE(anyProblemContains(*b, "line 4: the id \"abc\" is not a number"));
    EXPECT_TRUE(anyProblemContains(*b, "line 7: the id \"65536\" is out of range"));
    // A long id is cut to 24 digits and "..." in the message.
    EXPECT_TRUE(anyProblemContains(*b, "line 8: the id \"999999999999999999999999...\" is out of range"));
    // The repeat message names the line that kept the id.
    EXPECT_TRUE(anyProblemContains(*b, "line 9: id 1 repeats line 1"));
    EXPECT_TRUE(anyProblemContains(*b, "line 10: unknown escape \\q"));
    EXPECT_TRUE(anyProblemContains(*b, "line 11: a backslash ends the text"));
    EXPECT_TRUE(anyProblemContains(*b, "line 12: not valid UTF-8"));
    EXPECT_TRUE(anyProblemContains(*b, "line 15: not valid UTF-8"));
}

TEST(LanguageBundle, GarbageNeverCrashes) {
    // A fixed seed makes every run see the same inputs. Each byte is a tab, newline or backslash
    // (10% each), a digit (30%) or any byte (40%), so that many lines look almost valid.
    std::mt19937 rng(5);
    for (int n = 0; n < 200; ++n) {
        std::string text(static_cast<std::size_t>(rng() % 3000), '\0');
        for (auto& c : text) {
            const auto r = rng() % 10;
            c = r == 0   ? '\t'
                : r == 1 ? '\n'
                : r == 2 ? '\\'
                : r < 6  ? static_cast<char>('0' + rng() % 10)
                         : static_cast<char>(rng());
        }
        const auto b = LanguageBundle::fromText("Garbage", text);
        ASSERT_TRUE(b);
        EXPECT_LE(b->problems().size(), 100u);
        // Looks up hits and misses alike; only the absence of a crash matters here.
        for (unsigned id = 0; id < 50; ++id)
            b->loadString(id);
    }
    // Many bad lines: all counted, 100 kept.
    std::string many;
    // 5000 lines with no tab: every one is counted, but only the first 100 messages are kept.
    for (int i = 0; i < 5000; ++i)
        many += "bad line\n";
    const auto b = LanguageBundle::fromText("Many", many);
    EXPECT_EQ(b->problemCount(), 5000u);
    EXPECT_EQ(b->problems().size(), 100u);
}

// Seeded mutations of shipped bundles and of the golden tests' odd ones: every string kept is whole
// UTF-8 and, written out again in the format (escaped), reads back the same without a problem.
TEST(LanguageBundle, MutatedBundlesKeepOnlyWholeStringsThatReadBackTheSame) {
    // Two fixtures from this file and two shipped bundles read from the source tree.
    const std::string corpus[] = {kEveryKindOfLine, kBadLines,
                                  corvanta::testing::readFileBytes(CORVANTA_LANG_SOURCE_DIR "/Kivaro_ENU.txt"),
                                  corvanta::testing::readFileBytes(CORVANTA_LANG_SOURCE_DIR "/MSO37128_CHT.txt")};
    // An unreadable shipped file would leave an empty text, and the mutations would then test
    // almost nothing.
    for (const std::string& c : corpus)
        ASSERT_FALSE(c.empty());
    // The four escapes of the format, so that a kept value written back parses to the same bytes.
    const auto escapedText = [](const std::string& value) {
        std::string out;
        for (const char c : value)
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : c == '\\' ? "\\\\" : std::string(1, c);
        return out;
    };
    const std::uint32_t seed = corvanta::testing::mutationSeed(65535);
    // The seed goes into any failure message, so a failing round can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The list holds the format's separators, escapes, a comment sign, the highest id and one past
    // it, a byte-order mark, and the truncated, overlong and surrogate byte sequences of
    // kBadLines.
    corvanta::testing::Mutator mutator(seed, {"\t", "\n", "\r\n", "\\", "\\n", "\\q", "#", "65535", "65536",
                                              "\xEF\xBB\xBF", "\xE6\xA0", "\xC0\xAF", "\xED\xA0\x80"});
    const int rounds = corvanta::testing::mutationCount(1200);
    for (int round = 0; round < rounds; ++round) {
        // The rounds go through the corpus in turn.
        const std::string& original = corpus[static_cast<std::size_t>(round) % std::size(corpus)];
        // Mutations land in a stretch of a large bundle, so that each costs little.
        const std::size_t from =
            original.size() > 4096 ? static_cast<std::size_t>(round * 977) % (original.size() - 4096) : 0;
        const std::string text = mutator.mutate(original.substr(from, 4096));
        const auto b = LanguageBundle::fromText("Mutated", text);
        ASSERT_TRUE(b);
        ASSERT_LE(b->problems().size(), 100u);
        ASSERT_LE(b->problems().size(), b->problemCount());
        // The ids at the heads of the lines: those kept must be whole strings.
        std::string again;
        std::size_t kept = 0;
        // Visits the head of each line; the step goes one past the next newline, or to the end
        // when there is none.
        for (std::size_t at = 0; at < text.size();
             at = text.find('\n', at) == std::string::npos ? text.size() : text.find('\n', at) + 1) {
            std::size_t end = at;
            unsigned id = 0;
            // At most six digits are read; a longer digit run is not followed by a tab and so is
            // passed over.
            while (end < text.size() && end - at < 6 && text[end] >= '0' && text[end] <= '9')
                id = id * 10 + static_cast<unsigned>(text[end++] - '0');
            std::string value;
            // Lines with no digits, no tab right after them, or an id the bundle did not keep are
            // skipped.
            if (end == at || end >= text.size() || text[end] != '\t' || !b->findString(id, value))
                continue;
            // A strict UTF-8 decode of each kept value; any error fails the round and prints the
            // mutated text.
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString decoded = utf8.decode(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
            ASSERT_FALSE(utf8.hasError()) << "id " << id << ": " << corvanta::testing::escaped(text);
            // Each id is written once, as a second entry would be a repeated-id problem. The
            // search for "\n<id>\t" only matches at entry heads, because escaped values hold no
            // raw newline or tab.
            if (again.find("\n" + std::to_string(id) + "\t") == std::string::npos) {
                again += "\n" + std::to_string(id) + "\t" + escapedText(value);
                ++kept;
            }
        }
        // The rebuilt text begins with a newline, which is an empty line and is skipped; it must
        // parse with no problem and keep exactly the strings written.
        const auto back = LanguageBundle::fromText("Again", again);
        ASSERT_EQ(back->problemCount(), 0u) << back->problems().front();
        ASSERT_EQ(back->stringCount(), kept);
    }
}

TEST(LanguageBundle, LoadsFilesAndImagesFromAFolder) {
    TempDir dir;
    // The folder holds a good 130.png (4×3, red), 128.png and 128.bmp for one id, 207.bmp (16×16,
    // blue), an unreadable 129.png, a name that is no number, an id above 65535 and a subfolder.
    writeFile(dir.path() / "YMSO_ENU.txt", "61446\tInput error\n61447\tWait failed\n");
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    fs::create_directories(dir.path() / "YMSO_ENU");
    ASSERT_TRUE(red.save(QString::fromStdString((dir.path() / "YMSO_ENU/130.png").string())));
    ASSERT_TRUE(red.save(QString::fromStdString((dir.path() / "YMSO_ENU/128.png").string())));
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(blue.save(QString::fromStdString((dir.path() / "YMSO_ENU/207.bmp").string())));
    ASSERT_TRUE(blue.save(QString::fromStdString((dir.path() / "YMSO_ENU/128.bmp").string()))); // a second 128
    writeFile(dir.path() / "YMSO_ENU/129.png", "not a png at all");
    writeFile(dir.path() / "YMSO_ENU/logo.png", "x");
    writeFile(dir.path() / "YMSO_ENU/99999.png", "x");
    fs::create_directories(dir.path() / "YMSO_ENU/sub");

    // Set beforehand so the test shows that the load overwrites it.
    std::string reason = "old";
    const auto b = LanguageBundle::loadFrom(dir.str(), "YMSO_ENU", &reason);
    ASSERT_TRUE(b) << reason;
    EXPECT_EQ(b->filePath(), (dir.path() / "YMSO_ENU.txt").string());
    EXPECT_EQ(b->loadString(61447), "Wait failed");
    // Only 130, 128 and 207 load.
    EXPECT_EQ(b->imageCount(), 3u);
    const QImage i130 = b->image(130);
    ASSERT_FALSE(i130.isNull());
    EXPECT_EQ(i130.size(), QSize(4, 3));
    EXPECT_EQ(QColor(i130.pixel(0, 0)), QColor(255, 0, 0));
    // 128.bmp sorts before 128.png, so the blue image wins and the PNG is the one reported.
    EXPECT_EQ(QColor(b->image(128).pixel(0, 0)), QColor(0, 0, 255)); // of two files for one id the first by name
    EXPECT_EQ(b->image(207).size(), QSize(16, 16));
    EXPECT_TRUE(b->image(129).isNull());
    EXPECT_FALSE(b->hasImage(5));
    // The five bad entries, one problem each.
    EXPECT_EQ(b->problemCount(), 5u);
    EXPECT_TRUE(anyProblemContains(*b, "YMSO_ENU/128.png: id 128 also has 128.bmp"));
    EXPECT_TRUE(anyProblemContains(*b, "YMSO_ENU/129.png: cannot read the image"));
    EXPECT_TRUE(anyProblemContains(*b, "YMSO_ENU/logo.png: an image is named by its id"));
    EXPECT_TRUE(anyProblemContains(*b, "YMSO_ENU/99999.png: an image is named by its id"));
    EXPECT_TRUE(anyProblemContains(*b, "YMSO_ENU/sub: not an image file"));
    // The reason names the bundle, the count and the first problem.
    EXPECT_NE(reason.find("YMSO_ENU: 5 problems, the first: "), std::string::npos) << reason;

    // A clean bundle gives an empty reason.
    writeFile(dir.path() / "Clean_CHT.txt", "1\tone\n");
    // A bundle with no problems clears the reason to empty rather than leaving "old".
    reason = "old";
    ASSERT_TRUE(LanguageBundle::loadFrom(dir.str(), "Clean_CHT", &reason));
    EXPECT_EQ(reason, "");
}

TEST(LanguageBundle, ALoadIsSharedUntilItsFilesChange) {
    TempDir dir;
    const fs::path file = dir.path() / "Kivaro_ENU.txt";
    writeFile(file, "1\tone\nbad line\n");
    std::string reason;
    const auto first = LanguageBundle::loadFrom(dir.str(), "Kivaro_ENU", &reason);
    ASSERT_TRUE(first);
    const std::string firstReason = reason;
    EXPECT_NE(firstReason.find("1 problem"), std::string::npos) << firstReason;

    // Asked again: the same bundle, and the same summary of its problems.
    reason = "old";
    // A second load of unchanged files gives back the same object and repeats the earlier summary.
    EXPECT_EQ(LanguageBundle::loadFrom(dir.str(), "Kivaro_ENU", &reason), first);
    EXPECT_EQ(reason, firstReason);

    // The file rewritten with text of the same length, its time set back to the old one: still
    // read again (the file's change time and identity differ).
    const auto written = fs::last_write_time(file);
    // Removing the file before writing it again gives a new file, not the same one rewritten.
    fs::remove(file);
    writeFile(file, "1\tONE\nbad line\n");
    fs::last_write_time(file, written);
    const auto second = LanguageBundle::loadFrom(dir.str(), "Kivaro_ENU", &reason);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->loadString(1), "ONE");
    EXPECT_EQ(first->loadString(1), "one"); // a bundle once handed out never changes

    // A picture added to its folder.
    fs::create_directories(dir.path() / "Kivaro_ENU");
    // The empty image folder is created first, so the next check sees only the picture being
    // added.
    EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), "Kivaro_ENU")->hasImage(7));
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString((dir.path() / "Kivaro_ENU/7.png").string())));
    // A new file in the image folder is enough to make the next load read again.
    EXPECT_TRUE(LanguageBundle::loadFrom(dir.str(), "Kivaro_ENU")->hasImage(7));

    // The same name in another folder is another bundle; a removed file loads nothing.
    TempDir other;
    writeFile(other.path() / "Kivaro_ENU.txt", "1\tuno\n");
    // The cache tells the folders apart, so the same name loads this folder's text.
    EXPECT_EQ(LanguageBundle::loadFrom(other.str(), "Kivaro_ENU")->loadString(1), "uno");
    fs::remove(file);
    // After the file is removed, the load gives null with a reason.
    EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), "Kivaro_ENU", &reason));
    EXPECT_NE(reason.find("no language bundle Kivaro_ENU"), std::string::npos) << reason;
}

TEST(LanguageBundle, MissingAndUnreadableBundlesAreNullWithAReason) {
    TempDir dir;
    std::string reason;
    EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), "Kivaro_CHS", &reason));
    EXPECT_NE(reason.find("no language bundle Kivaro_CHS in " + dir.str()), std::string::npos) << reason;
    // The reason pointer is optional.
    EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), "Kivaro_CHS")); // no reason asked

    // Empty and dot names, either path separator and an embedded NUL are each refused as names.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../etc/passwd", "a/b", "a\\b", std::string("a\0b", 3)}) {
        reason.clear();
        EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), bad, &reason)) << bad;
        EXPECT_NE(reason.find("is not a bundle name"), std::string::npos) << reason;
    }

    // A folder that carries the file's name is refused as not a file.
    fs::create_directories(dir.path() / "Folder_ENU.txt");
    EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), "Folder_ENU", &reason));
    EXPECT_NE(reason.find("is not a file"), std::string::npos) << reason;

    { std::ofstream(dir.path() / "Huge_ENU.txt"); }
    // resize_file makes a sparse file, so the 65 MiB test costs almost no disk.
    fs::resize_file(dir.path() / "Huge_ENU.txt", 65ull * 1024 * 1024); // sparse
    EXPECT_FALSE(LanguageBundle::loadFrom(dir.str(), "Huge_ENU", &reason));
    EXPECT_NE(reason.find("larger than 64 MiB"), std::string::npos) << reason;

    // An empty file is a valid bundle with no strings, not a failure.
    writeFile(dir.path() / "Empty_ENU.txt", "");
    const auto empty = LanguageBundle::loadFrom(dir.str(), "Empty_ENU", &reason);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->stringCount(), 0u);
}

TEST(Resources, CurrentBundleAndScopedGuard) {
    // Another test may have left a bundle current; this one starts from none.
    resources::setCurrent(nullptr);
    EXPECT_EQ(resources::loadString(61447), "Error Loading String: 61447");
    EXPECT_EQ(resources::loadQuestionString(1234), "Error Loading String: 1234,Continue ?");
    EXPECT_EQ(resources::errorLoadingString(0), "Error Loading String: 0");
    EXPECT_TRUE(resources::loadImage(1).isNull());

    const auto app = LanguageBundle::fromText("YMSO_ENU", "1\tapp one\n2\tapp two\n");
    const auto device = LanguageBundle::fromText("MSO37128_ENU", "1\tdevice one\n");
    // setCurrent returns the previous bundle, here none.
    EXPECT_EQ(resources::setCurrent(app), nullptr);
    EXPECT_EQ(resources::loadString(1), "app one");
    {
        ResourceScope scope(device);
        EXPECT_EQ(scope.previous(), app);
        EXPECT_EQ(resources::current(), device);
        EXPECT_EQ(resources::loadString(1), "device one");
        EXPECT_EQ(resources::loadString(2), "Error Loading String: 2"); // no fallback to the app's
        std::string text;
        EXPECT_FALSE(resources::loadStringOrError(2, text));
        EXPECT_EQ(text, "Error Loading String: 2");
        EXPECT_TRUE(resources::loadStringOrError(1, text));
        EXPECT_EQ(text, "device one");
        EXPECT_EQ(resources::loadQuestionString(1), "device one");
        {
            // A null scope hides the device bundle, so even id 1 gives the error text.
            ResourceScope none(nullptr);
            EXPECT_EQ(resources::loadString(1), "Error Loading String: 1");
        }
        EXPECT_EQ(resources::current(), device);
    }
    EXPECT_EQ(resources::current(), app);
    {
        ResourceScope first(nullptr); // restores "none" too
        // A setCurrent inside a scope is undone when the scope ends, which puts back the bundle
        // from before it.
        resources::setCurrent(device);
    }
    EXPECT_EQ(resources::current(), app);
    // Leaves no bundle current for the tests that follow.
    resources::setCurrent(nullptr);
}

TEST(Resources, ThreadsLoadWhileTheCurrentBundleChanges) {
    const auto a = LanguageBundle::fromText("A", "1\ta\n");
    const auto b = LanguageBundle::fromText("B", "1\tb\n");
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const std::string s = resources::loadString(1);
            // The error text is allowed because the current bundle is null before the first scope
            // and after the last.
            ASSERT_TRUE(s == "a" || s == "b" || s == "Error Loading String: 1") << s;
        }
    });
    // Each scope sets a or b and restores what was there, so the reader sees many changes.
    for (int i = 0; i < 20000; ++i) {
        ResourceScope scope(i % 2 ? a : b);
    }
    stop = true;
    reader.join();
    // Every scope restored its predecessor, so the null set by the earlier test remains.
    EXPECT_EQ(resources::current(), nullptr);
}

// Bundles are found beside the program: <program folder>/../share/corvanta/lang, before and after
// a QCoreApplication exists; an explicit folder overrides it.
TEST(Resources, BundlesAreFoundBesideTheProgram) {
    const std::string expected =
        QDir::cleanPath(QString::fromStdString(exeFolder() + "/../share/corvanta/lang")).toStdString();
    // Before any QCoreApplication the folder comes from /proc/self/exe; inside the block it comes
    // from applicationDirPath, and both must agree.
    EXPECT_EQ(resources::defaultLanguageDirectory(), expected);
    EXPECT_EQ(resources::languageDirectory(), expected);
    int argc = 1;
    char name[] = "resources_tests";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication qapp(argc, argv);
        EXPECT_EQ(resources::defaultLanguageDirectory(), expected);

        // A bundle put in that folder loads by its name alone.
        const std::string bundle = "CorvantaTest" + std::to_string(::getpid()) + "_ENU";
        fs::create_directories(expected);
        writeFile(fs::path(expected) / (bundle + ".txt"), "42\tbeside the program\n");
        std::string reason;
        const auto b = LanguageBundle::load(bundle, &reason);
        // Removed before the assertions, so a failure does not leave the file behind.
        fs::remove(fs::path(expected) / (bundle + ".txt"));
        ASSERT_TRUE(b) << reason;
        EXPECT_EQ(b->loadString(42), "beside the program");
    }

    TempDir dir;
    writeFile(dir.path() / "Kivaro_ENU.txt", "5\texplicit\n");
    // The explicit folder wins over the one beside the program.
    resources::setLanguageDirectory(dir.str());
    EXPECT_EQ(resources::languageDirectory(), dir.str());
    const auto b = LanguageBundle::load("Kivaro_ENU");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->loadString(5), "explicit");
    // An empty text goes back to the default, so later tests see the normal folder.
    resources::setLanguageDirectory("");
    EXPECT_EQ(resources::languageDirectory(), expected);
}

// Every bundle in lang/ of the source tree is copied beside the program by the build and loads
// without a single problem.
TEST(Resources, ShippedBundlesAreCopiedAndClean) {
    const fs::path lang = CORVANTA_LANG_SOURCE_DIR;
    ASSERT_TRUE(fs::is_directory(lang)) << lang;
    const fs::path built(resources::defaultLanguageDirectory());
    int count = 0;
    for (const auto& entry : fs::directory_iterator(lang)) {
        const fs::path file = entry.path();
        // CMakeLists.txt shares the extension but is no bundle.
        if (file.extension() != ".txt" || file.filename() == "CMakeLists.txt")
            continue;
        ++count;
        const std::string name = file.stem().string();
        // Each source bundle must have been copied to the folder the program uses, and must load
        // from there with no problem.
        EXPECT_TRUE(fs::exists(built / file.filename())) << name << " was not copied to " << built;
        std::string reason;
        const auto b = LanguageBundle::loadFrom(built.string(), name, &reason);
        ASSERT_TRUE(b) << reason;
        EXPECT_EQ(b->problemCount(), 0u) << reason;
    }
    // Prints how many bundles were checked, so a run that checked none can be seen.
    std::cout << count << " bundle(s) in lang/\n";
}
