// The logic analyzer's settings texts: its model defaults and the selected labels, thin over the
// kit's logic-family texts (kit/LogicSettingsText.h) and format.
#include "Tiko_LAApp.h"

#include "kit/DefaultItemCall.h"
#include "kit/LogicSettingsText.h"
#include "kit/SelectedLabelItems.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextReader.h"
#include "store/SharedMemControlHandle.h"

namespace ls = corvanta::logicsettings;

corvanta::SettingsStrings CTiko_LAApp::SettingsTextStrings() const {
    return corvanta::settingsStringsOf(GetSharedMemCtrl() ? GetSharedMemCtrl()->hinstHardWareLibrary : nullptr);
}

void CTiko_LAApp::GetThisDeviceDefaultCustomerSet(std::string& out) {
    const TikoLADefaultSet& d = DefaultSet();
    ls::writeDefaultSet(d, &d.nLASampleRate, SettingsTextStrings(), out);
}

void CTiko_LAApp::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    ls::writeSelectedSignals(GetSharedMemCtrl(), pane, SettingsTextStrings(), out);
}

int CTiko_LAApp::SetDefaultSetItemDataFromStringArray(int mode, const corvanta::SettingsItem& item, int* changed,
                                                      std::string* out, const std::vector<std::string>* context) {
    TikoLADefaultSet& d = DefaultSet();
    return ls::applyDefaultItem(mode, item, d, &d.nLASampleRate, changed, out, context, SettingsTextStrings());
}

int CTiko_LAApp::SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item, int* changed) {
    return corvanta::applySelectedLabelItems(GetSharedMemCtrl(), pane, {item}, corvanta::labelItems(),
                                             SettingsTextStrings(), nullptr, changed);
}

int CTiko_LAApp::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    const corvanta::SettingsStrings strings = SettingsTextStrings();
    int changed = 0;
    if (!defaultsFlag)
        return corvanta::applySelectedLabelItems(GetSharedMemCtrl(), pane,
                                                 corvanta::ReadCellText(text, "#DEFAULT").items, corvanta::labelItems(),
                                                 strings, nullptr, &changed);
    return corvanta::ApplyDefaultSetTextToRecord(
        text, DefaultSet(),
        [&](int mode, const corvanta::SettingsItem& item, TikoLADefaultSet& record, int* changedFlag, std::string* out,
            const std::vector<std::string>* context) {
            return ls::applyDefaultItem(mode, item, record, &record.nLASampleRate, changedFlag, out, context, strings);
        },
        [this] {
            Settings().defaultChanged() = 1;
            WriteDefaultSetToProfile();
        });
}
