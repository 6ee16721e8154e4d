/*
 * Carries a setup page's data between the grid cells and the devices' settings texts, through
 * WavePropertyText in both directions. Load fills the cells first, CheckEdit runs after each
 * reported edit, and Apply writes the cells back at the end.
 */
#include "shell/PropertySetupSession.h"

#include "shell/WavePropertyText.h"

namespace corvanta::shell {

PropertySetupSession::PropertySetupSession(PropertyCells& cells, SettingsTextDevices& devices, int mode, int device,
                                           int pane)
    : m_cells(cells), m_devices(devices), m_mode(mode), m_device(device), m_pane(pane) {}

void PropertySetupSession::Load() {
    if (m_mode == OneDevice) {
        WavePropertyText::Read(m_cells, m_devices.defaultSet(m_device));
        return;
    }
    const int count = m_devices.deviceCount();
    for (int device = 0; device < count; ++device)
        WavePropertyText::Read(m_cells, m_devices.selectedSet(m_pane, device));
}

bool PropertySetupSession::CheckEdit(int row, int column) {
    if (m_mode != OneDevice)
        return false;
    std::string answer;
    // A nonzero result is a refusal. On acceptance the answer text is read back into the cells, so
    // the module's corrections to other rows appear at once.
    if (m_devices.checkDefaultSet(m_device, WavePropertyText::WriteCheck(m_cells, row), answer) != 0) {
        m_cells.setRecheck(row, column, true);
        return true;
    }
    m_cells.setRecheck(row, column, false);
    WavePropertyText::Read(m_cells, answer);
    return false;
}

std::optional<int> PropertySetupSession::Apply() {
    const std::string text = WavePropertyText::WriteDefaults(m_cells);
    int result = 0;
    if (m_mode == OneDevice) {
        result = m_devices.applyDefaultSet(m_device, text);
    } else {
        const int count = m_devices.deviceCount();
        // The loop stops at the first nonzero result, and later devices are not given the text.
        for (int device = 0; device < count && result == 0; ++device)
            result = m_devices.applySelectedSet(m_pane, device, text);
    }
    if (result == 0)
        return std::nullopt;
    // For example, a result of 3 gives row 2.
    return result - 1;
}

} // namespace corvanta::shell
