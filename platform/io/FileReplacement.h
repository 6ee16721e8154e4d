#pragma once
#include "io/ByteWriter.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvanta::io {

// A file the user named, written whole or not at all: the new content goes into a file beside it,
// which is renamed over it only once it is complete. Until then the file that was there stays as it
// was, and a write that fails or is given up leaves nothing behind, neither under the name nor
// beside it.
//
// Nothing that is there is removed or emptied, apart from the file the name leads to, which the
// final rename replaces. The file beside is made for this write alone: created exclusively, under a
// hidden name of bounded length that is new in the folder (the target's name, cut where needed, the
// kind of write and a random part), so a file of the user's, one left by a write that crashed, or
// the file of another write of the same name at the same time is never taken, emptied or removed;
// the file beside is the only one this object ever removes. Any name the file system takes can be
// written.
//
// A write told done is on the disk: the new file's bytes reach the disk before it is closed (a
// failure there fails the write, "flush to disk error: ..."), and the folder is flushed after the
// rename, so a power cut soon after leaves the old file or the new one, never an empty one.
//
// The name's symbolic links are followed, so a link stays a link to the file it names (one that
// names no file yet gives the file it would name); the new file takes the permissions of the file
// it replaces. A file that is there and that the user may not write is refused before anything is
// made ("Permission denied"), as writing on that file would refuse; so is a folder of that name
// (the rename over it fails).
//
//     FileReplacement file(path, "saving");
//     ByteWriter writer = file.create();   // not open: file.error() says why
//     ... write, close; then file.commit(), or file.discard() on a failure.
//
// The file beside is removed when the object goes without a commit.
class FileReplacement {
public:
    // `kind`: a short word for the kind of write ("saving", "printing"), part of the name beside.
    FileReplacement(std::string path, std::string_view kind);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The name as the user gave it.
    const std::string& path() const { return m_path; }
    // A file is there under the name (it is kept when the write fails).
    bool replacing() const { return m_existing; }

    // Makes the file beside, open for writing, with the permissions of the file it replaces (a new
    // file gets those of any new file); the writer's close() flushes it to the disk. Not open, with error(), when the file there may not be
    // written, the folder takes no new file (the message names the folder), or the permissions
    // cannot be given.
    ByteWriter create();
    // The file beside, once made.
    const std::string& partial() const { return m_partial; }
    // Puts the complete file in place of the one the name leads to. False, with error(), when it
    // cannot (the file beside is then still there: discard() it).
    bool commit();
    // Removes the file beside, if it is still the one this object made: the write failed or was
    // given up.
    void discard();

    // Why the last step failed: the system's reason, in words that name no file but the user's own
    // folder where the folder is the cause.
    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    std::string m_kind;
    std::string m_target; // the file the name leads to
    std::string m_partial;
    bool m_existing = false;
    std::filesystem::perms m_permissions = std::filesystem::perms::none;
    bool m_made = false; // the file beside is there and ours
    dev_t m_device = 0;  // which file it is
    ino_t m_inode = 0;
    std::string m_error;
};

} // namespace corvanta::io
