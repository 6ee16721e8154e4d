/*
 * Writes and removes desktop entry files in the special folders that SetupLocations maps from
 * shell folder numbers, and creates or prunes the one or two subfolder levels that hold them.
 * Every file and folder change goes through the InstallJournal, so a failed run can undo it. Each
 * change is then reported through NotifyShell, which reaches only an attached observer.
 */
#include "LinkMaker.h"

#include "InstallJournal.h"
#include "SetupLocations.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using corvanta::setup::SetupLocations;

namespace {

constexpr int MaxSubFolderLevels = 2;
constexpr int MaxFolderTreeLevels = 3;

// The appended '/' flushes the last level, and empty levels are dropped, so "A\B//C" gives A, B
// and C.
std::vector<std::string> levelsOf(const std::string& subfolder) {
    std::vector<std::string> levels;
    std::string current;
    for (char c : subfolder + "/") {
        if (c == '/' || c == '\\') {
            if (!current.empty())
                levels.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return levels;
}

// A desktop entry's string value: '\' and line breaks escaped.
std::string entryValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line: quoted, with the characters the quotes keep special escaped,
// and '%' doubled (it starts a field code).
std::string execArgument(const std::string& argument) {
    // The target /opt/a b/p%1 becomes "/opt/a b/p%%1" with its quotes: one argument with the space
    // kept and no field code.
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

bool isProgram(const std::string& target) {
    std::error_code ec;
    const auto status = fs::status(target, ec);
    // An existing regular file counts as a program when its owner may execute it, whatever its
    // name.
    if (!ec && fs::is_regular_file(status))
        return (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
    // Not there yet: the suite's programs have no extension, its documents do.
    return !fs::path(target).has_extension();
}

} // namespace

CLinkMaker::CLinkMaker(const SetupLocations& locations, corvanta::setup::InstallJournal& journal,
                       std::string installerPath, std::string iconPath)
    : m_locations(locations), m_journal(journal), m_installerPath(std::move(installerPath)),
      m_iconPath(std::move(iconPath)) {}

BOOL CLinkMaker::GetSpecialFolderPath(int csidl, std::string* out) const {
    const std::string folder = m_locations.specialFolder(csidl);
    // An unknown folder number yields an empty folder and failure. The trailing '/' lets callers
    // append levels and names directly.
    if (folder.empty())
        return 0;
    if (out)
        *out = folder + "/";
    return 1;
}

BOOL CLinkMaker::FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec) ? 1 : 0;
}

std::string CLinkMaker::LinkPath(const std::string& linkName, int csidl, const std::string& subfolder) const {
    std::string path;
    if (!GetSpecialFolderPath(csidl, &path))
        return {};
    // Every level is appended, so Programs with "Suite\Tools" gives
    // <programs>/Suite/Tools/<name>.desktop.
    for (const std::string& level : levelsOf(subfolder))
        path += level + "/";
    return path + linkName + ".desktop";
}

std::string CLinkMaker::DesktopEntryText(const std::string& target, const std::string& name,
                                         const std::string& description, const std::string& iconPath) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + entryValue(name) + "\n";
    if (!description.empty())
        text += "Comment=" + entryValue(description) + "\n";
    // A program is started from its quoted path. Anything else, such as /opt/x/readme.pdf not yet
    // on disk, is handed to xdg-open.
    const std::string exec = isProgram(target) ? execArgument(target) : "xdg-open " + execArgument(target);
    // The quoted argument is escaped again as a string value, so a '$' in the target becomes \$
    // after quoting and \\$ in the file.
    text += "Exec=" + entryValue(exec) + "\n";
    const std::string folder = fs::path(target).parent_path().string();
    if (!folder.empty())
        text += "Path=" + entryValue(folder) + "\n";
    if (!iconPath.empty())
        text += "Icon=" + entryValue(iconPath) + "\n";
    text += "Terminal=false\n";
    return text;
}

BOOL CLinkMaker::CreateLink(const std::string& target, const std::string& linkName, int csidl,
                            const std::string& subfolder, const std::string& description) {
    std::string folder;
    if (!GetSpecialFolderPath(csidl, &folder))
        return 0;
    // The special folder and the subfolders are made through the journal before the entry, so a
    // rollback removes whatever this call created.
    if (!m_journal.makeFolders(folder))
        return 0;
    if (!levelsOf(subfolder).empty() && !CreateSubFolders(csidl, subfolder))
        return 0;
    const std::string path = LinkPath(linkName, csidl, subfolder);
    // The target "_this" stands for the installer path given to the constructor.
    const std::string program = target == "_this" ? m_installerPath : target;
    if (!m_journal.writeFile(path, DesktopEntryText(program, linkName, description, m_iconPath), 0755))
        return 0;
    NotifyShell(ItemCreated, path);
    return 1;
}

BOOL CLinkMaker::DeleteLink(const std::string& linkName, int csidl, const std::string& subfolder) {
    std::string folder;
    if (!GetSpecialFolderPath(csidl, &folder))
        return 0;
    for (const std::string& level : levelsOf(subfolder))
        folder += level + "/";
    if (!FolderExists(folder))
        return 1;
    const std::string path = LinkPath(linkName, csidl, subfolder);
    std::error_code ec;
    // symlink_status makes a dangling link count as present, so it is still removed. A path that
    // cannot be checked counts as missing and therefore as deleted.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return 1;
    if (!m_journal.removeFile(path))
        return 0;
    NotifyShell(ItemDeleted, path);
    return 1;
}

BOOL CLinkMaker::CreateSubFolders(int csidl, const std::string& subfolder) {
    std::string path;
    if (!GetSpecialFolderPath(csidl, &path))
        return 0;
    const std::vector<std::string> levels = levelsOf(subfolder);
    if (levels.empty())
        return 0;
    std::string current = path;
    // Levels beyond the second are ignored. An existing level is left alone, and each missing one
    // is made through the journal.
    for (int i = 0; i < static_cast<int>(levels.size()) && i < MaxSubFolderLevels; ++i) {
        current += levels[static_cast<std::size_t>(i)] + "/";
        if (!FolderExists(current) && !m_journal.makeFolders(current))
            return 0;
    }
    NotifyShell(FolderCreated, path);
    return 1;
}

BOOL CLinkMaker::RemoveSubFolders(int csidl, const std::string& subfolder) {
    std::string path;
    if (!GetSpecialFolderPath(csidl, &path))
        return 0;
    std::vector<std::string> levels = levelsOf(subfolder);
    if (levels.empty())
        return 1;
    if (static_cast<int>(levels.size()) > MaxSubFolderLevels)
        levels.resize(MaxSubFolderLevels);
    // Works from the innermost level outwards: for "A/B" it removes A/B and then A. It stops at
    // the first level that is not empty or cannot be listed, and a missing level cannot be listed.
    while (!levels.empty()) {
        std::string joined;
        for (const std::string& level : levels)
            joined += (joined.empty() ? "" : "/") + level;
        if (IsSubFolderEmpty(csidl, joined) != 1)
            break;
        if (!m_journal.removeEmptyFolder(path + joined))
            return 0;
        levels.pop_back();
    }
    NotifyShell(FolderRemoved, path);
    return 1;
}

BOOL CLinkMaker::RemoveFolderTree(const std::string& path) {
    if (path.empty())
        return 1;
    // Normalizing keeps a trailing separator as an empty last level, which is dropped so that
    // "/x/y/" starts at /x/y.
    fs::path current = fs::path(path).lexically_normal();
    if (current.filename().empty())
        current = current.parent_path();
    for (int level = 0; level < MaxFolderTreeLevels; ++level) {
        if (IsFolderEmpty(current.string()) != 1)
            break;
        if (!m_journal.removeEmptyFolder(current.string()))
            return 0;
        current = current.parent_path();
    }
    // The notice names the folder where the climb stopped.
    NotifyShell(FolderRemoved, current.string());
    return 1;
}

void CLinkMaker::NotifyShell(ShellEvent event, const std::string& path) {
    if (!shellObserver)
        return;
    shellObserver(event, path);
    std::string folder = path;
    // Trailing '/' are stripped, keeping a lone root, so the parent of "/h/apps/A/" is /h/apps,
    // which then gets FolderUpdated.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    shellObserver(FolderUpdated, fs::path(folder).parent_path().string());
}

int CLinkMaker::IsSubFolderEmpty(int csidl, const std::string& subfolder) const {
    std::string path;
    if (!GetSpecialFolderPath(csidl, &path))
        return -1;
    return IsFolderEmpty(path + subfolder);
}

int CLinkMaker::IsFolderEmpty(const std::string& path) {
    if (path.empty())
        return -1;
    std::error_code ec;
    // A missing path, a file or an unreadable folder gives -1. Both removal loops stop on it, just
    // as on a folder that is not empty.
    fs::directory_iterator it(path, ec);
    if (ec)
        return -1;
    return it == fs::directory_iterator() ? 1 : 0;
}
