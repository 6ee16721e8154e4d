/*
 * Turns the bytes of a demo list file into name/path entries and resolves an entry's path against
 * the list's own folder. LoadDemoFileList reads the whole file in binary mode and hands it to
 * ParseDemoFileList, so '\r' reaches the parser and is handled there; ResolveDemoPath is applied
 * to an entry's path afterwards.
 */
#include "shell/DemoFileList.h"

#include "shell/ProgramPaths.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvanta::shell {

std::vector<DemoFileEntry> ParseDemoFileList(std::string_view bytes) {
    std::vector<DemoFileEntry> entries;
    std::string kept;
    bool hadContent = false;
    bool quoted = false;
    bool inComment = false;

    // Closes a line: only a line that saw a character and whose kept text holds '=' gives an
    // entry, then the state resets for the next line. Example: `My Demo = "a b.dat"` keeps
    // `MyDemo="a b.dat"`, giving name "MyDemo" and path `"a b.dat"` with its quotes.
    auto endLine = [&] {
        if (hadContent) {
            const std::size_t equals = kept.find('=');
            if (equals != std::string::npos)
                entries.push_back({kept.substr(0, equals), kept.substr(equals + 1)});
        }
        kept.clear();
        hadContent = false;
        quoted = false;
        inComment = false;
    };

    for (char c : bytes) {
        if (inComment) {
            // Inside a comment only '\n' ends the line, so "\r\n" after a comment ends it once.
            if (c == '\n')
                endLine();
            continue;
        }
        if (c == '\n' || c == '\r') {
            // "\r\n" calls this twice; the second call finds hadContent false and adds nothing.
            endLine();
            continue;
        }
        hadContent = true;
        if (c == ';') {
            inComment = true;
        } else if (c == '"') {
            quoted = !quoted;
            kept += c;
        } else if (c == ' ') {
            if (quoted)
                kept += c;
        } else {
            kept += c;
        }
    }
    endLine(); // the last line needs no line end
    return entries;
}

std::string DefaultDemoFileListPath() {
    return shareFilePath("DemoFileList.txt");
}

bool LoadDemoFileList(const std::string& listPath, std::vector<DemoFileEntry>& entries) {
    entries.clear();
    std::ifstream file(listPath, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    entries = ParseDemoFileList(bytes);
    return true;
}

std::string ResolveDemoPath(const std::string& listPath, const std::string& entryPath) {
    std::string path = entryPath;
    // A lone `"` (size 1) is not taken off.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (path.empty())
        return path;
    const std::filesystem::path p(path);
    if (p.is_absolute())
        return path;
    // Example: list /opt/c/share/corvanta/DemoFileList.txt and path ../demos/x.dat give
    // /opt/c/share/demos/x.dat.
    return (std::filesystem::path(listPath).parent_path() / p).lexically_normal().string();
}

} // namespace corvanta::shell
