/*
 * Builds three-column items of the settings text by calling the settingstext line writers in a
 * fixed order: begin, name line, columns 0 to 2, an optional list line and need-other line, then
 * end. Most items go through AddChoiceItem, which takes the value to show and the comma-joined
 * list to offer. plainItem writes the same head but leaves the item open, so its callers can add
 * lines before EndItem. Choice words come from m_strings by id, and lists come from those ids
 * joined, from the settingstables functions, or from m_choices. Neither member changes after
 * construction, so items can be written in any order.
 */
#include "DefaultItemWriter.h"

#include "SettingsTextIds.h"
#include "SettingsTextTables.h"
#include "SettingsTextWriter.h"

#include "text/Numbers.h"

namespace st = corvanta::settingstext;
namespace tables = corvanta::settingstables;
namespace ids = corvanta::settingsids;
using corvanta::COLORREF;

namespace {
// The third text of the name line for every item except the image index, which passes a single
// blank instead.
constexpr std::string_view kThird = "    ";
// The text colour of columns 1 and 2 in the image index item; every other item writes text colour
// 0.
constexpr COLORREF kRed = 255;
} // namespace

// Delegates with a default Choices, so the memory depths, analog trigger pictures and other
// trigger source take the defaults from the header.
CDefaultItemWriter::CDefaultItemWriter(corvanta::SettingsStrings strings)
    : CDefaultItemWriter(std::move(strings), Choices()) {}

CDefaultItemWriter::CDefaultItemWriter(corvanta::SettingsStrings strings, Choices choices)
    : m_strings(std::move(strings)), m_choices(std::move(choices)) {}

void CDefaultItemWriter::BeginItem(std::string& out) const {
    st::BeginItem(out, 3);
}

void CDefaultItemWriter::EndItem(std::string& out) const {
    st::EndItem(out);
}

void CDefaultItemWriter::AddItemName(std::string& out, std::string_view name, std::string_view value,
                                     std::string_view third) const {
    st::AddItemName(out, {name, value, third});
}

void CDefaultItemWriter::AddColumn(std::string& out, int column, COLORREF textColor, COLORREF background, int kind,
                                   int enabled) const {
    st::AddColumn(out, column, textColor, background, kind, enabled);
}

void CDefaultItemWriter::AddComboBoxData(std::string& out, std::string_view list) const {
    st::AddComboBoxData(out, list);
}

void CDefaultItemWriter::AddNeedOtherItem(std::string& out, const std::vector<std::string>& names) const {
    st::AddNeedOtherItem(out, names);
}

// Picks an id by position in `ids` and looks up its word. Positions run from 0 to ids.size()-1.
std::string CDefaultItemWriter::wordOf(int value, std::initializer_list<unsigned int> ids, int fallback) const {
    const int count = static_cast<int>(ids.size());
    // Any value outside the list, negative ones included, takes `fallback`. For example,
    // show-value mode 2 gives Decimal, and mode 7 gives position 1, which is Hexadecimal.
    const int at = value >= 0 && value < count ? value : fallback;
    return m_strings(*(ids.begin() + at));
}

// Writes the begin line, the name line and the three columns, but no end line. Each caller must
// finish with EndItem, optionally after a need-other line.
void CDefaultItemWriter::plainItem(std::string& out, std::string_view name, std::string_view value, int kind) const {
    BeginItem(out);
    AddItemName(out, name, value, kThird);
    AddColumn(out, 0, 0, st::kWhite, st::KindName, 1);
    AddColumn(out, 1, 0, st::kWhite, kind, 1);
    AddColumn(out, 2, 0, st::kWhite, st::KindNone, 1);
}

// The enabled flag applies only to column 1; columns 0 and 2 are always written enabled. The list
// line follows the columns, before the end.
void CDefaultItemWriter::AddChoiceItem(std::string& out, std::string_view name, std::string_view value, int kind,
                                       std::string_view list, int enabled) const {
    BeginItem(out);
    AddItemName(out, name, value, kThird);
    AddColumn(out, 0, 0, st::kWhite, st::KindName, 1);
    AddColumn(out, 1, 0, st::kWhite, kind, enabled);
    AddColumn(out, 2, 0, st::kWhite, st::KindNone, 1);
    AddComboBoxData(out, list);
    EndItem(out);
}

// The width shows as its decimal text, and the pen colour goes in as the background of column 2,
// whose kind is a colour cell. The list offered is the shared table of pen widths.
void CDefaultItemWriter::AddPenItem(std::string& out, std::string_view name, int width, COLORREF color) const {
    BeginItem(out);
    AddItemName(out, name, std::to_string(width), kThird);
    AddColumn(out, 0, 0, st::kWhite, st::KindName, 1);
    AddColumn(out, 1, 0, st::kWhite, st::KindWidth, 1);
    AddColumn(out, 2, 0, color, st::KindColor, 1);
    AddComboBoxData(out, tables::penWidthChoices());
    EndItem(out);
}

void CDefaultItemWriter::AddColorItem(std::string& out, std::string_view name, COLORREF color) const {
    BeginItem(out);
    // The value is a single blank because only the colour cell of column 2 carries the setting.
    AddItemName(out, name, " ", kThird);
    AddColumn(out, 0, 0, st::kWhite, st::KindName, 1);
    AddColumn(out, 1, 0, st::kWhite, st::KindNone, 1);
    AddColumn(out, 2, 0, color, st::KindColor, 1);
    EndItem(out);
}

// Any nonzero flag shows Yes. The list always offers Yes before No, whatever the flag.
void CDefaultItemWriter::AddYesNoItem(std::string& out, std::string_view name, int flag) const {
    AddChoiceItem(out, name, m_strings(flag ? ids::Yes : ids::No), st::KindTwo, m_strings.joined({ids::Yes, ids::No}));
}

void CDefaultItemWriter::AddOnOffItem(std::string& out, std::string_view name, int flag) const {
    AddChoiceItem(out, name, m_strings(flag ? ids::On : ids::Off), st::KindTwo, m_strings.joined({ids::On, ids::Off}));
}

// Written as a plain edit item; a long long such as -5 shows as "-5".
void CDefaultItemWriter::AddIntItem(std::string& out, std::string_view name, long long value) const {
    plainItem(out, name, std::to_string(value), st::KindEdit);
    EndItem(out);
}

void CDefaultItemWriter::AddTextItem(std::string& out, std::string_view name, std::string_view text) const {
    plainItem(out, name, text, st::KindEdit);
    EndItem(out);
}

// The need-other line goes between the columns and the end, which is why this uses plainItem
// rather than AddChoiceItem.
void CDefaultItemWriter::AddTextItemNeedOther(std::string& out, std::string_view name, std::string_view text,
                                              const std::vector<std::string>& names) const {
    plainItem(out, name, text, st::KindEdit);
    AddNeedOtherItem(out, names);
    EndItem(out);
}

// The unary plus turns each id into a plain unsigned value, so the braces deduce an
// initializer_list that both wordOf and joined can take. The same list gives both the shown word
// and the offered words, so their positions stay in step.
void CDefaultItemWriter::AddShowValueModeItem(std::string& out, std::string_view name, int mode) const {
    const auto list = {+ids::Binary, +ids::Hexadecimal, +ids::Decimal, +ids::Ascii};
    AddChoiceItem(out, name, wordOf(mode, list, 1), st::KindList, m_strings.joined(list));
}

void CDefaultItemWriter::AddImageIndexItem(std::string& out, std::string_view name, int index) const {
    BeginItem(out);
    // The third text here is one blank, not kThird.
    AddItemName(out, name, std::to_string(index), " ");
    AddColumn(out, 0, 0, st::kWhite, st::KindName, 1);
    AddColumn(out, 1, kRed, st::kWhite, st::KindImage, 1);
    AddColumn(out, 2, kRed, st::kWhite, st::KindNone, 1);
    EndItem(out);
}

// Only kind 2 shows Analog; 0, 1 and any other value show Digital.
void CDefaultItemWriter::AddSignalKindItem(std::string& out, std::string_view name, int kind) const {
    AddChoiceItem(out, name, m_strings(kind == 2 ? ids::Analog : ids::Digital), st::KindList,
                  m_strings.joined({ids::Digital, ids::Analog}));
}

// The shown text comes from the memory depth table by number, while the offered list is the
// per-module string in m_choices.
void CDefaultItemWriter::AddMemorySizeItem(std::string& out, std::string_view name, int number, int enabled) const {
    AddChoiceItem(out, name, tables::memoryDepthText(number), st::KindList, m_choices.memoryDepths, enabled);
}

// A source outside 0..2 shows the word at position m_choices.otherTriggerSource.
void CDefaultItemWriter::AddTriggerSourceItem(std::string& out, std::string_view name, int source) const {
    const auto list = {+ids::TriggerSource0, +ids::TriggerSource1, +ids::TriggerSource2};
    AddChoiceItem(out, name, wordOf(source, list, m_choices.otherTriggerSource), st::KindList, m_strings.joined(list));
}

// The value is the picture number, one more than the condition: condition 0 shows "1" and
// condition 3 shows "4". The uint8_t is promoted to int before adding, so 255 gives "256".
void CDefaultItemWriter::AddDSOTriggerSetItem(std::string& out, std::string_view name, std::uint8_t condition) const {
    AddChoiceItem(out, name, std::to_string(condition + 1), st::KindPicture, m_choices.analogTriggerConditions);
}

// The same scheme as the analog trigger item, but the picture list is fixed here rather than taken
// from m_choices.
void CDefaultItemWriter::AddEXTTriggerSetItem(std::string& out, std::string_view name, std::uint8_t condition) const {
    AddChoiceItem(out, name, std::to_string(condition + 1), st::KindPicture, "1,4,5,6");
}

void CDefaultItemWriter::AddDSOInputModeItem(std::string& out, std::string_view name, int mode) const {
    const auto list = {+ids::InputGround, +ids::InputDC, +ids::InputAC};
    AddChoiceItem(out, name, wordOf(mode, list, 1), st::KindList, m_strings.joined(list));
}

void CDefaultItemWriter::AddDSORunTypeItem(std::string& out, std::string_view name, int type) const {
    const auto list = {+ids::RunAuto, +ids::RunNormal, +ids::RunSingle};
    AddChoiceItem(out, name, wordOf(type, list, 0), st::KindList, m_strings.joined(list));
}

void CDefaultItemWriter::AddDSOProbeItem(std::string& out, std::string_view name, int probe) const {
    AddChoiceItem(out, name, tables::probeText(probe), st::KindList, tables::joinChoices(tables::probeTexts()));
}

void CDefaultItemWriter::AddDSOPersistModeItem(std::string& out, std::string_view name, int mode) const {
    const auto list = {+ids::Off, +ids::On, +ids::Infinite};
    AddChoiceItem(out, name, wordOf(mode, list, 1), st::KindList, m_strings.joined(list));
}

// Mode 1 shows dots and every other mode shows lines. The list offers lines first.
void CDefaultItemWriter::AddDSODrawLineModeItem(std::string& out, std::string_view name, int mode) const {
    AddChoiceItem(out, name, m_strings(mode == 1 ? ids::DrawDots : ids::DrawLines), st::KindList,
                  m_strings.joined({ids::DrawLines, ids::DrawDots}));
}

void CDefaultItemWriter::AddTriggerOutSignalItem(std::string& out, std::string_view name, int signal) const {
    AddChoiceItem(out, name, m_strings(signal == 1 ? ids::TriggerOut1kHz : ids::TriggerOutTrigger), st::KindList,
                  m_strings.joined({ids::TriggerOutTrigger, ids::TriggerOut1kHz}));
}

void CDefaultItemWriter::AddExtButtonFunctionItem(std::string& out, std::string_view name, int function) const {
    const auto list = {+ids::KeyNone, +ids::KeyRunStop, +ids::KeyForceTrigger};
    AddChoiceItem(out, name, wordOf(function, list, 1), st::KindList, m_strings.joined(list));
}

// Edge 0 shows "1" and edge 1 shows "2", against an offered list of "4,5".
void CDefaultItemWriter::AddEXTClockEdgeItem(std::string& out, std::string_view name, std::uint8_t edge) const {
    AddChoiceItem(out, name, std::to_string(edge + 1), st::KindPicture, "4,5");
}

void CDefaultItemWriter::AddTimePerDivItem(std::string& out, std::string_view name, int index) const {
    AddChoiceItem(out, name, tables::timePerDivText(index), st::KindList,
                  tables::joinChoices(tables::timePerDivChoices()));
}

void CDefaultItemWriter::AddLASampleRateItem(std::string& out, std::string_view name, int index) const {
    AddChoiceItem(out, name, tables::logicSampleRateText(index), st::KindList,
                  tables::joinChoices(tables::logicSampleRateChoices()));
}

// Probes 0 to 3 each have their own volts-per-division table. Both the shown text and the list are
// taken for the same probe.
void CDefaultItemWriter::AddVoltagePerDivItem(std::string& out, std::string_view name, int probe, int index) const {
    if (probe >= 0 && probe <= 3) {
        AddChoiceItem(out, name, tables::voltsPerDivText(probe, index), st::KindList,
                      tables::joinChoices(tables::voltsPerDivChoices(probe)));
        return;
    }
    // For any other probe, the item keeps its list kind but has an empty value and no list line.
    plainItem(out, name, "", st::KindList);
    EndItem(out);
}

void CDefaultItemWriter::AddCursorVoltageItem(std::string& out, std::string_view name, double volts,
                                              const std::vector<std::string>& names) const {
    AddTextItemNeedOther(out, name, corvanta::text::formatFixed(volts), names);
}

void CDefaultItemWriter::AddLAThresholdItem(std::string& out, std::string_view name, std::string_view family,
                                            std::string_view families) const {
    AddChoiceItem(out, name, family, st::KindList, families);
}
