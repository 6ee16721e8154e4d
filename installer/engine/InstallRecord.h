#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::setup {

// The record of what an installation made: folders and files (programs, menu and autostart
// entries, the installer's state) and profile values, so that removal takes exactly that away.
// Stored as UTF-8 text, one entry a line:
//
//     Corvanta install record 1
//     folder<TAB>/home/ann/.local/share/Tervalon_TW/Corvanta
//     file<TAB>/home/ann/.local/share/Tervalon_TW/Corvanta/bin/Y_MSO
//     value<TAB>YMSODM<TAB>Settings<TAB>Start
//
// with '\' written "\\", a tab "\t" and a line break "\n" inside the fields.
struct InstallRecord {
    struct ProfileValue {
        std::string program, section, key;
        bool operator==(const ProfileValue&) const = default;
    };
    std::vector<std::string> folders; // in the order they were made
    std::vector<std::string> files;
    std::vector<ProfileValue> values;

    std::string toText() const;
    // Null-free parse: lines it does not understand, and paths that are not absolute or climb with
    // "..", are skipped and counted in `skipped`. False when the first line is not the header.
    static bool fromText(std::string_view text, InstallRecord& out, int* skipped = nullptr);
    // Only the files below one of the folders given (files outside every one are dropped and
    // counted): a record edited by hand cannot make removal delete files elsewhere. Folders stay:
    // removal takes a folder away only when it is empty.
    InstallRecord within(const std::vector<std::string>& allowedFolders, int* dropped = nullptr) const;
    bool operator==(const InstallRecord&) const = default;
};

} // namespace corvanta::setup
