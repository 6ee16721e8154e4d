#pragma once
#include "shell/ButtonRowBar.h"

#include <QFont>

namespace corvanta {
class DisplayHost;
}

// The device button bar at the bottom of the main frame: one rounded button per device tab of the
// view settings (tab 0 the device manager, tab k device k-1), showing the tab's sketch name and
// display name. Clicking a button asks the main frame to show or hide that device's control bar
// (WMU_SHOW_DEVICE_BAR, wParam the device index) or the device manager's bar (WMU_SHOW_KIVARO_BAR).
// The buttons' windows, rectangles and rows are kept in the device tabs.
class CDeviceButtonBar : public ButtonRowBar {
    Q_OBJECT
public:
    static constexpr unsigned FirstButtonId = 214; // .. 223, the buttons of tabs 0 to 9
    static constexpr corvanta::COLORREF ButtonCellColour = 0xC8C8C8;

    // host: the device list, the view settings and the route to the main frame (not owned).
    explicit CDeviceButtonBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~CDeviceButtonBar() override;

    void LayoutButtons() override;

    // WMU_DEVICE_TABS_CHANGED and WMU_DEVICE_NAME_CHANGED; 0 for every message.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);
    // WMU_DEVICE_NAME_CHANGED: with one tab per device plus the manager's, every tab whose texts
    // differ from its device's sketch and display name takes the names; the bar is repainted then.
    void OnDeviceNameChanged();
    // Commands 214 to 223.
    void OnButton(unsigned id);

private:
    corvanta::DisplayHost* m_host;
};
