// The oscilloscope's settings-text calls and its defaults made current: thin over DsoSettingsText
// (the items) and the kit (the format); what they change of the device is done here, under the
// locks its threads and painters read with.
#include "DSO5300App.h"
#include "DsoSettingsText.h"

#include "kit/DefaultItemCall.h"
#include "kit/DeviceBlock.h"
#include "kit/ModuleScales.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextChecks.h"
#include "kit/SettingsTextReader.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "profile/Profile.h"
#include "store/SharedMemControlHandle.h"

namespace {

// Wait in ms handed to lockFree before the channel labels' looks are changed.
constexpr int kFreeMutexWaitMs = 100000;

// The selected-signal items on the device's selected labels; the channel labels also carry CH1's
// four cursor show flags and the offset link.
int applySelected(CDSO5300App& m, int pane, const std::vector<corvanta::SettingsItem>& items, int* changed) {
    const corvanta::SettingsStrings strings = m.SettingsTextStrings();
    auto device = [&m, &strings](int code, SignalLabel& label, const corvanta::SettingsItem& item) {
        if (label.ChannelFlag != 1)
            return;
        const int yes = corvanta::GetArrayStringAndCompareYES_NO(item, 10, strings) ? 1 : 0;
        std::lock_guard settings(m.SettingsMutex());
        if (code >= 0 && code < 4) {
            if (VoltageCursorData_Struct* cursor = m.GetThisDeviceVoltageCursorSptr(code))
                cursor->Show = yes;
            return;
        }
        m.Setting().bDCOffsetCatenaTriggerBar = yes;
    };
    return corvanta::applySelectedLabelItems(m.GetSharedMemCtrl(), pane, items, dsosettings::selectedItems(), strings,
                                             device, changed);
}

} // namespace

corvanta::SettingsStrings CDSO5300App::SettingsTextStrings() const {
    // Without a shared-memory control, a null library handle is passed to settingsStringsOf.
    return corvanta::settingsStringsOf(GetSharedMemCtrl() ? GetSharedMemCtrl()->hinstHardWareLibrary : nullptr);
}

void CDSO5300App::WriteDefaultSetToProfile() {
    DefaultSet().write(corvanta::Profile::current());
}

// Does nothing unless bExitApplytoDefault is set and a profile exists. It copies the default set,
// overwrites the acquisition fields from the live settings under the lock, and writes to the
// profile only after the lock is released.
void CDSO5300App::WriteCurrentSetToProfile() {
    corvanta::Profile* p = corvanta::Profile::current();
    if (!DefaultSet().bExitApplytoDefault || !p)
        return;
    DSODefaultSet_Struct current = DefaultSet();
    {
        std::lock_guard settings(SettingsMutex());
        const DeviceSetting_Struct& s = Setting();
        for (int c = 0; c < 2; ++c) {
            const DSO_CHn_Struct& ch = s.CH[c];
            DSOChannelDefault& d = current.CH[c];
            // The label's looks are copied only when the channel has a label; otherwise the
            // default set's values stay.
            if (const SignalLabel* l = m_measurements.channelLabel(c)) {
                d.nDSOCHnWaveTreeItemHeight = l->RowHeight[0];
                d.nDSOCHnWave_Pixel = l->BusPenWidth;
                d.rDSOCHnWave_Line_Color = l->BusColor;
                d.nDSOCHnImageIndex = l->ImageIndex;
                d.sDSOCHnName = l->Name;
            }
            d.nDSOCHnInputMode = ch.nDSOCHnInputMode;
            d.nDSOCHnProbe_Mux = ch.nDSOCHnProbe_Mux;
            d.nDSOCHnVoltage_Per_DIV = ch.nDSOCHnVoltage_Per_DIV;
            // Each channel's cursors: DC offset, trigger, Bar 1, Bar 2.
            const VoltageCursorData_Struct* cursors[4] = {
                GetThisDeviceVoltageCursorSptr(4 * c), GetThisDeviceVoltageCursorSptr(4 * c + 1),
                GetThisDeviceVoltageCursorSptr(4 * c + 2), GetThisDeviceVoltageCursorSptr(4 * c + 3)};
            // The same order as the cursors. A missing cursor leaves the default set's level in
            // place.
            double* levels[4] = {&d.dDSOCHn_DCOffsetCursorRealVoltage, &d.dDSOCHn_TriggerCursorRealVoltage,
                                 &d.dDSOCHn_VolCursor1RealVoltage, &d.dDSOCHn_VolCursor2RealVoltage};
            for (int k = 0; k < 4; ++k)
                if (cursors[k])
                    *levels[k] = cursors[k]->RealVoltage;
        }
        current.bTime_FrequenceModeSel = s.bTime_FrequenceModeSel;
        current.nTime_Per_DIV_Index = s.nTime_Per_DIV_Index;
        current.nSampleRate = s.nSampleRate;
        current.usMemory_Size_Number = s.usMemory_Size_Number;
        // The percentage goes through the sample position, so it reads back up to rounding.
        const std::int64_t length = Convert_Memory_Number_To_Size(s.usMemory_Size_Number);
        // Stored as (position+1)/length×100. For example, position 4999 of 10000 samples gives
        // 50%.
        current.fTriggerBar_Percent =
            static_cast<float>(static_cast<double>(s.llTriggerBarPos + 1) / static_cast<double>(length) * 100.0);
        current.nSel_Trigger_Source = s.nSel_Trigger_Source;
        current.ucOSCO_Trigger_Set = s.ucOSCO_Trigger_Set;
        current.ucEXT_Trigger_Set = s.ucEXT_Trigger_Set;
        current.usTrigger_Count = s.usTrigger_Count;
        current.nPulseWidthCompareType = s.nPulseWidthCompareType;
        current.sPulseWidthTimeValue1 = s.sPulseWidthTimeValue1;
        current.sPulseWidthTimeValue2 = s.sPulseWidthTimeValue2;
        current.nDSORunType = s.nDSORunType;
        current.nDSOPersistModeShowWave = s.nDSOPersistModeShowWave;
        current.bDSONyquist = s.bDSONyquist;
        current.nDSODrawLineMode = s.nDSODrawLineMode;
        current.bEnable_TriggerOut = s.bEnable_TriggerOut;
        current.nTriggerOutSignalSEL = s.nTriggerOutSignalSEL;
        current.nExt_ButtonFunSEL = s.nExt_ButtonFunSEL;
        current.nDSO_BW_Limit = s.nDSO_BW_Limit;
    }
    current.writeAcquisition(p);
}

// Runs in three steps: cursor show flags and link under the settings lock, label looks under the
// device lock, then acquisition settings under the settings lock. Page updates and the reconfigure
// event follow once both locks are free. It returns 1 in every case.
int CDSO5300App::DefaultSetTo_Device_Set() {
    const DSODefaultSet_Struct& d = DefaultSet();
    {
        std::lock_guard settings(SettingsMutex());
        Setting().bDCOffsetCatenaTriggerBar = d.bDCOffsetCatenaTriggerBar;
        // The same four flags apply to both channels, cursor 4c+k for channel c.
        const int shown[4] = {d.bShowDCOffserBar, d.bShowTriggerVoltageBar, d.bShowVoltageBar1, d.bShowVoltageBar2};
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k)
                if (VoltageCursorData_Struct* cursor = GetThisDeviceVoltageCursorSptr(4 * c + k))
                    cursor->Show = shown[k];
    }
    // The render workers paint with the labels' pens under the device mutex.
    if (lockFree(kFreeMutexWaitMs)) {
        // Reached only when lockFree succeeded within the wait. Otherwise the labels keep their
        // looks without any error.
        for (int c = 0; c < 2; ++c) {
            SignalLabel* l = m_measurements.channelLabel(c);
            if (!l)
                continue;
            const DSOChannelDefault& ch = d.CH[c];
            l->BackColor = d.Wave_BK_Color;
            l->SelectColor = d.Wave_SEL_Color;
            l->Name = ch.sDSOCHnName;
            l->ImageIndex = ch.nDSOCHnImageIndex;
            // Both row heights take the one default height.
            l->RowHeight[0] = l->RowHeight[1] = ch.nDSOCHnWaveTreeItemHeight;
            l->BusColor = ch.rDSOCHnWave_Line_Color;
            l->BusPenWidth = ch.nDSOCHnWave_Pixel;
            ReSetAllSignalLabelPen_Brush(l);
        }
        unlockFree();
    }
    {
        std::lock_guard settings(SettingsMutex());
        DeviceSetting_Struct& s = Setting();
        s.nSel_Trigger_Source = d.nSel_Trigger_Source;
        for (int c = 0; c < 2; ++c) {
            s.CH[c].nDSOCHnInputMode = d.CH[c].nDSOCHnInputMode;
            s.CH[c].nDSOCHnProbe_Mux = d.CH[c].nDSOCHnProbe_Mux;
            s.CH[c].nDSOCHnVoltage_Per_DIV = d.CH[c].nDSOCHnVoltage_Per_DIV;
        }
        s.nDSORunType = d.nDSORunType;
        s.nDSOPersistModeShowWave = d.nDSOPersistModeShowWave;
        s.bTime_FrequenceModeSel = d.bTime_FrequenceModeSel;
        s.bDSONyquist = d.bDSONyquist;
        s.nTime_Per_DIV_Index = d.nTime_Per_DIV_Index;
        s.nDSODrawLineMode = d.nDSODrawLineMode;
        s.nSampleRate = d.nSampleRate;
        s.usMemory_Size_Number = d.usMemory_Size_Number;
        const std::int64_t length = Convert_Memory_Number_To_Size(s.usMemory_Size_Number);
        // The delay fills the rest of the memory after the bar. For example, length 10000 with
        // position 4999 gives a delay of 5000.
        s.llTriggerBarPos = CalTriggerBarPosFromPercent(length, d.fTriggerBar_Percent);
        s.llTriggerDelay = length - s.llTriggerBarPos - 1;
        s.ucEXT_Trigger_Set = d.ucEXT_Trigger_Set;
        s.nTriggerOutSignalSEL = d.nTriggerOutSignalSEL;
        s.ucOSCO_Trigger_Set = d.ucOSCO_Trigger_Set;
        s.nPulseWidthCompareType = d.nPulseWidthCompareType;
        s.usTrigger_Count = d.usTrigger_Count;
        s.nExt_ButtonFunSEL = d.nExt_ButtonFunSEL;
        s.bEnable_TriggerOut = d.bEnable_TriggerOut;
        s.nDSO_BW_Limit = d.nDSO_BW_Limit;
        s.sPulseWidthTimeValue1 = d.sPulseWidthTimeValue1;
        s.sPulseWidthTimeValue2 = d.sPulseWidthTimeValue2;
        // A pending forced trigger mark is dropped along with the old settings.
        s.bForcedTrigger = 0;
        // Runs after the rate fields are set, so the sample and memory modes follow the new rate
        // before the voltage cursors are reinitialised.
        UpdateThisDeviceSampleMode();
        InitialDSOAllVoltageCursor(1);
    }
    CheckAllChannelEnable();
    UpdateNormalPage();
    // The event is set only if it exists, and only after both locks are released.
    if (ReConfigEvent())
        ReConfigEvent()->set();
    return 1;
}

void CDSO5300App::GetThisDeviceDefaultCustomerSet(std::string& out) {
    dsosettings::writeDefaultSet(DefaultSet(), SettingsTextStrings(), out);
}

void CDSO5300App::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    // Reads only cursors 0..3. A missing cursor reports 0.
    int shown[4] = {};
    int link;
    {
        std::lock_guard settings(SettingsMutex());
        for (int k = 0; k < 4; ++k)
            if (const VoltageCursorData_Struct* cursor = GetThisDeviceVoltageCursorSptr(k))
                shown[k] = cursor->Show;
        link = Setting().bDCOffsetCatenaTriggerBar;
    }
    dsosettings::writeSelectedSignals(GetSharedMemCtrl(), pane, shown, link, SettingsTextStrings(), out);
}

void CDSO5300App::GetThisDeviceDefault_DSOVoltageDIVSel_OptionString(int channel, int probe, int index,
                                                                     std::string& out) {
    dsosettings::writeVoltsPerDivUpdate(channel, probe, index, SettingsTextStrings(), out);
}

void CDSO5300App::GetThisDeviceDefault_MemorySize_OptionString(std::string& out, int enabled) {
    dsosettings::writeMemoryUpdate(enabled, SettingsTextStrings(), out);
}

int CDSO5300App::SetDefaultSetItemDataFromStringArray(int mode, const corvanta::SettingsItem& item, int* changed,
                                                      std::string* out, const std::vector<std::string>* context) {
    return dsosettings::applyDefaultItem(mode, item, DefaultSet(), changed, out, context, SettingsTextStrings());
}

int CDSO5300App::SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item, int* changed) {
    return applySelected(*this, pane, {item}, changed);
}

// With defaultsFlag 0, the text's "#DEFAULT" cell items go to the selected labels and the change
// count is dropped. Otherwise the items fill the default set, and its commit writes the profile
// before pushing the defaults onto the device.
int CDSO5300App::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    int changed = 0;
    if (!defaultsFlag)
        return applySelected(*this, pane, corvanta::ReadCellText(text, "#DEFAULT").items, &changed);
    const corvanta::SettingsStrings strings = SettingsTextStrings();
    return corvanta::ApplyDefaultSetTextToRecord(
        text, DefaultSet(),
        [&](int mode, const corvanta::SettingsItem& item, DSODefaultSet_Struct& record, int* changedFlag, std::string* out,
            const std::vector<std::string>* context) {
            return dsosettings::applyDefaultItem(mode, item, record, changedFlag, out, context, strings);
        },
        [this] {
            WriteDefaultSetToProfile();
            DefaultSetTo_Device_Set();
        });
}

// Uses the same item parser on the default set, with answers into out, but passes no commit step,
// so neither the profile nor the device is touched.
int CDSO5300App::CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) {
    const corvanta::SettingsStrings strings = SettingsTextStrings();
    return corvanta::CheckDefaultSetTextOnRecord(
        text, out, DefaultSet(),
        [&](int mode, const corvanta::SettingsItem& item, DSODefaultSet_Struct& record, int* changed, std::string* answer,
            const std::vector<std::string>* context) {
            return dsosettings::applyDefaultItem(mode, item, record, changed, answer, context, strings);
        });
}

// Index%4 of 0 is a channel's DC offset cursor, the only one checked with the first flag false.
// The result is 1.0 when the volts lie within the limits and 0.0 otherwise.
double CDSO5300App::Check_DSO_CH_AnyVolCursorVoltage(int index, int voltPerDivIndex, int probe, double volts,
                                                     double dcOffset) {
    double low = 0.0, high = 0.0;
    corvanta::CursorVoltageLimits(index % 4 != 0, voltPerDivIndex, probe, dcOffset, low, high);
    return corvanta::Check_FLOATValue_InRange(SettingsTextStrings(), volts, low, high) ? 1.0 : 0.0;
}
