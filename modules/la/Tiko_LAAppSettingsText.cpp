// The logic analyzer's settings texts: its model defaults and the selected labels, thin over the
// kit's logic-family texts (kit/LogicSettingsText.h) and format.
#include "Tiko_LAApp.h"

#include "kit/DefaultItemCall.h"
#include "kit/LogicSettingsText.h"
#include "kit/ModuleScales.h"
#include "kit/SelectedLabelItems.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextReader.h"
#include "store/SharedMemControlHandle.h"

namespace ls = corvanta::logicsettings;

corvanta::SettingsStrings CTiko_LAApp::SettingsTextStrings() const {
    // Without a control block there is no hardware library handle, and the strings are taken with
    // null.
    return corvanta::settingsStringsOf(GetSharedMemCtrl() ? GetSharedMemCtrl()->hinstHardWareLibrary : nullptr);
}

void CTiko_LAApp::GetThisDeviceDefaultCustomerSet(std::string& out) {
    const TikoLADefaultSet& d = DefaultSet();
    // The sampling index is passed separately because the shared logic-family writer does not know
    // where this model keeps it.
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
    // A single item is wrapped in a list so it goes through the same label path as a whole text.
    return corvanta::applySelectedLabelItems(GetSharedMemCtrl(), pane, {item}, corvanta::labelItems(),
                                             SettingsTextStrings(), nullptr, changed);
}

int CTiko_LAApp::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    const corvanta::SettingsStrings strings = SettingsTextStrings();
    int changed = 0;
    // Without defaultsFlag only the "#DEFAULT" cell's items are applied, to the selected labels of
    // pane, and the defaults stay untouched.
    if (!defaultsFlag)
        return corvanta::applySelectedLabelItems(GetSharedMemCtrl(), pane,
                                                 corvanta::ReadCellText(text, "#DEFAULT").items, corvanta::labelItems(),
                                                 strings, nullptr, &changed);
    return corvanta::ApplyDefaultSetTextToRecord(
        text, DefaultSet(),
        [&](int mode, const corvanta::SettingsItem& item, TikoLADefaultSet& record, int* changedFlag, std::string* out,
            const std::vector<std::string>* context) {
            // Each item is applied to the record the text reader passes, with that record's own
            // sampling index.
            return ls::applyDefaultItem(mode, item, record, &record.nLASampleRate, changedFlag, out, context, strings);
        },
        [this] {
            // The changed mark is set before the write because WriteDefaultSetToProfile skips the
            // profile without it.
            Settings().defaultChanged() = 1;
            WriteDefaultSetToProfile();
            DefaultSetTo_Device_Set();
        });
}

int CTiko_LAApp::DefaultSetTo_Device_Set() {
    {
        std::lock_guard settings(SettingsMutex());
        LaDeviceSetting& s = m_settings.setting();
        // What the defaults do not hold stays: the instrument's identity and the channel page's
        // trigger states.
        const LaDeviceSetting kept = s;
        const TikoLADefaultSet& d = m_settings.defaults();
        s.applyDefaults(d, Convert_Memory_Number_To_Size(d.usMemory_Size_Number));
        s.usDeviceID = kept.usDeviceID;
        s.usDeviceVersion = kept.usDeviceVersion;
        s.pTriggerStatus = kept.pTriggerStatus;
        s.nTriggerStatusCount = kept.nTriggerStatusCount;
        // The index is taken from the defaults, and the sample mode is derived from it while the
        // lock is still held.
        s.nSampleRateIndex = d.nLASampleRate;
        m_settings.UpdateThisDeviceSampleMode();
    }
    // This runs after the lock is released because CheckAllChannelEnable takes SettingsMutex
    // itself.
    CheckAllChannelEnable();
    UpdateNormalPage();
    UpdateProbeList();
    // The event can be absent. When it is set, the acquisition thread re-reads the new settings
    // before its next capture.
    if (corvanta::Event* reconfig = ReConfigEvent())
        reconfig->set();
    // Returns 1 on every path.
    return 1;
}
