#pragma once
#include "SettingsStrings.h"

#include "text/ColorRef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The item writers of the scope modules' settings texts (mixed-signal and oscilloscope): each
// appends one whole three-column item of the item-description text:
//     #Item / 3 / { / #ItemName / name,value,third / three #Column lines / [#ComboBoxData / list]
//     / [#NeedOtherItem / names] / }
// Column lines hold five fields (column, text colour, background, kind, enabled). Column 0 is
// always 0,0,16777215,0,1; columns 1 and 2 have text colour 0, a white background and enabled 1
// unless an item says otherwise, and the third text is four blanks. Choice words are the device's
// strings (SettingsTextIds.h); the value of a choice outside its list shows the item's fallback.
//
// The writer keeps no state between items; make one per text.
class CDefaultItemWriter {
public:
    // What differs between the modules that use these writers.
    struct Choices {
        std::string memoryDepths = "2K,16K,32K,64K,128K"; // offered memory depths
        std::string analogTriggerConditions = "1,4,5,6";  // offered analog trigger pictures
        int otherTriggerSource = 1;                       // the source whose text a source outside 0..2 shows
    };

    explicit CDefaultItemWriter(corvanta::SettingsStrings strings);
    CDefaultItemWriter(corvanta::SettingsStrings strings, Choices choices);
    CDefaultItemWriter(const CDefaultItemWriter&) = delete;
    CDefaultItemWriter& operator=(const CDefaultItemWriter&) = delete;
    virtual ~CDefaultItemWriter() = default;

    // ---- line writers ----
    void BeginItem(std::string& out) const;
    void EndItem(std::string& out) const;
    void AddItemName(std::string& out, std::string_view name, std::string_view value, std::string_view third) const;
    void AddColumn(std::string& out, int column, corvanta::COLORREF textColor, corvanta::COLORREF background, int kind,
                   int enabled) const;
    void AddComboBoxData(std::string& out, std::string_view list) const;
    void AddNeedOtherItem(std::string& out, const std::vector<std::string>& names) const;

    // ---- items ----
    void AddPenItem(std::string& out, std::string_view name, int width, corvanta::COLORREF color) const;
    void AddColorItem(std::string& out, std::string_view name, corvanta::COLORREF color) const;
    void AddYesNoItem(std::string& out, std::string_view name, int flag) const;
    void AddOnOffItem(std::string& out, std::string_view name, int flag) const;
    void AddIntItem(std::string& out, std::string_view name, long long value) const;
    void AddTextItem(std::string& out, std::string_view name, std::string_view text) const;
    void AddTextItemNeedOther(std::string& out, std::string_view name, std::string_view text,
                              const std::vector<std::string>& names) const;
    void AddShowValueModeItem(std::string& out, std::string_view name, int mode) const;
    void AddImageIndexItem(std::string& out, std::string_view name, int index) const;
    void AddSignalKindItem(std::string& out, std::string_view name, int kind) const;
    void AddMemorySizeItem(std::string& out, std::string_view name, int number, int enabled) const;
    void AddTriggerSourceItem(std::string& out, std::string_view name, int source) const;
    void AddDSOTriggerSetItem(std::string& out, std::string_view name, std::uint8_t condition) const;
    void AddEXTTriggerSetItem(std::string& out, std::string_view name, std::uint8_t condition) const;
    void AddDSOInputModeItem(std::string& out, std::string_view name, int mode) const;
    void AddDSORunTypeItem(std::string& out, std::string_view name, int type) const;
    void AddDSOProbeItem(std::string& out, std::string_view name, int probe) const;
    void AddDSOPersistModeItem(std::string& out, std::string_view name, int mode) const;
    void AddDSODrawLineModeItem(std::string& out, std::string_view name, int mode) const;
    void AddTriggerOutSignalItem(std::string& out, std::string_view name, int signal) const;
    void AddExtButtonFunctionItem(std::string& out, std::string_view name, int function) const;
    void AddEXTClockEdgeItem(std::string& out, std::string_view name, std::uint8_t edge) const;
    void AddTimePerDivItem(std::string& out, std::string_view name, int index) const;
    void AddLASampleRateItem(std::string& out, std::string_view name, int index) const;
    // No list line for a probe outside 0..3 (its value is then empty).
    void AddVoltagePerDivItem(std::string& out, std::string_view name, int probe, int index) const;
    // A cursor level in volts ("%f"); `names` are the items the editor must send along when it
    // checks it (the probe, the volts per division and, for all but a DC-offset cursor, the DC
    // offset).
    void AddCursorVoltageItem(std::string& out, std::string_view name, double volts,
                              const std::vector<std::string>& names) const;
    // A logic threshold by its family name, offered from `families` (joined by ",").
    void AddLAThresholdItem(std::string& out, std::string_view name, std::string_view family,
                            std::string_view families) const;

    // A choice item (column 1 a list of `kind`, column 2 a spacer) with a value and a list line.
    void AddChoiceItem(std::string& out, std::string_view name, std::string_view value, int kind, std::string_view list,
                       int enabled = 1) const;

    const corvanta::SettingsStrings& Strings() const { return m_strings; }
    const Choices& ChoiceLists() const { return m_choices; }

private:
    // The word of `value` among `ids` (position), or of `fallback` for a value outside them.
    std::string wordOf(int value, std::initializer_list<unsigned int> ids, int fallback) const;
    void plainItem(std::string& out, std::string_view name, std::string_view value, int kind) const;

    corvanta::SettingsStrings m_strings;
    Choices m_choices;
};
