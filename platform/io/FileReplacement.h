#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace corvanta::io {

// A file the user named, written whole or not at all: the new content goes into a file beside it,
// which is renamed over it only once it is complete. Until then the file that was there stays as it
// was, and a write that fails or is given up leaves nothing behind, neither under the name nor
// beside it.
//
// The name's symbolic links are followed, so a link stays a link to the file it names (one that
// names no file yet gives the file it would name); the new file takes the permissions of the file
// it replaces; a file left beside by an earlier write that was interrupted is removed first (the
// suffix names only such files). A folder of that name is never removed: the write then fails.
//
//     FileReplacement file(path, ".saving");
//     ByteWriter writer = ByteWriter::createFile(file.partial());
//     ... write, close; then file.commit(), or file.discard() on a failure.
//
// The file beside is removed when the object goes without a commit.
class FileReplacement {
public:
    FileReplacement(std::string path, std::string_view suffix);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The name as the user gave it.
    const std::string& path() const { return m_path; }
    // The file to write: beside the one the name leads to.
    const std::string& partial() const { return m_partial; }
    // A file is there under the name (it is kept when the write fails).
    bool replacing() const { return m_existing; }

    // Once the file beside exists: it takes the permissions of the file it replaces (a new file keeps
    // those of any new file). False, with error(), when they cannot be set.
    bool keepPermissions();
    // Puts the complete file in place of the one the name leads to. False, with error(), when it
    // cannot (the file beside is then still there: discard() it).
    bool commit();
    // Removes the file beside: the write failed or was given up.
    void discard();

    // Why the last step failed: the system's reason.
    const std::string& error() const { return m_error; }
    // A system error text (of a writer on partial()) naming the user's file instead of the one beside.
    std::string naming(std::string error) const;

private:
    std::string m_path;
    std::string m_target; // the file the name leads to
    std::string m_partial;
    bool m_existing = false;
    std::filesystem::perms m_permissions = std::filesystem::perms::none;
    bool m_committed = false;
    std::string m_error;
};

} // namespace corvanta::io
