#pragma once
#include "InfFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::setup {

// What one install or uninstall section of "Setup.inf" asks for, with every path checked to stay
// inside its folder. Paths are relative, '/'-separated and normalised (no "." or empty levels).
struct InfFileCopy {
    int line = 0;
    std::string destination; // below the installation folder
    std::string source;      // below the source folder
};

struct InfFileDelete {
    int line = 0;
    std::string destination;
};

// A value of a program's profile (in place of a registry value under
// HKCU "Software\Tervalon_TW\<program>\<section>").
struct InfProfileValue {
    int line = 0;
    std::string program; // "Y_MSO": the profile file <program>.ini
    std::string section;
    std::string key;
    bool isInteger = false;
    std::string text;
    int number = 0;
    bool keepExisting = false; // FLG_ADDREG_NOCLOBBER: an existing value stays
};

struct InfProfileDelete {
    int line = 0;
    std::string program;
    std::string section; // empty: the program's whole profile
    std::string key;     // empty: the whole section
};

// An entry of an INI file below the installation folder.
struct InfIniEntry {
    int line = 0;
    std::string file;
    std::string section;
    std::string key;
    std::string value;
    bool remove = false; // the old entry goes, nothing is written
};

struct InfSectionPlan {
    std::vector<InfFileCopy> copies;
    std::vector<InfFileDelete> deletes;
    std::vector<InfProfileValue> profileValues;
    std::vector<InfProfileDelete> profileDeletes;
    std::vector<InfIniEntry> iniEntries;
};

// Reads the installer's subset of INF directives (the installer's README lists it).
class InfScript {
public:
    // The one directory id a script may name: the installation folder.
    static constexpr int DestinationDirId = 65600;
    static constexpr const char* InstallSection = "ProductInstall";
    static constexpr const char* UninstallSection = "MyProgramUninstall";

    // The plan of one section. False with the line and reason for: a missing section, an unknown
    // directive, a file list or profile list that is missing, a file list without a destination
    // folder, a directory id other than 65600, a path that leaves its folder ("..", an absolute
    // path), a profile key outside "Software\Tervalon_TW\<program>", an unknown value type.
    static bool plan(const InfFile& file, std::string_view sectionName, InfSectionPlan& out, InfError& error);
};

// A relative path of a script made safe: '\' and '/' both separate levels, empty and "." levels
// are dropped. Null with the reason for "..", an absolute path ('/' or '~' first, or a drive such
// as "C:"), a control character, or (unless allowEmpty) nothing left.
std::optional<std::string> normaliseRelativePath(std::string_view text, bool allowEmpty, std::string* reason);

} // namespace corvanta::setup
