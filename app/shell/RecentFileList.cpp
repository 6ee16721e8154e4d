/*
 * Keeps a fixed number of recent paths in places, the first place being the newest, with empty
 * strings for unused places. The profile is read and written place by place under keys numbered
 * from 1.
 */
#include "shell/RecentFileList.h"

#include "profile/Profile.h"

#include <algorithm>

namespace corvanta::shell {

// There is at least one place, so Add always has a last place to reuse.
RecentFileList::RecentFileList(int size) : m_entries(static_cast<std::size_t>(std::max(size, 1))) {}

void RecentFileList::ReadList() {
    const Profile* profile = Profile::current();
    // Without a current profile every place is emptied.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i] = profile ? profile->getString(Section, "File" + std::to_string(i + 1), "") : std::string();
}

void RecentFileList::WriteList() const {
    Profile* profile = Profile::current();
    if (!profile)
        return;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        profile->writeString(Section, "File" + std::to_string(i + 1), m_entries[i]);
}

std::string RecentFileList::operator[](int index) const {
    return index >= 0 && index < GetSize() ? m_entries[static_cast<std::size_t>(index)] : std::string();
}

void RecentFileList::Add(const std::string& path) {
    if (path.empty())
        return;
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found == m_entries.end())
        found = m_entries.end() - 1; // the oldest place makes room
    // Rotating shifts the entries before the found place down by one and brings the found one to
    // the front. With A,B,C,D, adding C gives C,A,B,D, and adding a new E drops D and gives
    // E,A,B,C.
    std::rotate(m_entries.begin(), found, found + 1);
    m_entries.front() = path;
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= GetSize())
        return;
    m_entries.erase(m_entries.begin() + index);
    // An empty place is appended so the size stays fixed.
    m_entries.emplace_back();
}

std::vector<std::string> RecentFileList::Names() const {
    std::vector<std::string> names;
    for (const std::string& entry : m_entries) {
        if (entry.empty())
            break;
        names.push_back(entry);
    }
    return names;
}

} // namespace corvanta::shell
