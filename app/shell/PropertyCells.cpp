/*
 * Keeps each cell's display state for a property grid on top of storage reached through cellState,
 * storeCellState, cellText and setCellText. Each setter reads the cell's state, changes some
 * fields and stores the whole state back. Rows are read from comma fields, and the first field
 * names the row. mergeRowText compares a text row with the grid and either writes the differences
 * as changed cells or only marks them different. The commit methods write a user's edit and set
 * changed, which also clears different.
 */
#include "shell/PropertyCells.h"

#include "text/AsciiText.h"
#include "text/Numbers.h"
#include "text/ReadStringCtrl.h"

namespace corvanta::shell {

PropertyCells::~PropertyCells() = default;

bool PropertyCells::inRange(int row, int column) const {
    return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
}

// Does nothing for a cell without state, so it only updates cells that already exist. DefaultColor
// is replaced by the grid's default colours as they are at the time of the call.
void PropertyCells::setCellInfo(int row, int column, COLORREF textColor, COLORREF backColor, int kind, bool changed,
                                bool different, bool enabled, bool recheck) {
    if (!cellState(row, column))
        return;
    PropertyCellState state;
    state.textColor = textColor == DefaultColor ? defaultTextColor() : textColor;
    state.backColor = backColor == DefaultColor ? defaultBackColor() : backColor;
    state.kind = kind;
    state.changed = changed;
    state.different = different;
    state.enabled = enabled;
    state.recheck = recheck;
    storeCellState(row, column, state);
}

// A cell without state gives 0xFFFFFF for both text and background.
COLORREF PropertyCells::cellColor(int row, int column, bool background) const {
    const auto state = cellState(row, column);
    if (!state)
        return 0xFFFFFF;
    return background ? state->backColor : state->textColor;
}

// Returns -1 when the cell has no state.
int PropertyCells::cellKind(int row, int column) const {
    const auto state = cellState(row, column);
    return state ? state->kind : -1;
}

bool PropertyCells::changed(int row, int column) const {
    const auto state = cellState(row, column);
    return state && state->changed;
}

bool PropertyCells::different(int row, int column) const {
    const auto state = cellState(row, column);
    return state && state->different;
}

bool PropertyCells::enabled(int row, int column) const {
    const auto state = cellState(row, column);
    return state && state->enabled;
}

bool PropertyCells::recheck(int row, int column) const {
    const auto state = cellState(row, column);
    return state && state->recheck;
}

// Every call clears different, whether on is true or false, so a value just written or reset is no
// longer marked as differing.
bool PropertyCells::setChanged(int row, int column, bool on) {
    auto state = cellState(row, column);
    if (!state)
        return false;
    state->different = false;
    state->changed = on;
    storeCellState(row, column, *state);
    return true;
}

bool PropertyCells::setDifferent(int row, int column, bool on) {
    auto state = cellState(row, column);
    if (!state)
        return false;
    state->different = on;
    storeCellState(row, column, *state);
    return true;
}

bool PropertyCells::setRecheck(int row, int column, bool on) {
    auto state = cellState(row, column);
    if (!state)
        return false;
    state->recheck = on;
    storeCellState(row, column, *state);
    return true;
}

// Compares column 0 without regard to case; the first matching row wins, and -1 means no match.
int PropertyCells::findRow(std::string_view name) const {
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row)
        if (ascii::equalsNoCase(cellText(row, 0), name))
            return row;
    return -1;
}

// Each comma field becomes one cell text, in order. A text that yields no field adds no row and
// returns -1.
int PropertyCells::addRowFromText(std::string_view text) {
    std::vector<std::string> texts;
    std::int32_t position = 0;
    std::string field;
    while (ReadCommaField(text, position, field))
        texts.push_back(field);
    if (texts.empty())
        return -1;
    return appendRow(texts);
}

// The first field names the row, and the fields after it go to columns 1 onward until either the
// fields or the columns run out. Text, colour and spacer cells are skipped, and so are fields
// equal to the cell text apart from case. With update, the field replaces the text and marks the
// cell changed; without it, the cell is only marked different. For example, "Gain,2,x" against a
// row Gain holding 1 and X touches column 1 only.
int PropertyCells::mergeRowText(bool update, std::string_view text) {
    std::int32_t position = 0;
    std::string field;
    if (!ReadCommaField(text, position, field))
        return -1;
    const int row = findRow(field);
    if (row < 0)
        return -1;
    const int columns = columnCount();
    for (int column = 1; column < columns; ++column) {
        if (!ReadCommaField(text, position, field))
            break;
        const int kind = cellKind(row, column);
        if (kind == kinds::Text || kind == kinds::Color || kind == kinds::Spacer)
            continue;
        if (ascii::equalsNoCase(field, cellText(row, column)))
            continue;
        if (update) {
            setCellText(row, column, field);
            setChanged(row, column, true);
        } else {
            setDifferent(row, column, true);
        }
    }
    return row;
}

// Resolves DefaultColor as setCellInfo does and marks a colour cell different when either colour
// differs from the stored one. The call is ignored unless both the given kind and the cell's kind
// are colour.
void PropertyCells::markColorDifferent(int row, int column, COLORREF textColor, COLORREF backColor, int kind) {
    const auto state = cellState(row, column);
    if (!state || kind != kinds::Color || state->kind != kinds::Color)
        return;
    const COLORREF text = textColor == DefaultColor ? defaultTextColor() : textColor;
    const COLORREF back = backColor == DefaultColor ? defaultBackColor() : backColor;
    if (text != state->textColor || back != state->backColor)
        setDifferent(row, column, true);
}

// An unchanged text still commits when the cell is marked different or recheck, so confirming the
// shown value settles the difference.
bool PropertyCells::commitText(int row, int column, const std::string& newText) {
    const auto state = cellState(row, column);
    if (!state)
        return false;
    if (newText == cellText(row, column) && !state->different && !state->recheck)
        return false;
    setCellText(row, column, newText);
    setChanged(row, column, true);
    return true;
}

// The top byte is dropped first. The same colour commits only when the cell is different but not
// changed. The text colour is the background inverted, so 0x102030 gives 0xEFDFCF. The cell ends
// up changed, not different and enabled, and keeps its recheck flag.
bool PropertyCells::commitColor(int row, int column, COLORREF colour) {
    const auto state = cellState(row, column);
    if (!state)
        return false;
    colour &= 0x00FFFFFF;
    const bool resolvesDifference = state->different && !state->changed;
    if (colour == state->backColor && !resolvesDifference)
        return false;
    setCellInfo(row, column, colour ^ 0xFFFFFF, colour, kinds::Color, true, false, true, state->recheck);
    return true;
}

// Splits "name,width" pairs at semicolons and skips empty pairs. The width comes from
// text::leadingInt applied to what follows the comma, and a pair without a comma keeps
// PropertyColumn's default width. For example, "Name,120;;Value" gives Name with 120 and then
// Value.
std::vector<PropertyColumn> PropertyCells::parseColumns(std::string_view text) {
    std::vector<PropertyColumn> columns;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (pair.empty())
            continue;
        const std::size_t comma = pair.find(',');
        PropertyColumn column;
        column.name = std::string(pair.substr(0, comma));
        if (comma != std::string_view::npos)
            column.width = text::leadingInt(pair.substr(comma + 1));
        columns.push_back(std::move(column));
    }
    return columns;
}

// Each comma starts a new entry, so empty entries are kept: "a,,b" gives a, an empty entry and b,
// and a trailing comma adds an empty last entry. Only an empty list gives no entries.
std::vector<std::string> PropertyCells::splitValueList(std::string_view list) {
    std::vector<std::string> entries;
    if (list.empty())
        return entries;
    for (;;) {
        const std::size_t comma = list.find(',');
        entries.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        list = list.substr(comma + 1);
    }
    return entries;
}

} // namespace corvanta::shell
