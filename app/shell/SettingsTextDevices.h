#pragma once
#include <functional>
#include <string>

namespace corvanta::shell {

// What the "Property Setup" page needs of the device manager: the settings texts of every device by
// its index in the list. The program forwards to the device manager's facades; tests give devices
// of their own. Results follow the facades: 0 when applied or accepted, else the module's code (for
// a refused row, its index + 1).
class SettingsTextDevices {
public:
    virtual ~SettingsTextDevices() = default;

    virtual int deviceCount() const = 0;
    // The device's default-set text and its application.
    virtual std::string defaultSet(int device) = 0;
    virtual int applyDefaultSet(int device, const std::string& text) = 0;
    // Checks a "#CHECK" text; answer receives the module's "#UPDATE" text or nothing.
    virtual int checkDefaultSet(int device, const std::string& text, std::string& answer) = 0;
    // The text of the device's signals selected in a pane (0, 1, or -1 for none in particular) and
    // its application.
    virtual std::string selectedSet(int pane, int device) = 0;
    virtual int applySelectedSet(int pane, int device, const std::string& text) = 0;
};

// The device manager's devices (the program's own); null when the program is built without it.
SettingsTextDevices* deviceManagerSettingsTexts();
// Called after a device took a settings text of the device manager's devices (its settings or its
// signals' names, colours and heights changed): the program marks its document modified.
void setSettingsTextAppliedHandler(std::function<void()> applied);

} // namespace corvanta::shell
