// The file device's settings text: how each selected label is drawn, written with the logic
// family's item writers and applied with the kit's selected-signal items.
#include "YFileApp.h"

#include "kit/LogicItemWriter.h"
#include "kit/SelectedLabelItems.h"
#include "kit/SettingsStringsBundle.h"
#include "kit/SettingsTextIds.h"
#include "kit/SettingsTextReader.h"
#include "kit/SettingsTextWriter.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"

namespace ids = corvanta::settingsids;

namespace {

void writeLabel(const CLogicItemWriter& w, const corvanta::SettingsStrings& s, const SignalLabel& l, int pane,
                std::string& out) {
    w.WrtieLinePixel_ColorToDefaultString(out, s(ids::HighPen), l.HighPenWidth, l.HighColor);
    w.WrtieLinePixel_ColorToDefaultString(out, s(ids::LowPen), l.LowPenWidth, l.LowColor);
    w.WrtieLinePixel_ColorToDefaultString(out, s(ids::BusPen), l.BusPenWidth, l.BusColor);
    w.WrtieLinePixel_ColorToDefaultString(out, s(ids::NormalPen), l.NPenWidth, l.NColor);
    w.WrtieLinePixel_ColorToDefaultString(out, s(ids::HiZPen), l.ZPenWidth, l.ZColor);
    w.WrtieLinePixel_ColorToDefaultString(out, s(ids::UnknownPen), l.UPenWidth, l.UColor);
    w.Wrtie_ColorToDefaultString(out, s(ids::TextColor), l.TextColor);
    w.Wrtie_ColorToDefaultString(out, s(ids::BackColor), l.BackColor);
    w.Wrtie_ColorToDefaultString(out, s(ids::SelectColor), l.SelectColor);
    w.Wrtie_ColorToDefaultString(out, s(ids::BusFillColor), l.BusFillColor);
    w.Wrtie_YES_NO_ToDefaultString(out, s(ids::BusFill), l.Fill);
    w.Wrtie_Int_Edit_ToDefaultString(out, s(ids::RowHeight), l.RowHeight[pane]);
    w.Wrtie_ShowTextMode_ToDefaultString(out, s(ids::ShowValueMode), l.TextMode);
    w.Write_Image_ToDefaultString(out, s(ids::ImageIndex), l.ImageIndex);
    w.Write_SignalType_ToDefaultString(out, s(ids::SignalKind), l.Type);
}

} // namespace

void CYFileApp::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    corvanta::settingstext::BeginText(out, "#DEFAULT");
    if (m_handle && GetFirstSelectChannel(m_handle) >= 0) {
        const corvanta::SettingsStrings strings = corvanta::settingsStringsOf(m_handle->hinstHardWareLibrary);
        const CLogicItemWriter writer(strings);
        const int row = pane == 1 ? 1 : 0;
        for (int i = GetFirstSelectChannel(m_handle); i >= 0; i = GetNextSelectChannel(m_handle, i))
            if (const SignalLabel* label = GetChannelSPtr(m_handle, i))
                writeLabel(writer, strings, *label, row, out);
    }
    corvanta::settingstext::EndText(out);
}

int CYFileApp::SetThisDeviceDefaultCustomerSet(int pane, int checkFlag, const std::string& text) {
    const corvanta::CellText cell = corvanta::ReadCellText(text, "#DEFAULT");
    if (checkFlag || !m_handle)
        return 0;
    return corvanta::applySelectedLabelItems(m_handle, pane, cell.items, corvanta::labelItems(),
                                             corvanta::settingsStringsOf(m_handle->hinstHardWareLibrary), nullptr,
                                             nullptr);
}

int CYFileApp::SetSelectedItemDataFromStringArray(int pane, const corvanta::SettingsItem& item) {
    if (!m_handle)
        return 0;
    return corvanta::applySelectedLabelItems(m_handle, pane, {item}, corvanta::labelItems(),
                                             corvanta::settingsStringsOf(m_handle->hinstHardWareLibrary), nullptr,
                                             nullptr);
}
