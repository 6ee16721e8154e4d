/*
 * Records each change a run makes on the disk so that it can be undone newest first or made final.
 * Writes go through a temporary sibling that is renamed over the target. A file that is replaced
 * or removed is first set aside: inside the installation folder it is moved into a numbered backup
 * there, and outside it is held in memory with its permissions and time. keepCopyOf snapshots a
 * file before it is changed in place, so later writes to it need no copy of their own. rollback
 * and commit each close the journal, and the destructor rolls back a journal still open.
 */
#include "InstallJournal.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace corvanta::setup {

namespace {

// Backups of files set aside inside the installation go in this folder directly below it, named by
// a running count; rollback and commit both delete it whole.
constexpr const char* BackupFolderName = ".setup-backup";
// Appended to the target's name to form the temporary file a write goes through, so the target
// holds either its old bytes or the complete new ones.
constexpr const char* NewFileSuffix = ".setup-new";

bool readWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only a hard read error fails; reaching end of file is expected here.
    return !in.bad();
}

bool writeWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

bool isEntry(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as an entry.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

unsigned permissionsOf(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Follows links; when the status cannot be read, 0644 (owner read-write, others read) is
    // assumed.
    return ec ? 0644u : static_cast<unsigned>(status.permissions() & fs::perms::mask);
}

bool setPermissions(const fs::path& path, unsigned bits) {
    std::error_code ec;
    fs::permissions(path, static_cast<fs::perms>(bits), fs::perm_options::replace, ec);
    return !ec;
}

std::optional<fs::file_time_type> modifiedTime(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    return ec ? std::nullopt : std::optional(time);
}

// The kept bytes back under the name, with the permissions and the time they had.
bool putBack(const fs::path& path, const std::string& bytes, unsigned permissions,
             const std::optional<fs::file_time_type>& modified) {
    if (!writeWhole(path, bytes) || !setPermissions(path, permissions))
        return false;
    std::error_code ec;
    if (modified)
        fs::last_write_time(path, *modified, ec);
    return !ec;
}

} // namespace

bool InstallJournal::readFile(const std::string& path, std::string& out) {
    return readWhole(path, out);
}

InstallJournal::InstallJournal(std::string installationFolder, FaultHook fault)
    : m_installation(fs::path(installationFolder).lexically_normal()), m_fault(std::move(fault)) {}

InstallJournal::~InstallJournal() {
    if (m_open)
        rollback();
}

std::string InstallJournal::backupFolder() const {
    return (m_installation / BackupFolderName).string();
}

bool InstallJournal::fail(const std::string& what) {
    m_error = what;
    return false;
}

bool InstallJournal::allow(const std::string& operation, const std::string& path) {
    // The hook, when set, may refuse any operation; the refusal is stored in m_error like a real
    // error.
    if (m_fault && m_fault(operation, path))
        return fail("cannot " + operation + " " + path + " (injected fault)");
    return true;
}

bool InstallJournal::insideInstallation(const std::string& path) const {
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(m_installation);
    // With the installation at /opt/c, "/opt/c/bin/x" gives "bin/x" and is inside, "/opt/d" gives
    // "../d" and is outside, and "/opt/c" itself gives "." and is not inside.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Whether the file as it is now is covered: its last change made it, replaced it or kept a copy
// (after a removal it is a new file again).
bool InstallJournal::hasSnapshot(const std::string& path) const {
    // Walks from the newest change, so only the latest one for the path counts: after a
    // RemovedFile the path is uncovered, and a new write to it journals itself again.
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
        if (it->path == path)
            return it->kind == Kind::Snapshot || it->kind == Kind::CreatedFile || it->kind == Kind::ReplacedFile;
    return false;
}

bool InstallJournal::makeFolders(const std::string& path) {
    std::vector<fs::path> missing;
    // Climbs until an existing entry: for a/b/c with only a present, missing holds a/b/c, then
    // a/b.
    for (fs::path level = fs::path(path).lexically_normal(); !level.empty() && !isEntry(level);
         level = level.parent_path()) {
        missing.push_back(level);
        // At the root, parent_path returns the same path, so the loop stops there.
        if (level == level.parent_path())
            break;
    }
    // Created top-down so each parent exists before its child, and journalled in that order so
    // rollback removes the children first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!allow("create the folder", it->string()))
            return false;
        std::error_code ec;
        // create_directory returns false without an error when the folder already exists; only a
        // real error fails.
        if (!fs::create_directory(*it, ec) && ec)
            return fail("cannot create the folder " + it->string() + ": " + ec.message());
        m_changes.push_back({Kind::CreatedFolder, it->string(), {}, std::nullopt, 0, std::nullopt});
    }
    std::error_code ec;
    // Accepts a path that is a folder or a link to one.
    if (!fs::is_directory(fs::symlink_status(path, ec)) && !fs::is_directory(path, ec))
        return fail(path + " is not a folder");
    return true;
}

bool InstallJournal::setAside(const std::string& path, Kind kind) {
    Change change{kind, path, {}, std::nullopt, permissionsOf(path), std::nullopt};
    // Inside the installation, a rename into the backup folder stays on the same file system;
    // outside, the bytes are kept in memory instead.
    if (insideInstallation(path)) {
        std::error_code ec;
        const fs::path backups = backupFolder();
        fs::create_directories(backups, ec);
        if (ec)
            return fail("cannot create the backup folder " + backups.string() + ": " + ec.message());
        change.backup = (backups / std::to_string(++m_backupCount)).string();
        fs::rename(path, change.backup, ec);
        if (ec)
            return fail("cannot move " + path + " aside: " + ec.message());
    } else {
        std::string content;
        if (!readWhole(path, content))
            return fail("cannot read " + path);
        change.modified = modifiedTime(path);
        std::error_code ec;
        // The content is read before the removal, so a failed read leaves the file in place.
        fs::remove(path, ec);
        if (ec)
            return fail("cannot remove " + path + ": " + ec.message());
        change.content = std::move(content);
    }
    m_changes.push_back(std::move(change));
    return true;
}

bool InstallJournal::copyFile(const std::string& source, const std::string& target) {
    std::string bytes;
    if (!readWhole(source, bytes))
        return fail("cannot read " + source);
    return writeFile(target, bytes, permissionsOf(source));
}

bool InstallJournal::writeFile(const std::string& target, const std::string& bytes, unsigned permissions) {
    const std::string temporary = target + NewFileSuffix;
    if (!allow("write", target)) {
        // A disk that fails half way leaves half a file behind the name being written.
        writeWhole(temporary, bytes.substr(0, bytes.size() / 2));
        std::error_code ec;
        fs::remove(temporary, ec);
        return false;
    }
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec)))
        return fail(target + " is a link");
    const bool existed = isEntry(target);
    // A target already covered by an earlier change of this run is not set aside again, so the
    // journal keeps its state from before the run.
    const bool ours = existed && hasSnapshot(target);
    // The new bytes are complete in the temporary file before the old file is touched, so a failed
    // write leaves the target as it was.
    if (!writeWhole(temporary, bytes) || !setPermissions(temporary, permissions)) {
        fs::remove(temporary, ec);
        return fail("cannot write " + target);
    }
    if (existed && !ours && !setAside(target, Kind::ReplacedFile)) {
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return fail("cannot write " + target + ": " + ec.message());
    }
    // A replaced file was journalled by setAside; only a new name is recorded as CreatedFile,
    // which rollback deletes.
    if (!existed)
        m_changes.push_back({Kind::CreatedFile, target, {}, std::nullopt, permissions, std::nullopt});
    return true;
}

bool InstallJournal::removeFile(const std::string& path) {
    std::error_code ec;
    if (!isEntry(path))
        return true;
    if (!allow("remove", path))
        return false;
    if (fs::is_directory(fs::symlink_status(path, ec)))
        return fail(path + " is a folder");
    return setAside(path, Kind::RemovedFile);
}

bool InstallJournal::removeEmptyFolder(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec)))
        return true;
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(path, ec))
        entries.push_back(entry.path().filename().string());
    if (ec)
        return fail("cannot list " + path + ": " + ec.message());
    // What waits for the commit (the backups, folders that hold only them) counts as gone.
    const fs::path folder = fs::path(path).lexically_normal();
    // The installation folder holding only ".setup-backup", or a parent holding only folders
    // already deferred, is waiting and is removed at commit; an empty folder is removed now.
    const bool waiting = !entries.empty() && std::all_of(entries.begin(), entries.end(), [&](const std::string& name) {
        const std::string entry = (folder / name).string();
        return (name == BackupFolderName && folder == m_installation) ||
               std::find(m_deferredFolders.begin(), m_deferredFolders.end(), entry) != m_deferredFolders.end();
    });
    if (waiting) {
        m_deferredFolders.push_back(folder.string());
        return true;
    }
    // A folder that still holds other entries is kept, without error.
    if (!entries.empty())
        return true;
    if (!allow("remove the folder", path))
        return false;
    fs::remove(path, ec);
    if (ec)
        return fail("cannot remove the folder " + path + ": " + ec.message());
    m_changes.push_back({Kind::RemovedFolder, path, {}, std::nullopt, permissionsOf(fs::path(path).parent_path()), std::nullopt});
    return true;
}

bool InstallJournal::keepCopyOf(const std::string& path) {
    // Only the first copy matters, because rollback must return the file to its state before the
    // run's first change.
    if (hasSnapshot(path))
        return true;
    Change change{Kind::Snapshot, path, {}, std::nullopt, permissionsOf(path), std::nullopt};
    // For an absent path the snapshot has no content, and restore deletes whatever was made there.
    if (isEntry(path)) {
        std::string content;
        if (!readWhole(path, content))
            return fail("cannot read " + path);
        change.content = std::move(content);
        change.modified = modifiedTime(path);
    }
    m_changes.push_back(std::move(change));
    return true;
}

bool InstallJournal::restore(const Change& change) {
    std::error_code ec;
    switch (change.kind) {
    case Kind::CreatedFile:
        fs::remove(change.path, ec);
        return !ec;
    case Kind::CreatedFolder:
        fs::remove(change.path, ec); // empty by now: what was made inside it went first
        // Also succeeds when the folder is already gone.
        return !ec || !isEntry(change.path);
    case Kind::RemovedFolder:
        fs::create_directory(change.path, ec);
        return !ec;
    case Kind::ReplacedFile:
    case Kind::RemovedFile:
        // Clears whatever now stands at the path before the old file comes back.
        fs::remove(change.path, ec);
        if (!change.backup.empty()) {
            fs::rename(change.backup, change.path, ec);
            return !ec;
        }
        return putBack(change.path, *change.content, change.permissions, change.modified);
    case Kind::Snapshot:
        if (!change.content) {
            fs::remove(change.path, ec);
            return !ec;
        }
        return putBack(change.path, *change.content, change.permissions, change.modified);
    }
    return false;
}

bool InstallJournal::rollback() {
    bool all = true;
    // Undoing newest first removes files before the folders made for them, and leaves a file
    // replaced twice in its oldest state.
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
        if (!restore(*it)) {
            // Only the first path that could not be restored is named; the remaining changes are
            // still tried.
            if (all)
                m_error = "cannot put back " + it->path;
            all = false;
        }
    }
    std::error_code ec;
    // Backups already renamed back are gone; whatever is left of the folder is discarded.
    fs::remove_all(backupFolder(), ec);
    m_changes.clear();
    m_deferredFolders.clear();
    m_open = false;
    return all;
}

void InstallJournal::commit() {
    std::error_code ec;
    fs::remove_all(backupFolder(), ec);
    // Deferred folders are checked again because the backup folder inside them was just removed;
    // any folder that gained entries stays.
    for (const std::string& folder : m_deferredFolders)
        if (fs::is_empty(folder, ec))
            fs::remove(folder, ec);
    m_deferredFolders.clear();
    m_open = false;
}

std::vector<std::string> InstallJournal::createdFolders() const {
    std::vector<std::string> folders;
    std::error_code ec;
    for (const Change& c : m_changes)
        if (c.kind == Kind::CreatedFolder && fs::is_directory(c.path, ec))
            folders.push_back(c.path);
    return folders;
}

std::vector<std::string> InstallJournal::writtenFiles() const {
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (const Change& c : m_changes) {
        // A Snapshot without content stands for a file that did not exist before the run.
        const bool created =
            c.kind == Kind::CreatedFile || c.kind == Kind::ReplacedFile || (c.kind == Kind::Snapshot && !c.content);
        // The set keeps each path once, in the order it was first journalled, and only while it
        // still exists.
        if (created && isEntry(c.path) && seen.insert(c.path).second)
            files.push_back(c.path);
    }
    return files;
}

} // namespace corvanta::setup
