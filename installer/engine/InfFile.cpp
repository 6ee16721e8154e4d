/*
 * Reads INF-style text into sections of entries in two passes. The first pass splits physical
 * lines, drops ';' comments, joins lines ending in '\' and groups keyed or unkeyed entries under
 * case-insensitively merged section headers, keeping quotes as written. The second pass collects
 * [Strings] into a lowercase name-to-text map, then strips quotes and replaces %name% in the keys
 * and fields of every other section. Any fault stops parsing and is reported through the optional
 * InfError, with 0 for faults of the whole file.
 */
#include "InfFile.h"

#include "text/AsciiText.h"

#include <fstream>
#include <map>

namespace corvanta::setup {

namespace {

// field() returns a reference, so the empty text for an index past the end must outlive every
// call.
const std::string g_empty;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        unsigned min = 0;
        unsigned code = 0;
        // Example: 'é' is C3 A9; C3 matches the two-byte form, code starts at 0x03 and becomes
        // 0x03<<6 | 0x29 = 0xE9, at least 0x80, so it passes. The overlong C0 80 gives code 0 and
        // fails. Continuation bytes 80–BF and bytes from F8 up fail at the final else.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte would sit at i + extra, so that index must be inside the
        // text.
        if (i + static_cast<std::size_t>(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// An entry as it stands in the file, before quotes and %name% texts are resolved.
struct RawLine {
    // number is the first physical line of a joined line; hasKey records an '=' outside quotes.
    int number = 0;
    bool hasKey = false;
    std::string key;
    std::vector<std::string> fields;
};

struct RawSection {
    std::string name;
    int number = 0;
    std::vector<RawLine> lines;
};

// Splits at the separator where it stands outside quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The part after the last separator is always added, so empty text gives one empty part and
    // "a,,b" gives three.
    parts.push_back(text.substr(start));
    return parts;
}

std::size_t findOutsideQuotes(std::string_view text, char wanted) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == wanted && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Takes the quotes off ("" inside quotes is one quote) and replaces %name% outside quotes (%% is
// one '%'). False with the reason for an unknown name or a lone '%'.
bool resolveField(std::string_view raw, const std::map<std::string, std::string>* strings, std::string& out,
                  std::string& reason) {
    out.clear();
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            // Example: "a""b" gives a"b. A '%' inside quotes, or any '%' when strings is null, is
            // copied as it stands.
            if (quoted && i + 1 < raw.size() && raw[i + 1] == '"') {
                out += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == '%' && !quoted && strings) {
            const std::size_t end = raw.find('%', i + 1);
            if (end == std::string_view::npos) {
                reason = "a '%' without its closing '%'";
                return false;
            }
            // Names are lowercased to match the lowercased [Strings] keys, so %App% and %APP% find
            // the same text; an empty name, from %%, gives one '%'.
            const std::string name = ascii::toLower(raw.substr(i + 1, end - i - 1));
            if (name.empty()) {
                out += '%';
            } else {
                const auto found = strings->find(name);
                if (found == strings->end()) {
                    reason = "the text %" + std::string(raw.substr(i + 1, end - i - 1)) + "% is not in [Strings]";
                    return false;
                }
                out += found->second;
            }
            i = end;
        } else {
            out += c;
        }
    }
    return true;
}

// Always false, so callers can report and return in one step; a null error only drops the details.
bool fail(InfError* error, int line, std::string message) {
    if (error) {
        error->line = line;
        error->message = std::move(message);
    }
    return false;
}

} // namespace

const std::string& InfLine::field(std::size_t index) const {
    return index < fields.size() ? fields[index] : g_empty;
}

std::string InfError::describe(const std::string& fileName) const {
    if (line <= 0)
        return fileName + ": " + message;
    return fileName + " line " + std::to_string(line) + ": " + message;
}

std::optional<InfFile> InfFile::parse(std::string_view text, InfError* error) {
    if (text.size() > MaxFileBytes) {
        fail(error, 0, "the file is larger than " + std::to_string(MaxFileBytes) + " bytes");
        return std::nullopt;
    }
    // A UTF-8 byte order mark is dropped before any line is read, so it never counts as text of
    // the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) {
        fail(error, 0, "the file holds a NUL byte");
        return std::nullopt;
    }

    std::vector<RawSection> raw;
    std::string logical;
    int logicalStart = 0;
    int lineNumber = 0;
    std::size_t position = 0;
    // The <= lets a last line without '\n' be read; text ending in '\n' adds one empty line, and
    // empty text gives one.
    while (position <= text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view physical = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!physical.empty() && physical.back() == '\r')
            physical.remove_suffix(1);
        if (!isUtf8(physical)) {
            fail(error, lineNumber, "the line is not UTF-8 text");
            return std::nullopt;
        }
        // The comment goes; a quote must close on its own line.
        bool quoted = false;
        std::size_t cut = physical.size();
        for (std::size_t i = 0; i < physical.size(); ++i) {
            if (physical[i] == '"')
                quoted = !quoted;
            else if (physical[i] == ';' && !quoted) {
                cut = i;
                break;
            }
        }
        // Quotes never span lines, so a quote left open here cannot be closed by a continuation
        // line.
        if (quoted) {
            fail(error, lineNumber, "a quoted text is not closed");
            return std::nullopt;
        }
        std::string_view content = trimBlanks(physical.substr(0, cut));
        // Errors and entries name the first physical line of a joined line.
        if (logical.empty())
            logicalStart = lineNumber;
        if (!content.empty() && content.back() == '\\' && position <= text.size()) {
            content.remove_suffix(1);
            logical.append(content);
            continue;
        }
        logical.append(content);
        const std::string_view line = trimBlanks(logical);
        if (line.empty()) {
            logical.clear();
            continue;
        }
        if (line.front() == '[') {
            // The name ends at the first ']', so "[a]b" is refused as text after the header.
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                fail(error, logicalStart, "a section header without ']'");
                return std::nullopt;
            }
            if (!trimBlanks(line.substr(close + 1)).empty()) {
                fail(error, logicalStart, "text after the section header");
                return std::nullopt;
            }
            const std::string name(trimBlanks(line.substr(1, close - 1)));
            if (name.empty()) {
                fail(error, logicalStart, "a section without a name");
                return std::nullopt;
            }
            // A repeated header moves the earlier section, with its entries and the line of its
            // first header, to the end, because new entries always go to raw.back(). Sections
            // therefore come out in the order of their last header.
            RawSection* existing = nullptr;
            for (RawSection& s : raw)
                if (ascii::equalsNoCase(s.name, name))
                    existing = &s;
            if (!existing) {
                raw.push_back(RawSection{name, logicalStart, {}});
            } else if (&raw.back() != existing) {
                // Entries that follow join the earlier section: move it to the end.
                RawSection moved = std::move(*existing);
                raw.erase(raw.begin() + (existing - raw.data()));
                raw.push_back(std::move(moved));
            }
        } else {
            if (raw.empty()) {
                fail(error, logicalStart, "an entry before the first section");
                return std::nullopt;
            }
            RawLine entry;
            entry.number = logicalStart;
            std::string_view values = line;
            // Only the first '=' outside quotes splits, so later ones stay in the values; without
            // one the whole line is fields and the key stays empty.
            const std::size_t equals = findOutsideQuotes(line, '=');
            if (equals != std::string_view::npos) {
                entry.hasKey = true;
                entry.key = std::string(trimBlanks(line.substr(0, equals)));
                values = line.substr(equals + 1);
            }
            // Fields are trimmed but keep their quotes until the second pass; "key=" gives one
            // empty field.
            for (std::string_view part : splitOutsideQuotes(values, ','))
                entry.fields.emplace_back(trimBlanks(part));
            raw.back().lines.push_back(std::move(entry));
        }
        logical.clear();
    }

    // [Strings] first (its own values take no %name%), then every other section.
    std::map<std::string, std::string> strings;
    std::string reason;
    for (const RawSection& s : raw) {
        if (!ascii::equalsNoCase(s.name, "Strings"))
            continue;
        for (const RawLine& line : s.lines) {
            std::string value;
            // Only the first field is the value; [Strings] values and keys lose their quotes but
            // '%' stays literal. Without a strings map the key's resolve cannot fail, so its
            // result below is not checked.
            if (!line.hasKey || !resolveField(line.fields.empty() ? "" : line.fields.front(), nullptr, value, reason)) {
                fail(error, line.number, line.hasKey ? reason : "a [Strings] entry without a name");
                return std::nullopt;
            }
            std::string key;
            resolveField(line.key, nullptr, key, reason);
            // emplace leaves an existing key alone, so the first of two entries with the same name
            // wins.
            strings.emplace(ascii::toLower(key), value);
        }
    }

    InfFile file;
    for (const RawSection& s : raw) {
        InfSection section{s.name, s.number, {}};
        const bool isStrings = ascii::equalsNoCase(s.name, "Strings");
        for (const RawLine& rawLine : s.lines) {
            InfLine line;
            line.number = rawLine.number;
            line.hasKey = rawLine.hasKey;
            // [Strings] itself is rebuilt without replacement; every other section replaces %name%
            // in its keys as well as its fields.
            if (!resolveField(rawLine.key, isStrings ? nullptr : &strings, line.key, reason)) {
                fail(error, rawLine.number, reason);
                return std::nullopt;
            }
            for (const std::string& field : rawLine.fields) {
                std::string value;
                if (!resolveField(field, isStrings ? nullptr : &strings, value, reason)) {
                    fail(error, rawLine.number, reason);
                    return std::nullopt;
                }
                line.fields.push_back(std::move(value));
            }
            section.lines.push_back(std::move(line));
        }
        file.m_sections.push_back(std::move(section));
    }
    return file;
}

std::optional<InfFile> InfFile::load(const std::string& path, InfError* error) {
    // Binary mode keeps each byte, so '\r' reaches parse, which removes it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, 0, "the file cannot be opened");
        return std::nullopt;
    }
    std::string text;
    char block[65536];
    // The gcount test keeps the last short block, whose read sets eof; the size check runs as the
    // text grows, so reading stops at most one 64 KiB block past the cap.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > MaxFileBytes) {
            fail(error, 0, "the file is larger than " + std::to_string(MaxFileBytes) + " bytes");
            return std::nullopt;
        }
    }
    // Reaching the end sets only eof and fail; bad() marks a real read error.
    if (in.bad()) {
        fail(error, 0, "the file cannot be read");
        return std::nullopt;
    }
    return parse(text, error);
}

const InfSection* InfFile::section(std::string_view name) const {
    for (const InfSection& s : m_sections)
        if (ascii::equalsNoCase(s.name, name))
            return &s;
    return nullptr;
}

const InfLine* InfFile::entry(std::string_view sectionName, std::string_view key) const {
    const InfSection* s = section(sectionName);
    if (!s)
        return nullptr;
    for (const InfLine& line : s->lines)
        if (line.hasKey && ascii::equalsNoCase(line.key, key))
            return &line;
    return nullptr;
}

bool InfFile::hasSupportedSignature() const {
    const InfLine* signature = entry("Version", "Signature");
    // The signature must be a single field equal, ignoring case, to one of the two accepted texts.
    if (!signature || signature->fields.size() != 1)
        return false;
    return ascii::equalsNoCase(signature->fields[0], "$Windows NT$") ||
           ascii::equalsNoCase(signature->fields[0], "$Chicago$");
}

} // namespace corvanta::setup
