// The generator's settings texts: the logic family's default-set items on the generator's
// defaults (without the sample rate), the selected labels' items, and the defaults made current.
#include "FG6040App.h"

#include "kit/DefaultItemCall.h"
#include "kit/LogicItemWriter.h"
#include "kit/SelectedLabelItems.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextIds.h"
#include "kit/SettingsTextReader.h"
#include "kit/SettingsTextWriter.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "profile/Profile.h"
#include "store/SharedMemControlHandle.h"
#include "text/UnitText.h"

namespace ids = corvanta::settingsids;

namespace {

int applyItem(int mode, const corvanta::SettingsItem& item, FG6040DefaultSet_Struct& d, int* changed, std::string* out,
              const std::vector<std::string>* context, const corvanta::SettingsStrings& s) {
    // The generator has no sample rate: its item is not one of the generator's.
    return corvanta::ApplyLogicDefaultItem(mode, item, d, changed, out, context, s);
}

} // namespace

corvanta::SettingsStrings CFG6040App::SettingsTextStrings() const {
    return corvanta::settingsStringsOf(GetSharedMemCtrl() ? GetSharedMemCtrl()->hinstHardWareLibrary : nullptr);
}

void CFG6040App::GetThisDeviceDefaultCustomerSet(std::string& out) {
    const corvanta::SettingsStrings s = SettingsTextStrings();
    const CLogicItemWriter writer(s);
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    corvanta::WriteLogicDefaultItems(m_defaults, writer, s, out);
    corvanta::settingstext::EndText(out);
}

int CFG6040App::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    const corvanta::SettingsStrings s = SettingsTextStrings();
    if (!defaultsFlag) {
        const corvanta::CellText cell = corvanta::ReadCellText(text, "#DEFAULT");
        return corvanta::applySelectedLabelItems(GetSharedMemCtrl(), pane, cell.items, corvanta::labelItems(), s,
                                                 nullptr, nullptr);
    }
    const int result = corvanta::ApplyDefaultSetTextToRecord(
        text, m_defaults,
        [&s](int mode, const corvanta::SettingsItem& item, FG6040DefaultSet_Struct& d, int* changed, std::string* out,
             const std::vector<std::string>* context) { return applyItem(mode, item, d, changed, out, context, s); },
        [this] { DefaultSetTo_Device_Set(); });
    // An accepted text is written back whole, also when nothing in it changed.
    if (result == 0)
        WriteDefaultSetToProfile();
    return result;
}

int CFG6040App::CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) {
    const corvanta::SettingsStrings s = SettingsTextStrings();
    return corvanta::CheckDefaultSetTextOnRecord(
        text, out, m_defaults,
        [&s](int mode, const corvanta::SettingsItem& item, FG6040DefaultSet_Struct& d, int* changed, std::string* out,
             const std::vector<std::string>* context) { return applyItem(mode, item, d, changed, out, context, s); });
}

void CFG6040App::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    SharedMemControlHandle* h = GetSharedMemCtrl();
    if (h && GetFirstSelectChannel(h) >= 0) {
        const corvanta::SettingsStrings s = SettingsTextStrings();
        const CLogicItemWriter w(s);
        const int row = pane == 1 ? 1 : 0;
        for (int i = GetFirstSelectChannel(h); i >= 0; i = GetNextSelectChannel(h, i)) {
            const SignalLabel* l = GetChannelSPtr(h, i);
            if (!l)
                continue;
            w.WrtieLinePixel_ColorToDefaultString(out, s(ids::HighPen), l->HighPenWidth, l->HighColor);
            w.WrtieLinePixel_ColorToDefaultString(out, s(ids::LowPen), l->LowPenWidth, l->LowColor);
            w.WrtieLinePixel_ColorToDefaultString(out, s(ids::BusPen), l->BusPenWidth, l->BusColor);
            w.WrtieLinePixel_ColorToDefaultString(out, s(ids::NormalPen), l->NPenWidth, l->NColor);
            w.WrtieLinePixel_ColorToDefaultString(out, s(ids::HiZPen), l->ZPenWidth, l->ZColor);
            w.WrtieLinePixel_ColorToDefaultString(out, s(ids::UnknownPen), l->UPenWidth, l->UColor);
            w.Wrtie_ColorToDefaultString(out, s(ids::TextColor), l->TextColor);
            w.Wrtie_ColorToDefaultString(out, s(ids::BackColor), l->BackColor);
            w.Wrtie_ColorToDefaultString(out, s(ids::SelectColor), l->SelectColor);
            w.Wrtie_ColorToDefaultString(out, s(ids::BusFillColor), l->BusFillColor);
            w.Wrtie_YES_NO_ToDefaultString(out, s(ids::BusFill), l->Fill);
            w.Wrtie_Int_Edit_ToDefaultString(out, s(ids::RowHeight), l->RowHeight[row]);
            w.Wrtie_ShowTextMode_ToDefaultString(out, s(ids::ShowValueMode), l->TextMode);
            w.Write_Image_ToDefaultString(out, s(ids::ImageIndex), l->ImageIndex);
            w.Write_SignalType_ToDefaultString(out, s(ids::SignalKind), l->Type);
        }
    }
    corvanta::settingstext::EndText(out);
}

void CFG6040App::WriteDefaultSetToProfile() {
    m_defaults.write(corvanta::Profile::current());
}

int CFG6040App::DefaultSetTo_Device_Set() {
    const FG6040DefaultSet_Struct& d = m_defaults;
    {
        std::lock_guard settings(SettingsMutex());
        FgDeviceSetting& s = m_setting;
        s.bTimeFrequenceMode = d.bTimeModeSel;
        s.usMemorySizeNumber = d.usMemory_Size_Number;
        s.nTriggerSource = d.nSel_Trigger_Source;
        s.ucEXTTriggerSet = d.ucEXT_Trigger_Set;
        s.usTriggerCount = d.usTrigger_Count;
        s.nRunType = d.nDSORunType;
        s.bEnableTriggerOut = d.bEnable_TriggerOut;
        s.nTriggerOutSignal = d.nTriggerOutSignalSEL;
        s.nExtButtonFunction = d.nExt_ButtonFunSEL;
        s.ucEXTClockEdge = d.ucEXT_ClockEdge_Set;
        s.setEXTClockPeriod(d.sEXT_ClockPeriod);
        s.nFC0GateIndex = d.nFC0_Frequency_Scale();
        s.fUserDefineVoltage = d.fUserDefineVoltage_PODA;
        s.fTriggerVoltage = d.fLATrigger_Voltage_Level_PODA;
    }
    if (corvanta::Event* reconfig = ReConfigEvent())
        reconfig->set();
    return 1;
}
