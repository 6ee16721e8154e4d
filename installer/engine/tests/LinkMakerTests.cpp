// Desktop entries in place of shell links, and the folders that hold them.
#include "InstallJournal.h"
#include "LinkMaker.h"
#include "SetupTestTree.h"

#include <gtest/gtest.h>

using namespace corvanta::setup;
using namespace setuptest;

TEST(LinkMaker, EntriesStartProgramsAndOpenDocuments) {
    const std::string program = CLinkMaker::DesktopEntryText(
        "/opt/My \"Suite\" $HOME/bin/Y_MSO", "Corvanta Version 2.0", "混合信號示波器主程式", "/opt/x/icon.png");
    EXPECT_NE(program.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(program.find("Name=Corvanta Version 2.0\n"), std::string::npos);
    EXPECT_NE(program.find("Comment=混合信號示波器主程式\n"), std::string::npos);
    // Quoted, with the characters the quotes keep special escaped (and '\' doubled once more for
    // the entry's own escapes).
    EXPECT_NE(program.find("Exec=\"/opt/My \\\\\"Suite\\\\\" \\\\$HOME/bin/Y_MSO\"\n"), std::string::npos) << program;
    EXPECT_NE(program.find("Path=/opt/My \"Suite\" $HOME/bin\n"), std::string::npos);
    EXPECT_NE(program.find("Icon=/opt/x/icon.png\n"), std::string::npos);

    const std::string document = CLinkMaker::DesktopEntryText("/opt/x/Doc/100% 手冊.pdf", "繁體使用手冊", "", "");
    EXPECT_NE(document.find("Exec=xdg-open \"/opt/x/Doc/100%% 手冊.pdf\"\n"), std::string::npos) << document;
    EXPECT_EQ(document.find("Comment="), std::string::npos);
}

TEST(LinkMaker, SubfoldersAreMadeAndRemovedLevelByLevel) {
    SetupTestTree tree;
    InstallJournal journal(tree.locations.defaultDestination);
    CLinkMaker maker(tree.locations, journal, "/opt/setup");
    int created = 0;
    maker.shellObserver = [&](CLinkMaker::ShellEvent event, const std::string&) {
        created += event == CLinkMaker::ItemCreated;
    };

    // Both levels of a two-level group are made when missing (and the menu folder itself).
    ASSERT_TRUE(maker.CreateLink("_this", "Remove", SetupLocations::Programs, "Tervalon 儀器\\Corvanta", "d"));
    const std::string entry = tree.locations.programs + "/Tervalon 儀器/Corvanta/Remove.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_NE(readText(entry).find("Exec=\"/opt/setup\""), std::string::npos); // "_this" is the installer
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(created, 1);

    // Deleting from a group that does not exist, or an entry that does not exist, succeeds.
    EXPECT_TRUE(maker.DeleteLink("Remove", SetupLocations::Programs, "Nobody\\Here"));
    EXPECT_TRUE(maker.DeleteLink("Absent", SetupLocations::Programs, "Tervalon 儀器\\Corvanta"));

    // A level that holds something else stays, and so do its outer levels.
    writeText(tree.locations.programs + "/Tervalon 儀器/other.desktop", "x");
    ASSERT_TRUE(maker.DeleteLink("Remove", SetupLocations::Programs, "Tervalon 儀器\\Corvanta"));
    ASSERT_TRUE(maker.RemoveSubFolders(SetupLocations::Programs, "Tervalon 儀器\\Corvanta"));
    EXPECT_FALSE(fs::exists(tree.locations.programs + "/Tervalon 儀器/Corvanta"));
    EXPECT_TRUE(fs::exists(tree.locations.programs + "/Tervalon 儀器"));
    EXPECT_EQ(maker.IsSubFolderEmpty(SetupLocations::Programs, "Tervalon 儀器"), 0);
    EXPECT_EQ(maker.IsSubFolderEmpty(SetupLocations::Programs, "Missing"), -1);
    EXPECT_FALSE(maker.GetSpecialFolderPath(99, nullptr));
    journal.commit();
}

TEST(LinkMaker, FolderTreeClimbsAtMostThreeEmptyLevels) {
    SetupTestTree tree;
    const std::string base = tree.root + "/home/opt/Corvanta";
    fs::create_directories(base + "/share/corvanta/Doc");
    writeText(base + "/keep", "x");
    InstallJournal journal(base);
    CLinkMaker maker(tree.locations, journal, "");
    ASSERT_TRUE(maker.RemoveFolderTree(base + "/share/corvanta/Doc"));
    EXPECT_FALSE(fs::exists(base + "/share"));
    EXPECT_TRUE(fs::exists(base + "/keep"));

    fs::create_directories(base + "/a/b/c/d");
    ASSERT_TRUE(maker.RemoveFolderTree(base + "/a/b/c/d"));
    EXPECT_TRUE(fs::exists(base + "/a")); // the fourth level stays
    EXPECT_FALSE(fs::exists(base + "/a/b"));
    writeText(base + "/x/y/file", "x");
    ASSERT_TRUE(maker.RemoveFolderTree(base + "/x/y"));
    EXPECT_TRUE(fs::exists(base + "/x/y/file"));
    journal.commit();
}
