#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::shell {

// One line of "DemoFileList.txt": a name shown in the Work Select dialog and a document path.
struct DemoFileEntry {
    std::string name;
    std::string path;
    friend bool operator==(const DemoFileEntry&, const DemoFileEntry&) = default;
};

// Reads the text of a demo list: lines end at '\n' or '\r'; ';' starts a comment up to the next
// '\n'; '"' switches the quoted state and is kept; a blank is kept inside quotes and dropped
// outside; each line is split at its first '=' (name before, path after, possibly empty); lines
// without '=' are skipped. Entries keep the file's order.
std::vector<DemoFileEntry> ParseDemoFileList(std::string_view bytes);

// The demo list beside the program: <program folder>/../share/corvanta/DemoFileList.txt (never
// the current folder).
std::string DefaultDemoFileListPath();

// Reads the list file; false only when it cannot be opened (entries left empty).
bool LoadDemoFileList(const std::string& listPath, std::vector<DemoFileEntry>& entries);

// The file a demo entry names: one pair of enclosing double quotes is taken off, and a relative
// path is taken relative to the folder of the list, not to the current folder.
std::string ResolveDemoPath(const std::string& listPath, const std::string& entryPath);

} // namespace corvanta::shell
