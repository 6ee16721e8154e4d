#include "io/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Removes what is there under the name unless it is a folder (a folder is nobody's partial file).
void removeFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!ec && fs::exists(status) && !fs::is_directory(status))
        fs::remove(path, ec);
}

} // namespace

FileReplacement::FileReplacement(std::string path, std::string_view suffix) : m_path(std::move(path)) {
    const fs::path target = followLinks(m_path);
    m_target = target.string();
    m_partial = m_target + std::string(suffix);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    // A folder of that name is no file the write would replace: the rename over it fails.
    m_existing = !ec && fs::exists(status) && !fs::is_directory(status);
    if (m_existing)
        m_permissions = status.permissions();
    // Only an interrupted write of this kind leaves a file of that name.
    removeFile(m_partial);
}

FileReplacement::~FileReplacement() {
    if (!m_committed)
        removeFile(m_partial);
}

bool FileReplacement::keepPermissions() {
    if (!m_existing)
        return true;
    std::error_code ec;
    fs::permissions(m_partial, m_permissions & fs::perms::mask, fs::perm_options::replace, ec);
    if (ec)
        m_error = std::strerror(EPERM);
    return !ec;
}

bool FileReplacement::commit() {
    if (std::rename(m_partial.c_str(), m_target.c_str()) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    m_committed = true;
    return true;
}

void FileReplacement::discard() {
    removeFile(m_partial);
}

std::string FileReplacement::naming(std::string error) const {
    for (std::size_t at = error.find(m_partial); at != std::string::npos;
         at = error.find(m_partial, at + m_path.size()))
        error.replace(at, m_partial.size(), m_path);
    return error;
}

} // namespace corvanta::io
