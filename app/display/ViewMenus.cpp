/*
 * Static tables of the pane and tree context menus, in which an entry with text id 0 is a
 * separator, and a rule that decides whether the signal commands may run, judged by the first
 * checked item of a tree. SignalCommandState returns false when it leaves the command's state
 * alone, and true after writing enabled.
 */
#include "ViewMenus.h"

#include "ScrollCode.h"
#include "SignalTree.h"

#include "kit/SignalLabel.h"

namespace corvanta {

const std::vector<ViewMenuEntry>& PaneContextMenu() {
    static const std::vector<ViewMenuEntry> entries = {
        {20600, ID_ZOOM_IN},
        {20601, ID_ZOOM_OUT},
        {20602, ID_ZOOM_TO_FIT},
        {},
        {20603, ID_MODE_NORMAL},
        {20604, ID_MODE_ZOOM_RECT},
        {20605, ID_MODE_ZOOM_CLICK},
        {20606, ID_MODE_PAN},
        {},
        {20607, ID_ADD_TIME_BAR},
        {20608, ID_REMOVE_TIME_BAR},
        {20609, ID_PLACE_TIME_BAR_MENU},
        {20610, ID_GO_TO_TIME_BAR_MENU},
        {},
        {20611, ID_SELECT_ALL},
        {20612, ID_RENAME_SIGNALS},
        {20613, ID_CREATE_BUS},
        {20614, ID_DELETE_BUSES},
        {20615, ID_SORT_BUS},
        {20616, ID_REVERSE_BUS},
        {},
        {20617, ID_FIND_NEXT},
        {20618, ID_FIND_PREVIOUS},
        {},
        {20619, ID_PROPERTY_SHEET},
        {20523, ID_VIEW_SETTINGS},
    };
    return entries;
}

const std::vector<ViewMenuEntry>& TreeContextMenu() {
    static const std::vector<ViewMenuEntry> entries = {
        {20630, ID_TREE_SELECT_ALL},
        {20631, ID_TREE_RENAME},
        {20632, ID_TREE_CREATE_BUS},
        {20633, ID_TREE_DISSOLVE_BUS},
        {20634, ID_TREE_SORT},
        {20635, ID_TREE_REVERSE},
        {},
        {20636, ID_TREE_PROPERTY_SETUP},
    };
    return entries;
}

bool SignalCommandState(const SignalTree& tree, unsigned id, bool* enabled) {
    const bool checkedOnly = id == ID_PROPERTY_SHEET || id == ID_RENAME_SIGNALS;
    if (id != ID_DELETE_BUSES && id != ID_SORT_BUS && id != ID_REVERSE_BUS && id != ID_CREATE_BUS && !checkedOnly)
        return false;
    if (tree.empty())
        return false;
    const TreeItem* item = tree.firstChecked();
    // No checked item, a first item whose label has Class 1, or checked items that are not alike
    // disable the commands; the property sheet and rename are the exception and keep their state
    // whenever an item is checked.
    if (!item || (item->label && item->label->Class == 1) || !tree.checkedItemsAlike()) {
        if (checkedOnly && item)
            return false;
        *enabled = false;
        return true;
    }
    if (checkedOnly)
        return false;
    // An item with children allows delete, sort and reverse, but not create bus.
    if (!item->children.empty()) {
        *enabled = id != ID_CREATE_BUS;
        return true;
    }
    *enabled = id == ID_CREATE_BUS && !item->parent && item->checked;
    return true;
}

} // namespace corvanta
