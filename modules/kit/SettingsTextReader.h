#pragma once
#include "SettingsItem.h"

#include "text/ReadStringCtrl.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// Reads a settings text ("#"-tagged, how every module exchanges its settings) line by line with
// the rules every reader and writer of the format keeps:
//   - a line ends at LF; an empty line is skipped; a NUL character is skipped, every other one
//     (CR included) belongs to the line; a last line without LF is no line;
//   - "//" anywhere makes the whole line a comment, text before it included; a single "/" is an
//     ordinary character;
//   - tags, "{" and "}" are whole lines, compared exactly.
// The text is kept by the caller and must outlive the reader. Nothing reads outside it.
class SettingsTextReader {
public:
    explicit SettingsTextReader(std::string_view text) : m_text(text) {}

    // The next line by the rules above; false at the end of the text.
    bool ReadLine(std::string& line);
    // The line right after a tag, as it stands up to its LF (no rule applied: a tag's value is
    // taken whole). Empty, and nothing taken, when no LF follows.
    std::string ReadValueLine();

    bool atEnd() const;

private:
    std::string_view m_text;
    CReadStringCtrl m_reader;
};

// Reads the block that follows an item's row line: its own brace depth from 0, ending when the
// block's "}" brings it back to 0 (or at the end of the text). At depth 1 each "#SubItem" line's
// value line gives up to six comma fields, appended to the item. Other lines are ignored.
void ReadDefaultItemSection(SettingsTextReader& reader, SettingsItem& item);

// A cell text read into its items.
struct CellText {
    // The number on the line after "#CHECK" (the items of a check; 0 when absent or not a number).
    int checkCount = 0;
    // The items of the outermost block, in text order.
    std::vector<SettingsItem> items;
};

// Reads a cell text whose head is `head` ("#DEFAULT" for an apply, "#CHECK" for a check): at
// depth 0 the head takes the next line (the count); "{" and "}" count the depth, and the "}" that
// brings it back to 0 ends the reading, anything after it is ignored; at depth 1 each "#Item"
// takes the next line (row index and column count: its first two comma fields) and reads its
// block (ReadDefaultItemSection) into one item. A line that is not the tag expected at its depth
// is ignored. A text without "{" or without "#Item" gives no items.
CellText ReadCellText(std::string_view text, std::string_view head);

} // namespace corvanta
