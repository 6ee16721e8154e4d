#pragma once
#include "SettingsStrings.h"

#include "text/ColorRef.h"

#include <cstdint>
#include <string>
#include <string_view>

// The item writers of the logic-analyzer family's settings texts, which the logic analyzer, the
// generator and the file device build their texts with. Each appends one whole item:
//     #Item / 3 / { / #ItemName / name,value,spacer / three #Column lines / [#ComboBoxData / list] / }
// The column lines hold four fields (column, text colour, background, kind): column 0 is always
// 0,0,16777215,0 and column 1 has a white background. An item without choices has no list line
// (the format never has an empty line). Choice words are the device's strings (SettingsTextIds.h).
class CLogicItemWriter {
public:
    explicit CLogicItemWriter(corvanta::SettingsStrings strings);

    // "#ItemName" and name, value and spacer joined by ","; "#ComboBoxData" and the list.
    void WriteItem_n_SubItemString(std::string& out, std::string_view name, std::string_view value,
                                   std::string_view spacer) const;
    void WriteComboBoxStringDataToStr(std::string& out, std::string_view list) const;

    void WrtieLinePixel_ColorToDefaultString(std::string& out, std::string_view name, int width,
                                             corvanta::COLORREF color) const;
    void Wrtie_ColorToDefaultString(std::string& out, std::string_view name, corvanta::COLORREF color) const;
    void Wrtie_YES_NO_ToDefaultString(std::string& out, std::string_view name, int flag) const;
    void Wrtie_ON_OFF_ToDefaultString(std::string& out, std::string_view name, int flag) const;
    void Wrtie_Int_Edit_ToDefaultString(std::string& out, std::string_view name, long long value) const;
    void Wrtie_String_Edit_ToDefaultString(std::string& out, std::string_view name, std::string_view text) const;
    void Wrtie_ShowTextMode_ToDefaultString(std::string& out, std::string_view name, int mode) const;
    void Write_Image_ToDefaultString(std::string& out, std::string_view name, int index) const;
    void Write_SignalType_ToDefaultString(std::string& out, std::string_view name, int type) const;
    void Wrtie_MemorySize_ToDefaultString(std::string& out, std::string_view name, int number) const;
    void Wrtie_TriggerSource_ToDefaultString(std::string& out, std::string_view name, int source) const;
    void Wrtie_EXTTriggerInSel_ToDefaultString(std::string& out, std::string_view name, std::uint8_t state) const;
    void Wrtie_RunMode_ToDefaultString(std::string& out, std::string_view name, int mode) const;
    void Wrtie_EXTTriggerOutSel_ToDefaultString(std::string& out, std::string_view name, int signal) const;
    void Wrtie_EXTButtonFunctionSel_ToDefaultString(std::string& out, std::string_view name, int function) const;
    void Wrtie_EXTClockEdgeSel_ToDefaultString(std::string& out, std::string_view name, std::uint8_t edge) const;
    void Wrtie_SampleRateSel_ToDefaultString(std::string& out, std::string_view name, int index) const;
    // The threshold preset by its index in the analyzer's preset list (0 "TTL(5V)" .. 9 "User
    // Define"); any other index shows the first preset.
    void Wrtie_LAThreshold_voltageSel_ToDefaultString(std::string& out, std::string_view name, int preset) const;

    // The analyzer's threshold presets, in list order.
    static const char* const ThresholdPresets[10];

private:
    void item(std::string& out, std::string_view name, std::string_view value, std::string_view spacer,
              corvanta::COLORREF text1, int kind1, corvanta::COLORREF text2, corvanta::COLORREF background2, int kind2,
              std::string_view list) const;
    void choice(std::string& out, std::string_view name, std::string_view value, int kind, std::string_view list) const;

    corvanta::SettingsStrings m_strings;
};
