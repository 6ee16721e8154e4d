#pragma once
#include "SignalLabel.h"
#include "text/ColorRef.h"

#include <string>

namespace corvanta {

class Profile;

// The profile keys that say how a device's logic bus and channels are drawn, the same in the
// mixed-signal instrument's defaults and in those of the logic-analyzer family: the fill, the row
// height, the six lines' widths and colours, the text, selection and bus-fill colours, the value
// display, the tree images and the channels' name. Each field is kept under the key of its own name.
struct LogicDisplayDefaults {
    int bFillPath = 1;
    int TreeItemHeight = 27;
    int HeightWave_Pixel = 31; // trunc(1.2 x the desktop pixel in HIMETRIC); 31 on a 96 dpi screen
    int LowWave_Pixel = 1;
    int BusWave_Pixel = 1;
    int NormalWave_Pixel = 1;
    int HiZWave_Pixel = 1;
    int UnknowWave_Pixel = 1;
    COLORREF HeightWave_Line_Color = 0x0000FF;
    COLORREF LowWave_Line_Color = 0x808080;
    COLORREF BusWave_Line_Color = 0xFFFF00;
    COLORREF NormalWave_Line_Color = 0x009600;
    COLORREF HiZWave_Line_Color = 0xC80000;
    COLORREF UnknowWave_Line_Color = 0x0000C8;
    COLORREF Wave_Text_Color = 0xFFFFFF;
    COLORREF Wave_SEL_Color = 0;
    COLORREF BusFillPath_Color = 0xC08080;
    int nShowValueMode = 1; // 0 binary, 1 hexadecimal, 2 decimal, 3 ASCII
    int bShowValueAndTimeWidth = 1;
    int nLABusImageIndex = 4;
    int nLAChannelImageIndex = 1;
    std::string sLAName = "Logic Analyzer";

    // The logic-1 line's width of the screen the program reported (ModuleHost::desktopPixelHimetric()).
    static int screenHighLineWidth();

    // Reads the keys from the section, each with def's value when missing.
    void readDisplayKeys(const Profile* profile, const char* section, const LogicDisplayDefaults& def);
    // Writes them; false when a write failed or there is no profile.
    bool writeDisplayKeys(Profile* profile, const char* section) const;
    // Replaces a row height below 1, a negative width or image index and a value display outside
    // 0..3 by def's; true when none had to be.
    bool sanitizeDisplayKeys(const LogicDisplayDefaults& def);
    // The logic class's values of new signal labels.
    void fillLabelDefaults(SignalLabelDefaults& labels) const;

    bool operator==(const LogicDisplayDefaults&) const = default;
};

} // namespace corvanta
