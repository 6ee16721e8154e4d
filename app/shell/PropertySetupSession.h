#pragma once
#include "shell/PropertyCells.h"
#include "shell/SettingsTextDevices.h"

#include <optional>

namespace corvanta::shell {

// One opening of the "Property Setup" page, without its window: the texts read into the grid, the
// check after each edit and the texts given back when the page is left.
//
// One-device mode edits a device's default settings; every edit is checked by the device's module
// at once, and its answer ("#UPDATE") corrects other rows. Selected-labels mode edits the signals
// selected in a pane, of every device together: the texts of all devices are merged into one grid
// ("Different" where they disagree), and the one grid is given back to every device.
class PropertySetupSession {
public:
    enum Mode { SelectedLabels = 0, OneDevice = 1 };

    // device: the device of one-device mode; pane: the pane of selected-labels mode (0, 1 or -1).
    PropertySetupSession(PropertyCells& cells, SettingsTextDevices& devices, int mode, int device, int pane);

    int mode() const { return m_mode; }
    int device() const { return m_device; }
    int pane() const { return m_pane; }

    // Reads the texts into the grid: the device's default set, or every device's selected signals
    // in list order.
    void Load();

    // After the grid reported a changed cell: in one-device mode the row is checked by the module
    // together with the rows it depends on. A refusal marks the cell for recheck (its next edit end
    // reports again even without a change) and gives true: the page selects the row. An accepted
    // check clears the mark and reads the module's answer into the grid. Other modes: false.
    bool CheckEdit(int row, int column);

    // Gives the grid back as a "#DEFAULT" text: to the device, or to every device in list order
    // until one refuses. Nothing when every device took it, else the refused row (the module's
    // result - 1; negative when the module named no row).
    std::optional<int> Apply();

private:
    PropertyCells& m_cells;
    SettingsTextDevices& m_devices;
    int m_mode;
    int m_device;
    int m_pane;
};

} // namespace corvanta::shell
