#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::setup {

// Every change an install, update or uninstall makes to the disk, so that a run that fails half
// way can be undone (rollback) and one that succeeds keeps its changes (commit).
//
// Files that go away or are replaced inside the installation folder are moved aside into a backup
// folder within it (a rename, however large the file); files elsewhere (menu entries, profiles,
// the installer's state) are small and are kept in memory. A new file is written beside its place
// and renamed over it, so no reader ever sees half a file. Removing the installation folder
// itself waits for the commit, when the backup folder inside it is gone.
class InstallJournal {
public:
    // Asked before each change with what and where ("copy", path); true makes that change fail as
    // a disk error would (tests inject faults with it).
    using FaultHook = std::function<bool(const std::string& operation, const std::string& path)>;

    explicit InstallJournal(std::string installationFolder, FaultHook fault = {});
    ~InstallJournal(); // an open journal is rolled back
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Creates every missing level of the folder.
    bool makeFolders(const std::string& path);
    // Copies the file (its permission bits too), replacing what is there.
    bool copyFile(const std::string& source, const std::string& target);
    // Writes the bytes as the file with the permission bits given (octal, e.g. 0644).
    bool writeFile(const std::string& target, const std::string& bytes, unsigned permissions);
    // Removes a file (a missing one counts as removed).
    bool removeFile(const std::string& path);
    // Removes a folder when it is empty (true, and nothing done, when it is not or is missing).
    bool removeEmptyFolder(const std::string& path);
    // Before a file is changed in place by other code (a profile): keeps its content, or that it
    // did not exist, for a rollback. The first call for a path counts.
    bool keepCopyOf(const std::string& path);
    // Asks the fault hook about a change made by other code; false when it fails.
    bool allow(const std::string& operation, const std::string& path);

    // Keeps the changes: the backups go, waiting folder removals are done.
    void commit();
    // Undoes every change, last first. False when something could not be put back.
    bool rollback();
    bool open() const { return m_open; }

    // What this run created and kept (for the installation record): folders in the order made,
    // files written (new or replaced).
    std::vector<std::string> createdFolders() const;
    std::vector<std::string> writtenFiles() const;

    // The reason of the last failure.
    const std::string& lastError() const { return m_error; }
    // The folder the backups go to (inside the installation folder).
    std::string backupFolder() const;
    // A whole file's bytes; false when it cannot be read.
    static bool readFile(const std::string& path, std::string& out);

private:
    enum class Kind { CreatedFolder, CreatedFile, ReplacedFile, RemovedFile, RemovedFolder, Snapshot };
    struct Change {
        Kind kind;
        std::string path;
        std::string backup;                 // the moved-aside file (inside the installation folder)
        std::optional<std::string> content; // a file kept in memory (nullopt: there was none)
        unsigned permissions = 0644;
        // When the kept file was last changed: putting it back puts back its time too, so that
        // readers that cache a file by its size and time see it change.
        std::optional<std::filesystem::file_time_type> modified;
    };

    bool fail(const std::string& what);
    bool insideInstallation(const std::string& path) const;
    // Moves or copies the existing file out of the way and records how to put it back.
    bool setAside(const std::string& path, Kind kind);
    bool restore(const Change& change);
    bool hasSnapshot(const std::string& path) const;

    std::filesystem::path m_installation;
    FaultHook m_fault;
    std::vector<Change> m_changes;
    std::vector<std::string> m_deferredFolders;
    std::string m_error;
    int m_backupCount = 0;
    bool m_open = true;
};

} // namespace corvanta::setup
