/*
 * Applies the items of a selected-signal settings text to every selected label of a device.
 * applySelectedLabelItems takes the device's Free mutex and resolves each acting item's name with
 * findLabelItem against a list from labelItems or labelItemsAnd. It range-checks each one and
 * collects Actions, and only when the whole text passes does it run apply for each action on each
 * selected label. apply turns the item's value and colour into the label field its LabelItem names
 * and hands module items to the DeviceLabelItem callback.
 */
#include "SelectedLabelItems.h"

#include "DeviceBlock.h"
#include "SettingsTextChecks.h"
#include "SettingsTextIds.h"
#include "SignalLabel.h"
#include "SignalList.h"

#include "text/AsciiText.h"
#include "text/Numbers.h"

namespace corvanta {

namespace {

// How long applySelectedLabelItems waits for the Free mutex before giving up with 0.
constexpr int kFreeMutexWaitMs = 100000;

// Points into the caller's items and names vectors, so an Action is valid only within the call
// that built it.
struct Action {
    const SettingsItem* item;
    const LabelItemName* name;
};

void setPen(int& width, COLORREF& color, SignalLabelPen& pen, int newWidth, COLORREF newColor) {
    // A pen is rebuilt only when its width or colour differs, keeping pen, width and colour in
    // step.
    if (width == newWidth && color == newColor)
        return;
    width = newWidth;
    color = newColor;
    pen = {SignalLabelPen::SolidFlatCapMiter, newWidth, newColor};
}

void apply(const Action& a, int pane, SignalLabel& label, const SettingsStrings& strings,
           const DeviceLabelItem& device) {
    namespace ids = settingsids;
    const SettingsItem& item = *a.item;
    // Every item's value is read as a leading integer and used as a pen width, row height or
    // picture index; a value without a number gives 0.
    const int width = text::leadingInt(item.value());
    const COLORREF color = item.color();
    switch (a.name->item) {
    case LabelItem::HighPen:
        setPen(label.HighPenWidth, label.HighColor, label.HighPen, width, color);
        break;
    case LabelItem::LowPen:
        setPen(label.LowPenWidth, label.LowColor, label.LowPen, width, color);
        break;
    case LabelItem::BusPen:
        setPen(label.BusPenWidth, label.BusColor, label.BusPen, width, color);
        break;
    case LabelItem::NPen:
        setPen(label.NPenWidth, label.NColor, label.NPen, width, color);
        break;
    case LabelItem::ZPen:
        setPen(label.ZPenWidth, label.ZColor, label.ZPen, width, color);
        break;
    case LabelItem::UPen:
        setPen(label.UPenWidth, label.UColor, label.UPen, width, color);
        break;
    case LabelItem::TextColor:
        label.TextColor = color;
        break;
    case LabelItem::BackColor:
        label.BackColor = color;
        break;
    case LabelItem::SelectColor:
        label.SelectColor = color;
        break;
    case LabelItem::BusFillColor:
        if (label.BusFillColor != color) {
            label.BusFillColor = color;
            label.BusFillBrush = {SignalLabelBrush::Solid, color};
        }
        break;
    case LabelItem::Fill:
        label.Fill = GetArrayStringAndCompareYES_NO(item, 10, strings) ? 1 : 0;
        break;
    case LabelItem::RowHeight:
        // Pane -1 sets both panes' heights; a pane other than -1, 0 or 1 leaves the label
        // unchanged.
        if (pane == -1) {
            label.RowHeight[0] = label.RowHeight[1] = width;
        } else if (pane == 0 || pane == 1) {
            label.RowHeight[pane] = width;
        }
        break;
    case LabelItem::ShowValueMode: {
        const int mode = GetStringToIndex(item.value(), {strings(ids::Binary), strings(ids::Hexadecimal),
                                                         strings(ids::Decimal), strings(ids::Ascii)});
        if (mode >= 0)
            label.TextMode = mode;
        break;
    }
    case LabelItem::ImageIndex:
        label.ImageIndex = width;
        break;
    case LabelItem::SignalKind: {
        const int kind = GetStringToIndex(item.value(), {strings(ids::Digital), strings(ids::Analog)});
        // Kinds are stored from 1: the Digital word gives Type 1 and the Analog word gives 2.
        if (kind >= 0)
            label.Type = kind + 1;
        break;
    }
    case LabelItem::SketchName:
        label.SketchName = GetArrayStringAndCompareYES_NO(item, 10, strings) ? 1 : 0;
        break;
    case LabelItem::Device:
        if (device)
            device(a.name->code, label, item);
        break;
    }
}

} // namespace

const std::vector<LabelItemName>& labelItems() {
    namespace ids = settingsids;
    // SketchName and Device are absent here and need a module's own names, added through
    // labelItemsAnd.
    static const std::vector<LabelItemName> names = {
        {ids::HighPen, LabelItem::HighPen},
        {ids::LowPen, LabelItem::LowPen},
        {ids::BusPen, LabelItem::BusPen},
        {ids::NormalPen, LabelItem::NPen},
        {ids::HiZPen, LabelItem::ZPen},
        {ids::UnknownPen, LabelItem::UPen},
        {ids::TextColor, LabelItem::TextColor},
        {ids::BackColor, LabelItem::BackColor},
        {ids::SelectColor, LabelItem::SelectColor},
        {ids::BusFillColor, LabelItem::BusFillColor},
        {ids::BusFill, LabelItem::Fill},
        {ids::RowHeight, LabelItem::RowHeight},
        {ids::ShowValueMode, LabelItem::ShowValueMode},
        {ids::ImageIndex, LabelItem::ImageIndex},
        {ids::SignalKind, LabelItem::SignalKind},
    };
    return names;
}

std::vector<LabelItemName> labelItemsAnd(const std::vector<LabelItemName>& own) {
    std::vector<LabelItemName> names = labelItems();
    // Own names follow the shared ones, and findLabelItem returns the first match, so an own name
    // equal to a shared one is never reached.
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

const LabelItemName* findLabelItem(const std::string& name, const std::vector<LabelItemName>& names,
                                   const SettingsStrings& strings) {
    for (const LabelItemName& n : names) {
        // Ids without a string are skipped, so a missing string never matches any name.
        if (strings.has(n.id) && ascii::equalsNoCase(name, strings(n.id)))
            return &n;
    }
    return nullptr;
}

int applySelectedLabelItems(SharedMemControlHandle* handle, int pane, const std::vector<SettingsItem>& items,
                            const std::vector<LabelItemName>& names, const SettingsStrings& strings,
                            const DeviceLabelItem& device, int* changed) {
    if (!handle)
        return 0;
    if (!lockFree(handle, kFreeMutexWaitMs))
        return 0;
    // Selection is read once, under the mutex; with nothing selected, changed items still set
    // *changed but none acts.
    const bool selection = GetFirstSelectChannel(handle) >= 0;

    // Everything is checked first: a text that is refused leaves every label as it was.
    std::vector<Action> actions;
    int result = 0;
    for (const SettingsItem& item : items) {
        // An empty item stops the check with -1 wherever it stands, even after items that passed.
        if (item.empty()) {
            result = -1;
            break;
        }
        if (!item.anyChanged())
            continue;
        // Set before the item is checked, so *changed stays 1 even when a later item refuses the
        // text.
        if (changed)
            *changed = 1;
        if (!selection || !item.editAgreed())
            continue;
        const LabelItemName* name = findLabelItem(item.name(), names, strings);
        if (!name) {
            result = -1;
            break;
        }
        // The same ranges as the model defaults' text: a pen or a picture no painter can use is
        // refused as a row height is.
        const auto inRange = [&](int low, int high) {
            return Check_INTStringValue_InRange(strings, item.value(), low, high);
        };
        const bool pen = name->item == LabelItem::HighPen || name->item == LabelItem::LowPen ||
                         name->item == LabelItem::BusPen || name->item == LabelItem::NPen ||
                         name->item == LabelItem::ZPen || name->item == LabelItem::UPen;
        // Only items that would act are range-checked; a value out of range refuses the whole text
        // with the item's row + 1.
        if ((name->item == LabelItem::RowHeight && !inRange(1, MaxRowHeight)) || (pen && !inRange(0, MaxPenWidth)) ||
            (name->item == LabelItem::ImageIndex && !inRange(0, MaxImageIndex))) {
            result = item.refusal();
            break;
        }
        actions.push_back({&item, name});
    }

    if (result == 0) {
        // Each item reaches every selected label before the next item applies; a null label
        // pointer is passed over.
        for (const Action& a : actions)
            for (int i = GetFirstSelectChannel(handle); i >= 0; i = GetNextSelectChannel(handle, i))
                if (SignalLabel* label = GetChannelSPtr(handle, i))
                    apply(a, pane, *label, strings, device);
    }
    unlockFree(handle);
    return result;
}

} // namespace corvanta
