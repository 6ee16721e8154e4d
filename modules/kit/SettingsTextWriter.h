#pragma once
#include "text/ColorRef.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The line writers of the settings texts that every item writer is built from. Each appends whole
// lines, ended by LF only; none writes an empty line. Numbers are written without the locale.
namespace corvanta::settingstext {

constexpr COLORREF kWhite = 0xFFFFFF;

// The head ("#DEFAULT" or "#UPDATE"), the count line (always 10) and "{".
void BeginText(std::string& out, std::string_view head);
// The "}" that closes the item list.
void EndText(std::string& out);

// "#Item", the column count (3), "{".
void BeginItem(std::string& out, int columns = 3);
// "}".
void EndItem(std::string& out);
// A text holds neither "," (the field separator) nor "//" (which makes its line a comment): the
// format has no quoting, so only such a text can stand in a field.
bool IsCarriableText(std::string_view text);
// The text without its "," and "//" (a "//" that removing a "," makes goes too).
std::string CarriableText(std::string_view text);

// "#ItemName" and the texts joined by ",", each as CarriableText gives it: a name stored before
// such names were refused shows without those characters instead of breaking its row.
void AddItemName(std::string& out, std::initializer_list<std::string_view> texts);
// "#Column" and "column,text colour,background,kind,enabled".
void AddColumn(std::string& out, int column, COLORREF textColor, COLORREF background, int kind, int enabled);
// "#Column" and "column,text colour,background,kind": the four-field form of the logic-analyzer
// family's writers (the editor takes a missing fifth field as enabled).
void AddColumn4(std::string& out, int column, COLORREF textColor, COLORREF background, int kind);
// "#ComboBoxData" and the list (which may be empty).
void AddComboBoxData(std::string& out, std::string_view list);
// "#NeedOtherItem" and the names joined by CR.
void AddNeedOtherItem(std::string& out, const std::vector<std::string>& names);

// Cell kinds of the editor.
enum Kind : int {
    KindNone = -1,    // only the background is drawn
    KindName = 0,     // the item name
    KindEdit = 1,     // edit box
    KindWidth = 2,    // pen-width list
    KindTwo = 3,      // two-choice list
    KindColor = 4,    // colour dialog; the value is the cell's background
    KindList = 5,     // list
    KindImage = 6,    // image picker
    KindPicture = 10, // picture list
};

} // namespace corvanta::settingstext
