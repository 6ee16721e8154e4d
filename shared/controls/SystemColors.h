#pragma once
#include "text/ColorRef.h"

// The desktop's colours that the controls use, as COLORREF values taken from the application's
// palette, so the controls follow the desktop theme.
namespace corvanta {

enum class SystemColor {
    ButtonText,      // text on buttons
    ButtonFace,      // button and bar faces
    ButtonShadow,    // the dark half of a 3-D edge
    ButtonHighlight, // the light half of a 3-D edge
    WindowText,      // text in lists and edit fields
    Window,          // background of lists and edit fields
    HighlightText,   // text of a selected item
    Highlight,       // background of a selected item
    MenuBar,         // background of bars and tab rows
};

COLORREF systemColor(SystemColor which);

} // namespace corvanta
