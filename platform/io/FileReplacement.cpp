#include "io/FileReplacement.h"

#include "io/DiskFlush.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvanta::io {

namespace fs = std::filesystem;

namespace {

// The file a name leads to once its symbolic links are followed. Bounded as the system bounds its
// own link chains: a loop of links is written over as it stands.
fs::path followLinks(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec)
            break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

// How much of the target's name the name beside keeps: with the kind and the random part it stays
// far below any file system's limit on a name (255 bytes on Linux's own).
constexpr std::size_t kNameKept = 64;
constexpr std::size_t kKindKept = 16;
constexpr int kRandomChars = 8;
// New random parts tried before the folder is given up on (each taken name is a file that is
// there, left alone).
constexpr int kAttempts = 64;

// The first `bytes` bytes of a name, cut before a character, never inside one (UTF-8).
std::string cutName(const std::string& name, std::size_t bytes) {
    if (name.size() <= bytes)
        return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string randomPart() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string part;
    for (int i = 0; i < kRandomChars; ++i)
        part += kChars[pick(engine)];
    return part;
}

std::string folderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

} // namespace

FileReplacement::FileReplacement(std::string path, std::string_view kind)
    : m_path(std::move(path)), m_kind(cutName(std::string(kind), kKindKept)) {
    const fs::path target = followLinks(m_path);
    m_target = target.string();
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    // A folder of that name is no file the write would replace: the rename over it fails.
    m_existing = !ec && fs::exists(status) && !fs::is_directory(status);
    if (m_existing)
        m_permissions = status.permissions();
}

FileReplacement::~FileReplacement() {
    discard();
}

ByteWriter FileReplacement::create() {
    m_error.clear();
    if (m_made)
        discard();
    // Writing on the file itself would be refused: so is its replacement (root may write it).
    if (m_existing && ::access(m_target.c_str(), W_OK) != 0) {
        m_error = std::strerror(errno);
        return ByteWriter();
    }
    const fs::path target(m_target);
    const std::string folder = folderOf(target);
    const std::string stem = "." + cutName(target.filename().string(), kNameKept) + "." + m_kind + "-";
    // In place of a file that is there: the writer's alone until it has that file's permissions
    // (below), so nobody reads in it what the file kept from them.
    const mode_t mode = m_existing ? 0600 : 0666;
    int fd = -1;
    int reason = EEXIST;
    for (int attempt = 0; attempt < kAttempts && fd < 0 && reason == EEXIST; ++attempt) {
        const std::string name = (fs::path(folder) / (stem + randomPart())).string();
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        reason = errno;
        if (fd >= 0)
            m_partial = name;
    }
    if (fd < 0) {
        m_error = "cannot make a new file in the folder " + folder + ": " + std::strerror(reason);
        return ByteWriter();
    }
    struct stat made {};
    if (::fstat(fd, &made) == 0) {
        m_device = made.st_dev;
        m_inode = made.st_ino;
    }
    m_made = true;
    if (m_existing && ::fchmod(fd, static_cast<mode_t>(m_permissions & fs::perms::mask)) != 0) {
        m_error = std::strerror(errno);
        ::close(fd);
        discard();
        return ByteWriter();
    }
    // Its bytes are on the disk before it is closed, and so before it can take the name.
    return ByteWriter::adoptFile(fd, ByteWriter::OnClose::FlushToDisk);
}

bool FileReplacement::commit() {
    if (!m_made) {
        m_error = std::strerror(ENOENT);
        return false;
    }
    if (std::rename(m_partial.c_str(), m_target.c_str()) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    m_made = false;
    // The folder's new entry on the disk too. The file is in place whatever this gives: a failure
    // here is not a failed write (some file systems take no flush of a folder).
    const int folder = ::open(folderOf(fs::path(m_target)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        flushToDisk(folder);
        ::close(folder);
    }
    return true;
}

void FileReplacement::discard() {
    if (!m_made)
        return;
    m_made = false;
    // Only the file this object made: whatever took its name since is someone else's.
    struct stat there {};
    if (::lstat(m_partial.c_str(), &there) == 0 && there.st_dev == m_device && there.st_ino == m_inode)
        ::unlink(m_partial.c_str());
}

} // namespace corvanta::io
