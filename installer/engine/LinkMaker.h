#pragma once
#include <functional>
#include <string>

namespace corvanta::setup {
class InstallJournal;
struct SetupLocations;
} // namespace corvanta::setup

using BOOL = int;

// Makes and removes the suite's links: freedesktop desktop entries ("<name>.desktop") in the menu,
// autostart and desktop folders, with the program subfolders that hold them. Every change goes
// through the run's journal, so a failed run takes its links away again.
class CLinkMaker {
public:
    // What the shell is told; desktops on Linux watch these folders themselves, so only an
    // observer (tests) hears it.
    enum ShellEvent { ItemCreated, ItemDeleted, FolderCreated, FolderRemoved, FolderUpdated };

    // installerPath stands for the target "_this"; iconPath is the picture every entry shows.
    CLinkMaker(const corvanta::setup::SetupLocations& locations, corvanta::setup::InstallJournal& journal,
               std::string installerPath, std::string iconPath = {});

    // A desktop entry that starts the target (a program), or opens it with the desktop's viewer
    // (a document); subfolder levels are separated by '\' or '/', at most two.
    BOOL CreateLink(const std::string& target, const std::string& linkName, int csidl, const std::string& subfolder,
                    const std::string& description);
    // A missing subfolder or entry counts as deleted.
    BOOL DeleteLink(const std::string& linkName, int csidl, const std::string& subfolder);
    // The folder followed by '/'.
    BOOL GetSpecialFolderPath(int csidl, std::string* out) const;
    static BOOL FolderExists(const std::string& path);
    BOOL CreateSubFolders(int csidl, const std::string& subfolder);
    // From the innermost level outwards (two at most), while levels are empty.
    BOOL RemoveSubFolders(int csidl, const std::string& subfolder);
    // The folder and then its parents (three levels at most), while they are empty.
    BOOL RemoveFolderTree(const std::string& path);
    void NotifyShell(ShellEvent event, const std::string& path);
    // 1 empty, 0 not empty, -1 cannot be listed.
    int IsSubFolderEmpty(int csidl, const std::string& subfolder) const;
    static int IsFolderEmpty(const std::string& path);

    // The entry's file: <folder>/<subfolder>/<name>.desktop.
    std::string LinkPath(const std::string& linkName, int csidl, const std::string& subfolder) const;
    // The text of a desktop entry.
    static std::string DesktopEntryText(const std::string& target, const std::string& name,
                                        const std::string& description, const std::string& iconPath);

    std::function<void(ShellEvent, const std::string&)> shellObserver;

private:
    const corvanta::setup::SetupLocations& m_locations;
    corvanta::setup::InstallJournal& m_journal;
    std::string m_installerPath;
    std::string m_iconPath;
};
