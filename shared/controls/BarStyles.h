#pragma once

// Numbers the docking bars share with their callers: the ids of the four dock sides and of the
// floating dock bar, the control-bar style bits a caller passes to CSizingControlBar::Create and
// EnableDocking, and the hit-test codes of a bar's frame. They keep the values the rest of the
// system stores and passes around (bar ids in the profile, dock ids in device interfaces).
namespace corvanta::bars {

// Control ids of the dock bars a bar can sit in.
inline constexpr unsigned int AFX_IDW_DOCKBAR_TOP = 59419;
inline constexpr unsigned int AFX_IDW_DOCKBAR_LEFT = 59420;
inline constexpr unsigned int AFX_IDW_DOCKBAR_RIGHT = 59421;
inline constexpr unsigned int AFX_IDW_DOCKBAR_BOTTOM = 59422;
inline constexpr unsigned int AFX_IDW_DOCKBAR_FLOAT = 59423;

// Window style bits that matter to a bar.
inline constexpr unsigned int WS_CHILD = 0x40000000;
inline constexpr unsigned int WS_VISIBLE = 0x10000000;
inline constexpr unsigned int WS_CLIPCHILDREN = 0x02000000;

// Control-bar style bits (the low word and bit 22 of a bar's style).
inline constexpr unsigned int CBRS_ALIGN_LEFT = 0x1000;
inline constexpr unsigned int CBRS_ALIGN_TOP = 0x2000;
inline constexpr unsigned int CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr unsigned int CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr unsigned int CBRS_ALIGN_ANY = 0xF000;
inline constexpr unsigned int CBRS_BORDER_LEFT = 0x0100;
inline constexpr unsigned int CBRS_BORDER_TOP = 0x0200;
inline constexpr unsigned int CBRS_BORDER_RIGHT = 0x0400;
inline constexpr unsigned int CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr unsigned int CBRS_TOOLTIPS = 0x0010;
inline constexpr unsigned int CBRS_FLYBY = 0x0020;
inline constexpr unsigned int CBRS_FLOAT_MULTI = 0x0040;
inline constexpr unsigned int CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr unsigned int CBRS_SIZE_FIXED = 0x0002;
inline constexpr unsigned int CBRS_GRIPPER = 0x00400000;
inline constexpr unsigned int CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr unsigned int CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
inline constexpr unsigned int CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
inline constexpr unsigned int CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
// The bits Create keeps as the bar style; the rest are window style bits.
inline constexpr unsigned int CBRS_ALL = 0x0040FFFF;

// Hit-test codes of a bar's frame.
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTCLOSE = 20;

} // namespace corvanta::bars
