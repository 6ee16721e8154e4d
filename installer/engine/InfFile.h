#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::setup {

// One line of an INF section: an optional key before '=' and the comma-separated fields after it
// (for a line without '=', the fields of the whole line). Quotes are taken off, "" inside quotes
// is one quote, and %name% outside quotes is replaced from the [Strings] section.
struct InfLine {
    int number = 0; // 1-based line of the file where the entry starts
    bool hasKey = false;
    std::string key;
    std::vector<std::string> fields;

    // The field, or an empty text past the end.
    const std::string& field(std::size_t index) const;
};

struct InfSection {
    std::string name;
    int number = 0; // the line of its (first) header
    std::vector<InfLine> lines;
};

// A problem found in a script, with the line it was found on (0: the whole file).
struct InfError {
    int line = 0;
    std::string message;
    // "Setup.inf line 12: <message>" (or without the line).
    std::string describe(const std::string& fileName) const;
};

// The INF files that the installer reads: a section header in brackets, "key = value, value"
// entries, ';' comments, quoted texts, a '\' at a line's end joining the next line, and %name%
// texts from [Strings]. Section and key names compare without regard to letter case; a section
// named twice is one section. What the script means is read elsewhere (InfScript).
class InfFile {
public:
    static constexpr std::size_t MaxFileBytes = 4 * 1024 * 1024;

    // Null with the reason when the text breaks the syntax: no closing bracket or quote, text
    // after a section header, an entry before the first section, bytes that are not UTF-8, a NUL,
    // an unknown %name%.
    static std::optional<InfFile> parse(std::string_view text, InfError* error = nullptr);
    // The same from a file; a missing, unreadable or too large file is an error of line 0.
    static std::optional<InfFile> load(const std::string& path, InfError* error = nullptr);

    const InfSection* section(std::string_view name) const;
    const std::vector<InfSection>& sections() const { return m_sections; }
    // The fields of the first entry with that key in the section; null when there is none.
    const InfLine* entry(std::string_view section, std::string_view key) const;

    // A script in the style the installer opens: [Version] has Signature "$Windows NT$" or
    // "$Chicago$".
    bool hasSupportedSignature() const;

private:
    std::vector<InfSection> m_sections;
};

} // namespace corvanta::setup
