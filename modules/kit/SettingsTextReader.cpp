#include "SettingsTextReader.h"

#include "text/Numbers.h"

namespace corvanta {

namespace {

constexpr char kLineEnd = '\n';
constexpr std::size_t kCellFields = 6;
constexpr std::size_t kRowFields = 2;

// Appends up to `count` comma fields of the line to the item.
void appendFields(const std::string& line, std::size_t count, SettingsItem& item) {
    std::int32_t position = 0;
    std::string field;
    for (std::size_t n = 0; n < count && ReadCommaField(line, position, field); ++n)
        item.fields.push_back(field);
}

// A cell line: its six fields. A cell text holding "," (the format cannot carry one) spreads over
// more fields; the three number fields after it are the line's last three, so the text is taken
// back whole, for the module to see and refuse it, instead of its first part with its flags
// shifted.
void appendCellFields(const std::string& line, SettingsItem& item) {
    std::vector<std::string> fields;
    std::int32_t position = 0;
    std::string field;
    while (ReadCommaField(line, position, field))
        fields.push_back(field);
    if (fields.size() > kCellFields) {
        const std::size_t textEnd = fields.size() - (kCellFields - 3);
        for (std::size_t i = 3; i < textEnd; ++i)
            fields[2] += ',' + fields[i];
        fields.erase(fields.begin() + 3, fields.begin() + static_cast<std::ptrdiff_t>(textEnd));
    }
    for (std::string& f : fields)
        item.fields.push_back(std::move(f));
}

} // namespace

bool SettingsTextReader::atEnd() const {
    return m_reader.position() < 0 || static_cast<std::size_t>(m_reader.position()) >= m_text.size();
}

bool SettingsTextReader::ReadLine(std::string& line) {
    std::string buffer;
    char previous = '\xFF';
    char ch = 0;
    while (m_reader.ReadChar(m_text, ch)) {
        if (ch == '/' && previous == '/') {
            // A comment: the rest of the line goes, and what came before it on the line too.
            buffer.clear();
            const std::int32_t before = m_reader.position();
            m_reader.ReadToChar(m_text, kLineEnd);
            if (m_reader.position() == before) // no LF: the comment runs to the end of the text
                m_reader.setPosition(static_cast<std::int32_t>(m_text.size()));
            // The next line starts afresh: a "/" at its start is an ordinary character.
            previous = kLineEnd;
            continue;
        }
        previous = ch;
        if (ch == kLineEnd) {
            if (buffer.empty())
                continue;
            line = std::move(buffer);
            return true;
        }
        if (ch != '\0')
            buffer += ch;
    }
    return false;
}

std::string SettingsTextReader::ReadValueLine() {
    return m_reader.ReadToChar(m_text, kLineEnd);
}

void ReadDefaultItemSection(SettingsTextReader& reader, SettingsItem& item) {
    int depth = 0;
    std::string line;
    while (reader.ReadLine(line)) {
        if (line == "{") {
            ++depth;
        } else if (line == "}") {
            if (--depth == 0)
                return;
        } else if (depth == 1 && line == "#SubItem") {
            appendCellFields(reader.ReadValueLine(), item);
        }
    }
}

CellText ReadCellText(std::string_view text, std::string_view head) {
    CellText result;
    SettingsTextReader reader(text);
    int depth = 0;
    std::string line;
    while (reader.ReadLine(line)) {
        if (line == "{") {
            ++depth;
        } else if (line == "}") {
            if (--depth == 0)
                break;
        } else if (depth == 0 && line == head) {
            const std::string count = reader.ReadValueLine();
            if (head == "#CHECK")
                result.checkCount = text::leadingInt(count);
        } else if (depth == 1 && line == "#Item") {
            SettingsItem item;
            appendFields(reader.ReadValueLine(), kRowFields, item);
            ReadDefaultItemSection(reader, item);
            result.items.push_back(std::move(item));
        }
    }
    return result;
}

} // namespace corvanta
