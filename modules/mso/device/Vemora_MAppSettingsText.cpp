// The device object's settings-text calls: thin over MsoSettingsText (the items) and the kit (the
// format); what they change of the device is done here, under the locks the threads read with.
#include "MsoSettingsText.h"
#include "Vemora_MApp.h"

#include "kit/DefaultItemCall.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextChecks.h"
#include "kit/SettingsTextReader.h"
#include "kit/VoltageCursorData.h"
#include "store/SharedMemControlHandle.h"

namespace {

// The selected-signal items on the device's selected labels; the analog labels also carry the
// device's four cursor show flags and its offset link.
int applySelected(CVemora_MApp& m, int view, const std::vector<corvanta::SettingsItem>& items, int* changed) {
    // The strings are fetched once and captured by reference for every item the callback handles.
    const corvanta::SettingsStrings strings = m.SettingsTextStrings();
    auto device = [&m, &strings](int code, SignalLabel& label, const corvanta::SettingsItem& item) {
        // Only labels of class 1 take the device's own fields. For any other label this callback
        // changes nothing.
        if (label.Class != 1)
            return;
        // The yes/no text is parsed before the lock is taken, so parsing never holds the settings
        // mutex.
        const int yes = corvanta::GetArrayStringAndCompareYES_NO(item, 10, strings) ? 1 : 0;
        // This lock guards the cursor Show flags and OffsetMovesTrigger, the same fields
        // GetThisDeviceSelectedSignalLabelSet reads under it.
        std::lock_guard settings(m.SettingsMutex());
        if (code >= 0 && code < 4) {
            // 0 DC offset, 1 trigger, 2 bar 1, 3 bar 2: the cursors' own order.
            if (VoltageCursorData_Struct* cursor = m.GetThisDeviceVoltageCursorSptr(code))
                cursor->Show = yes;
            return;
        }
        // Any code outside 0..3 sets the link that makes the offset move the trigger.
        m.Setting().OffsetMovesTrigger = yes;
    };
    return corvanta::applySelectedLabelItems(m.GetSharedMemCtrl(), view, items, msosettings::selectedItems(), strings,
                                             device, changed);
}

} // namespace

corvanta::SettingsStrings CVemora_MApp::SettingsTextStrings() const {
    // A null shared-memory control gives the strings for a null library handle.
    return corvanta::settingsStringsOf(GetSharedMemCtrl() ? GetSharedMemCtrl()->hinstHardWareLibrary : nullptr);
}

void CVemora_MApp::GetThisDeviceDefaultCustomerSet(std::string& out) {
    msosettings::writeDefaultSet(ProbeDefault(), SettingsTextStrings(), out);
}

void CVemora_MApp::GetThisDeviceSelectedSignalLabelSet(int view, std::string& out) {
    // A cursor that is missing leaves its flag at 0. The flags and the link are copied under the
    // lock, and the text is written after the lock is released.
    int shown[4] = {};
    int link;
    {
        std::lock_guard settings(SettingsMutex());
        for (int k = 0; k < 4; ++k)
            if (const VoltageCursorData_Struct* cursor = GetThisDeviceVoltageCursorSptr(k))
                shown[k] = cursor->Show;
        link = Setting().OffsetMovesTrigger;
    }
    msosettings::writeSelectedSignals(GetSharedMemCtrl(), view, shown, link, SettingsTextStrings(), out);
}

void CVemora_MApp::GetThisDeviceDefault_DSOVoltageDIVSel_OptionString(int probe, int index, std::string& out) {
    msosettings::writeVoltsPerDivUpdate(probe, index, SettingsTextStrings(), out);
}

void CVemora_MApp::GetThisDeviceDefault_MemorySize_OptionString(std::string& out, int enabled) {
    msosettings::writeMemoryUpdate(enabled, SettingsTextStrings(), out);
}

int CVemora_MApp::SetDefaultSetItemDataFromStringArray(int mode, const corvanta::SettingsItem& item, int* changed,
                                                       std::string* out, const std::vector<std::string>* context) {
    return msosettings::applyDefaultItem(mode, item, ProbeDefault(), changed, out, context, SettingsTextStrings());
}

int CVemora_MApp::SetSelectedItemDataFromStringArray(int view, const corvanta::SettingsItem& item, int* changed) {
    // Wraps the single item in a one-element list for the shared helper.
    return applySelected(*this, view, {item}, changed);
}

int CVemora_MApp::SetThisDeviceDefaultCustomerSet(int view, int defaultsFlag, const std::string& text) {
    int changed = 0;
    // With defaultsFlag at 0, the text's "#DEFAULT" cell items are applied as selected-signal
    // items, and their changed count is dropped.
    if (!defaultsFlag)
        return applySelected(*this, view, corvanta::ReadCellText(text, "#DEFAULT").items, &changed);
    // Otherwise the items are applied to the ProbeDefault record through the same item routine.
    // The last callback first writes the default set to the profile, then pushes it to the device.
    const corvanta::SettingsStrings strings = SettingsTextStrings();
    return corvanta::ApplyDefaultSetTextToRecord(
        text, ProbeDefault(),
        [&](int mode, const corvanta::SettingsItem& item, MsoProbeDefault& record, int* changedFlag, std::string* out,
            const std::vector<std::string>* context) {
            return msosettings::applyDefaultItem(mode, item, record, changedFlag, out, context, strings);
        },
        [this] {
            WriteDefaultSetToProfile();
            DefaultSetTo_Device_Set();
        });
}

int CVemora_MApp::CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) {
    const corvanta::SettingsStrings strings = SettingsTextStrings();
    return corvanta::CheckDefaultSetTextOnRecord(
        text, out, ProbeDefault(),
        [&](int mode, const corvanta::SettingsItem& item, MsoProbeDefault& record, int* changed, std::string* answer,
            const std::vector<std::string>* context) {
            // The check runs the same item routine as the apply path, so both accept the same
            // items.
            return msosettings::applyDefaultItem(mode, item, record, changed, answer, context, strings);
        });
}

int CVemora_MApp::DefaultSetTo_Device_Set() {
    {
        // The settings, the threshold corrections, the cursors and the held capture's gain are all
        // changed under one lock. The page and probe updates follow after it is released.
        std::lock_guard settings(SettingsMutex());
        m_settings.applyAcquisitionDefaults();
        Setting().ForcedTrigger = 0;
        m_calibration.resetThresholdAdjust();
        InitialDSOAllVoltageCursor(1);
        // A capture held on screen is redrawn at the new volts per division.
        UpdateThisDeviceSoftAmplifier();
    }
    CheckAllChannelEnable();
    UpdateNormalPage();
    UpdateProbeList();
    // The event may be null, in which case nothing is signalled. When it exists, setting it makes
    // a running acquisition reprogram the instrument before its next capture.
    if (ReConfigEvent())
        ReConfigEvent()->set();
    return 1;
}
