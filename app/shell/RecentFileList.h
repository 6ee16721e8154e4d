#pragma once
#include <string>
#include <vector>

namespace corvanta::shell {

// The recently used documents, newest first, kept in the profile under "Recent File List" with
// the values "File1" .. "File4" (the class library's standard keys).
class RecentFileList {
public:
    static constexpr int DefaultSize = 4;
    static constexpr const char* Section = "Recent File List";

    explicit RecentFileList(int size = DefaultSize);

    // From the current profile; entries keep their places (an empty one stays empty).
    void ReadList();
    // Writes every place ("" for an empty one) to the current profile.
    void WriteList() const;

    int GetSize() const { return static_cast<int>(m_entries.size()); }
    // "" for an empty place or an index out of range.
    std::string operator[](int index) const;
    // Puts the path at the top; an equal path already listed moves up instead of repeating.
    void Add(const std::string& path);
    // Empties the place and closes the gap (nothing for an index out of range).
    void Remove(int index);
    // The names in list order up to the first empty place.
    std::vector<std::string> Names() const;

private:
    std::vector<std::string> m_entries;
};

} // namespace corvanta::shell
