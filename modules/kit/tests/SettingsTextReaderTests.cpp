// The settings-text reader: the line rules, cell texts read into items, and the item array.
#include "kit/SettingsTextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corvanta::CellText;
using corvanta::ReadCellText;
using corvanta::SettingsItem;
using corvanta::SettingsTextReader;

namespace {

std::vector<std::string> linesOf(std::string_view text) {
    SettingsTextReader reader(text);
    std::vector<std::string> lines;
    for (std::string line; reader.ReadLine(line);)
        lines.push_back(line);
    return lines;
}

// One cell of a "#SubItem" line.
std::string cell(int column, int kind, const std::string& text, const std::string& color, int changed, int different) {
    return "#SubItem\n" + std::to_string(column) + "," + std::to_string(kind) + "," + text + "," + color + "," +
           std::to_string(changed) + "," + std::to_string(different) + "\n";
}

} // namespace

TEST(SettingsTextLines, LineRulesTable) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\n\n\nb\n", {"a", "b"}},    // empty lines are skipped
        {"a\nb", {"a"}},               // a last line without LF is no line
        {"a//b\nc\n", {"c"}},          // a comment takes the text before it too
        {"//x\n/y\n", {"/y"}},         // a "/" opening the line after a comment is plain
        {"1/2\n", {"1/2"}},            // a single "/" is an ordinary character
        {"a\n//end", {"a"}},           // a comment running to the end of the text
        {"a\0b\n"s, {"ab"}},           // NUL is skipped
        {"a\r\n", {"a\r"}},            // CR belongs to the line
        {"/\0/x\nz\n"s, {"//x", "z"}}, // a NUL between the slashes: no comment
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.text), c.lines) << c.text;
}

TEST(SettingsTextLines, ATagsValueLineIsTakenWhole) {
    SettingsTextReader reader("#Item\n//not a comment here\n{\n");
    std::string line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(reader.ReadValueLine(), "//not a comment here");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "{");
    EXPECT_EQ(reader.ReadValueLine(), ""); // no LF follows: nothing is taken
    EXPECT_TRUE(reader.atEnd());
}

TEST(SettingsCellText, ReadsEveryItemIntoItsArray) {
    const std::string text = "#DEFAULT\n2\n{\n"
                             "#Item\n0,3\n{\n" +
                             cell(0, 0, "High", "16777215", 0, 0) + cell(1, 2, "31", "16777215", 1, 0) +
                             cell(2, 4, " ", "255", 0, 1) +
                             "}\n"
                             "\n" // an empty line between two items loses nothing
                             "#Item\n7,3,ignored\n{\n" +
                             // A cell text with a "," (the editor writes what was typed): taken whole,
                             // the flags after it in their places.
                             cell(0, 0, "Name", "16777215", 0, 0) + "#SubItem\n1,1,Lo,g,ic,16777215,1,0\n" +
                             "}\n}\n"
                             "#Item\n9,3\n{\n}\n"; // after the list: not read
    const CellText cellText = ReadCellText(text, "#DEFAULT");
    ASSERT_EQ(cellText.items.size(), 2u);
    const std::vector<std::string> first = {"0",  "3",        "0", "0", "High", "16777215", "0", "0",   "1", "2",
                                            "31", "16777215", "1", "0", "2",    "4",        " ", "255", "0", "1"};
    EXPECT_EQ(cellText.items[0].fields, first);
    const std::vector<std::string> second = {"7", "3", "0", "0",      "Name",     "16777215", "0",
                                             "0", "1", "1", "Lo,g,ic", "16777215", "1",        "0"};
    EXPECT_EQ(cellText.items[1].fields, second);
    EXPECT_EQ(cellText.checkCount, 0);
}

TEST(SettingsCellText, OnlyExpectedTagsAtTheirDepthCount) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t items;
        int checkCount;
    };
    const std::string item = "#Item\n0,3\n{\n" + cell(0, 0, "A", "0", 1, 0) + "}\n";
    const Case cases[] = {
        {"no brace", "#DEFAULT\n1\n" + item, 0, 0},
        {"no item", "#DEFAULT\n1\n{\n}\n", 0, 0},
        {"a tag with trailing blanks is no tag", "#DEFAULT\n1\n{\n#Item \n0,3\n{\n}\n}\n", 0, 0},
        {"an item at depth 0", item + "{\n}\n", 0, 0},
        {"a check's count", "#CHECK\n2\n{\n" + item + item + "}\n", 2, 2},
        {"the head's value is taken whole", "#DEFAULT\n{\n" + item + "}\n", 0, 0},
        {"no head", "{\n" + item + "}\n", 1, 0},
        {"a comment line hides an item tag", "#DEFAULT\n1\n{\n#Item//x\n0,3\n{\n}\n" + item + "}\n", 1, 0},
    };
    for (const Case& c : cases) {
        const CellText t = ReadCellText(c.text, c.text.rfind("#CHECK", 0) == 0 ? "#CHECK" : "#DEFAULT");
        EXPECT_EQ(t.items.size(), c.items) << c.what;
        EXPECT_EQ(t.checkCount, c.checkCount) << c.what;
    }
}

TEST(SettingsItemArray, ShortAndBrokenItemsReadAsEmptyFields) {
    SettingsItem item;
    EXPECT_TRUE(item.empty());
    EXPECT_EQ(item.name(), "");
    EXPECT_EQ(item.color(), 0u);
    EXPECT_FALSE(item.anyChanged());

    item.fields = {"4",  "3", "0", "0", "Pen", "16777215", "0", "0",  "1", "2",
                   "12", "0", "0", "0", "2",   "4",        " ", "-1", "1", "0"};
    EXPECT_EQ(item.row(), 4);
    EXPECT_EQ(item.color(), 0xFFFFFFu); // masked to the low 24 bits
    EXPECT_TRUE(item.anyChanged());     // column 2
    EXPECT_TRUE(item.editAgreed());
    EXPECT_EQ(item.refusal(), 5);

    item.fields[1] = "2"; // the row line counts two columns: column 2's flag is not looked at
    EXPECT_FALSE(item.anyChanged());
    item.fields[0] = "-3";
    EXPECT_EQ(item.refusal(), 1); // a refusal is never 0, which would read as success
    item.fields[19] = "1";        // column 2 marked different
    EXPECT_FALSE(item.editAgreed());
}
