// The generator's settings texts: the logic family's default-set items on the generator's
// defaults (without the sample rate), the selected labels' items, and the defaults made current.
#include "FG6040App.h"

#include "kit/DefaultItemCall.h"
#include "kit/LogicSettingsText.h"
#include "kit/ModuleScales.h"
#include "kit/SelectedLabelItems.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextReader.h"
#include "profile/Profile.h"
#include "store/SharedMemControlHandle.h"

namespace ls = corvanta::logicsettings;

namespace {

// The generator has no sampling index: the family's items without it.
int applyItem(int mode, const corvanta::SettingsItem& item, FG6040DefaultSet_Struct& d, int* changed, std::string* out,
              const std::vector<std::string>* context, const corvanta::SettingsStrings& s) {
    return ls::applyDefaultItem(mode, item, d, nullptr, changed, out, context, s);
}

} // namespace

corvanta::SettingsStrings CFG6040App::SettingsTextStrings() const {
    // Without a control block, the strings are built from a null library handle.
    return corvanta::settingsStringsOf(GetSharedMemCtrl() ? GetSharedMemCtrl()->hinstHardWareLibrary : nullptr);
}

void CFG6040App::GetThisDeviceDefaultCustomerSet(std::string& out) {
    // The nullptr in place of a sampling field leaves the sample-rate item out of the written
    // text.
    ls::writeDefaultSet(m_defaults, nullptr, SettingsTextStrings(), out);
}

int CFG6040App::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    const corvanta::SettingsStrings s = SettingsTextStrings();
    // With defaultsFlag clear, the text is read as a "#DEFAULT" cell and applied to the pane's
    // selected labels only. m_defaults and the profile stay untouched.
    if (!defaultsFlag) {
        const corvanta::CellText cell = corvanta::ReadCellText(text, "#DEFAULT");
        return corvanta::applySelectedLabelItems(GetSharedMemCtrl(), pane, cell.items, corvanta::labelItems(), s,
                                                 nullptr, nullptr);
    }
    // Each item goes through applyItem, so the sample-rate item is never handled.
    // DefaultSetTo_Device_Set is the action run once the whole text has been accepted.
    const int result = corvanta::ApplyDefaultSetTextToRecord(
        text, m_defaults,
        [&s](int mode, const corvanta::SettingsItem& item, FG6040DefaultSet_Struct& d, int* changed, std::string* out,
             const std::vector<std::string>* context) { return applyItem(mode, item, d, changed, out, context, s); },
        [this] { DefaultSetTo_Device_Set(); });
    // An accepted text is written back whole, also when nothing in it changed.
    if (result == 0)
        WriteDefaultSetToProfile();
    // 0 means applied, −1 an unknown item, and row + 1 the first refused value.
    return result;
}

int CFG6040App::CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) {
    const corvanta::SettingsStrings s = SettingsTextStrings();
    // The same item callback as in SetThisDeviceDefaultCustomerSet is used, so checking and
    // applying judge every item alike.
    return corvanta::CheckDefaultSetTextOnRecord(
        text, out, m_defaults,
        [&s](int mode, const corvanta::SettingsItem& item, FG6040DefaultSet_Struct& d, int* changed, std::string* out,
             const std::vector<std::string>* context) { return applyItem(mode, item, d, changed, out, context, s); });
}

void CFG6040App::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    ls::writeSelectedSignals(GetSharedMemCtrl(), pane, SettingsTextStrings(), out);
}

void CFG6040App::WriteDefaultSetToProfile() {
    // This writes to the current profile, which setUpFromDefaults reads back at the next set-up.
    m_defaults.write(corvanta::Profile::current());
}

// Only the template fields are copied. The FC0 source, input, auto mode, clock index, sync
// selection and DDS control word keep their current values.
int CFG6040App::DefaultSetTo_Device_Set() {
    const FG6040DefaultSet_Struct& d = m_defaults;
    {
        std::lock_guard settings(SettingsMutex());
        FgDeviceSetting& s = m_setting;
        s.bTimeFrequenceMode = d.bTime_FrequenceModeSel;
        s.usMemorySizeNumber = d.usMemory_Size_Number;
        // The trigger position is the defaults' percentage of the new depth, as at the start.
        const std::int64_t records = FgStream::Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
        // For example, if records is 1000 and the bar comes out at 249, the delay is 1000 − 249 −
        // 1 = 750. Bar + delay + 1 always equals the depth.
        s.llTriggerBar = CalTriggerBarPosFromPercent(records, static_cast<float>(d.nTriggerBar_Percent));
        s.llTriggerDelay = records - s.llTriggerBar - 1;
        s.bTriggerBarFlag = 0;
        s.nTriggerSource = d.nSel_Trigger_Source;
        s.ucEXTTriggerSet = d.ucEXT_Trigger_Set;
        s.usTriggerCount = d.usTrigger_Count;
        s.nRunType = d.nDSORunType;
        s.bEnableTriggerOut = d.bEnable_TriggerOut;
        s.nTriggerOutSignal = d.nTriggerOutSignalSEL;
        s.nExtButtonFunction = d.nExt_ButtonFunSEL;
        s.ucEXTClockEdge = d.ucEXT_ClockEdge_Set;
        s.setEXTClockPeriod(d.sEXT_ClockPeriod);
        s.nFC0GateIndex = d.nFC0_Frequency_Scale;
        s.fUserDefineVoltage = d.fUserDefineVoltage_PODA;
        s.fTriggerVoltage = d.fLATrigger_Voltage_Level_PODA;
    }
    // The page is refreshed and the reconfigure event is set only after the settings lock is
    // released. The device thread then reprograms the instrument from the new values.
    UpdateNormalPage();
    // With no reconfigure event, the new settings are only stored and nothing is signalled.
    if (corvanta::Event* reconfig = ReConfigEvent())
        reconfig->set();
    // The method always returns 1, whatever the defaults held.
    return 1;
}
