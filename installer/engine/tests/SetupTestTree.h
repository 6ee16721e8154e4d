/*
 * Builds, for each SetupTestTree, a fresh temporary folder: a distribution in "dist" made from the
 * golden Setup.inf, and SetupLocations pointed at "home". Tests run engine code against those
 * locations, with RecordingUi capturing messages, questions and progress instead of showing them.
 * snapshot flattens everything under "home" into a path-to-description map, and differences
 * compares two maps, so a test can demand that an operation left the tree exactly as it was. The
 * destructor grants every permission on the root before removing it, ignoring errors, so cleanup
 * does not throw.
 */
#pragma once
// A machine in a temporary folder for the installer's tests: the installation files with their
// "Setup.inf", the user's folders (installation, menu entries, autostart, desktop, profile), and
// a snapshot of all of it to compare before and after.
#include "InstallEngine.h"
#include "SetupLocations.h"
#include "SetupMessages.h"
#include "resources/LanguageBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace setuptest {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& path) {
    // Reads raw bytes; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are created first. The permissions are set explicitly afterwards, so the process
// umask never decides them.
inline void writeText(const fs::path& path, const std::string& text, fs::perms permissions = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path, permissions);
}

// Records what the engine shows and answers its questions.
class RecordingUi : public corvanta::setup::SetupUi {
public:
    void message(const std::string& text, bool error) override { messages.push_back({text, error}); }
    // Every question gets the same answer; set it to false to test a refusal.
    bool question(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void progress(int done, int total) override {
        lastProgress = {done, total};
        progressSteps.emplace_back(done, total);
    }

    // Searches the text of every message, errors and others alike.
    bool said(const std::string& fragment) const {
        for (const auto& m : messages)
            if (m.first.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    // Joins all messages with a separator line, for a readable failure output.
    std::string all() const {
        std::string text;
        for (const auto& m : messages)
            text += m.first + "\n---\n";
        return text;
    }

    std::vector<std::pair<std::string, bool>> messages;
    std::vector<std::string> questions;
    bool answer = true;
    std::pair<int, int> lastProgress{0, 0};
    std::vector<std::pair<int, int>> progressSteps; // every report, in order
};

class SetupTestTree {
public:
    SetupTestTree() {
        // mkdtemp fills in the XXXXXX inside the writable buffer and returns it; the result is
        // copied into root.
        std::string pattern = (fs::temp_directory_path() / "corvanta-setup-XXXXXX").string();
        root = mkdtemp(pattern.data());
        locations = corvanta::setup::SetupLocations::under(root + "/home");
        dist = root + "/dist";
        // Every file's content carries the edition "1", so a test can tell which distribution an
        // installed file came from.
        makeDistribution(dist, readText(SETUP_TEST_DATA_DIR "/Setup.inf"), "1");
    }
    ~SetupTestTree() {
        std::error_code ec;
        fs::permissions(root, fs::perms::all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // The files the golden script lists, each holding its name and the edition's mark.
    static void makeDistribution(const std::string& folder, const std::string& script, const std::string& edition) {
        writeText(folder + "/Setup.inf", script);
        writeText(folder + "/bin/Y_MSO", "program " + edition, fs::perms(0755));
        writeText(folder + "/bin/setup", "installer " + edition, fs::perms(0755));
        writeText(folder + "/lib/libKivaro.so", "library " + edition);
        writeText(folder + "/share/corvanta/corvanta.png", "icon " + edition);
        writeText(folder + "/share/corvanta/Doc/繁體使用手冊.pdf", "manual " + edition);
        writeText(folder + "/share/corvanta/lang/YMSO_ENU.txt", "61446\ttext " + edition + "\n");
    }

    // With no folder given, the installer runs from dist as "bin/setup" under it, with strings
    // from the Setup_CHT bundle.
    corvanta::setup::SetupEnvironment environment(const std::string& ownFolder = {}) const {
        corvanta::setup::SetupEnvironment env;
        env.locations = locations;
        env.ownFolder = ownFolder.empty() ? dist : ownFolder;
        env.installerPath = env.ownFolder + "/bin/setup";
        env.strings = corvanta::LanguageBundle::loadFrom(SETUP_LANG_DIR, "Setup_CHT");
        return env;
    }

    // A first install for the current user into the default folder, with version 1.00.00.00.
    CSetupState freshState() const {
        CSetupState state;
        state.nSetupMode = 0;
        state.nUserScope = 1;
        state.szDestination = locations.defaultDestination;
        state.szVersion = "1.00.00.00";
        return state;
    }

    // Every entry below the user's folders: path -> kind, permissions and content.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> entries;
        const fs::path home = root + "/home";
        if (!fs::exists(home))
            return entries;
        for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = fs::relative(it->path(), home).string();
            // symlink_status describes a link itself rather than its target, so a link is recorded
            // by where it points.
            const auto status = it->symlink_status();
            if (fs::is_symlink(status))
                entries[relative] = "link " + fs::read_symlink(it->path()).string();
            else if (fs::is_directory(status))
                entries[relative] = "folder";
            else
                entries[relative] =
                    "file " + std::to_string(static_cast<int>(status.permissions())) + " " + readText(it->path());
        }
        return entries;
    }

    std::string root;
    std::string dist;
    corvanta::setup::SetupLocations locations;
};

// The differences of two snapshots, for a readable failure.
inline std::string differences(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after) {
    std::string text;
    // A path only in before is "gone", one in both with another description is "changed", and one
    // only in after is "new". An empty result means the trees are identical.
    for (const auto& [path, what] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            text += "gone: " + path + "\n";
        else if (found->second != what)
            text += "changed: " + path + "\n";
    }
    for (const auto& [path, what] : after)
        if (!before.count(path))
            text += "new: " + path + "\n";
    return text;
}

} // namespace setuptest
