#pragma once

// The window-message table. One header of constants for every library of the suite
// (the device modules and the device manager post to the main frame). Names and numbers are fixed;
// some numbers carry a second meaning inside a device module or the pattern finder, whose
// windows never receive the other meaning (listed in the second block).
namespace corvanta {

inline constexpr unsigned int WM_USER = 0x400;

// Between windows of the main program, the device manager and the device modules.
inline constexpr unsigned int WMU_DEVICE_NEW_DATA = WM_USER + 100;        // 0x464
inline constexpr unsigned int WMU_DEVICE_SETTING_CHANGED = WM_USER + 101; // 0x465
inline constexpr unsigned int WMU_DEVICE_RUN_STARTED = WM_USER + 102;     // 0x466
inline constexpr unsigned int WMU_DEVICE_TREE_SELCHANGED = WM_USER + 103; // 0x467
inline constexpr unsigned int WMU_RUN_ALL_DEVICES = WM_USER + 104;        // 0x468
inline constexpr unsigned int WMU_STOP_ALL_DEVICES = WM_USER + 105;       // 0x469
inline constexpr unsigned int WMU_FIND_DEVICES = WM_USER + 106;           // 0x46A
inline constexpr unsigned int WMU_REMOVE_DEVICE = WM_USER + 107;          // 0x46B
inline constexpr unsigned int WMU_VIEW_SET_FOCUS = WM_USER + 110;         // 0x46E
inline constexpr unsigned int WMU_SET_ZOOM_INDEX = WM_USER + 113;         // 0x471
inline constexpr unsigned int WMU_TREE_LABEL_EDIT_DONE = WM_USER + 114;   // 0x472
inline constexpr unsigned int WMU_INPLACE_EDIT_END = WM_USER + 115;       // 0x473
// Also the number of the property sheets' PSM_GETTABCONTROL, which they send only to themselves.
inline constexpr unsigned int WMU_OUTPUT_BAR_REFRESH = WM_USER + 116;    // 0x474
inline constexpr unsigned int WMU_DEVICE_MEASURE = WM_USER + 117;        // 0x475
inline constexpr unsigned int WMU_REFRESH_MEASUREMENTS = WM_USER + 118;  // 0x476
inline constexpr unsigned int WMU_RENDER_JOB_DONE = WM_USER + 119;       // 0x477
inline constexpr unsigned int WMU_ANALYSIS_REFRESH = WM_USER + 120;      // 0x478
inline constexpr unsigned int WMU_SIGNAL_TREES_REFRESH = WM_USER + 124;  // 0x47C
inline constexpr unsigned int WMU_ZOOM_ALL_TO_FIT = WM_USER + 125;       // 0x47D
inline constexpr unsigned int WMU_DELETE_SIGNAL_LABEL = WM_USER + 126;   // 0x47E
inline constexpr unsigned int WMU_SET_TIME_PER_DIV = WM_USER + 128;      // 0x480
inline constexpr unsigned int WMU_STORE_MOUSE_POINT = WM_USER + 128;     // 0x480, a view to itself
inline constexpr unsigned int WMU_DEVICE_CONNECT_STATUS = WM_USER + 132; // 0x484, sent
inline constexpr unsigned int WMU_DEVICE_WORK_STATUS = WM_USER + 133;    // 0x485, sent
inline constexpr unsigned int WMU_SHOW_DEVICE_BAR = WM_USER + 135;       // 0x487
inline constexpr unsigned int WMU_DEVICE_TABS_CHANGED = WM_USER + 137;   // 0x489
inline constexpr unsigned int WMU_SHOW_KIVARO_BAR = WM_USER + 138;       // 0x48A
inline constexpr unsigned int WMU_SIGNAL_NAMES_CHANGED = WM_USER + 139;  // 0x48B
inline constexpr unsigned int WMU_DEVICE_NAME_CHANGED = WM_USER + 140;   // 0x48C

// Inside one device module (and its pages) or inside the pattern finder.
inline constexpr unsigned int WMU_LEVEL_CURSOR_MOVED = WM_USER + 121;  // 0x479
inline constexpr unsigned int WMU_OFFSET_CURSOR_MOVED = WM_USER + 122; // 0x47A
inline constexpr unsigned int WMU_SNAPSHOT_SAVED = WM_USER + 126;      // 0x47E
inline constexpr unsigned int WMU_FINDER_ITEM_CLICKED = WM_USER + 127; // 0x47F
inline constexpr unsigned int WMU_LIST_EDIT_COMMITTED = WM_USER + 129; // 0x481
inline constexpr unsigned int WMU_PAGE_REFRESH = WM_USER + 130;        // 0x482
inline constexpr unsigned int WMU_LIST_EDIT_ERROR = WM_USER + 134;     // 0x486
inline constexpr unsigned int WMU_FC0_RESULT = WM_USER + 135;          // 0x487
inline constexpr unsigned int WMU_FC1_RESULT = WM_USER + 136;          // 0x488
inline constexpr unsigned int WMU_SINGLE_CAPTURE_DONE = WM_USER + 141; // 0x48D

// Private to the worker-thread progress dialog and its worker.
inline constexpr unsigned int WMU_PROGRESS_DISABLE_CANCEL = WM_USER + 1234; // 0x8D2
inline constexpr unsigned int WMU_PROGRESS_END = WM_USER + 1235;            // 0x8D3
inline constexpr unsigned int WMU_PROGRESS_SETPOS = WM_USER + 1236;         // 0x8D4, sent
inline constexpr unsigned int WMU_PROGRESS_SETTEXT = WM_USER + 1237;        // 0x8D5, sent
inline constexpr unsigned int WMU_PROGRESS_CANCEL = WM_USER + 1238;         // 0x8D6

// WM_USER + 108, 109, 111, 112, 123 and 131 carry no message between these windows.

} // namespace corvanta
