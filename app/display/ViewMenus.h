#pragma once
#include <vector>

namespace corvanta {

class SignalTree;

// The context menus of the panes (menu 180) and of the signal trees (menu 147) as entries with the
// string id of their text and the command they send; the texts come from the language bundle.
struct ViewMenuEntry {
    unsigned textId = 0; // 0: a separator
    unsigned commandId = 0;
};
const std::vector<ViewMenuEntry>& PaneContextMenu();
const std::vector<ViewMenuEntry>& TreeContextMenu();

// The commands of a tree's context menu.
enum TreeCommand : unsigned {
    ID_TREE_SELECT_ALL = 32835,
    ID_TREE_RENAME = 32836,
    ID_TREE_CREATE_BUS = 32810,
    ID_TREE_DISSOLVE_BUS = 32807,
    ID_TREE_SORT = 32811,
    ID_TREE_REVERSE = 32812,
    ID_TREE_PROPERTY_SETUP = 32834,
};

// Whether the signal commands of the panes and the main menu (delete buses 32797, sort 32815,
// reverse 32813, create bus 32801, property sheet 32832, rename 32837) may run, by the first
// checked item of the first tree: false when the rules leave the command alone (an empty tree, or
// the property sheet and rename with a usable checked item); otherwise `enabled` says it.
bool SignalCommandState(const SignalTree& tree, unsigned id, bool* enabled);

} // namespace corvanta
