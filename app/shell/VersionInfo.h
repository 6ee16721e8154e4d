#pragma once
#include <cstdint>
#include <string>
#include <vector>

// File versions of the suite's own files. Each deliverable carries its version, compiled in from
// the project version (FileVersionMarker.cpp.in), in place of a version resource.
namespace corvanta::shell {

// The version text of a file: its four version numbers as "%d.%02d.%02d.%02d" ("1.00.00.00");
// empty when the file cannot be read or carries no version.
std::string ReadFileVersionString(const std::string& path);

// The numbers of a dotted version text: spaces removed, split at every '.', each part read as
// atoi reads it (an empty part between two dots is 0); a last part after the final '.' only when
// it is not empty.
std::vector<std::uint32_t> ParseVersionNumbers(const std::string& text);

// 1 when a is newer than b, -1 when older, 0 when equal: numbers compared pairwise (unsigned)
// over the shorter list; then extra nonzero numbers make the longer one newer.
int CompareVersionStrings(const std::string& a, const std::string& b);

// The files the version list shows: the program folder's executable files and the "*.so"
// libraries of the library folder beside it (../lib), each by name, sorted by name. A file whose
// whole name is ".so", and any other file, gets no row.
struct VersionListFile {
    std::string name;
    std::string path;
};
std::vector<VersionListFile> ListVersionFiles(const std::string& programFolder);

} // namespace corvanta::shell
