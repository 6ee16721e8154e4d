/*
 * Turns one section of a parsed INF script into an InfSectionPlan of file copies, file deletions,
 * profile values, profile removals and INI entries, checking each line as it goes. InfScript::plan
 * walks the section's directives in order and hands each one to a planX helper, which looks up the
 * named list sections and appends to the matching vector of the plan. Every relative path passes
 * through normaliseRelativePath, and file lists take their folder from [DestinationDirs]. The
 * first bad line stops the walk: fail fills the InfError and returns false, and that false is
 * passed straight back up.
 */
#include "InfScript.h"

#include "text/AsciiText.h"
#include "text/Numbers.h"

#include <charconv>

namespace corvanta::setup {

namespace {

// Fills the error and returns false, so a helper can report and stop in one return statement.
bool fail(InfError& error, int line, std::string message) {
    error.line = line;
    error.message = std::move(message);
    return false;
}

// Splits on both '/' and '\' and keeps empty pieces: "a\b/c" gives a, b and c; "a//" gives a and
// two empty levels; an empty text gives one empty level. normaliseRelativePath drops the empty
// ones.
std::vector<std::string> splitLevels(std::string_view text) {
    std::vector<std::string> levels;
    std::string current;
    for (char c : text) {
        if (c == '/' || c == '\\') {
            levels.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    levels.push_back(current);
    return levels;
}

// "0x00010001" or a decimal number.
std::optional<unsigned long> parseFlags(std::string_view text) {
    // An empty field counts as 0, so a missing flags field (field() past the end) reads as flags
    // 0.
    if (text.empty())
        return 0UL;
    unsigned long value = 0;
    int base = 10;
    // Only "0x" or "0X" with at least one character after it switches to base 16; "0x" alone is
    // read as decimal and refused because the 'x' is left over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A sign, an overflow or any trailing text gives null: "12abc" and "-1" are refused, and
    // "0x10001" gives 65537.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The folder of a file list: [DestinationDirs] <list> = 65600[,subfolder], else DefaultDestDir.
bool destinationFolder(const InfFile& file, const std::string& list, int line, std::string& folder, InfError& error) {
    // A list's own [DestinationDirs] entry wins over DefaultDestDir. A missing entry is reported
    // at the caller's line, and a bad one at the entry's own line.
    const InfLine* entry = file.entry("DestinationDirs", list);
    if (!entry)
        entry = file.entry("DestinationDirs", "DefaultDestDir");
    if (!entry)
        return fail(error, line, "[DestinationDirs] names no folder for the list \"" + list + "\"");
    const auto id = parseFlags(entry->field(0));
    if (!id || *id != static_cast<unsigned long>(InfScript::DestinationDirId))
        return fail(error, entry->number,
                    "the directory id \"" + entry->field(0) +
                        "\" is not supported (only 65600, the installation folder)");
    // Takes at most the id and one subfolder; "65600" alone gives an empty folder, which join()
    // then leaves out.
    if (entry->fields.size() > 2)
        return fail(error, entry->number, "a destination takes a directory id and one subfolder");
    std::string reason;
    // allowEmpty is true here, so a blank or "." subfolder means the installation folder itself.
    const auto sub = normaliseRelativePath(entry->field(1), true, &reason);
    if (!sub)
        return fail(error, entry->number, reason);
    folder = *sub;
    return true;
}

// "bin" and "app.dll" give "bin/app.dll"; an empty folder gives "app.dll" with no leading slash.
std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Fills the error when the section is missing but still returns the null pointer, so the caller
// tests it and returns false.
const InfSection* listSection(const InfFile& file, const std::string& name, int line, InfError& error) {
    const InfSection* list = file.section(name);
    if (!list)
        fail(error, line, "the section [" + name + "] is missing");
    return list;
}

bool planCopies(const InfFile& file, const InfLine& directive, InfSectionPlan& out, InfError& error) {
    // Each field of the directive names a file list, and the lists are planned in the order given.
    for (const std::string& list : directive.fields) {
        if (list.empty())
            return fail(error, directive.number, "an empty name in the list of file lists");
        std::string reason;
        if (list.front() == '@') { // one file into the default folder
            std::string folder;
            if (!destinationFolder(file, "DefaultDestDir", directive.number, folder, error))
                return false;
            // The text after '@' serves as both the destination and the source name, each placed
            // below DefaultDestDir's subfolder.
            const auto name = normaliseRelativePath(std::string_view(list).substr(1), false, &reason);
            if (!name)
                return fail(error, directive.number, reason);
            out.copies.push_back({directive.number, join(folder, *name), join(folder, *name)});
            continue;
        }
        const InfSection* files = listSection(file, list, directive.number, error);
        if (!files)
            return false;
        std::string folder;
        // The folder is looked up by the list's name, and a missing entry is reported at the
        // list's header line.
        if (!destinationFolder(file, list, files->number, folder, error))
            return false;
        for (const InfLine& line : files->lines) {
            // A file line is "destination[,source]"; a key or a third field is refused.
            if (line.hasKey || line.fields.size() > 2)
                return fail(error, line.number, "a file line takes a destination name and a source name");
            const auto destination = normaliseRelativePath(line.field(0), false, &reason);
            if (!destination)
                return fail(error, line.number, reason);
            // With no second field the source carries the destination's name. Example: with Bin =
            // 65600,bin, the line "app,app_x86" plans copying bin/app_x86 from the source folder
            // to bin/app below the installation folder.
            std::optional<std::string> source = destination;
            if (!line.field(1).empty()) {
                source = normaliseRelativePath(line.field(1), false, &reason);
                if (!source)
                    return fail(error, line.number, reason);
            }
            out.copies.push_back({line.number, join(folder, *destination), join(folder, *source)});
        }
    }
    return true;
}

bool planDeletes(const InfFile& file, const InfLine& directive, InfSectionPlan& out, InfError& error) {
    // There is no '@' form here: every field must name a section.
    for (const std::string& list : directive.fields) {
        const InfSection* files = listSection(file, list, directive.number, error);
        if (!files)
            return false;
        std::string folder;
        if (!destinationFolder(file, list, files->number, folder, error))
            return false;
        for (const InfLine& line : files->lines) {
            if (line.hasKey || line.fields.size() > 2)
                return fail(error, line.number, "a file line takes a destination name and a source name");
            std::string reason;
            const auto destination = normaliseRelativePath(line.field(0), false, &reason);
            if (!destination)
                return fail(error, line.number, reason);
            // A second field is allowed, but only the first names the file that goes.
            out.deletes.push_back({line.number, join(folder, *destination)});
        }
    }
    return true;
}

// HKCU, "Software\Tervalon_TW\<program>[\<section>]".
bool profileKey(const InfLine& line, std::string& program, std::string& section, InfError& error) {
    // The root compares without regard to letter case, and only the two spellings of the current
    // user's root are accepted.
    if (!ascii::equalsNoCase(line.field(0), "HKCU") && !ascii::equalsNoCase(line.field(0), "HKEY_CURRENT_USER"))
        return fail(error, line.number,
                    "the root \"" + line.field(0) + "\" is not supported (only HKCU, the user's profile)");
    const std::string& key = line.field(1);
    const std::string prefix = "Software\\Tervalon_TW\\";
    // The key needs the fixed prefix (letter case ignored) and at least one character after it.
    if (key.size() <= prefix.size() || !ascii::equalsNoCase(std::string_view(key).substr(0, prefix.size()), prefix))
        return fail(error, line.number, "the key \"" + key + "\" is outside Software\\Tervalon_TW");
    const std::string rest = key.substr(prefix.size());
    // Splits at the first backslash: "<prefix>Y_MSO\Display\Colors" gives program "Y_MSO" and
    // section "Display\Colors". With no backslash, or with only a trailing one, the section is
    // empty.
    const std::size_t slash = rest.find('\\');
    program = rest.substr(0, slash);
    section = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (program.empty())
        return fail(error, line.number, "the key \"" + key + "\" names no program");
    // Only ASCII letters, digits and '_' are accepted, so the program name holds no separator or
    // dot.
    for (char c : program)
        if (!(ascii::isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            return fail(error, line.number, "the program name \"" + program + "\" is not a plain name");
    return true;
}

bool planAddReg(const InfFile& file, const InfLine& directive, InfSectionPlan& out, InfError& error) {
    for (const std::string& list : directive.fields) {
        const InfSection* entries = listSection(file, list, directive.number, error);
        if (!entries)
            return false;
        for (const InfLine& line : entries->lines) {
            InfProfileValue value;
            value.line = line.number;
            // A profile line has exactly five fields: root, key, value name, flags and value.
            if (line.hasKey || line.fields.size() != 5)
                return fail(error, line.number, "a profile line takes a root, a key, a value name, flags and a value");
            if (!profileKey(line, value.program, value.section, error))
                return false;
            // A value needs a section, because it is written into a section of the program's
            // profile.
            if (value.section.empty())
                return fail(error, line.number, "a profile value needs a section below the program's key");
            value.key = line.field(2);
            if (value.key.empty())
                return fail(error, line.number, "a profile value needs a name");
            const auto flags = parseFlags(line.field(3));
            if (!flags)
                return fail(error, line.number, "the flags \"" + line.field(3) + "\" are not a number");
            // Flags 0 and 2 give a text value, and 0x10001 and 0x10003 give a 32-bit integer; any
            // other flags are refused.
            switch (*flags) {
            case 0x00000000:
            case 0x00000002:
                value.text = line.field(4);
                break;
            case 0x00010001:
            case 0x00010003: {
                // The integer is read like the flags, in decimal or 0x hex. Values above
                // 0xFFFFFFFF are refused, and the cast keeps the bits, so "0xFFFFFFFF" is stored
                // as -1.
                const auto number = parseFlags(line.field(4));
                if (!number || *number > 0xFFFFFFFFUL)
                    return fail(error, line.number, "the value \"" + line.field(4) + "\" is not a 32-bit number");
                value.isInteger = true;
                value.number = static_cast<int>(static_cast<std::uint32_t>(*number));
                break;
            }
            default:
                return fail(error, line.number, "the value type " + line.field(3) + " is not supported");
            }
            // Bit 0x2 is set in 2 and in 0x10003, so those two keep a value that is already there.
            value.keepExisting = (*flags & 0x2) != 0;
            out.profileValues.push_back(std::move(value));
        }
    }
    return true;
}

bool planDelReg(const InfFile& file, const InfLine& directive, InfSectionPlan& out, InfError& error) {
    for (const std::string& list : directive.fields) {
        const InfSection* entries = listSection(file, list, directive.number, error);
        if (!entries)
            return false;
        for (const InfLine& line : entries->lines) {
            InfProfileDelete remove;
            remove.line = line.number;
            // Takes two or three fields: root, key and an optional value name.
            if (line.hasKey || line.fields.size() < 2 || line.fields.size() > 3)
                return fail(error, line.number, "a profile removal takes a root, a key and an optional value name");
            if (!profileKey(line, remove.program, remove.section, error))
                return false;
            remove.key = line.field(2);
            // An empty section removes the program's whole profile, so a value name there has no
            // section to belong to and is refused.
            if (remove.section.empty() && !remove.key.empty())
                return fail(error, line.number, "a value name needs a section below the program's key");
            out.profileDeletes.push_back(std::move(remove));
        }
    }
    return true;
}

// ini-file, section, old entry, new entry, flags: "key=value" as the new entry writes it; an old
// entry "key" (or "key=*") without a new one removes it.
bool planUpdateInis(const InfFile& file, const InfLine& directive, InfSectionPlan& out, InfError& error) {
    for (const std::string& list : directive.fields) {
        const InfSection* entries = listSection(file, list, directive.number, error);
        if (!entries)
            return false;
        for (const InfLine& line : entries->lines) {
            // Takes a file, a section, an old entry, a new entry and optional flags; a missing
            // flags field reads as 0 and passes.
            if (line.hasKey || line.fields.size() < 4 || line.fields.size() > 5)
                return fail(error, line.number, "an INI line takes a file, a section, an old and a new entry");
            InfIniEntry entry;
            entry.line = line.number;
            std::string reason;
            const auto path = normaliseRelativePath(line.field(0), false, &reason);
            if (!path)
                return fail(error, line.number, reason);
            entry.file = *path;
            entry.section = line.field(1);
            if (entry.section.empty())
                return fail(error, line.number, "an INI line needs a section");
            const auto flags = parseFlags(line.field(4));
            if (!flags || *flags != 0)
                return fail(error, line.number, "INI flags other than 0 are not supported");
            const std::string& old = line.field(2);
            const std::string& added = line.field(3);
            // When a new entry is given, the old entry is ignored. Example: "Size=640" gives key
            // Size and value 640, "Size=" gives an empty value, and "=640" is refused.
            if (!added.empty()) {
                const std::size_t equals = added.find('=');
                if (equals == std::string::npos || equals == 0)
                    return fail(error, line.number, "the new entry \"" + added + "\" is not key=value");
                entry.key = added.substr(0, equals);
                entry.value = added.substr(equals + 1);
            } else if (!old.empty()) {
                const std::size_t equals = old.find('=');
                entry.key = old.substr(0, equals);
                if (equals != std::string::npos && old.substr(equals + 1) != "*")
                    return fail(error, line.number, "an old entry is removed as \"key\" or \"key=*\"");
                entry.remove = true;
            } else {
                return fail(error, line.number, "an INI line needs an old or a new entry");
            }
            // Catches an old entry of "=*", which would leave the key empty.
            if (entry.key.empty())
                return fail(error, line.number, "an INI entry needs a key");
            out.iniEntries.push_back(std::move(entry));
        }
    }
    return true;
}

} // namespace

std::optional<std::string> normaliseRelativePath(std::string_view text, bool allowEmpty, std::string* reason) {
    // Stores the reason only when the caller passed a place for it.
    const auto refuse = [&](std::string why) -> std::optional<std::string> {
        if (reason)
            *reason = std::move(why);
        return std::nullopt;
    };
    const std::string shown(text);
    // Control characters are checked on the raw text, before any level is dropped.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return refuse("the path \"" + shown + "\" holds a control character");
    // A leading separator or '~' is refused outright; the level loop drops empty levels and would
    // not catch a leading separator.
    if (!text.empty() && (text.front() == '/' || text.front() == '\\' || text.front() == '~'))
        return refuse("the path \"" + shown + "\" is absolute: it leaves the installation folder");
    // A letter followed by ':' names a drive, as in "C:" or "c:tools", even with no separator
    // after it.
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return refuse("the path \"" + shown + "\" names a drive: it leaves the installation folder");
    std::string result;
    // Example: "bin\.\tools//a.dll" gives "bin/tools/a.dll". A ".." level is refused wherever it
    // stands, even in "a/../a", which would stay inside.
    for (const std::string& level : splitLevels(text)) {
        if (level.empty() || level == ".")
            continue;
        if (level == "..")
            return refuse("the path \"" + shown + "\" climbs with \"..\": it leaves its folder");
        if (!result.empty())
            result += '/';
        result += level;
    }
    // With allowEmpty, "", "." and "./" give an empty path, meaning the folder itself.
    if (result.empty() && !allowEmpty)
        return refuse("an empty path");
    return result;
}

bool InfScript::plan(const InfFile& file, std::string_view sectionName, InfSectionPlan& out, InfError& error) {
    // The plan is reset first; on failure it keeps whatever was planned before the bad line.
    out = InfSectionPlan();
    const InfSection* section = file.section(sectionName);
    if (!section)
        return fail(error, 0, "the section [" + std::string(sectionName) + "] is missing");
    // Directives run in the section's order and each one appends to its vector of the plan, so a
    // directive may appear more than once.
    for (const InfLine& directive : section->lines) {
        // Every line of the section must have the form "Directive = list, list".
        if (!directive.hasKey)
            return fail(error, directive.number, "a line without a directive");
        const std::string& name = directive.key;
        bool done = false;
        if (ascii::equalsNoCase(name, "CopyFiles"))
            done = planCopies(file, directive, out, error);
        else if (ascii::equalsNoCase(name, "DelFiles"))
            done = planDeletes(file, directive, out, error);
        else if (ascii::equalsNoCase(name, "AddReg"))
            done = planAddReg(file, directive, out, error);
        else if (ascii::equalsNoCase(name, "DelReg"))
            done = planDelReg(file, directive, out, error);
        else if (ascii::equalsNoCase(name, "UpdateInis"))
            done = planUpdateInis(file, directive, out, error);
        else
            return fail(error, directive.number, "the directive \"" + name + "\" is not supported");
        // The helper that returned false has already filled the error.
        if (!done)
            return false;
    }
    return true;
}

} // namespace corvanta::setup
