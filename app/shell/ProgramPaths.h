#pragma once
#include <string>

// Where the program finds its own files: always beside the program (the build tree mirrors the
// install tree), never through a search path or the current folder.
namespace corvanta::shell {

// The folder of the running program (bin/), or the folder set with setProgramDirectory.
std::string programDirectory();
// A program of the suite beside this one (the capture tool, the main program): its full path in
// programDirectory(), so it is never looked up through the search path.
std::string siblingProgramPath(const std::string& name);
// Tests put stand-in programs in a folder of their own; an empty text restores the default.
void setProgramDirectory(const std::string& directory);
// <program folder>/../share/corvanta, or the folder set with setShareDirectory.
std::string shareDirectory();
// A file of the share folder.
std::string shareFilePath(const std::string& name);
// Tests point the share folder elsewhere; an empty text restores the default.
void setShareDirectory(const std::string& directory);

} // namespace corvanta::shell
