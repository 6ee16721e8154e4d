/*
 * Builds the items of the logic-analyzer family's settings texts. Each public writer turns its
 * value into a display word and a choice list, then passes them to choice or item. item writes the
 * item header, the name line, three column lines, an optional list line and the end through the
 * settingstext helpers. choice fixes column 1's text colour at 0 with the given kind, and makes
 * column 2 white with no kind; item lets the caller set both columns. Most choice words come from
 * m_strings, while the memory sizes, picture codes and threshold presets are literal lists.
 */
#include "LogicItemWriter.h"

#include "SettingsTextIds.h"
#include "SettingsTextTables.h"
#include "SettingsTextWriter.h"

namespace st = corvanta::settingstext;
namespace tables = corvanta::settingstables;
namespace ids = corvanta::settingsids;
using corvanta::COLORREF;

namespace {
// The spacer field of most items; only Write_Image_ToDefaultString passes " " instead.
constexpr std::string_view kSpacer = "    ";
// The text colour of both data columns in image items.
constexpr COLORREF kRed = 255;
} // namespace

// The position in this array is the preset number that
// Wrtie_LAThreshold_voltageSel_ToDefaultString shows and lists, so reordering it changes what
// stored presets mean.
const char* const CLogicItemWriter::ThresholdPresets[10] = {
    "TTL(5V)",      "LVTTL(3.3V)",  "CMOS(5V)", "LVCMOS(3.3V)", "LVCMOS(2.5V)",
    "LVCMOS(1.8V)", "LVCMOS(1.2V)", "PCI(5V)",  "PCI(3.3V)",    "User Define"};

CLogicItemWriter::CLogicItemWriter(corvanta::SettingsStrings strings) : m_strings(std::move(strings)) {}

void CLogicItemWriter::WriteItem_n_SubItemString(std::string& out, std::string_view name, std::string_view value,
                                                 std::string_view spacer) const {
    st::AddItemName(out, {name, value, spacer});
}

void CLogicItemWriter::WriteComboBoxStringDataToStr(std::string& out, std::string_view list) const {
    st::AddComboBoxData(out, list);
}

void CLogicItemWriter::item(std::string& out, std::string_view name, std::string_view value, std::string_view spacer,
                            COLORREF text1, int kind1, COLORREF text2, COLORREF background2, int kind2,
                            std::string_view list) const {
    // Every item gets this header with 3 and exactly the three column lines below.
    st::BeginItem(out, 3);
    WriteItem_n_SubItemString(out, name, value, spacer);
    // Column 0 is the same for every item: text colour 0, a white background and the name kind.
    st::AddColumn4(out, 0, 0, st::kWhite, st::KindName);
    st::AddColumn4(out, 1, text1, st::kWhite, kind1);
    st::AddColumn4(out, 2, text2, background2, kind2);
    // No writer of the format leaves an empty line: an item without choices has no list line.
    if (!list.empty())
        WriteComboBoxStringDataToStr(out, list);
    st::EndItem(out);
}

void CLogicItemWriter::choice(std::string& out, std::string_view name, std::string_view value, int kind,
                              std::string_view list) const {
    item(out, name, value, kSpacer, 0, kind, 0, st::kWhite, st::KindNone, list);
}

void CLogicItemWriter::WrtieLinePixel_ColorToDefaultString(std::string& out, std::string_view name, int width,
                                                           COLORREF color) const {
    // The value is the width in decimal. Column 2's background carries the line colour, and the
    // choices are the table's pen widths.
    item(out, name, std::to_string(width), kSpacer, 0, st::KindWidth, 0, color, st::KindColor,
         tables::penWidthChoices());
}

void CLogicItemWriter::Wrtie_ColorToDefaultString(std::string& out, std::string_view name, COLORREF color) const {
    // The value is a single space, and the empty list means no list line is written.
    item(out, name, " ", kSpacer, 0, st::KindNone, 0, color, st::KindColor, "");
}

void CLogicItemWriter::Wrtie_YES_NO_ToDefaultString(std::string& out, std::string_view name, int flag) const {
    // Any nonzero flag shows Yes, and the list always offers Yes before No.
    choice(out, name, m_strings(flag ? ids::Yes : ids::No), st::KindTwo, m_strings.joined({ids::Yes, ids::No}));
}

void CLogicItemWriter::Wrtie_ON_OFF_ToDefaultString(std::string& out, std::string_view name, int flag) const {
    choice(out, name, m_strings(flag ? ids::On : ids::Off), st::KindTwo, m_strings.joined({ids::On, ids::Off}));
}

void CLogicItemWriter::Wrtie_Int_Edit_ToDefaultString(std::string& out, std::string_view name, long long value) const {
    choice(out, name, std::to_string(value), st::KindEdit, "");
}

void CLogicItemWriter::Wrtie_String_Edit_ToDefaultString(std::string& out, std::string_view name,
                                                         std::string_view text) const {
    choice(out, name, text, st::KindEdit, "");
}

void CLogicItemWriter::Wrtie_ShowTextMode_ToDefaultString(std::string& out, std::string_view name, int mode) const {
    // 0 maps to binary, 2 to decimal and 3 to ASCII. 1 and any other value, such as -1 or 7, show
    // hexadecimal. The list order follows nShowValueMode's numbering 0 to 3.
    const unsigned int id = mode == 0   ? ids::Binary
                            : mode == 2 ? ids::Decimal
                            : mode == 3 ? ids::Ascii
                                        : ids::Hexadecimal;
    choice(out, name, m_strings(id), st::KindList,
           m_strings.joined({ids::Binary, ids::Hexadecimal, ids::Decimal, ids::Ascii}));
}

void CLogicItemWriter::Write_Image_ToDefaultString(std::string& out, std::string_view name, int index) const {
    // Unlike the other items, column 1 has the kRed text colour and the image kind, and the spacer
    // is one space.
    item(out, name, std::to_string(index), " ", kRed, st::KindImage, kRed, st::kWhite, st::KindNone, "");
}

void CLogicItemWriter::Write_SignalType_ToDefaultString(std::string& out, std::string_view name, int type) const {
    // Only type 2 shows analog; every other value shows digital.
    choice(out, name, m_strings(type == 2 ? ids::Analog : ids::Digital), st::KindList,
           m_strings.joined({ids::Digital, ids::Analog}));
}

void CLogicItemWriter::Wrtie_MemorySize_ToDefaultString(std::string& out, std::string_view name, int number) const {
    choice(out, name, tables::memoryDepthText(number), st::KindList, "2K,16K,32K,64K,128K");
}

void CLogicItemWriter::Wrtie_TriggerSource_ToDefaultString(std::string& out, std::string_view name, int source) const {
    // Source 1 shows the TriggerSource2 word; any other value shows TriggerSource0.
    choice(out, name, m_strings(source == 1 ? ids::TriggerSource2 : ids::TriggerSource0), st::KindList,
           m_strings.joined({ids::TriggerSource0, ids::TriggerSource2}));
}

void CLogicItemWriter::Wrtie_EXTTriggerInSel_ToDefaultString(std::string& out, std::string_view name,
                                                             std::uint8_t state) const {
    // The uint8_t is promoted to int before adding 1, so state 0 shows "1" and 255 shows "256"
    // rather than wrapping.
    choice(out, name, std::to_string(state + 1), st::KindPicture, "1,4,5,6");
}

void CLogicItemWriter::Wrtie_RunMode_ToDefaultString(std::string& out, std::string_view name, int mode) const {
    // 1 maps to normal and 2 to single; 0 and any other value show auto. The list order auto,
    // normal, single follows 0, 1, 2.
    const unsigned int id = mode == 1 ? ids::RunNormal : mode == 2 ? ids::RunSingle : ids::RunAuto;
    choice(out, name, m_strings(id), st::KindList, m_strings.joined({ids::RunAuto, ids::RunNormal, ids::RunSingle}));
}

void CLogicItemWriter::Wrtie_EXTTriggerOutSel_ToDefaultString(std::string& out, std::string_view name,
                                                              int signal) const {
    choice(out, name, m_strings(signal == 1 ? ids::TriggerOut1kHz : ids::TriggerOutTrigger), st::KindList,
           m_strings.joined({ids::TriggerOutTrigger, ids::TriggerOut1kHz}));
}

void CLogicItemWriter::Wrtie_EXTButtonFunctionSel_ToDefaultString(std::string& out, std::string_view name,
                                                                  int function) const {
    // 0 maps to none and 2 to force trigger; 1 and any other value show run/stop. The list order
    // follows 0, 1, 2.
    const unsigned int id = function == 0 ? ids::KeyNone : function == 2 ? ids::KeyForceTrigger : ids::KeyRunStop;
    choice(out, name, m_strings(id), st::KindList,
           m_strings.joined({ids::KeyNone, ids::KeyRunStop, ids::KeyForceTrigger}));
}

void CLogicItemWriter::Wrtie_EXTClockEdgeSel_ToDefaultString(std::string& out, std::string_view name,
                                                             std::uint8_t edge) const {
    // The edge plus one is the picture code, so edge 3 gives "4".
    choice(out, name, std::to_string(edge + 1), st::KindPicture, "4,5");
}

void CLogicItemWriter::Wrtie_SampleRateSel_ToDefaultString(std::string& out, std::string_view name, int index) const {
    choice(out, name, tables::logicSampleRateText(index), st::KindList,
           tables::joinChoices(tables::logicSampleRateChoices()));
}

void CLogicItemWriter::Wrtie_LAThreshold_voltageSel_ToDefaultString(std::string& out, std::string_view name,
                                                                    int preset) const {
    std::string list;
    // Builds "TTL(5V),LVTTL(3.3V),...,User Define" on every call; only the first entry has no
    // leading comma.
    for (int i = 0; i < 10; ++i)
        list += (i ? "," : "") + std::string(ThresholdPresets[i]);
    // An out-of-range preset such as -1 or 10 shows the first preset instead of reading past the
    // array.
    choice(out, name, ThresholdPresets[preset >= 0 && preset < 10 ? preset : 0], st::KindList, list);
}
