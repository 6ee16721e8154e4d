// The property grid's rules and the "Property Setup" texts, without a window.
#include "shell/PropertyCells.h"
#include "shell/PropertySetupSession.h"
#include "shell/WavePropertyText.h"

#include "Mutator.h"
#include "PropertyTable.h"
#include "TextDevices.h"

#include <gtest/gtest.h>

using namespace corvanta::shell;

namespace {

// A module's item-description text as the mixed-signal module writes it: a pen, a yes/no item, a
// colour item, a probe with a choice list and a cursor voltage that is checked with two others.
const char* const kDefaults = "#DEFAULT\n"
                              "10\n"
                              "{\n"
                              "#Item\n3\n{\n"
                              "#ItemName\nHigh line,26,    \n"
                              "#Column\n0,0,16777215,0,1\n"
                              "#Column\n1,0,16777215,2,1\n"
                              "#Column\n2,0,255,4,1\n"
                              "#ComboBoxData\n1,26,31,37\n"
                              "}\n"
                              "#Item\n3\n{\n"
                              "#ItemName\nFill bus,Yes,    \n"
                              "#Column\n0,0,16777215,0,1\n"
                              "#Column\n1,0,16777215,3,1\n"
                              "#Column\n2,0,16777215,-1,1\n"
                              "#ComboBoxData\nYes,No\n"
                              "}\n"
                              "#Item\n3\n{\n"
                              "#ItemName\nText colour, ,    \n"
                              "#Column\n0,0,16777215,0,1\n"
                              "#Column\n1,0,16777215,-1,1\n"
                              "#Column\n2,0,65280,4,1\n"
                              "}\n"
                              "#Item\n3\n{\n"
                              "#ItemName\nProbe,x10,    \n"
                              "#Column\n0,0,16777215,0,1\n"
                              "#Column\n1,0,16777215,5,1\n"
                              "#Column\n2,0,16777215,-1,1\n"
                              "#ComboBoxData\nx1,x10,x100,x1000\n"
                              "}\n"
                              "#Item\n3\n{\n"
                              "#ItemName\nVolts/div,1 V,    \n"
                              "#Column\n0,0,16777215,0,1\n"
                              "#Column\n1,0,16777215,5,1\n"
                              "#Column\n2,0,16777215,-1,1\n"
                              "#ComboBoxData\n5 V,2 V,1 V\n"
                              "}\n"
                              "#Item\n3\n{\n"
                              "#ItemName\nTrigger cursor,0.500000,    \n"
                              "#Column\n0,0,16777215,0,1\n"
                              "#Column\n1,0,16777215,1,1\n"
                              "#Column\n2,0,16777215,-1,1\n"
                              "#NeedOtherItem\nProbe\rVolts/div\rNo such item\n"
                              "}\n"
                              "}\n";

// The values follow the order of the items in kDefaults, because reading appends rows in text
// order; tests also use them plus one where a device answers with a row number counted from 1.
enum Row { HighLine, FillBus, TextColour, Probe, VoltsPerDiv, TriggerCursor };

// An empty line before a tag, comment lines (also "//" after text), a tag with trailing characters
// or a CR, and text after the outermost block.
const char* const kLineRules = "\n#DEFAULT\n10\n// a comment\n{\n\n#Item\n3\n{\n"
                               "#ItemName\nA,1,    \n"
                               "#Column\n1,0,16777215,1,1\n"
                               "#ItemName \nB,2\n"
                               "#Column\r\n1,0,16777215,1,0\n"
                               "note // #Column\n"
                               "}\n"
                               "#Item\n3\n{\n#ItemName\nC,3\n}\n"
                               "}\n"
                               "#Item\n3\n{\n#ItemName\nD,4\n}\n";

// Each call builds a fresh table, so a test that changes marks never sees marks left by another;
// the result has six rows and no changed or different cell.
PropertyTable readDefaults() {
    PropertyTable table;
    WavePropertyText::Read(table, kDefaults);
    return table;
}

// parseColumns splits on ';' into name and width pairs. Each case pins one rule: a trailing ';'
// yields no empty column, a pair without a width gets 0, "80px" yields 80 because only the leading
// digits count, and empty text gives no columns.
TEST(PropertyColumns, NameWidthPairsBecomeColumns) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> columns;
    };
    const Case cases[] = {
        {"Item,300;Pixel/Value,100;Color,100", {{"Item", 300}, {"Pixel/Value", 100}, {"Color", 100}}},
        {"Item,180;Value,120;", {{"Item", 180}, {"Value", 120}}}, // a closing ';' adds nothing
        {"Name;Value,80px", {{"Name", 0}, {"Value", 80}}},        // no width: 0; the width is read as atoi
        {"", {}},
    };
    for (const Case& c : cases) {
        // The size check is ASSERT so that a wrong count stops this test before the loop indexes
        // past the shorter vector.
        const auto columns = PropertyCells::parseColumns(c.text);
        ASSERT_EQ(columns.size(), c.columns.size()) << c.text;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, c.columns[i].first) << c.text;
            EXPECT_EQ(columns[i].width, c.columns[i].second) << c.text;
        }
    }
    // Unlike parseColumns, splitValueList keeps empty fields, both between commas and after a
    // trailing comma; only a wholly empty string gives an empty list.
    EXPECT_EQ(PropertyCells::splitValueList("nS,uS,,S"), (std::vector<std::string>{"nS", "uS", "", "S"}));
    EXPECT_EQ(PropertyCells::splitValueList("1,"), (std::vector<std::string>{"1", ""}));
    EXPECT_TRUE(PropertyCells::splitValueList("").empty());
}

// addRowFromText returns the new row's index, or -1 for empty text. A row starts with three cells:
// missing fields read as empty and fields beyond the third are dropped.
TEST(PropertyRows, RowsFromCommaTexts) {
    PropertyTable table;
    EXPECT_EQ(table.addRowFromText("A,1"), 0);
    EXPECT_EQ(table.cellText(0, 1), "1");
    EXPECT_EQ(table.cellText(0, 2), ""); // no third field: an empty cell
    EXPECT_EQ(table.addRowFromText(""), -1);
    EXPECT_EQ(table.addRowFromText("B,2,3,4"), 1); // fields beyond the columns are dropped
    EXPECT_EQ(table.cellText(1, 2), "3");
    // findRow matches the first cell ignoring case, so "b" finds the row named "B"; an unknown
    // name gives -1.
    EXPECT_EQ(table.findRow("b"), 1);
    EXPECT_EQ(table.findRow("C"), -1);
}

// Every accessor checks both indices. Reads outside the table return neutral values (colour
// 0xFFFFFF, kind -1, every flag false), and setters return false without changing anything.
TEST(PropertyRows, OutOfRangeCellsReadNeutralAndRefuseChanges) {
    PropertyTable table;
    table.addRowFromText("A,1,2");
    // The four probes are a negative row, the row just past the only row, the column just past the
    // last of three, and a negative column.
    for (auto [row, column] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, 3}, std::pair{0, -1}}) {
        EXPECT_EQ(table.cellColor(row, column, true), 0xFFFFFFu);
        EXPECT_EQ(table.cellKind(row, column), -1);
        EXPECT_FALSE(table.changed(row, column) || table.different(row, column) || table.enabled(row, column) ||
                     table.recheck(row, column));
        EXPECT_FALSE(table.setChanged(row, column, true));
        EXPECT_FALSE(table.setDifferent(row, column, true));
        EXPECT_FALSE(table.setRecheck(row, column, true));
        table.setCellInfo(row, column, 1, 2, 3, true, true, true, true); // ignored
    }
    table.setCellInfo(0, 1, PropertyCells::DefaultColor, 0x123456, 1, false, true, true, false);
    EXPECT_EQ(table.cellColor(0, 1, false), table.defaultTextColor());
    EXPECT_EQ(table.cellColor(0, 1, true), 0x123456u);
    ASSERT_TRUE(table.different(0, 1));
    // setChanged clears "different", so a cell never carries both marks after an edit.
    table.setChanged(0, 1, true); // a change resolves "Different"
    EXPECT_TRUE(table.changed(0, 1));
    EXPECT_FALSE(table.different(0, 1));
}

// mergeRowText finds the row by its first field, ignoring case. It compares only the editable
// value cell, so name, spacer (kind -1) and colour cells are never marked. Without update, a
// differing value is marked "different" and the old text stays. With update, the text is replaced
// and marked "changed". Fields that run out leave their cells untouched.
TEST(PropertyRows, MergingComparesEditableCellsOnly) {
    struct Case {
        const char* name;
        bool update;
        const char* text;
        int row;
        std::string value;  // column 1 afterwards
        bool changed;       // column 1
        bool different;     // column 1
        bool colourTouched; // column 2 (a colour cell) got a mark
    };
    // In "other value" the trailing comma gives an empty third field; the colour cell still gets
    // no mark, because it is never compared.
    const Case cases[] = {
        {"same value, other case", false, "high LINE,26", HighLine, "26", false, false, false},
        {"other value", false, "High line,31,", HighLine, "26", false, true, false},
        {"other value, update", true, "High line,31", HighLine, "31", true, false, false},
        {"the colour column is never compared", false, "High line,26,9999", HighLine, "26", false, false, false},
        {"spacer and name cells are never compared", false, "Text colour,x,y", TextColour, " ", false, false, false},
        {"no row of that name", false, "Nothing,1", -1, "", false, false, false},
        {"fields run out", true, "Probe", Probe, "x10", false, false, false},
    };
    for (const Case& c : cases) {
        // A fresh table per case keeps one case's marks from leaking into the next.
        PropertyTable table = readDefaults();
        EXPECT_EQ(table.mergeRowText(c.update, c.text), c.row) << c.name;
        if (c.row < 0)
            continue;
        EXPECT_EQ(table.cellText(c.row, 1), c.value) << c.name;
        EXPECT_EQ(table.changed(c.row, 1), c.changed) << c.name;
        EXPECT_EQ(table.different(c.row, 1), c.different) << c.name;
        // The colour column is checked for either mark, since a merge must not touch it in any
        // way.
        EXPECT_EQ(table.changed(c.row, 2) || table.different(c.row, 2), c.colourTouched) << c.name;
    }
}

// markColorDifferent takes row, column, text colour, background colour and kind. It marks only
// when the stored cell is a colour cell (kind 4 here), the given kind is also 4 and a colour
// differs. HighLine's column 2 holds text colour 0 and background 255 from "2,0,255,4,1".
TEST(PropertyRows, ColourDifferencesCountOnlyForColourCells) {
    PropertyTable table = readDefaults();
    table.markColorDifferent(HighLine, 2, 0, 255, 4); // the same colours
    EXPECT_FALSE(table.different(HighLine, 2));
    // The background differs but kind 5 is given, so the values are not compared as colours and no
    // mark is set.
    table.markColorDifferent(HighLine, 2, 0, 254, 5); // not given as a colour
    EXPECT_FALSE(table.different(HighLine, 2));
    table.markColorDifferent(HighLine, 1, 0, 254, 4); // not a colour cell
    EXPECT_FALSE(table.different(HighLine, 1));
    // DefaultColor counts as the default text colour 0, which equals the stored 0. With background
    // 255 also equal, no mark is set.
    table.markColorDifferent(HighLine, 2, PropertyCells::DefaultColor, 255, 4); // default text colour is 0
    EXPECT_FALSE(table.different(HighLine, 2));
    table.markColorDifferent(HighLine, 2, 0, 0x00FF00, 4);
    EXPECT_TRUE(table.different(HighLine, 2));
}

// commitText returns true when the edit must be reported. That means a new text, a cell marked
// "different", or a cell marked for recheck. The same text on an unmarked cell returns false and
// sets no "changed" mark.
TEST(PropertyRows, EditEndsReportNewTextsDifferencesAndRechecks) {
    PropertyTable table = readDefaults();
    EXPECT_FALSE(table.commitText(TriggerCursor, 1, "0.500000")); // unchanged: nothing to report
    EXPECT_FALSE(table.changed(TriggerCursor, 1));
    EXPECT_TRUE(table.commitText(TriggerCursor, 1, "0.7"));
    EXPECT_EQ(table.cellText(TriggerCursor, 1), "0.7");
    EXPECT_TRUE(table.changed(TriggerCursor, 1));

    // Committing the shown text on a "different" cell clears that mark and sets "changed", so the
    // single shown value is sent to every device.
    table.setDifferent(Probe, 1, true); // devices disagree: taking the shown value resolves it
    EXPECT_TRUE(table.commitText(Probe, 1, "x10"));
    EXPECT_FALSE(table.different(Probe, 1));
    EXPECT_TRUE(table.changed(Probe, 1));

    // The recheck mark alone makes an unchanged text reportable, so a value the module refused can
    // be sent to it again.
    table.setRecheck(VoltsPerDiv, 1, true); // a refused value entered again is checked again
    EXPECT_TRUE(table.commitText(VoltsPerDiv, 1, "1 V"));
    // An out-of-range row is refused like every other accessor.
    EXPECT_FALSE(table.commitText(99, 1, "x"));
}

// commitColor follows the same rule as commitText. Setting a colour equal to the stored one
// reports nothing unless the cell was marked "different".
TEST(PropertyRows, TheSameColourOnlyResolvesADifference) {
    PropertyTable table = readDefaults();
    EXPECT_FALSE(table.commitColor(HighLine, 2, 255));
    EXPECT_FALSE(table.changed(HighLine, 2));

    EXPECT_TRUE(table.commitColor(HighLine, 2, 0x00FF00));
    EXPECT_EQ(table.cellColor(HighLine, 2, true), 0x00FF00u);
    // The text colour becomes the complement of the background within 24 bits: 0x00FF00 gives
    // 0xFF00FF.
    EXPECT_EQ(table.cellColor(HighLine, 2, false), 0xFF00FFu); // the inverse, readable on the colour
    EXPECT_TRUE(table.changed(HighLine, 2));

    // 65280 equals TextColour's stored background, so only the "different" mark makes this commit
    // reportable.
    table.setDifferent(TextColour, 2, true);
    EXPECT_TRUE(table.commitColor(TextColour, 2, 65280));
    EXPECT_FALSE(table.different(TextColour, 2));
    EXPECT_TRUE(table.changed(TextColour, 2));
}

// Read turns each #ItemName into cell texts kept untrimmed (column 2 stays four spaces). Each
// #Column sets kind and colours, #ComboBoxData is kept verbatim as the value list, and
// #NeedOtherItem is kept with its CR separators. An item without one of these lists reads as
// nullopt.
TEST(PropertySetupText, DefaultsBecomeTypedRows) {
    const PropertyTable table = readDefaults();
    ASSERT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.cellText(HighLine, 0), "High line");
    EXPECT_EQ(table.cellText(HighLine, 2), "    ");
    EXPECT_EQ(table.cellKind(HighLine, 1), 2);
    EXPECT_EQ(table.cellKind(HighLine, 2), 4);
    EXPECT_EQ(table.cellColor(HighLine, 2, true), 255u);
    EXPECT_EQ(table.cellKind(FillBus, 2), -1);
    EXPECT_EQ(table.valueList(FillBus), "Yes,No");
    EXPECT_EQ(table.valueList(TextColour), std::nullopt);
    EXPECT_EQ(table.dependentList(TriggerCursor), "Probe\rVolts/div\rNo such item");
    // Each #Column line ends in 1 and reading a first text sets no marks, so every cell starts
    // enabled and unmarked.
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < 3; ++column) {
            EXPECT_TRUE(table.enabled(row, column));
            EXPECT_FALSE(table.changed(row, column) || table.different(row, column));
        }
}

// From kLineRules only A and C become rows. "#ItemName " and "#Column\r" are not tags, so B's
// fields and the disabling column line after them are passed over, which keeps A's column 1
// enabled with kind 1. Item D lies after the outermost block and is ignored.
TEST(PropertySetupText, LineRulesOfTheFormat) {
    // An empty line before a tag, comment lines (also "//" after text), a tag with trailing
    // characters or a CR (not a tag, and its value line is passed over), and text after the
    // outermost block.
    PropertyTable table;
    WavePropertyText::Read(table, kLineRules);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cellText(0, 0), "A");
    EXPECT_EQ(table.cellKind(0, 1), 1);
    EXPECT_TRUE(table.enabled(0, 1));
    EXPECT_EQ(table.cellText(1, 0), "C");
}

// Each #Column field left out takes its value from the previous #Column line read, even one in an
// earlier item. That is why B's four-field line inherits "disabled" from A's last line, and
// "#Column\n2" keeps kind 5 and "disabled".
TEST(PropertySetupText, MissingColumnFieldsKeepThoseOfThePreviousLine) {
    const char* text = "#DEFAULT\n10\n{\n#Item\n3\n{\n"
                       "#ItemName\nA,1,    \n"
                       "#Column\n0,0,16777215,0\n"    // four fields first: editable
                       "#Column\n1,255,65535,1\n"     // four fields: still editable
                       "#Column\n2,0,16777215,-1,0\n" // five: disabled
                       "}\n#Item\n3\n{\n"
                       "#ItemName\nB,2,    \n"
                       "#Column\n1,0,16777215,5\n" // four: keeps "disabled"
                       "#Column\n2\n"              // only the column: everything else kept
                       "}\n}\n";
    PropertyTable table;
    WavePropertyText::Read(table, text);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_TRUE(table.enabled(0, 0));
    EXPECT_TRUE(table.enabled(0, 1));
    // The second and third #Column fields are the text and background colours: "1,255,65535,1"
    // gives 255 and 65535.
    EXPECT_EQ(table.cellColor(0, 1, false), 255u);
    EXPECT_EQ(table.cellColor(0, 1, true), 65535u);
    EXPECT_FALSE(table.enabled(0, 2));
    EXPECT_FALSE(table.enabled(1, 1));
    EXPECT_EQ(table.cellKind(1, 1), 5);
    EXPECT_EQ(table.cellKind(1, 2), 5);
    EXPECT_FALSE(table.enabled(1, 2));
    // B's column 0 has no #Column line, so it keeps a new row's default of enabled.
    EXPECT_TRUE(table.enabled(1, 0)); // never given by B's text: the fresh row's default
}

// Reading into a table that already has rows compares matching items instead of replacing them.
// Differing values and colours are marked "different" while the first text's values, kinds, flags
// and lists stay. An item not present yet is appended as a new row.
TEST(PropertySetupText, ALaterTextMarksDifferencesAndKeepsTheFirstRows) {
    PropertyTable table = readDefaults();
    // The same items from a second device: another pen width, another text colour, the same probe
    // with other choices and another dependent list, and an item the first device did not have.
    const char* second = "#DEFAULT\n10\n{\n"
                         "#Item\n3\n{\n#ItemName\nHigh line,31,    \n"
                         "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,2,1\n#Column\n2,0,255,4,1\n}\n"
                         "#Item\n3\n{\n#ItemName\nText colour, ,    \n"
                         "#Column\n1,0,16777215,-1,1\n#Column\n2,0,128,4,1\n}\n"
                         "#Item\n3\n{\n#ItemName\nProbe,x10,    \n#Column\n1,0,16777215,5,0\n"
                         "#ComboBoxData\nx1\n#NeedOtherItem\nFill bus\n}\n"
                         "#Item\n3\n{\n#ItemName\nExtra,1,    \n#Column\n1,0,16777215,1,1\n}\n"
                         "}\n";
    WavePropertyText::Read(table, second);
    ASSERT_EQ(table.rowCount(), 7);
    // 31 differs from 26, so the cell is marked and still shows the first device's 26.
    EXPECT_TRUE(table.different(HighLine, 1));
    EXPECT_EQ(table.cellText(HighLine, 1), "26");
    EXPECT_FALSE(table.different(HighLine, 2)); // same colour
    // TextColour's background 128 differs from the stored 65280 on a colour cell, so it is marked
    // while the stored colour is kept.
    EXPECT_TRUE(table.different(TextColour, 2));
    EXPECT_EQ(table.cellColor(TextColour, 2, true), 65280u); // the first device's colour stays
    EXPECT_FALSE(table.different(Probe, 1));
    // The second text's "5,0" column line would disable Probe's value cell, but kinds and flags of
    // existing rows are not changed.
    EXPECT_TRUE(table.enabled(Probe, 1)); // an existing row keeps its kinds and flags
    EXPECT_EQ(table.valueList(Probe), "x1,x10,x100,x1000");
    // Probe had no dependent list in the first text, and the second text's list is not taken over.
    EXPECT_EQ(table.dependentList(Probe), std::nullopt);
    EXPECT_EQ(table.cellText(6, 0), "Extra");
    for (int row : {FillBus, VoltsPerDiv, TriggerCursor})
        for (int column = 0; column < 3; ++column)
            EXPECT_FALSE(table.different(row, column) || table.changed(row, column));
}

// A #UPDATE text rewrites the named row. A new text is marked "changed" and the recheck mark is
// cleared. Enabled state, colours, kind and value list come from the update.
TEST(PropertySetupText, AnUpdateReplacesTheRowsItNames) {
    PropertyTable table = readDefaults();
    table.setRecheck(VoltsPerDiv, 1, true);
    table.setChanged(Probe, 1, true);
    const char* update = "#UPDATE\n10\n{\n#Item\n3\n{\n"
                         "#ItemName\nVolts/div,50 V,    \n"
                         "#Column\n0,0,16777215,0,1\n"
                         "#Column\n1,0,12632256,5,0\n"
                         "#Column\n2,0,16777215,-1,1\n"
                         "#ComboBoxData\n500 V,200 V,100 V,50 V\n"
                         "}\n}\n";
    WavePropertyText::Read(table, update);
    ASSERT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.cellText(VoltsPerDiv, 1), "50 V");
    EXPECT_TRUE(table.changed(VoltsPerDiv, 1));
    EXPECT_FALSE(table.recheck(VoltsPerDiv, 1));
    EXPECT_FALSE(table.enabled(VoltsPerDiv, 1));
    EXPECT_EQ(table.cellColor(VoltsPerDiv, 1, true), 12632256u);
    EXPECT_EQ(table.valueList(VoltsPerDiv), "500 V,200 V,100 V,50 V");
    // Other rows keep what they had, no more and no less.
    EXPECT_TRUE(table.changed(Probe, 1));
    // Column 0 and column 2 keep their texts in the update, so only the value cell gets a
    // "changed" mark.
    EXPECT_FALSE(table.changed(VoltsPerDiv, 0) || table.changed(VoltsPerDiv, 2));
    for (int row : {HighLine, FillBus, TextColour, TriggerCursor})
        for (int column = 0; column < 3; ++column)
            EXPECT_FALSE(table.different(row, column) || table.changed(row, column));
}

// Each row is built by hand so the written texts can be checked field by field. Each #Item line is
// the row index and 3. Each #SubItem line is column, kind, text, background colour, changed flag
// and different flag. For example, row 0's column 1 (kind 5, changed) writes
// "1,5,x10,16777215,1,0".
TEST(PropertySetupText, TheGridGoesBackAsCellTexts) {
    PropertyTable table(3);
    table.addRowFromText("Probe,x10,    ");
    table.setCellInfo(0, 1, 0, 0xFFFFFF, 5, true, false, true, false);
    table.setDependentList(0, "Probe");
    table.addRowFromText("Colour, ,    ");
    table.setCellInfo(1, 1, 0, 0xFFFFFF, -1, false, false, true, false);
    // The colour cell's background 255 is written, not its text colour; the "different" flag
    // appears as the last field.
    table.setCellInfo(1, 2, 0xFFFF00, 255, 4, false, true, true, false);
    table.addRowFromText("Cursor,0.5");
    table.setCellInfo(2, 1, 0, 0xFFFFFF, 1, true, false, true, false);
    // Tracing WriteCheck(table, 2): Colour is found, None matches no row and is skipped, probe
    // matches Probe ignoring case, and the empty entry ends the list before Cursor. Cursor is then
    // written once as the edited row, for a count of 3.
    table.setDependentList(2, "Colour\rNone\rprobe\r\rCursor");

    const std::string probe = "#Item\n0,3\n{\n"
                              "#SubItem\n0,0,Probe,16777215,0,0\n"
                              "#SubItem\n1,5,x10,16777215,1,0\n"
                              "#SubItem\n2,0,    ,16777215,0,0\n"
                              "}\n";
    const std::string colour = "#Item\n1,3\n{\n"
                               "#SubItem\n0,0,Colour,16777215,0,0\n"
                               "#SubItem\n1,-1, ,16777215,0,0\n"
                               "#SubItem\n2,4,    ,255,0,1\n"
                               "}\n";
    const std::string cursor = "#Item\n2,3\n{\n"
                               "#SubItem\n0,0,Cursor,16777215,0,0\n"
                               "#SubItem\n1,1,0.5,16777215,1,0\n"
                               "#SubItem\n2,0,,16777215,0,0\n"
                               "}\n";
    // Cells never given info write kind 0 and background 16777215. Cursor's missing third field is
    // written as an empty text.
    EXPECT_EQ(WavePropertyText::WriteDefaults(table), "#DEFAULT\n3\n{\n" + probe + colour + cursor + "}\n");
    // The dependent rows first, in the list's order (names ignore case; an unknown one is skipped,
    // an empty one ends the list), the edited row last.
    EXPECT_EQ(WavePropertyText::WriteCheck(table, 2), "#CHECK\n3\n{\n" + colour + probe + cursor + "}\n");
    // Row 1 has no dependent list, so its check holds only itself.
    EXPECT_EQ(WavePropertyText::WriteCheck(table, 1), "#CHECK\n1\n{\n" + colour + "}\n");
}

// Each mutated text is read twice into the same table, so the second read runs the merge path over
// rows the first read created. Every row is then written as a check, and the default text must
// still start with its header.
TEST(PropertySetupText, MutatedTextsNeverBreakTheGrid) {
    // Seeded mutations of a real text: the grid stays consistent whatever the text holds.
    const std::uint32_t seed = corvanta::testing::mutationSeed(20);
    // The seed is attached to every failure so the failing round can be replayed.
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, {"#DEFAULT\n", "#UPDATE\n", "#Item\n", "#ItemName\n", "#Column\n",
                                              "#ComboBoxData\n", "#NeedOtherItem\n", "{\n", "}\n", "//", ",", "-"});
    const std::string corpus[] = {kDefaults, kLineRules};
    const int rounds = corvanta::testing::mutationCount(2000);
    for (int round = 0; round < rounds; ++round) {
        // Even rounds mutate kDefaults and odd rounds mutate kLineRules.
        const std::string text = mutator.mutate(corpus[round % 2], 12);
        PropertyTable table;
        WavePropertyText::Read(table, text);
        WavePropertyText::Read(table, text);
        for (int row = 0; row < table.rowCount(); ++row)
            WavePropertyText::WriteCheck(table, row);
        const std::string written = WavePropertyText::WriteDefaults(table);
        // rfind at position 0 tests only whether the text starts with "#DEFAULT\n".
        ASSERT_EQ(written.rfind("#DEFAULT\n", 0), 0u) << corvanta::testing::escaped(text);
    }
}

// Builds a two-row default text in which only the pen width and the colour background vary, so two
// devices can disagree on exactly those cells.
std::string selectedText(const char* width, int colour) {
    return std::string("#DEFAULT\n10\n{\n#Item\n3\n{\n#ItemName\nHigh line,") + width +
           ",    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,2,1\n#Column\n2,0," + std::to_string(colour) +
           ",4,1\n#ComboBoxData\n1,26,31\n}\n#Item\n3\n{\n#ItemName\nRow height,30,    \n"
           "#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,1,1\n#Column\n2,0,16777215,-1,1\n}\n}\n";
}

// TextDevices records every call: Load asks all three devices and fills panes. The empty third
// text adds no rows, and the second text is merged into the rows from the first.
TEST(PropertySetupSession, SelectedSignalsOfTwoDevicesShareOneGrid) {
    PropertyTable table;
    TextDevices devices;
    devices.selected = {selectedText("26", 255), selectedText("31", 255), ""};
    PropertySetupSession session(table, devices, PropertySetupSession::SelectedLabels, -1, 1);
    session.Load();
    EXPECT_EQ(devices.panes, (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_TRUE(table.different(0, 1)); // the pen widths disagree
    EXPECT_FALSE(table.different(0, 2));
    EXPECT_FALSE(table.different(1, 1));

    ASSERT_TRUE(table.commitText(0, 1, "31"));
    // In this mode CheckEdit returns false and sends nothing, so an edit waits for Apply.
    EXPECT_FALSE(session.CheckEdit(0, 1)); // only one-device edits are checked
    EXPECT_TRUE(devices.checked.empty());
    // Apply returns nullopt once every device accepts, and sends the one written text to devices
    // 0, 1 and 2 in order.
    EXPECT_EQ(session.Apply(), std::nullopt);
    ASSERT_EQ(devices.applied.size(), 3u); // the same text for every device
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(devices.applied[d].first, d);
        EXPECT_EQ(devices.applied[d].second, devices.applied[0].second);
    }
    // The committed value is written with kind 2, its new text, the "changed" flag set and
    // "different" cleared by the commit.
    EXPECT_NE(devices.applied[0].second.find("#SubItem\n1,2,31,16777215,1,0\n"), std::string::npos);

    devices.applied.clear();
    // A device answers with a row number counted from 1. The second device's 2 makes Apply stop
    // there and return row 1.
    devices.selectedResults = {0, 2, 0}; // the second device refuses row 1
    EXPECT_EQ(session.Apply(), 1);
    EXPECT_EQ(devices.applied.size(), 2u); // the third is not asked
}

// In OneDevice mode, Load reads only the defaults text of device 2. Every edit is then checked
// with that device.
TEST(PropertySetupSession, OneDeviceChecksEveryEditAndReadsTheAnswer) {
    PropertyTable table;
    TextDevices devices;
    devices.defaults[2] = kDefaults;
    devices.selected = {"", "", ""};
    PropertySetupSession session(table, devices, PropertySetupSession::OneDevice, 2, -1);
    session.Load();
    ASSERT_EQ(table.rowCount(), 6);

    // A refused value stays with its recheck mark; the page selects the row.
    devices.checkResult = TriggerCursor + 1;
    ASSERT_TRUE(table.commitText(TriggerCursor, 1, "99"));
    // A nonzero check answer means the value was refused: CheckEdit returns true and the cell
    // keeps its recheck mark, which the next identical commit relies on.
    EXPECT_TRUE(session.CheckEdit(TriggerCursor, 1));
    EXPECT_TRUE(table.recheck(TriggerCursor, 1));
    ASSERT_EQ(devices.checked.size(), 1u);
    EXPECT_EQ(devices.checked[0].first, 2);
    const std::string& check = devices.checked[0].second;
    // The check starts with Probe (row 3) and Volts/div (row 4) from TriggerCursor's dependent
    // list. "No such item" is skipped, and row 5 comes last, giving a count of 3.
    EXPECT_EQ(check.rfind("#CHECK\n3\n{\n#Item\n3,3\n", 0), 0u) << check; // probe, volts/div, cursor
    EXPECT_NE(check.find("#Item\n4,3\n"), std::string::npos);
    EXPECT_NE(check.find("#Item\n5,3\n{\n#SubItem\n0,0,Trigger cursor,16777215,0,0\n#SubItem\n1,1,99,16777215,1,0\n"),
              std::string::npos);

    // The same value again is checked again; accepted now, the module's answer corrects a row.
    devices.checkResult = 0;
    // On acceptance, the device's answer is read as a #UPDATE text, which rewrites Volts/div.
    devices.checkAnswer = "#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\nVolts/div,2 V,    \n"
                          "#Column\n1,0,16777215,5,1\n}\n}\n";
    ASSERT_TRUE(table.commitText(TriggerCursor, 1, "99"));
    // An answer of 0 means the value was accepted, so CheckEdit returns false and the recheck mark
    // is removed.
    EXPECT_FALSE(session.CheckEdit(TriggerCursor, 1));
    EXPECT_FALSE(table.recheck(TriggerCursor, 1));
    EXPECT_EQ(table.cellText(VoltsPerDiv, 1), "2 V");
    EXPECT_TRUE(table.changed(VoltsPerDiv, 1));

    // Apply sends the whole grid as a #DEFAULT text of six rows, and only to device 2.
    EXPECT_EQ(session.Apply(), std::nullopt);
    ASSERT_EQ(devices.applied.size(), 1u);
    EXPECT_EQ(devices.applied[0].first, 2);
    EXPECT_EQ(devices.applied[0].second.rfind("#DEFAULT\n6\n{\n", 0), 0u);
    // The device's answer is counted from 1 and Apply returns it minus one: VoltsPerDiv + 1 gives
    // VoltsPerDiv, and -1 gives -2.
    devices.applyResult = VoltsPerDiv + 1;
    EXPECT_EQ(session.Apply(), VoltsPerDiv);
    devices.applyResult = -1; // a module that names no row still keeps the page open
    EXPECT_EQ(session.Apply(), -2);
}

} // namespace
