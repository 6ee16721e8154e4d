/*
 * Reads module settings texts into the grid's PropertyCells and writes the cells back as texts.
 * TextReader is a small state machine: it follows the brace depth and remembers a tag whose value
 * is the next line, so each line is either a brace, a tag for its depth, or a value. Row tags at
 * depth 2 select or create a row, and the "#Column" lines then set, overwrite or compare that
 * row's cells depending on the update and new-row flags. Writing builds "#Item" blocks of
 * "#SubItem" lines, either for every row or for an edited row and its dependents.
 */
#include "shell/WavePropertyText.h"

#include "kit/SettingsTextReader.h"
#include "text/Numbers.h"
#include "text/ReadStringCtrl.h"

#include <array>

namespace corvanta::shell {

namespace {

// What the line after a tag is taken as.
enum class Pending { None, Count, UpdateCount, ColumnCount, RowText, Column, ValueList, DependentList };

// The state of one text being read.
class TextReader {
public:
    explicit TextReader(PropertyCells& cells) : m_cells(cells) {}

    // Examines one complete line; false once the outermost block has closed.
    bool line(const std::string& text) {
        // A pending tag takes the next line as its value whatever it holds, even a brace; the
        // count values are taken and ignored.
        if (m_pending != Pending::None) {
            const Pending pending = m_pending;
            m_pending = Pending::None;
            value(pending, text);
            return true;
        }
        if (text == "{") {
            ++m_depth;
            return true;
        }
        if (text == "}") {
            // Reading ends at the "}" that closes depth 1; a stray "}" at depth 0 is passed over.
            if (m_depth == 1)
                return false;
            if (m_depth > 0)
                --m_depth;
            return true;
        }
        // A tag is recognised only at its own depth, e.g. "#Column" at depth 1 is ignored; lines
        // below depth 2 are never tags.
        switch (m_depth) {
        case 0:
            if (text == "#DEFAULT")
                m_pending = Pending::Count;
            else if (text == "#UPDATE")
                m_pending = Pending::UpdateCount;
            break;
        case 1:
            if (text == "#Item")
                m_pending = Pending::ColumnCount;
            break;
        case 2:
            if (text == "#ItemName")
                m_pending = Pending::RowText;
            else if (text == "#Column")
                m_pending = Pending::Column;
            else if (text == "#ComboBoxData")
                m_pending = Pending::ValueList;
            else if (text == "#NeedOtherItem")
                m_pending = Pending::DependentList;
            break;
        default:
            break;
        }
        return true;
    }

private:
    void value(Pending pending, const std::string& text) {
        switch (pending) {
        case Pending::UpdateCount:
            // From here to the end of this text every row is treated as an update.
            m_update = true;
            break;
        case Pending::RowText:
            // A row that merges into an existing one is reused; a negative result means a new row
            // is added from the same text.
            m_row = m_cells.mergeRowText(m_update, text);
            m_newRow = m_row < 0;
            if (m_newRow)
                m_row = m_cells.addRowFromText(text);
            break;
        case Pending::Column:
            column(text);
            break;
        case Pending::ValueList:
            // A list is set only on a row this text created or in an update; a later default text
            // does not replace an existing row's lists.
            if (m_row >= 0 && (m_newRow || m_update))
                m_cells.setValueList(m_row, text);
            break;
        case Pending::DependentList:
            if (m_row >= 0 && (m_newRow || m_update))
                m_cells.setDependentList(m_row, text);
            break;
        default:
            break;
        }
    }

    // "column,text colour,background,kind,enabled": a field that is missing (or empty) keeps its
    // value from the text's previous "#Column" line.
    void column(const std::string& text) {
        std::int32_t position = 0;
        std::string field;
        // At most five fields are read; extra fields are left unread.
        for (std::size_t i = 0; i < m_column.size() && ReadCommaField(text, position, field); ++i)
            if (!field.empty())
                m_column[i] = text::leadingInt(field);
        // A "#Column" before any "#ItemName" only updates the remembered fields.
        if (m_row < 0)
            return;
        const int column = m_column[0];
        // The top byte is masked off, e.g. 0x12345678 becomes 0x00345678.
        const COLORREF textColor = static_cast<COLORREF>(m_column[1]) & 0x00FFFFFF;
        const COLORREF backColor = static_cast<COLORREF>(m_column[2]) & 0x00FFFFFF;
        const int kind = m_column[3];
        const bool enabled = m_column[4] != 0;
        if (m_update) {
            const auto state = m_cells.cellState(m_row, column);
            // An update rewrites only cells that already exist and keeps their changed and
            // different flags.
            if (state)
                m_cells.setCellInfo(m_row, column, textColor, backColor, kind, state->changed, state->different,
                                    enabled, false);
        } else if (m_newRow) {
            m_cells.setCellInfo(m_row, column, textColor, backColor, kind, false, false, enabled, false);
        } else {
            // A repeated row from a non-update text only compares colours and kind with the
            // existing cell.
            m_cells.markColorDifferent(m_row, column, textColor, backColor, kind);
        }
    }

    PropertyCells& m_cells;
    int m_depth = 0;
    bool m_update = false;
    Pending m_pending = Pending::None;
    int m_row = -1;
    bool m_newRow = false;
    // Column, text colour, background, kind, enabled. Before the first "#Column" line of a text a
    // cell is editable: modules that write four fields mean their cells to be edited.
    std::array<int, 5> m_column{0, 0, 0xFFFFFF, 0, 1};
};

void appendCell(const PropertyCells& cells, int row, int column, std::string& out) {
    const auto state = cells.cellState(row, column);
    // A cell without state is written with default values and kind -1.
    const PropertyCellState cell = state.value_or(PropertyCellState{});
    out += "#SubItem\n";
    out += text::formatInt(column);
    out += ',';
    // Each cell line is "column,kind,text,background,changed,different", e.g.
    // "1,3,abc,16777215,1,0".
    out += text::formatInt(state ? cell.kind : -1);
    out += ',';
    out += cells.cellText(row, column);
    out += ',';
    // The background is written as a signed 32-bit number.
    out += text::formatInt(static_cast<std::int32_t>(cell.backColor));
    out += ',';
    out += cell.changed ? '1' : '0';
    out += ',';
    out += cell.different ? '1' : '0';
    out += '\n';
}

} // namespace

void WavePropertyText::Read(PropertyCells& cells, std::string_view text) {
    // The format's line rules are the modules' own; a tag's value is the next line read by them.
    TextReader reader(cells);
    SettingsTextReader lines(text);
    std::string line;
    while (lines.ReadLine(line))
        if (!reader.line(line))
            return;
}

void WavePropertyText::appendRow(const PropertyCells& cells, int row, std::string& out) {
    // E.g. row 4 of a three-column grid gives "#Item", "4,3", "{", three "#SubItem" blocks and
    // "}".
    const int columns = cells.columnCount();
    out += "#Item\n";
    out += text::formatInt(row);
    out += ',';
    out += text::formatInt(columns);
    out += "\n{\n";
    for (int column = 0; column < columns; ++column)
        appendCell(cells, row, column, out);
    out += "}\n";
}

std::string WavePropertyText::WriteDefaults(const PropertyCells& cells) {
    const int rows = cells.rowCount();
    std::string out = "#DEFAULT\n";
    // An empty grid gives "#DEFAULT", "0", "{" and "}".
    out += text::formatInt(rows);
    out += "\n{\n";
    for (int row = 0; row < rows; ++row)
        appendRow(cells, row, out);
    out += "}\n";
    return out;
}

std::string WavePropertyText::WriteCheck(const PropertyCells& cells, int row) {
    std::vector<int> rows;
    // E.g. "A\rB\r\rC" adds the rows named A and B (if they exist) and stops at the empty name, so
    // C is never looked up.
    if (const auto names = cells.dependentList(row)) {
        std::string_view list = *names;
        while (!list.empty()) {
            const std::size_t cr = list.find('\r');
            const std::string_view name = list.substr(0, cr);
            if (name.empty())
                break;
            if (const int other = cells.findRow(name); other >= 0)
                rows.push_back(other);
            if (cr == std::string_view::npos)
                break;
            list = list.substr(cr + 1);
        }
    }
    // The edited row always comes last, so the count is always at least 1.
    rows.push_back(row);
    std::string out = "#CHECK\n";
    out += text::formatInt(static_cast<std::int64_t>(rows.size()));
    out += "\n{\n";
    for (const int r : rows)
        appendRow(cells, r, out);
    out += "}\n";
    return out;
}

} // namespace corvanta::shell
