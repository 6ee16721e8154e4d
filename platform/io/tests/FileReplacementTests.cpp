// A file written beside its target and renamed over it once whole: whatever else is in the folder
// (the user's files named like the target plus a suffix, hidden files, files left by a write that
// crashed, the file of another write of the same name at the same time) keeps its bytes whether the
// write succeeds, fails or is stopped; a failed write leaves the folder as it listed before; every
// name the file system takes is written; and what the user may not write is refused before anything
// is made, with the system's reason.
#include "io/FileReplacement.h"

#include "io/DiskFlush.h"
#include "io/PipedFileWriter.h"
#include "io/testing/FailingDiskFlush.h"
#include "io/testing/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using corvanta::io::ByteWriter;
using corvanta::io::FileReplacement;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of a folder, hidden ones included, with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        entries[entry.path().filename().string()] =
            entry.is_directory() ? std::string("<folder>") : bytesOf(entry.path());
    return entries;
}

// Writes `bytes` through a replacement of `path` and commits; false (with why) at the first step
// that fails.
bool writeWhole(const std::string& path, const std::string& bytes, std::string* why = nullptr) {
    FileReplacement file(path, "saving");
    ByteWriter writer = file.create();
    const bool ok = writer.isOpen() && writer.writeBytes(bytes.data(), bytes.size()) && writer.close() && file.commit();
    if (!ok && why)
        *why = !writer.error().empty() ? writer.error() : file.error();
    return ok;
}

// The user's unprivileged id (root may write anything, as writing on the file would let it).
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process whose real and effective user and group ids are an unprivileged
// user's (`access` checks the real ones); what it returns (the failures it found, empty for none)
// comes back. When the tests run unprivileged already, `body` runs here.
std::string asUnprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0)
        return body();
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        ::close(ends[0]);
        std::string found;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::getuid() != kNobody)
            found = "the child could not become an unprivileged user";
        else
            found = body();
        for (std::size_t at = 0; at < found.size();) {
            const ssize_t n = ::write(ends[1], found.data() + at, found.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string found;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        found += "the child ended abnormally";
    return found;
}

class FileReplacementTest : public ::testing::Test {
protected:
    FileReplacementTest() {
        char pattern[] = "/tmp/corvanta-replace-XXXXXX";
        folder = ::mkdtemp(pattern);
        // The user's own files beside the target: named as the target plus a suffix, hidden, one
        // named as a crashed write of this kind would have left it, and a folder.
        for (const char* name :
             {"t.ywv.saving", "t.ywv.printing", "t.ywv~", ".t.ywv.saving-AbCd1234", ".hidden", "other.ywv"})
            put(folder / name, std::string("the user's own ") + name + std::string(1, '\0') + "\xff");
        fs::create_directory(folder / "t.ywv.saving-folder");
    }
    ~FileReplacementTest() override { fs::remove_all(folder); }

    std::string target() const { return (folder / "t.ywv").string(); }

    fs::path folder;
};

TEST_F(FileReplacementTest, EveryOtherFileKeepsItsBytesWhetherTheWriteSucceedsFailsOrIsStopped) {
    enum class End { Committed, Failed, Discarded, Dropped };
    struct Case {
        const char* name;
        bool targetThere;
        End end;
    };
    const Case cases[] = {
        {"a new file, written", false, End::Committed},    {"over a file, written", true, End::Committed},
        {"a new file, the disk full", false, End::Failed}, {"over a file, the disk full", true, End::Failed},
        {"over a file, given up", true, End::Discarded},   {"over a file, stopped", true, End::Dropped},
        {"a new file, stopped", false, End::Dropped},
    };
    const std::string old("the old target\0\x01", 16);
    const std::string written(100000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target());
        if (c.targetThere)
            put(target(), old);
        const std::map<std::string, std::string> before = listing(folder);
        {
            FileReplacement file(target(), "saving");
            EXPECT_EQ(file.replacing(), c.targetThere);
            ByteWriter writer = file.create();
            ASSERT_TRUE(writer.isOpen()) << file.error();
            EXPECT_EQ(fs::path(file.partial()).parent_path(), folder);
            EXPECT_EQ(fs::path(file.partial()).filename().string().front(), '.');
            EXPECT_EQ(before.count(fs::path(file.partial()).filename().string()), 0u) << "a new name";
            bool ok = false;
            {
                std::optional<corvanta::io::testing::FileSizeLimit> full;
                if (c.end == End::Failed)
                    ASSERT_TRUE(full.emplace(1000).active());
                ok = writer.writeBytes(written.data(), written.size()) && writer.close();
            }
            EXPECT_EQ(ok, c.end != End::Failed) << writer.error();
            if (c.end == End::Failed)
                EXPECT_EQ(writer.error(), std::string("write error: ") + std::strerror(EFBIG));
            if (c.end == End::Committed)
                ASSERT_TRUE(file.commit()) << file.error();
            if (c.end == End::Failed || c.end == End::Discarded)
                file.discard();
        }
        std::map<std::string, std::string> expected = before;
        if (c.end == End::Committed)
            expected["t.ywv"] = written;
        EXPECT_EQ(listing(folder), expected);
    }
}

// Two writes of one target at once: each has its own file beside it, and neither takes or removes
// the other's. The one renamed last is the target; one given up leaves the other's whole.
TEST_F(FileReplacementTest, TwoWritesOfOneTargetAtOnceEachKeepTheirOwnFile) {
    put(target(), "old");
    const std::map<std::string, std::string> before = listing(folder);
    for (const bool secondCommits : {true, false}) {
        SCOPED_TRACE(secondCommits);
        FileReplacement first(target(), "saving");
        FileReplacement second(target(), "saving");
        ByteWriter a = first.create();
        ByteWriter b = second.create();
        ASSERT_TRUE(a.isOpen() && b.isOpen());
        EXPECT_NE(first.partial(), second.partial());
        ASSERT_TRUE(a.writeText("first") && b.writeText("second") && a.close() && b.close());
        ASSERT_TRUE(first.commit()) << first.error();
        EXPECT_EQ(bytesOf(second.partial()), "second");
        if (secondCommits) {
            ASSERT_TRUE(second.commit()) << second.error();
        } else {
            second.discard();
        }
        std::map<std::string, std::string> expected = before;
        expected["t.ywv"] = secondCommits ? "second" : "first";
        EXPECT_EQ(listing(folder), expected);
    }

    // Many at once, from several threads, some given up: each ends, the target is one of the
    // contents whole, and nothing else in the folder changed.
    std::vector<std::thread> writers;
    std::set<std::string> contents;
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 40; ++i)
            contents.insert(std::string(1000 + t * 40 + i, static_cast<char>('a' + t)));
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < 40; ++i) {
                FileReplacement file(target(), "saving");
                ByteWriter writer = file.create();
                const std::string bytes(1000 + t * 40 + i, static_cast<char>('a' + t));
                if (writer.isOpen() && writer.writeBytes(bytes.data(), bytes.size()) && writer.close() && i % 3)
                    file.commit();
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    std::map<std::string, std::string> after = listing(folder);
    EXPECT_EQ(contents.count(after["t.ywv"]), 1u);
    after["t.ywv"] = before.at("t.ywv");
    EXPECT_EQ(after, before);
}

// A name of 254 bytes (the file system takes up to 255): written, in plain and in multi-byte
// letters, and through a link of such a name. The file beside has a short name whatever the
// target's.
TEST_F(FileReplacementTest, ANameOfTwoHundredAndFiftyFourBytesIsWritten) {
    const std::string plain = std::string(250, 'x') + ".ywv";
    std::string letters;
    while (letters.size() < 250)
        letters += "\xc3\xa9"; // é
    letters += ".ywv";
    ASSERT_EQ(plain.size(), 254u);
    ASSERT_EQ(letters.size(), 254u);
    for (const std::string& name : {plain, letters}) {
        const fs::path path = folder / name;
        const std::map<std::string, std::string> before = listing(folder);
        {
            FileReplacement file(path.string(), "saving");
            ByteWriter writer = file.create();
            ASSERT_TRUE(writer.isOpen()) << file.error();
            EXPECT_LE(fs::path(file.partial()).filename().string().size(), 100u);
            ASSERT_TRUE(writer.writeText("long") && writer.close() && file.commit()) << file.error();
        }
        std::map<std::string, std::string> expected = before;
        expected[name] = "long";
        EXPECT_EQ(listing(folder), expected);
        ASSERT_TRUE(writeWhole(path.string(), "again"));
        EXPECT_EQ(bytesOf(path), "again");
    }
}

// A folder that is not there: the message names the folder and the system's reason, not the
// user's file nor any file beside it.
TEST_F(FileReplacementTest, AFolderThatTakesNoFileIsNamedWithTheSystemsReason) {
    const fs::path missing = folder / "no-such-folder";
    FileReplacement file((missing / "new.ywv").string(), "saving");
    ByteWriter writer = file.create();
    EXPECT_FALSE(writer.isOpen());
    EXPECT_NE(file.error().find(missing.string()), std::string::npos) << file.error();
    EXPECT_NE(file.error().find(std::strerror(ENOENT)), std::string::npos) << file.error();
    EXPECT_EQ(file.error().find("new.ywv"), std::string::npos) << file.error();
    EXPECT_EQ(file.error().find("saving"), std::string::npos) << file.error();
}

// As an unprivileged user in a folder of its own: a file it may not write (0444) is refused before
// anything is made, and kept byte for byte; a file it may write in a folder it may not write is
// refused with the folder's name. In both, the folder lists exactly what it listed before.
TEST_F(FileReplacementTest, WhatTheUserMayNotWriteIsRefusedBeforeAnythingIsMade) {
    // The user's folder, and a folder of someone else's with a file of the user's in it.
    const fs::path own = folder / "own";
    const fs::path others = folder / "others";
    fs::create_directory(own);
    fs::create_directory(others);
    put(own / "ro.pdf", "a read-only printout");
    put(own / "ro.pdf.printing", "the user's notes");
    put(others / "w.ywv", "a document the user may write");
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(own / "ro.pdf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(others, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    if (::geteuid() == 0) {
        for (const fs::path& path : {own, own / "ro.pdf", own / "ro.pdf.printing", others / "w.ywv"})
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    } else {
        fs::permissions(others, fs::perms::owner_write, fs::perm_options::remove);
    }

    const std::string found = asUnprivileged([&] {
        std::string failures;
        const auto check = [&failures](bool ok, const std::string& what) {
            if (!ok)
                failures += what + "\n";
        };
        struct Refusal {
            fs::path target;
            fs::path folder;
            std::string mention; // in the message
        };
        const Refusal refusals[] = {{own / "ro.pdf", own, ""}, {others / "w.ywv", others, others.string()}};
        for (const Refusal& r : refusals) {
            const std::map<std::string, std::string> before = listing(r.folder);
            const std::string kept = bytesOf(r.target);
            {
                FileReplacement file(r.target.string(), "printing");
                ByteWriter writer = file.create();
                check(!writer.isOpen(), r.target.string() + ": not refused");
                check(file.error().find(std::strerror(EACCES)) != std::string::npos,
                      r.target.string() + ": the reason is \"" + file.error() + "\"");
                check(file.error().find(r.mention) != std::string::npos,
                      r.target.string() + ": the folder is not named in \"" + file.error() + "\"");
                check(file.error().find(r.target.filename().string()) == std::string::npos,
                      r.target.string() + ": the file is blamed in \"" + file.error() + "\"");
            }
            check(bytesOf(r.target) == kept, r.target.string() + ": changed");
            check(listing(r.folder) == before, r.folder.string() + ": lists otherwise");
        }
        return failures;
    });
    EXPECT_EQ(found, "");
}

} // namespace

namespace {

// What each flush to the disk found when it was made: the file or folder it flushed and what the
// target held at that moment.
struct FlushSeen {
    std::string flushed; // the descriptor's path
    bool folder = false;
    std::string targetHeld;
};
std::vector<FlushSeen> g_flushes;
fs::path g_flushTarget;

int recordFlush(int fd) {
    FlushSeen seen;
    std::error_code ec;
    seen.flushed = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
    struct stat st {};
    seen.folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    seen.targetHeld = fs::exists(g_flushTarget) ? bytesOf(g_flushTarget) : std::string("<none>");
    g_flushes.push_back(std::move(seen));
    return ::fsync(fd);
}

// Writes the bytes and closes: directly, or as a printout is written, through a pipe whose copy
// closes the writer. False, with why, when anything failed.
bool writeAndClose(ByteWriter writer, const std::string& bytes, bool piped, std::string& why) {
    if (!piped) {
        const bool ok = writer.writeBytes(bytes.data(), bytes.size()) && writer.close();
        why = writer.error();
        return ok;
    }
    corvanta::io::PipedFileWriter pipe(std::move(writer));
    if (!pipe.start()) {
        why = pipe.error();
        return false;
    }
    if (std::FILE* end = std::fopen(pipe.path().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), end);
        std::fclose(end);
    }
    const bool ok = pipe.finish();
    why = pipe.error();
    return ok;
}

} // namespace

// A write told done is on the disk: the new file is flushed while the target still holds the old
// bytes (before the rename), the folder after the rename; the same when the bytes come through a
// pipe (a printout). A flush that fails fails the write, named as the flush's: the target keeps its
// bytes and the folder lists what it listed before.
TEST_F(FileReplacementTest, TheNewFileIsOnTheDiskBeforeItTakesTheNameAndAFailedFlushKeepsTheOldOne) {
    const std::string old("the old target\0\x01", 16);
    const std::string written(100000, 'n');
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "through a pipe" : "written directly");
        put(target(), old);
        g_flushes.clear();
        g_flushTarget = target();
        const corvanta::io::DiskFlushFunction before = corvanta::io::replaceDiskFlush(&recordFlush);
        std::string partial;
        {
            FileReplacement file(target(), "printing");
            ByteWriter writer = file.create();
            ASSERT_TRUE(writer.isOpen()) << file.error();
            partial = file.partial();
            std::string why;
            ASSERT_TRUE(writeAndClose(std::move(writer), written, piped, why)) << why;
            EXPECT_EQ(g_flushes.size(), 1u) << "the new file, before the rename";
            ASSERT_TRUE(file.commit()) << file.error();
        }
        corvanta::io::replaceDiskFlush(before);
        ASSERT_EQ(g_flushes.size(), 2u);
        EXPECT_EQ(g_flushes[0].flushed, partial);
        EXPECT_FALSE(g_flushes[0].folder);
        EXPECT_EQ(g_flushes[0].targetHeld, old);
        EXPECT_EQ(g_flushes[1].flushed, folder.string());
        EXPECT_TRUE(g_flushes[1].folder);
        EXPECT_EQ(g_flushes[1].targetHeld, written);
    }

    put(target(), old);
    const std::map<std::string, std::string> listed = listing(folder);
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "through a pipe, the flush failing" : "written directly, the flush failing");
        corvanta::io::testing::FailingDiskFlush failing;
        FileReplacement file(target(), "saving");
        ByteWriter writer = file.create();
        ASSERT_TRUE(writer.isOpen()) << file.error();
        std::string error;
        EXPECT_FALSE(writeAndClose(std::move(writer), written, piped, error));
        EXPECT_EQ(error, std::string("flush to disk error: ") + std::strerror(EIO));
        file.discard();
        EXPECT_EQ(listing(folder), listed);
    }
}
