#pragma once
#include "text/ColorRef.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::shell {

// What one cell of the property grid carries beside its text: its colours, its editor kind and the
// three marks the user sees ("Change" or a star, "Different", grey when disabled), plus the recheck
// mark of a refused check.
struct PropertyCellState {
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    int kind = 0;
    bool changed = false;   // the user or an update changed the value
    bool different = false; // the devices or signals shown disagree on the value
    bool enabled = true;    // the cell may be edited
    bool recheck = false;   // the last check of the cell failed: the next edit end reports again
};

// Editor kinds of a cell: what a click opens and how the cell is drawn.
namespace kinds {
inline constexpr int Spacer = -1;    // nothing but the background
inline constexpr int Text = 0;       // plain text, no editor
inline constexpr int Edit = 1;       // edit box
inline constexpr int LineWidth = 2;  // list of line widths, drawn as a line
inline constexpr int TextList = 3;   // list of texts
inline constexpr int Color = 4;      // colour dialog, drawn in its own colours
inline constexpr int ChoiceList = 5; // list of texts
inline constexpr int Image1 = 6;     // picker over the first image list
inline constexpr int Font = 7;       // font dialog for the view font
inline constexpr int TimeUnit = 8;   // "nS", "uS", "mS", "S"
inline constexpr int SignalName = 9; // the logic signals of every device
inline constexpr int Image2 = 10;    // list drawn with the second image list
} // namespace kinds

// A column of InsertColumns: its header text and width in pixels.
struct PropertyColumn {
    std::string name;
    int width = 0;
};

// The rows and cells of the property grid and the rules that work on them without a screen:
// finding rows by name, rows from comma texts, merging a later text into the rows ("Different"
// where it disagrees, or "Change" for an update), colour differences and the end of an edit.
//
// The storage is the implementer's (the grid widget keeps it in its row records; tests keep it in
// plain vectors); every rule below goes through the primitives only. Rows and columns out of range
// are ignored everywhere and read as neutral values.
class PropertyCells {
public:
    // Colour arguments of setCellInfo and markColorDifferent: the grid's default colour.
    static constexpr COLORREF DefaultColor = 0xFFFFFFFF;

    virtual ~PropertyCells();

    // ---- Primitives -----------------------------------------------------------------------------
    virtual int columnCount() const = 0;
    virtual int rowCount() const = 0;
    // "" for a cell out of range.
    virtual std::string cellText(int row, int column) const = 0;
    // The list's text and the row's own copy; false for a cell out of range.
    virtual bool setCellText(int row, int column, const std::string& text) = 0;
    // Nothing for a cell out of range or a row without its record.
    virtual std::optional<PropertyCellState> cellState(int row, int column) const = 0;
    // Stores the state and repaints the cell; ignored out of range.
    virtual void storeCellState(int row, int column, const PropertyCellState& state) = 0;
    // Appends a row with one text per column (missing texts empty) and a fresh record: the default
    // colours and kind, enabled, no marks. The new row's index.
    virtual int appendRow(const std::vector<std::string>& texts) = 0;
    // The row's comma-separated choices and its CR-separated dependent row names; nothing until set.
    virtual std::optional<std::string> valueList(int row) const = 0;
    virtual void setValueList(int row, const std::string& list) = 0;
    virtual std::optional<std::string> dependentList(int row) const = 0;
    virtual void setDependentList(int row, const std::string& list) = 0;
    virtual COLORREF defaultTextColor() const = 0;
    virtual COLORREF defaultBackColor() const = 0;

    // ---- Cells ----------------------------------------------------------------------------------
    bool inRange(int row, int column) const;
    // Sets every attribute of one cell; a colour of DefaultColor takes the grid's default.
    void setCellInfo(int row, int column, COLORREF textColor, COLORREF backColor, int kind, bool changed,
                     bool different, bool enabled, bool recheck);
    // 0xFFFFFF out of range.
    COLORREF cellColor(int row, int column, bool background) const;
    int cellKind(int row, int column) const; // -1 out of range
    bool changed(int row, int column) const;
    bool different(int row, int column) const;
    bool enabled(int row, int column) const;
    bool recheck(int row, int column) const;
    // Marks the cell changed, which first clears its "Different". False out of range.
    bool setChanged(int row, int column, bool on);
    bool setDifferent(int row, int column, bool on);
    bool setRecheck(int row, int column, bool on);

    // ---- Rows -----------------------------------------------------------------------------------
    // The first row whose column-0 text equals the name, ignoring case; -1 when none.
    int findRow(std::string_view name) const;
    // A row whose cells are the comma fields of the text in column order; no row (-1) for a text
    // without any field.
    int addRowFromText(std::string_view text);
    // "name,value,value,...": for the row of that name, each value from column 1 on is compared
    // (ignoring case) with the cell of a kind other than 0, 4 and -1; a differing cell takes the
    // value and is marked changed when `update` is set, else it is marked different. Columns without
    // a value are left. The row, or -1 when no row has the name.
    int mergeRowText(bool update, std::string_view text);
    // For a colour cell given as a colour (kind 4): marks it different when either colour differs.
    void markColorDifferent(int row, int column, COLORREF textColor, COLORREF backColor, int kind);

    // ---- The end of an edit ---------------------------------------------------------------------
    // An editor ended with newText: when it differs from the cell, or the cell is marked different
    // or for recheck, the cell takes it and is marked changed. True when that happened (the owner
    // is told and the grid counts as modified).
    bool commitText(int row, int column, const std::string& newText);
    // The colour dialog ended with a colour: a new colour, or the same one for a cell that shows
    // "Different" without a change, becomes the cell's background (its text the inverse colour) and
    // the cell is marked changed. True when that happened.
    bool commitColor(int row, int column, COLORREF colour);

    // ---- Columns --------------------------------------------------------------------------------
    // "name,width;name,width;...": one column per pair, the width the leading number after the comma.
    static std::vector<PropertyColumn> parseColumns(std::string_view text);
    // The comma-separated entries of a value list; the text after the last comma is the last one.
    static std::vector<std::string> splitValueList(std::string_view list);
};

} // namespace corvanta::shell
