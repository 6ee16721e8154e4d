// The journal: every change undone by a rollback, kept by a commit; and the record's text.
#include "InstallJournal.h"
#include "InstallRecord.h"
#include "SetupTestTree.h"
#include "profile/IniProfile.h"

#include <chrono>

#include <gtest/gtest.h>

using namespace corvanta::setup;
using namespace setuptest;

TEST(InstallJournal, RollbackPutsBackEveryKindOfChange) {
    SetupTestTree tree;
    const std::string install = tree.root + "/home/opt/Corvanta";
    const std::string outside = tree.root + "/home/applications";
    writeText(install + "/bin/old", "old program", fs::perms(0755));
    writeText(install + "/gone", "to be removed");
    writeText(outside + "/entry.desktop", "entry", fs::perms(0750));
    writeText(outside + "/profile.ini", "[a]\nb=1\n");
    fs::create_directories(install + "/empty");
    const auto before = tree.snapshot();

    InstallJournal journal(install);
    ASSERT_TRUE(journal.makeFolders(install + "/new/deep"));
    ASSERT_TRUE(journal.writeFile(install + "/new/deep/file", "new", 0644));
    ASSERT_TRUE(journal.writeFile(install + "/bin/old", "replacement", 0644));
    ASSERT_TRUE(journal.removeFile(install + "/gone"));
    ASSERT_TRUE(journal.removeFile(outside + "/entry.desktop"));
    ASSERT_TRUE(journal.removeEmptyFolder(install + "/empty"));
    // keepCopyOf is called before each profile changes. profile.ini is then overwritten directly,
    // not through the journal. created.ini is asked for while it does not exist yet and is made
    // afterwards. So the rollback must bring back the old bytes of the first file and delete the
    // second.
    ASSERT_TRUE(journal.keepCopyOf(outside + "/profile.ini"));
    writeText(outside + "/profile.ini", "changed by someone else");
    ASSERT_TRUE(journal.keepCopyOf(outside + "/created.ini"));
    writeText(outside + "/created.ini", "new profile");
    // While changes are pending, the journal keeps its backups in ".setup-backup" inside the
    // installation folder.
    EXPECT_TRUE(fs::exists(install + "/.setup-backup"));
    // Confirms the changes really happened, so an empty difference after the rollback cannot come
    // from an untouched tree.
    EXPECT_NE(differences(before, tree.snapshot()), "");

    EXPECT_TRUE(journal.rollback());
    // The snapshot covers all of home, so this also requires new/deep, created.ini and the backup
    // folder to be gone, and bin/old and entry.desktop to be back with their old permissions.
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

// A profile the setup changed and then put back must read as it was, also to a profile reader of
// the same program that caches files by size and time: the old bytes come back with their time.
TEST(InstallJournal, AProfilePutBackReadsAsItWasWithItsTime) {
    SetupTestTree tree;
    const std::string install = tree.root + "/home/opt/Corvanta";
    const std::string state = tree.root + "/home/state.ini";
    writeText(state, "[State]\nVersion=1.00.00.00\n");
    // Moving the time back an hour makes the restored time distinct from any time the rollback's
    // own write would leave.
    const auto earlier = fs::last_write_time(state) - std::chrono::hours(1);
    fs::last_write_time(state, earlier);
    EXPECT_EQ(corvanta::IniProfile(state).getString("State", "Version"), "1.00.00.00");

    InstallJournal journal(install);
    ASSERT_TRUE(journal.keepCopyOf(state));
    // The size stays the same, so only the bytes and the time can show a size-and-time cache that
    // the file is back.
    corvanta::IniProfile(state).writeString("State", "Version", "1.00.00.01"); // same size
    ASSERT_TRUE(journal.rollback());

    EXPECT_EQ(fs::last_write_time(state), earlier);
    EXPECT_EQ(corvanta::IniProfile(state).getString("State", "Version"), "1.00.00.00");
}

TEST(InstallJournal, CommitKeepsTheChangesAndDropsTheBackups) {
    SetupTestTree tree;
    const std::string install = tree.root + "/home/opt/Corvanta";
    writeText(install + "/a", "a");
    {
        // The journal lives in an inner scope so its destructor runs after the commit, before the
        // checks below.
        InstallJournal journal(install);
        ASSERT_TRUE(journal.writeFile(install + "/a", "A", 0600));
        ASSERT_TRUE(journal.makeFolders(install + "/sub"));
        ASSERT_TRUE(journal.writeFile(install + "/sub/b", "b", 0644));
        // Only folders that makeFolders actually created are listed: the installation folder
        // already existed, so it is not. Written files are listed in call order, including the
        // overwritten "a".
        EXPECT_EQ(journal.createdFolders(), std::vector<std::string>{install + "/sub"});
        EXPECT_EQ(journal.writtenFiles(), (std::vector<std::string>{install + "/a", install + "/sub/b"}));
        journal.commit();
    }
    EXPECT_EQ(readText(install + "/a"), "A");
    EXPECT_EQ(fs::status(install + "/a").permissions(), fs::perms(0600));
    EXPECT_EQ(readText(install + "/sub/b"), "b");
    EXPECT_FALSE(fs::exists(install + "/.setup-backup"));
}

TEST(InstallJournal, TheInstallationFolderGoesAtTheCommitOnceItsBackupsAreGone) {
    SetupTestTree tree;
    const std::string install = tree.root + "/home/opt/Corvanta";
    writeText(install + "/only", "x");
    InstallJournal journal(install);
    ASSERT_TRUE(journal.removeFile(install + "/only"));
    // removeEmptyFolder accepts the installation folder even though the backup of "only" is still
    // inside it; the folder itself goes only when commit drops the backups.
    ASSERT_TRUE(journal.removeEmptyFolder(install));
    EXPECT_TRUE(fs::exists(install)); // still holds the backup
    journal.commit();
    EXPECT_FALSE(fs::exists(install));
}

TEST(InstallJournal, AFailedWriteLeavesNeitherHalfAFileNorItsTemporary) {
    SetupTestTree tree;
    const std::string install = tree.root + "/home/opt/Corvanta";
    writeText(install + "/a", "original");
    // The hook gets an operation name and a path; returning true makes that operation fail with an
    // "injected" error. Here every "write" fails and all other operations go through.
    InstallJournal journal(install, [](const std::string& what, const std::string&) { return what == "write"; });
    EXPECT_FALSE(journal.writeFile(install + "/a", "replacement", 0644));
    EXPECT_NE(journal.lastError().find("injected"), std::string::npos);
    EXPECT_EQ(readText(install + "/a"), "original");
    // Writes go through a sibling temporary with the ".setup-new" suffix, which a failed write
    // must remove.
    EXPECT_FALSE(fs::exists(install + "/a.setup-new"));
    // A failed write of a file that did not exist leaves neither the file nor its temporary.
    EXPECT_FALSE(journal.writeFile(install + "/b", "new", 0644));
    EXPECT_FALSE(fs::exists(install + "/b"));
    EXPECT_FALSE(fs::exists(install + "/b.setup-new"));
}

TEST(InstallRecord, TextRoundTripsAndRefusesUnsafeEntries) {
    InstallRecord record;
    record.folders = {"/home/ann/opt/Corvanta", "/home/ann/with\ttab"};
    record.files = {"/home/ann/opt/Corvanta/bin/Y_MSO", "/home/ann/odd\\name\nline"};
    record.values = {{"YMSODM", "Settings", "Start"}};
    InstallRecord back;
    int skipped = -1;
    // A tab in a folder and a backslash and newline in a file name survive toText and fromText. So
    // the text form escapes them rather than letting them split fields or lines.
    ASSERT_TRUE(InstallRecord::fromText(record.toText(), back, &skipped));
    EXPECT_EQ(back, record);
    EXPECT_EQ(skipped, 0);

    // After the header, only "/ok" is accepted. Seven entries are skipped: a relative path, a path
    // with "..", an empty folder, a value whose first field is "../x", a value with a missing
    // field, a bad backslash escape, and an unknown kind.
    const std::string bad = "Corvanta install record 1\n"
                            "file\trelative/path\n"
                            "file\t/home/ann/../etc/passwd\n"
                            "file\t/ok\n"
                            "folder\t\n"
                            "value\t../x\ts\tk\n"
                            "value\tY_MSO\ts\n"
                            "file\t/bad\\escape\n"
                            "mystery\t/x\n";
    ASSERT_TRUE(InstallRecord::fromText(bad, back, &skipped));
    EXPECT_EQ(back.files, std::vector<std::string>{"/ok"});
    EXPECT_TRUE(back.folders.empty());
    EXPECT_TRUE(back.values.empty());
    EXPECT_EQ(skipped, 7);
    // A text that does not start with the header line fails as a whole instead of entry by entry.
    EXPECT_FALSE(InstallRecord::fromText("something else\nfile\t/ok\n", back));

    InstallRecord wide;
    wide.files = {"/home/ann/opt/Corvanta/bin/x", "/etc/passwd", "/home/ann/opt/CorvantaX/y"};
    int dropped = 0;
    // "/home/ann/opt/CorvantaX/y" starts with the root's text but is not inside that folder. It is
    // dropped together with "/etc/passwd", which makes two.
    EXPECT_EQ(wide.within({"/home/ann/opt/Corvanta"}, &dropped).files,
              std::vector<std::string>{"/home/ann/opt/Corvanta/bin/x"});
    EXPECT_EQ(dropped, 2);
}
