#pragma once
#include "text/ColorRef.h"

#include <cstdint>
#include <memory>
#include <string>

struct AutoCalResultStatus; // a device's automatic-measurement record (module kit)

namespace corvanta {

// Something on the screen that a settings record owns but that only the windows know how to make:
// a bar's button, the view's drag image, its saved label background. The settings destroy it
// through this base when the record goes; a widget that is owned this way derives from it too.
class OwnedUiObject {
public:
    virtual ~OwnedUiObject() = default;
};
using OwnedUi = std::unique_ptr<OwnedUiObject>;

// A rectangle in a bar's client area (left, top, right, bottom as the bars keep them).
struct ItemRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const ItemRect&, const ItemRect&) = default;
};

// A font description as the view and the document keep it. The face name holds at most 31 bytes.
struct LogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;

    static constexpr std::size_t MaxFaceNameBytes = 31;
    // Stores the face name cut to 31 bytes, never inside a UTF-8 sequence.
    void setFaceName(const std::string& face);
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

} // namespace corvanta

// One time bar. Name, colour and image index follow from the bar's place in the list.
struct TimeBarItem {
    std::int64_t position = 0;
    int imageIndex = 0;
    std::string name;
    corvanta::COLORREF color = 0;
};

// One button of the device button bar. Tab 0 is the device manager's; tab k belongs to device k-1.
struct DeviceTabItem {
    corvanta::ItemRect rect; // the button's place, kept by the bar
    corvanta::OwnedUi window;
    std::string firstText;  // sketch name ("MSO0"), empty for the manager's tab
    std::string secondText; // display name, or the manager bar's title
    int row = 0;            // kept by the bar
};

// One item of the output bar: a measurement between two time bars.
struct TimeBarMeasureItem {
    corvanta::ItemRect rect;
    int device = -1;
    int channel = -1;
    int firstBar = 0;
    int secondBar = 1;
    int type = 0; // index into the measurement type names
    std::string caption;
    std::string firstBarText;
    std::string secondBarText;
    std::string resultText;
    corvanta::OwnedUi window;
    int spare = 0;
};

// One entry of the analysis bar's automatic-measurement list.
struct AutoCalDisplayItem {
    corvanta::ItemRect rect;
    int type = 0; // index into the automatic-measurement type names
    std::string text;
    AutoCalResultStatus* result = nullptr; // a device's record, not owned
    std::string secondText;
    corvanta::OwnedUi window;
    int spare = 0;
};
