#pragma once
#include "shell/PropertyCells.h"

#include <string>
#include <string_view>

namespace corvanta::shell {

// The settings texts of the "Property Setup" page on the grid's side.
//
// Reading turns a module's item-description text ("#DEFAULT" or "#UPDATE") into rows: the first
// text read creates the rows; a later text of another device (or a later item of the same name)
// only marks "Different" where its values or colours disagree; an "#UPDATE" text replaces the
// values it names and marks them "Change", and takes over their colours, kinds and enabled flags.
// Lines follow the format's rules (the module kit's line reader): LF ends a line, empty lines and
// NUL characters are skipped, a "//" makes the whole line a comment, tags are whole lines compared
// exactly; unknown lines are passed over, and reading ends where the outermost block closes.
//
// Writing turns the grid back into a cell text: "#DEFAULT" with every row (the module applies it)
// or "#CHECK" with an edited row and the rows it depends on (the module checks it).
class WavePropertyText {
public:
    // Reads one text into the cells.
    static void Read(PropertyCells& cells, std::string_view text);
    // "#DEFAULT", the row count and every row with all its cells.
    static std::string WriteDefaults(const PropertyCells& cells);
    // "#CHECK", the number of rows, the rows named in the edited row's dependent list (CR between
    // names, an empty name ends the list, unknown names are skipped) and the edited row last.
    static std::string WriteCheck(const PropertyCells& cells, int row);

private:
    static void appendRow(const PropertyCells& cells, int row, std::string& out);
};

} // namespace corvanta::shell
