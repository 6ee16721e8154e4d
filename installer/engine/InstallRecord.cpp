/*
 * Turns the installation record into tab-separated text lines and back, and narrows a loaded
 * record to files under allowed folders. toText writes the header and then one line per entry with
 * every field escaped. fromText splits the text into lines and fields, unescapes each field and
 * keeps only entries whose shape and paths pass the checks, counting the rest.
 */
#include "InstallRecord.h"

#include <filesystem>

namespace corvanta::setup {

namespace {

constexpr std::string_view Header = "Corvanta install record 1";

// Each tab, line break and backslash becomes a two-character sequence, so no raw tab or line break
// is left to split a field or a line.
std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character, or one followed by anything other than a backslash,
        // 't' or 'n', makes the whole field malformed.
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Only paths that start at the root, hold no NUL and have no ".." level pass: "/a/../b" fails,
// while "/a/./b" passes.
bool safeAbsolute(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return false;
    for (const auto& level : std::filesystem::path(path))
        if (level == "..")
            return false;
    return true;
}

bool below(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    // The file's path is taken relative to the normalized folder, and a first level of ".." means
    // it lies outside. For /opt/p, the path /opt/p/bin/x gives "bin/x" (inside), /opt/pq gives
    // "../pq" (outside) and /opt/p itself gives "." (inside).
    const auto relative = std::filesystem::path(path).lexically_normal().lexically_relative(
        std::filesystem::path(folder).lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

std::string InstallRecord::toText() const {
    std::string text(Header);
    text += '\n';
    for (const std::string& folder : folders)
        text += "folder\t" + escape(folder) + '\n';
    for (const std::string& file : files)
        text += "file\t" + escape(file) + '\n';
    for (const ProfileValue& v : values)
        text += "value\t" + escape(v.program) + '\t' + escape(v.section) + '\t' + escape(v.key) + '\n';
    return text;
}

bool InstallRecord::fromText(std::string_view text, InstallRecord& out, int* skipped) {
    out = InstallRecord();
    int bad = 0;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Only the first line is compared with the header, and a wrong one rejects the whole text.
        // An empty text never clears first, so it is rejected too.
        if (first) {
            if (line != Header)
                return false;
            first = false;
            continue;
        }
        // Blank lines are neither entries nor counted as skipped.
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::size_t at = 0;
        bool ok = true;
        while (ok) {
            const std::size_t tab = line.find('\t', at);
            std::string field;
            // Each tab-separated field is unescaped in turn; the first malformed one ends the
            // split and makes the line bad.
            ok = unescape(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at), field);
            fields.push_back(std::move(field));
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        if (ok && fields.size() == 2 && fields[0] == "folder" && safeAbsolute(fields[1]))
            out.folders.push_back(fields[1]);
        else if (ok && fields.size() == 2 && fields[0] == "file" && safeAbsolute(fields[1]))
            out.files.push_back(fields[1]);
        else if (ok && fields.size() == 4 && fields[0] == "value" && !fields[1].empty() &&
                 fields[1].find_first_of("/\\") == std::string::npos && fields[1] != "." && fields[1] != "..")
            out.values.push_back({fields[1], fields[2], fields[3]});
        else
            ++bad;
    }
    if (skipped)
        *skipped = bad;
    return !first;
}

InstallRecord InstallRecord::within(const std::vector<std::string>& allowedFolders, int* dropped) const {
    InstallRecord kept;
    int outside = 0;
    const auto allowed = [&](const std::string& path) {
        for (const std::string& folder : allowedFolders)
            if (below(path, folder))
                return true;
        ++outside;
        return false;
    };
    // A folder is only ever removed when it is empty, so any folder of the record may stay in it.
    kept.folders = folders;
    // Each file below no allowed folder is dropped and counted by the lambda, while values are
    // kept unchanged.
    for (const std::string& file : files)
        if (allowed(file))
            kept.files.push_back(file);
    kept.values = values;
    if (dropped)
        *dropped = outside;
    return kept;
}

} // namespace corvanta::setup
