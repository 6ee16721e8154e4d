// The command word, the mode choice and the state loaded from a recorded installation.
#include "SetupState.h"
#include "SetupTestTree.h"
#include "profile/IniProfile.h"

#include <gtest/gtest.h>

using namespace corvanta::setup;
using namespace setuptest;

// Only a single argument that is exactly "INSTALL", "UPDATE" or "UNINSTALL" gives 0, 1 or 2. No
// argument, lowercase, a second word (even an empty one), an empty word or another word all give
// 3.
TEST(SetupSwitch, OneCapitalWordChoosesTheRun) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 3},          {{"INSTALL"}, 0},           {{"UPDATE"}, 1},        {{"UNINSTALL"}, 2},
        {{"install"}, 3}, {{"INSTALL", "UPDATE"}, 3}, {{"UNINSTALL", ""}, 3}, {{""}, 3},
        {{"REMOVE"}, 3},
    };
    for (const auto& [words, mode] : cases)
        EXPECT_EQ(ParseSetupSwitch(words), mode) << (words.empty() ? "(none)" : words[0]);
}

// A word that fits the state is returned and stored as the mode. One that does not returns -1, and
// 3 (no word) returns 3; both leave the mode alone. State 1 allows only 0, state 0 allows 1 and 2,
// and state 2 allows only 2.
TEST(SetupSwitch, TheWordMustFitTheInstalledState) {
    struct Case {
        int installState;
        int word;
        int result;
        int modeAfter; // nSetupMode afterwards (starting from 9)
    };
    const Case cases[] = {
        {1, 3, 3, 9}, {1, 0, 0, 0}, {1, 1, -1, 9}, {1, 2, -1, 9}, {0, 0, -1, 9}, {0, 1, 1, 1},
        {0, 2, 2, 2}, {0, 3, 3, 9}, {2, 0, -1, 9}, {2, 1, -1, 9}, {2, 2, 2, 2},  {2, 3, 3, 9},
    };
    for (const Case& c : cases) {
        CSetupState state;
        state.nInstallState = c.installState;
        // 9 is a mode no case produces, so the check shows whether ChooseSetupMode wrote the mode
        // at all.
        state.nSetupMode = 9;
        EXPECT_EQ(ChooseSetupMode(state, c.word), c.result) << c.installState << "/" << c.word;
        EXPECT_EQ(state.nSetupMode, c.modeAfter) << c.installState << "/" << c.word;
    }
}

TEST(SetupStateLoad, NothingInstalledOffersTheDefaultFolderAndAnInstall) {
    SetupTestTree tree;
    CSetupState state;
    // With no state file under the tree, every value comes from the defaults and the version
    // passed in.
    LoadSetupState(state, tree.locations, tree.dist, "1.00.00.00");
    EXPECT_EQ(state.nInstallState, 1);
    EXPECT_EQ(state.nSetupMode, ModeInstall);
    EXPECT_EQ(state.szDestination, tree.locations.defaultDestination);
    EXPECT_EQ(state.szVersion, "1.00.00.00");
    EXPECT_EQ(state.nUserScope, 1); // a user who is not root installs for that user
    EXPECT_EQ(state.bDesktopShortcut, 1);
    EXPECT_EQ(state.bStartupShortcut, 1);
    EXPECT_EQ(state.bShowMessages, 1);
}

TEST(SetupStateLoad, AnInstallationElsewhereIsUpdatedOnlyByANewerVersion) {
    struct Case {
        const char* installed;
        const char* own;
        int mode;
        int compare;
    };
    // Versions compare as text, byte by byte: 1.0.0.9 counts as newer than 1.0.0.10.
    const Case cases[] = {
        {"1.00.00.00", "1.00.00.01", ModeUpdate, 1},
        {"1.00.00.01", "1.00.00.01", ModeUninstall, 0},
        {"1.00.00.02", "1.00.00.01", ModeUninstall, -1},
        {"1.0.0.10", "1.0.0.9", ModeUpdate, 1},
    };
    // Each case gets a fresh tree, so no state file carries over from the one before.
    for (const Case& c : cases) {
        SetupTestTree tree;
        {
            corvanta::IniProfile state(tree.locations.stateFile());
            state.writeString("Setup", "DestinationPath", tree.root + "/installed");
            state.writeString("Setup", "Version", c.installed);
            state.writeString("Setup", "User", "alluser");
            state.writeString("Setup", "CreateDesktopShortCut", "no");
            state.writeString("Setup", "CreateStartUpShortCut", "maybe");
        }
        CSetupState state;
        LoadSetupState(state, tree.locations, tree.dist, c.own);
        // State 0 because the folder the setup runs from (tree.dist) is not the recorded
        // destination. The mode is Update only when the own version compares greater, and
        // Uninstall when it is equal or older.
        EXPECT_EQ(state.nInstallState, 0);
        EXPECT_EQ(state.nSetupMode, c.mode) << c.installed << " vs " << c.own;
        EXPECT_EQ(state.nVersionCompare, c.compare) << c.installed << " vs " << c.own;
        EXPECT_EQ(state.szVersion, c.own);
        EXPECT_EQ(state.szDestination, tree.root + "/installed");
        EXPECT_EQ(state.nUserScope, 0); // compared ignoring case
        EXPECT_EQ(state.bDesktopShortcut, 0);
        EXPECT_EQ(state.bStartupShortcut, 1); // an unknown value leaves the default
    }
}

TEST(SetupStateLoad, RunningFromTheInstalledFolderOffersRemoval) {
    SetupTestTree tree;
    fs::create_directories(tree.root + "/installed");
    {
        corvanta::IniProfile state(tree.locations.stateFile());
        state.writeString("Setup", "DestinationPath", tree.root + "/installed/");
        state.writeString("Setup", "Version", "0.90.00.00");
        state.writeString("Setup", "User", "CurrentUser");
    }
    CSetupState state;
    // The own folder given with "bin/.." and the recorded destination with its trailing slash name
    // the same folder, which gives state 2. In that state the recorded version, not the own one,
    // is kept.
    LoadSetupState(state, tree.locations, tree.root + "/installed/bin/..", "1.00.00.00");
    EXPECT_EQ(state.nInstallState, 2);
    EXPECT_EQ(state.nSetupMode, ModeUninstall);
    EXPECT_EQ(state.szVersion, "0.90.00.00");
    EXPECT_EQ(state.nUserScope, 1);
}
