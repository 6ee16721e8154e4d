// The file device's settings text: how each selected label is drawn, written with the logic
// family's item writers and applied with the kit's selected-signal items.
#include "YFileApp.h"

#include "kit/LogicSettingsText.h"
#include "kit/SelectedLabelItems.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextReader.h"
#include "store/SharedMemControlHandle.h"

void CYFileApp::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    // With no bound block, a null bundle and a null handle are passed on.
    corvanta::logicsettings::writeSelectedSignals(
        m_handle, pane, corvanta::settingsStringsOf(m_handle ? m_handle->hinstHardWareLibrary : nullptr), out);
}

int CYFileApp::SetThisDeviceDefaultCustomerSet(int pane, int checkFlag, const std::string& text) {
    // The text is parsed before the flag is checked.
    const corvanta::CellText cell = corvanta::ReadCellText(text, "#DEFAULT");
    // A check, or no bound block, returns 0 with no label touched, the same code as a successful
    // apply.
    if (checkFlag || !m_handle)
        return 0;
    return corvanta::applySelectedLabelItems(m_handle, pane, cell.items, corvanta::labelItems(),
                                             corvanta::settingsStringsOf(m_handle->hinstHardWareLibrary), nullptr,
                                             nullptr);
}

int CYFileApp::SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item) {
    if (!m_handle)
        return 0;
    // The one item is wrapped in a list and goes through the same apply path, so the return codes
    // match SetThisDeviceDefaultCustomerSet.
    return corvanta::applySelectedLabelItems(m_handle, pane, {item}, corvanta::labelItems(),
                                             corvanta::settingsStringsOf(m_handle->hinstHardWareLibrary), nullptr,
                                             nullptr);
}
