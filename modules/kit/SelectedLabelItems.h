#pragma once
#include "SettingsItem.h"
#include "SettingsStrings.h"

#include <functional>
#include <vector>

struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {

// What an item of a selected-signal text changes in each selected label.
enum class LabelItem {
    HighPen, // width (value) and colour (column 2) of a line
    LowPen,
    BusPen,
    NPen,
    ZPen,
    UPen,
    TextColor, // column 2's colour
    BackColor,
    SelectColor,
    BusFillColor,  // and the fill brush
    Fill,          // the yes word
    RowHeight,     // the pane's row height, both panes for pane -1
    ShowValueMode, // position among the four value-mode words
    ImageIndex,
    SignalKind, // position among the two kind words, plus 1
    SketchName, // the yes word
    Device,     // the module's own: handed to its callback
};

// One name of a module's selected-signal items: the string id of its name, what it changes, and
// for Device items the module's own code.
struct LabelItemName {
    unsigned int id = 0;
    LabelItem item = LabelItem::Device;
    int code = 0;
};

// The fifteen items every device's selected-signal text has (the lines, colours, fill, row height,
// value mode, picture and kind of a label), named by the shared ids of SettingsTextIds.h.
const std::vector<LabelItemName>& labelItems();
// labelItems() followed by a module's own.
std::vector<LabelItemName> labelItemsAnd(const std::vector<LabelItemName>& own);

// A module's own item (code) applied to one selected label (held under the device mutex).
using DeviceLabelItem = std::function<void(int code, SignalLabel& label, const SettingsItem& item)>;

// Applies the items of a "#DEFAULT" cell text to the selected labels of the device, in text order
// (SetSelectedItemDataFromStringArray of every module). An item acts only when one of its cells
// carries the changed flag (it then sets *changed), a label is selected and column 1 or 2 was
// changed without being marked different; it then changes every selected label in list order
// (pens are rebuilt only when their width or colour differs). Names compare ignoring case.
//
// The whole text is checked before any label changes, so a refused text changes nothing: an empty
// item or an item that would act under a name the module does not know gives -1; a row height
// outside 1..MaxRowHeight, a pen width outside 0..MaxPenWidth or a picture outside 0..MaxImageIndex
// gives row + 1 after the range message. Labels change only while the device's
// Free mutex is held (waited for up to 100000 ms); when it cannot be had nothing changes and the
// result is 0. Otherwise 0.
int applySelectedLabelItems(SharedMemControlHandle* handle, int pane, const std::vector<SettingsItem>& items,
                            const std::vector<LabelItemName>& names, const SettingsStrings& strings,
                            const DeviceLabelItem& device, int* changed);

// The name among names equal to `name` ignoring case; null when none (a missing string never
// matches).
const LabelItemName* findLabelItem(const std::string& name, const std::vector<LabelItemName>& names,
                                   const SettingsStrings& strings);

} // namespace corvanta
