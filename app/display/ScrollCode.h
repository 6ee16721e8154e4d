#pragma once

namespace corvanta {

// The request codes of a scroll bar message (WM_HSCROLL, WM_VSCROLL).
enum ScrollCode : int {
    SB_LINEUP = 0, // also line left
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// The view's commands and mouse modes.
enum ViewCommand : int {
    ID_ZOOM_IN = 32774,
    ID_ZOOM_OUT = 32775,
    ID_ZOOM_TO_FIT = 32781,
    ID_MODE_ZOOM_RECT = 32779,
    ID_MODE_ZOOM_CLICK = 32795,
    ID_MODE_PAN = 32786,
    ID_MODE_NORMAL = 32856,
    // Time bars and their measurements.
    ID_ADD_TIME_BAR = 32780,
    ID_REMOVE_TIME_BAR = 32814,
    ID_ADD_MEASUREMENT = 32848,
    ID_REMOVE_MEASUREMENT = 32849,
    ID_PLACE_TIME_BAR_FIRST = 140, // 140 + n: place bar n (0 "T", 1.. the lettered bars) at the remembered point
    ID_GO_TO_TIME_BAR_FIRST = 151, // 151 + n: scroll to bar n
    // The pick menu's entries: 163 + the index of the bar or cursor (also the bars' names' string ids).
    ID_PICK_FIRST = 163,
    // The context menu's time-bar entries, each a submenu of the bars (140 + n, 151 + n).
    ID_PLACE_TIME_BAR_MENU = 32857,
    ID_GO_TO_TIME_BAR_MENU = 32858,
    // Find (the keys F9 and F8).
    ID_FIND_NEXT = 32791,
    ID_FIND_PREVIOUS = 32792,
    // The signal trees and the property sheets.
    ID_SELECT_ALL = 57642,
    ID_RENAME_SIGNALS = 32837,
    ID_CREATE_BUS = 32801,
    ID_REVERSE_BUS = 32813,
    ID_SORT_BUS = 32815,
    ID_DELETE_BUSES = 32797,
    ID_PROPERTY_SHEET = 32832, // "Property Setup" of the checked signals
    ID_VIEW_SETTINGS = 32846,  // the view settings sheet
};

enum MouseMode : int {
    MouseNormal = 0,
    MouseZoomRect = 1,
    MouseZoomClick = 2,
    MousePan = 4,
};

} // namespace corvanta
