// Install, update and uninstall into temporary folders: what each leaves on the disk, compared
// tree by tree, also when a change fails half way.
#include "InstallEngine.h"
#include "SetupTestTree.h"
#include "profile/IniProfile.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvanta::setup;
using namespace setuptest;

namespace {

// The files a user had before the suite came: they must come through every run untouched.
void addUsersOwnFiles(const SetupTestTree& tree) {
    // Files in the programs menu, on the desktop, in a folder beside the configuration folder and
    // under home/opt, so any run that touches them shows up in the snapshot comparison.
    writeText(tree.locations.programs + "/other.desktop", "[Desktop Entry]\nName=Other\n");
    writeText(tree.locations.desktop + "/notes.txt", "my notes");
    writeText(tree.locations.configFolder + "/../other/settings.ini", "[a]\nb=1\n");
    writeText(tree.root + "/home/opt/neighbour/keep.txt", "next door");
}

// Each call builds a fresh environment and engine, so only the disk and the passed state carry
// over between runs; the fault hook is moved into the environment.
BOOL run(const SetupTestTree& tree, CSetupState& state, RecordingUi& ui, const std::string& ownFolder = {},
         InstallJournal::FaultHook fault = {}) {
    SetupEnvironment env = tree.environment(ownFolder);
    env.fault = std::move(fault);
    CInstallEngine engine(ui, env);
    return engine.RunInstallEngine(state);
}

// The state as the installer of that folder would load it.
CSetupState loaded(const SetupTestTree& tree, const std::string& ownFolder, const std::string& version) {
    // Loads as a real start would: with ownFolder equal to the recorded destination the state
    // becomes 2 and the mode uninstall; with another folder it becomes 0, and the mode is update
    // or uninstall by version.
    CSetupState state;
    LoadSetupState(state, tree.locations, ownFolder, version);
    return state;
}

std::string profileValue(const SetupTestTree& tree, const char* section, const char* key) {
    return corvanta::IniProfile(tree.locations.profileFile("Y_MSO")).getString(section, key, "<none>");
}

} // namespace

TEST(InstallEngine, InstallThenUninstallLeavesExactlyWhatWasThere) {
    SetupTestTree tree;
    addUsersOwnFiles(tree);
    // Taken before the install, so after the uninstall the tree must match it exactly, the user's
    // files included.
    const auto before = tree.snapshot();

    RecordingUi ui;
    CSetupState state = tree.freshState();
    ASSERT_TRUE(run(tree, state, ui)) << ui.all();
    EXPECT_TRUE(ui.said("安裝完成!"));
    EXPECT_EQ(ui.lastProgress.first, ui.lastProgress.second);

    const std::string dest = tree.locations.defaultDestination;
    EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 1");
    // Masking with owner_exec checks that the program was installed executable.
    EXPECT_EQ(fs::status(dest + "/bin/Y_MSO").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(readText(dest + "/share/corvanta/Doc/繁體使用手冊.pdf"), "manual 1");
    EXPECT_EQ(readText(dest + "/Setup.inf"), readText(tree.dist + "/Setup.inf"));
    EXPECT_NE(readText(dest + "/share/corvanta/install.ini").find("Version=1.0.0.0"), std::string::npos);
    EXPECT_FALSE(fs::exists(dest + "/.setup-backup"));

    // The links of the current user, each a desktop entry.
    const std::string group = tree.locations.programs + "/Tervalon 儀器/Corvanta/";
    for (const std::string& entry :
         {group + "Corvanta Version 2.0.desktop", group + "繁體使用手冊.desktop",
          group + "解除安裝Corvanta Version 2.0.desktop", tree.locations.desktop + "/Corvanta Version 2.0.desktop",
          tree.locations.startup + "/Corvanta Device Manager Version 2.0.desktop"})
        EXPECT_TRUE(fs::exists(entry)) << entry;
    EXPECT_NE(readText(group + "Corvanta Version 2.0.desktop").find("Exec=\"" + dest + "/bin/Y_MSO\""),
              std::string::npos);

    // The profile and the installer's state.
    EXPECT_EQ(profileValue(tree, "System", "Language"), "Chinese_CHT");
    EXPECT_EQ(profileValue(tree, "Update", "Server"), "ftp.tervalon.example");
    const corvanta::IniProfile recorded(tree.locations.stateFile());
    EXPECT_EQ(recorded.getString("Setup", "DestinationPath"), dest);
    EXPECT_EQ(recorded.getString("Setup", "Version"), "1.00.00.00");
    EXPECT_EQ(recorded.getString("Setup", "User"), "CurrentUser");
    EXPECT_EQ(recorded.getString("Uninstall", "UninstallString"), dest + "/bin/setup");

    // The installed installer, started without a word, finds itself in the installed folder and
    // removes the suite with the installed script.
    CSetupState removal = loaded(tree, dest, "1.00.00.00");
    EXPECT_EQ(removal.nInstallState, 2);
    EXPECT_EQ(removal.nSetupMode, ModeUninstall);
    EXPECT_EQ(removal.nUserScope, 1);
    RecordingUi ui2;
    ASSERT_TRUE(run(tree, removal, ui2, dest)) << ui2.all();
    EXPECT_TRUE(ui2.said("解除安裝完成!"));
    // An empty difference means the uninstall removed exactly what the install added.
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

TEST(InstallEngine, UninstallTakesTheUsersProfileAwayAndNothingElseOfTheirs) {
    SetupTestTree tree;
    addUsersOwnFiles(tree);
    writeText(tree.locations.profileFile("Y_MSO"), "[System]\nLanguage=English_USA\n");
    auto before = tree.snapshot();
    RecordingUi ui;
    CSetupState state = tree.freshState();
    ASSERT_TRUE(run(tree, state, ui)) << ui.all();
    // A profile the user already had is not overwritten by the install's values.
    EXPECT_EQ(profileValue(tree, "System", "Language"), "English_USA"); // the user's choice stays

    CSetupState removal = loaded(tree, tree.locations.defaultDestination, "1.00.00.00");
    ASSERT_TRUE(run(tree, removal, ui, tree.locations.defaultDestination)) << ui.all();
    // The uninstall removes the profile even though the user wrote it before the install.
    EXPECT_FALSE(fs::exists(tree.locations.profileFile("Y_MSO")));
    // The one expected difference; snapshot keys are relative to the tree's root, so the profile
    // is erased from before by that path.
    before.erase("config/Tervalon_TW/Y_MSO.ini");
    EXPECT_EQ(differences(before, tree.snapshot()), "");
}

TEST(InstallEngine, UpdateReplacesTheProgramsAndKeepsTheProfile) {
    SetupTestTree tree;
    addUsersOwnFiles(tree);
    const auto beforeAll = tree.snapshot();
    RecordingUi ui;
    CSetupState state = tree.freshState();
    // Turned off so the update can show that the choice is read back from the record.
    state.bDesktopShortcut = 0;
    ASSERT_TRUE(run(tree, state, ui)) << ui.all();
    const std::string dest = tree.locations.defaultDestination;

    // The user works with the program: language, update server and a setting of their own.
    {
        corvanta::IniProfile profile(tree.locations.profileFile("Y_MSO"));
        profile.writeString("System", "Language", "Chinese_PRC");
        profile.writeString("Update", "Server", "ftp.mirror.example");
        profile.writeInt("View", "Grid", 1);
    }
    // The profile text must come out of the update unchanged, byte for byte.
    const std::string profileBefore = readText(tree.locations.profileFile("Y_MSO"));

    // Version 2 drops the library and adds nothing else.
    std::string script = readText(tree.dist + "/Setup.inf");
    // Only the first occurrence of the library's name is renamed, so version 2 copies a
    // differently named library and the old one must be deleted.
    script.replace(script.find("libKivaro.so"), std::string("libKivaro.so").size(), "libKivaro2.so");
    const std::string dist2 = tree.root + "/dist2";
    SetupTestTree::makeDistribution(dist2, script, "2");
    writeText(dist2 + "/lib/libKivaro2.so", "library 2");

    CSetupState update = loaded(tree, dist2, "1.00.00.01");
    EXPECT_EQ(update.nInstallState, 0);
    EXPECT_EQ(update.nSetupMode, ModeUpdate);
    EXPECT_EQ(update.nVersionCompare, 1);
    EXPECT_EQ(update.bDesktopShortcut, 0);
    RecordingUi ui2;
    ASSERT_TRUE(run(tree, update, ui2, dist2)) << ui2.all();
    // A successful update leaves nSetupMode at ModeInstall; a failed one keeps ModeUpdate, as the
    // failed update test checks.
    EXPECT_EQ(update.nSetupMode, ModeInstall);
    EXPECT_EQ(readText(dest + "/bin/Y_MSO"), "program 2");
    EXPECT_FALSE(fs::exists(dest + "/lib/libKivaro.so"));
    EXPECT_EQ(readText(dest + "/lib/libKivaro2.so"), "library 2");
    EXPECT_EQ(readText(tree.locations.profileFile("Y_MSO")), profileBefore);
    EXPECT_EQ(corvanta::IniProfile(tree.locations.stateFile()).getString("Setup", "Version"), "1.00.00.01");
    EXPECT_FALSE(fs::exists(tree.locations.desktop + "/Corvanta Version 2.0.desktop"));

    // Removing version 2 still takes away what version 1 made.
    CSetupState removal = loaded(tree, dest, "1.00.00.01");
    ASSERT_TRUE(run(tree, removal, ui2, dest)) << ui2.all();
    EXPECT_EQ(differences(beforeAll, tree.snapshot()), "");
}

// What a run reports, checked step by step: one total for the whole run, every step one further,
// the last one the total.
static void expectProgressToTheEnd(const RecordingUi& ui, int atLeast) {
    // One report per step: report i carries step i + 1 of one total, so a total of 3 gives (1,3),
    // (2,3), (3,3).
    ASSERT_FALSE(ui.progressSteps.empty()) << "no progress reported";
    const int total = ui.progressSteps.front().second;
    EXPECT_GE(total, atLeast);
    for (std::size_t i = 0; i < ui.progressSteps.size(); ++i) {
        EXPECT_EQ(ui.progressSteps[i].second, total) << "report " << i;
        EXPECT_EQ(ui.progressSteps[i].first, static_cast<int>(i) + 1) << "report " << i;
    }
    EXPECT_EQ(ui.progressSteps.back().first, total);
}

// Install, update and uninstall each show their progress over every step: the files, the profile
// and INI entries, the menu entries, the documents folder, the record and the state.
TEST(InstallEngine, EveryModeReportsEachStepOfItsProgress) {
    SetupTestTree tree;
    const std::string dest = tree.locations.defaultDestination;
    // Lower bounds built from this count: install at least 12 (7 + 3 + 1 + 1), update at least 14,
    // uninstall at least 8.
    const int files = 7; // the script's copies
    {
        SCOPED_TRACE("install");
        RecordingUi ui;
        CSetupState state = tree.freshState();
        ASSERT_TRUE(run(tree, state, ui)) << ui.all();
        expectProgressToTheEnd(ui, files + 3 + 1 + 1);
    }
    std::string script = readText(tree.dist + "/Setup.inf");
    const std::string dist2 = tree.root + "/dist2";
    SetupTestTree::makeDistribution(dist2, script, "2");
    int updateTotal = 0;
    {
        SCOPED_TRACE("update");
        RecordingUi ui;
        CSetupState update = loaded(tree, dist2, "1.00.00.01");
        ASSERT_EQ(update.nSetupMode, ModeUpdate);
        ASSERT_TRUE(run(tree, update, ui, dist2)) << ui.all();
        expectProgressToTheEnd(ui, 2 * files); // the old version's removal, then the install
        // The update's total is kept so the uninstall can be shown to report fewer steps.
        updateTotal = ui.progressSteps.empty() ? 0 : ui.progressSteps.front().second;
    }
    {
        SCOPED_TRACE("uninstall");
        RecordingUi ui;
        CSetupState removal = loaded(tree, dest, "1.00.00.01");
        ASSERT_EQ(removal.nSetupMode, ModeUninstall);
        ASSERT_TRUE(run(tree, removal, ui, dest)) << ui.all();
        expectProgressToTheEnd(ui, files + 1);
        EXPECT_LT(ui.progressSteps.empty() ? 0 : ui.progressSteps.front().second, updateTotal);
    }
}

// Each change of an install made to fail in turn: the run reports failure, says the folders are
// as they were, and they are.
TEST(InstallEngine, AFailedInstallLeavesTheFoldersAsTheyWere) {
    SetupTestTree tree;
    addUsersOwnFiles(tree);
    const auto before = tree.snapshot();
    // A first run in a separate tree counts the changes an install makes; its hook never fails.
    int changes = 0;
    {
        SetupTestTree counting;
        addUsersOwnFiles(counting);
        CSetupState state = counting.freshState();
        RecordingUi ui;
        ASSERT_TRUE(run(counting, state, ui, {}, [&](const std::string&, const std::string&) {
            ++changes;
            return false;
        }));
    }
    // More than 20 counted changes proves the hook was called for the install's changes.
    ASSERT_GT(changes, 20);
    // Every iteration uses the same tree, so each failure must restore it fully, or the next
    // iteration starts from a changed tree and its comparison fails.
    for (int failAt = 1; failAt <= changes; ++failAt) {
        int seen = 0;
        std::string failed;
        RecordingUi ui;
        CSetupState state = tree.freshState();
        EXPECT_FALSE(run(tree, state, ui, {}, [&](const std::string& what, const std::string& path) {
            // Only the failAt-th change fails; the changes before it succeed and must be undone.
            if (++seen != failAt)
                return false;
            failed = what + " " + path;
            return true;
        })) << failed;
        EXPECT_TRUE(ui.said("安裝程式未順利完成!")) << failed;
        EXPECT_TRUE(ui.said("Nothing was installed")) << failed << "\n" << ui.all();
        EXPECT_EQ(differences(before, tree.snapshot()), "") << "failed at " << failed;
    }
}

// The same for an update: whichever change fails, the version installed before is back. (A file
// of the old version that cannot be deleted is skipped, as any uninstall skips it, so deletions
// are not made to fail here.)
TEST(InstallEngine, AFailedUpdateLeavesTheInstalledVersion) {
    // Installs version 1, changes the user's language and builds version 2's distribution beside
    // it.
    const auto prepare = [](SetupTestTree& tree) {
        RecordingUi ui;
        CSetupState state = tree.freshState();
        ASSERT_TRUE(run(tree, state, ui)) << ui.all();
        corvanta::IniProfile(tree.locations.profileFile("Y_MSO")).writeString("System", "Language", "English_USA");
        SetupTestTree::makeDistribution(tree.root + "/dist2", readText(tree.dist + "/Setup.inf"), "2");
    };
    int changes = 0;
    {
        SetupTestTree counting;
        prepare(counting);
        RecordingUi ui;
        CSetupState update = loaded(counting, counting.root + "/dist2", "1.00.00.01");
        ASSERT_TRUE(run(counting, update, ui, counting.root + "/dist2",
                        [&](const std::string& what, const std::string&) {
                            // Adds 1 for each change other than a removal.
                            changes += what != "remove";
                            return false;
                        }))
            << ui.all();
    }
    ASSERT_GT(changes, 20);

    SetupTestTree tree;
    prepare(tree);
    // The installed tree that every failed update must return to.
    const auto installed = tree.snapshot();
    for (int failAt = 1; failAt <= changes; ++failAt) {
        int seen = 0;
        std::string failed;
        RecordingUi ui;
        // Reloaded each round: the record on disk is unchanged after a failure, so the state loads
        // as ModeUpdate again.
        CSetupState update = loaded(tree, tree.root + "/dist2", "1.00.00.01");
        ASSERT_EQ(update.nSetupMode, ModeUpdate);
        EXPECT_FALSE(run(tree, update, ui, tree.root + "/dist2", [&](const std::string& what, const std::string& path) {
            if (what == "remove" || ++seen != failAt)
                return false;
            failed = what + " " + path;
            return true;
        })) << failed;
        EXPECT_TRUE(ui.said("The version installed before is in place again")) << failed << "\n" << ui.all();
        EXPECT_EQ(differences(installed, tree.snapshot()), "") << "failed at " << failed;
        EXPECT_EQ(update.nSetupMode, ModeUpdate);
    }
}

TEST(InstallEngine, ScriptsThatReachOutsideAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        // prepare changes the tree before the snapshot; shown is the script line the error message
        // must name.
        std::function<void(SetupTestTree&)> prepare;
        const char* shown;
    };
    const auto replaceInScript = [](SetupTestTree& tree, const std::string& from, const std::string& to) {
        std::string script = readText(tree.dist + "/Setup.inf");
        script.replace(script.find(from), from.size(), to);
        writeText(tree.dist + "/Setup.inf", script);
    };
    const Case cases[] = {
        {"climbs out", [&](SetupTestTree& t) { replaceInScript(t, "libKivaro.so", "..\\..\\escaped.so"); },
         "Setup.inf line 36"},
        {"absolute", [&](SetupTestTree& t) { replaceInScript(t, "libKivaro.so", "/tmp/escaped.so"); },
         "Setup.inf line 36"},
        {"unknown directive",
         [&](SetupTestTree& t) { replaceInScript(t, "AddReg=ProfileDefaults", "RegisterDlls=ProfileDefaults"); },
         "Setup.inf line 20"},
        {"missing source", [&](SetupTestTree& t) { fs::remove(t.dist + "/lib/libKivaro.so"); }, "Setup.inf line 36"},
        {"source through a link",
         [&](SetupTestTree& t) {
             // lib becomes a link to a folder outside the distribution, so a source read through
             // it is refused.
             fs::rename(t.dist + "/lib", t.root + "/elsewhere");
             fs::create_directory_symlink(t.root + "/elsewhere", t.dist + "/lib");
         },
         "Setup.inf line 36"},
        {"destination through a link",
         [&](SetupTestTree& t) {
             fs::create_directories(t.root + "/outside");
             fs::create_directories(t.locations.defaultDestination);
             // The destination's bin folder is a link to outside, so a copy into it is refused and
             // outside must stay empty.
             fs::create_directory_symlink(t.root + "/outside", t.locations.defaultDestination + "/bin");
         },
         "Setup.inf line 32"},
    };
    for (const Case& c : cases) {
        SetupTestTree tree;
        addUsersOwnFiles(tree);
        c.prepare(tree);
        const auto before = tree.snapshot();
        RecordingUi ui;
        CSetupState state = tree.freshState();
        EXPECT_FALSE(run(tree, state, ui)) << c.name;
        ASSERT_FALSE(ui.messages.empty()) << c.name;
        EXPECT_TRUE(ui.messages[0].second) << c.name;
        // rfind with position 0 tests that the first message starts with the prefix.
        EXPECT_EQ(ui.messages[0].first.rfind("Process Inf Error!", 0), 0u) << c.name << ": " << ui.all();
        EXPECT_TRUE(ui.said(c.shown)) << c.name << ": " << ui.all();
        EXPECT_EQ(differences(before, tree.snapshot()), "") << c.name;
        // Nothing named escaped.so may appear at the tree's root.
        EXPECT_FALSE(fs::exists(tree.root + "/escaped.so"));
        if (fs::exists(tree.root + "/outside")) {
            EXPECT_TRUE(fs::is_empty(tree.root + "/outside")) << c.name;
        }
    }
}

TEST(InstallEngine, AMissingOrForeignScriptCannotBeOpened) {
    // The empty entry deletes the script; the other two replace it with a foreign signature or an
    // unclosed header.
    for (const std::string& script :
         {std::string(), std::string("[Version]\nSignature=\"$Other$\"\n"), std::string("[Version\n")}) {
        SetupTestTree tree;
        if (script.empty())
            fs::remove(tree.dist + "/Setup.inf");
        else
            writeText(tree.dist + "/Setup.inf", script);
        const auto before = tree.snapshot();
        RecordingUi ui;
        CSetupState state = tree.freshState();
        EXPECT_FALSE(run(tree, state, ui));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages[0].first.rfind("Open Inf Error!", 0), 0u) << ui.all();
        EXPECT_EQ(differences(before, tree.snapshot()), "");
    }
}

TEST(InstallEngine, AnUnattendedRunShowsOnlyTheScriptErrors) {
    SetupTestTree tree;
    RecordingUi ui;
    CSetupState state = tree.freshState();
    // With messages off, a successful run shows nothing. The same ui is reused, so exactly one
    // message after the second run proves two things: the first run added none, and a missing
    // script is still reported.
    state.bShowMessages = 0;
    ASSERT_TRUE(run(tree, state, ui));
    EXPECT_TRUE(ui.messages.empty()) << ui.all();
    fs::remove(tree.dist + "/Setup.inf");
    CSetupState again = tree.freshState();
    again.bShowMessages = 0;
    EXPECT_FALSE(run(tree, again, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].first.rfind("Open Inf Error!", 0), 0u);
}

TEST(InstallEngine, ARecordEditedByHandCannotMakeRemovalDeleteElsewhere) {
    SetupTestTree tree;
    RecordingUi ui;
    CSetupState state = tree.freshState();
    ASSERT_TRUE(run(tree, state, ui));
    writeText(tree.root + "/precious.txt", "not the installer's");
    // The record holds one "file\t<path>" line per entry; two are appended, one absolute outside
    // the destination and one climbing out of it.
    std::string record = readText(tree.locations.recordFile());
    record += "file\t" + tree.root + "/precious.txt\n";
    record += "file\t" + tree.locations.defaultDestination + "/../../precious.txt\n";
    writeText(tree.locations.recordFile(), record);
    CSetupState removal = loaded(tree, tree.locations.defaultDestination, "1.00.00.00");
    ASSERT_TRUE(run(tree, removal, ui, tree.locations.defaultDestination)) << ui.all();
    // The removal leaves both appended paths alone, yet still removes the whole destination.
    EXPECT_EQ(readText(tree.root + "/precious.txt"), "not the installer's");
    EXPECT_FALSE(fs::exists(tree.locations.defaultDestination));
}
