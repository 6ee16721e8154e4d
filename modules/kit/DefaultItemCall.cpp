/*
 * Runs a module's default-set handler over the items of "#DEFAULT" and "#CHECK" cell texts.
 * DefaultItemCall gives handlers operations that, by mode, store the item's value into a record
 * field, answer into out, or refuse with the item's refusal. A check runs the items before the
 * checked one in context mode, collecting each answer in a vector that the checked item reads by
 * position.
 */
#include "DefaultItemCall.h"

#include "SettingsTextIds.h"
#include "SettingsTextReader.h"
#include "SettingsTextTables.h"
#include "SettingsTextWriter.h"
#include "SignalLabel.h"

#include "text/Numbers.h"
#include "text/Utf8.h"

namespace corvanta {

int ApplyDefaultSetText(std::string_view text, const DefaultItemHandler& handler, int* changed) {
    const CellText cell = ReadCellText(text, "#DEFAULT");
    // A nonzero result stops the loop, but items before it have already been applied to the
    // handler's record.
    for (const SettingsItem& item : cell.items)
        if (const int result = handler(ItemApply, item, changed, nullptr, nullptr); result != 0)
            return result;
    return 0;
}

int CheckDefaultSetText(std::string_view text, std::string& out, const DefaultItemHandler& handler) {
    const CellText cell = ReadCellText(text, "#CHECK");
    std::vector<std::string> context;
    int changed = 0;
    for (std::size_t i = 0; i < cell.items.size(); ++i) {
        // checkCount is one-based: with 3, items 0 and 1 are context and item 2 is checked. Later
        // items, or every item when the count matches none, run in context mode.
        const bool last = static_cast<long long>(i) + 1 == cell.checkCount;
        if (const int result = handler(last ? ItemCheck : ItemContext, cell.items[i], &changed, &out, &context);
            result != 0)
            return result;
        if (!last)
            context.push_back(out);
    }
    return 0;
}

std::optional<int> StartDefaultItem(int mode, const SettingsItem& item, int* changed, std::string* out) {
    // An empty item is refused before it can mark anything changed.
    if (item.empty())
        return -1;
    if (item.anyChanged()) {
        if (changed)
            *changed = 1;
    } else if (mode == ItemApply) {
        return 0;
    }
    // Clearing out keeps a kind with no answer from passing on the previous item's answer into the
    // context.
    if (mode != ItemApply && out)
        out->clear();
    return std::nullopt;
}

DefaultItemCall::DefaultItemCall(int mode, const SettingsItem& item, std::string* out,
                                 const std::vector<std::string>* context, const SettingsStrings& strings)
    : m_mode(mode), m_item(item), m_out(out), m_context(context), m_strings(strings) {}

void DefaultItemCall::answer(const std::string& text) const {
    if (m_out)
        *m_out = text;
}

std::string DefaultItemCall::contextAt(std::size_t i) const {
    return m_context && i < m_context->size() ? (*m_context)[i] : std::string();
}

int DefaultItemCall::yesNo(int& field) const {
    if (applying())
        field = GetArrayStringAndCompareYES_NO(m_item, 10, m_strings) ? 1 : 0;
    return 0;
}

int DefaultItemCall::onOff(int& field) const {
    if (applying())
        field = GetArrayStringAndCompareON_OFF(m_item, 10, m_strings) ? 1 : 0;
    return 0;
}

int DefaultItemCall::color(COLORREF& field) const {
    if (applying())
        field = m_item.color();
    return 0;
}

int DefaultItemCall::pen(int& width, COLORREF& color) const {
    if (!applying())
        return 0;
    // The value is range-checked before it is parsed, so a refused width leaves both fields
    // untouched.
    if (!Check_INTStringValue_InRange(m_strings, value(), 0, MaxPenWidth))
        return m_item.refusal();
    width = text::leadingInt(value());
    color = m_item.color();
    return 0;
}

int DefaultItemCall::rowHeight(int& field) const {
    if (!applying())
        return 0;
    if (!Check_INTStringValue_InRange(m_strings, value(), 1, MaxRowHeight))
        return m_item.refusal();
    field = text::leadingInt(value());
    return 0;
}

int DefaultItemCall::image(int& field) const {
    if (!applying())
        return 0;
    if (!Check_INTStringValue_InRange(m_strings, value(), 0, MaxImageIndex))
        return m_item.refusal();
    field = text::leadingInt(value());
    return 0;
}

int DefaultItemCall::text(std::string& field) const {
    // Checked in every mode, so an editor's check refuses the name before it is applied.
    if (!settingstext::IsCarriableText(value())) {
        InformationAfxMessageBox(m_strings, settingsids::NameCharactersMessage, std::string());
        return m_item.refusal();
    }
    // The profile keeps only UTF-8: a name with other bytes is taken as the profile will give it
    // back, so that the name shown now is the name after a restart.
    if (applying())
        field = text::validUtf8(value());
    return 0;
}

int DefaultItemCall::wholeNumber(std::uint16_t& field, int low, int high) const {
    if (!applying())
        return 0;
    if (!Check_INTStringValue_InRange(m_strings, value(), low, high))
        return m_item.refusal();
    field = static_cast<std::uint16_t>(text::leadingInt(value()));
    return 0;
}

int DefaultItemCall::condition(std::uint8_t& field, int lowPicture, int highPicture) const {
    if (!applying())
        return 0;
    if (!Check_INTStringValue_InRange(m_strings, value(), lowPicture, highPicture))
        return m_item.refusal();
    // Picture 3 stores 2; picture 0 wraps to 0xFF in the byte.
    field = static_cast<std::uint8_t>(text::leadingInt(value()) - 1);
    return 0;
}

int DefaultItemCall::edge(std::uint8_t& field) const {
    // No range check here: any number stores its value minus one.
    if (applying())
        field = static_cast<std::uint8_t>(text::leadingInt(value()) - 1);
    return 0;
}

int DefaultItemCall::percent(float& field) const {
    return real(field, 0.0, 100.0);
}

int DefaultItemCall::real(float& field, double low, double high) const {
    // Checked in every mode, including context, before anything is stored.
    if (!Check_FLOATStringValue_InRange(m_strings, value(), low, high))
        return m_item.refusal();
    if (applying())
        field = static_cast<float>(text::leadingDouble(value()));
    return 0;
}

int DefaultItemCall::time(std::string& field, const TimeTextRule& rule) const {
    if (!CheckIsTimeString(m_strings, value(), rule))
        return m_item.refusal();
    if (applying())
        field = value();
    return 0;
}

int DefaultItemCall::probe(int& field, const std::function<std::string(int probe)>& update) const {
    // A value not in the list gives -1: check mode passes it to update and context mode answers
    // it.
    const int at = GetStringToIndex(value(), settingstables::probeTexts());
    if (applying()) {
        if (at >= 0)
            field = at;
    } else if (m_mode == ItemCheck) {
        answer(update(at));
    } else {
        answer(std::to_string(at));
    }
    return 0;
}

int DefaultItemCall::voltsPerDiv(int& field, int probe) const {
    // As context the item follows the probe row sent before it (the cursor rows name the probe
    // first): the probe being edited, whose list the editor shows, not the stored one.
    if (m_mode == ItemContext && m_context && !m_context->empty())
        probe = text::leadingInt(contextAt(0));
    const int at = GetStringToIndex(value(), settingstables::voltsPerDivChoices(probe));
    if (applying()) {
        if (at >= 0)
            field = at;
    } else if (m_mode == ItemContext) {
        answer(std::to_string(at));
    }
    return 0;
}

int DefaultItemCall::interpolation(int& field, bool enabledOnlyWhenOff,
                                   const std::function<std::string(int enabled)>& memoryUpdate) const {
    if (applying())
        return onOff(field);
    // Interpolation works on the shortest memory only: the depth can be chosen while it is off.
    const bool enabled = enabledOnlyWhenOff ? value() == m_strings(settingsids::Off)
                                            : !GetArrayStringAndCompareON_OFF(m_item, 10, m_strings);
    answer(memoryUpdate(enabled ? 1 : 0));
    return 0;
}

int DefaultItemCall::cursor(double& field, bool relativeToOffset, int probe, int voltPerDiv, double dcOffset) const {
    if (m_mode == ItemContext) {
        // The raw text is answered, so the checked cursor can read a DC offset row as a real
        // number.
        answer(value());
        return 0;
    }
    if (m_mode == ItemCheck) {
        // The context must hold the probe position, the volts-per-division position and the DC
        // offset, in that order; a missing entry reads as an empty string.
        probe = text::leadingInt(contextAt(0));
        voltPerDiv = text::leadingInt(contextAt(1));
        dcOffset = text::leadingDouble(contextAt(2));
    }
    // The DC offset only counts for a level relative to the offset; otherwise 0 is passed.
    if (!CheckCursorVoltage(m_strings, relativeToOffset, voltPerDiv, probe, value(), relativeToOffset ? dcOffset : 0.0))
        return m_item.refusal();
    if (applying())
        field = text::leadingDouble(value());
    return 0;
}

} // namespace corvanta
