#pragma once
#include "text/ColorRef.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvanta {

// One item of a cell text as the modules read it (the item array): the first two fields of the
// row line (row index, column count), then six fields per "#SubItem" cell (column index, kind,
// cell text, background colour, changed flag, different flag). For the three-column items of the
// family field 4 is the item name, 10 the value, 17 the colour of column 2, and 6 + 6 x c / 7 + 6 x c
// the changed / different flags of column c.
//
// Fields the item does not have read as empty texts (numbers as 0), so a short or broken item
// never reads outside the array.
struct SettingsItem {
    std::vector<std::string> fields;

    const std::string& field(std::size_t index) const;
    // The field read as atoi reads it (0 when it holds no number).
    int number(std::size_t index) const;

    bool empty() const { return fields.empty(); }
    int row() const { return number(0); }
    int columnCount() const { return number(1); }
    const std::string& name() const { return field(4); }
    const std::string& value() const { return field(10); }
    // Column 2's background, masked to 0x00FFFFFF.
    COLORREF color() const;
    bool changed(int column) const;
    bool different(int column) const;
    // A cell of the columns the row line counts (and the item holds) has its changed flag.
    bool anyChanged() const;
    // The result that refuses this item: its row + 1 (never 0, also for a row line that is no row).
    int refusal() const;
    // Column 1 or column 2 was changed and its cells agree: the edit is to be applied.
    bool editAgreed() const;
};

} // namespace corvanta
