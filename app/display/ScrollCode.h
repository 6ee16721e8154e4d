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
