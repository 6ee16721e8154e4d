#include "shell/VersionInfo.h"

#include "text/Numbers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace corvanta::shell {

namespace {

// The marker that FileVersionMarker.cpp.in compiles into each deliverable. Kept reversed here so
// that this reader's own library does not hold the marker text except where its version is.
std::string markerKey() {
    static const char reversed[] = ":noisreVeliFatnavroC";
    // rbegin() + 1 skips the array's terminating zero, so the key is the literal's characters in
    // reverse order with no trailing '\0'.
    return std::string(std::rbegin(reversed) + 1, std::rend(reversed));
}

// Searches the file in blocks for the marker and returns the text that follows it up to a zero
// byte (at most 64 bytes).
std::string findMarkedText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    const std::string key = markerKey();
    constexpr std::size_t Block = 1 << 20;
    constexpr std::size_t Tail = 64;
    std::string window;
    std::vector<char> block(Block);
    // window holds the kept end of the previous block plus the new block, so a marker split across
    // two reads is still found.
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::size_t got = static_cast<std::size_t>(file.gcount());
        if (got == 0)
            break;
        window.append(block.data(), got);
        const std::size_t at = window.find(key);
        if (at != std::string::npos) {
            // At most 64 bytes after the key come from the window; when the block ended first, the
            // loop reads single bytes until a zero byte, 64 bytes or the end of the file.
            std::string value = window.substr(at + key.size(), Tail);
            while (value.find('\0') == std::string::npos && value.size() < Tail && file) {
                char c = 0;
                if (!file.get(c))
                    break;
                value += c;
            }
            const std::size_t end = value.find('\0');
            // The text must end in a zero byte within 64 bytes, or the result is empty.
            return end == std::string::npos ? std::string() : value.substr(0, end);
        }
        // Keep enough of the end to find a key split between two blocks.
        if (window.size() > key.size())
            window.erase(0, window.size() - key.size());
    }
    return {};
}

std::string twoDigits(unsigned value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

} // namespace

std::string ReadFileVersionString(const std::string& path) {
    const std::string marked = findMarkedText(path); // "1,0,0,0"
    std::vector<unsigned> numbers;
    std::size_t start = 0;
    // Up to five parts are read so that a fifth one makes the count check fail; start <= size lets
    // a part after a final comma be read too.
    while (start <= marked.size() && numbers.size() < 5) {
        // find gives npos when no comma is left; clamping to the size makes the last part run to
        // the end.
        const std::size_t comma = std::min(marked.find(',', start), marked.size());
        const auto value = text::parseUInt(std::string_view(marked).substr(start, comma - start));
        // Each number must fit in 16 bits: one part of 70000 rejects the whole version.
        if (!value || value.value > 0xFFFF)
            return {};
        numbers.push_back(value.value);
        start = comma + 1;
    }
    // Exactly four numbers: "1,2,3" and "1,2,3,4,5" both give empty.
    if (numbers.size() != 4)
        return {};
    return std::to_string(numbers[0]) + "." + twoDigits(numbers[1]) + "." + twoDigits(numbers[2]) + "." +
           twoDigits(numbers[3]);
}

std::vector<std::uint32_t> ParseVersionNumbers(const std::string& text) {
    std::string compact;
    for (char c : text)
        if (c != ' ')
            compact += c;
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = compact.find('.', start);
        if (dot == std::string::npos) {
            // A trailing dot adds nothing: "1.2." gives {1, 2}, while "1..2" gives {1, 0, 2}.
            if (start < compact.size())
                numbers.push_back(static_cast<std::uint32_t>(text::leadingInt(compact.substr(start))));
            break;
        }
        numbers.push_back(static_cast<std::uint32_t>(text::leadingInt(compact.substr(start, dot - start))));
        start = dot + 1;
    }
    return numbers;
}

int CompareVersionStrings(const std::string& a, const std::string& b) {
    const std::vector<std::uint32_t> va = ParseVersionNumbers(a);
    const std::vector<std::uint32_t> vb = ParseVersionNumbers(b);
    const std::size_t shorter = std::min(va.size(), vb.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        if (va[i] != vb[i])
            return va[i] > vb[i] ? 1 : -1;
    }
    // For example, "1.2.0" against "1.2" gives 0, and "1.2.1" against "1.2" gives 1.
    for (std::size_t i = shorter; i < va.size(); ++i)
        if (va[i] != 0)
            return 1;
    for (std::size_t i = shorter; i < vb.size(); ++i)
        if (vb[i] != 0)
            return -1;
    return 0;
}

std::vector<VersionListFile> ListVersionFiles(const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::vector<VersionListFile> files;
    std::error_code ec;

    // With the error_code overload, a missing or unreadable folder yields an empty loop instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(programFolder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const fs::perms perms = entry.status(ec).permissions();
        // Any one execute bit, owner, group or others, makes the file a row.
        if ((perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) == fs::perms::none)
            continue;
        files.push_back({entry.path().filename().string(), entry.path().string()});
    }
    std::sort(files.begin(), files.end(), [](const auto& l, const auto& r) { return l.name < r.name; });

    std::vector<VersionListFile> libraries;
    // lexically_normal folds "folder/../lib" as path text, without touching the disk.
    const fs::path libFolder = (fs::path(programFolder) / ".." / "lib").lexically_normal();
    for (const fs::directory_entry& entry : fs::directory_iterator(libFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // More than three characters are needed, so a file named ".so" alone is skipped; the
        // ending is compared case-sensitively.
        if (name.size() <= 3 || name.compare(name.size() - 3, 3, ".so") != 0 || !entry.is_regular_file(ec))
            continue;
        libraries.push_back({name, entry.path().string()});
    }
    std::sort(libraries.begin(), libraries.end(), [](const auto& l, const auto& r) { return l.name < r.name; });
    // Executables come first and libraries after, each group sorted on its own rather than in one
    // merged order.
    files.insert(files.end(), libraries.begin(), libraries.end());
    return files;
}

} // namespace corvanta::shell
