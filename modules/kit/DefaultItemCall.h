#pragma once
#include "SettingsItem.h"
#include "SettingsStrings.h"
#include "SettingsTextChecks.h"

#include "text/ColorRef.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// Modes of a module's default-set item handler (SetDefaultSetItemDataFromStringArray).
enum DefaultItemMode : int {
    ItemContext = 0, // an item the checked one depends on: its answer goes into the context
    ItemCheck = 1,   // the item the user edited
    ItemApply = 2,
};

// A module's handler of one default-set item: 0 handled; -1 for an empty item or a name the module
// does not know; the item's row + 1 for a refused value. out and context are given in the check
// and context modes only.
using DefaultItemHandler = std::function<int(int mode, const SettingsItem& item, int* changed, std::string* out,
                                             const std::vector<std::string>* context)>;

// Applies a "#DEFAULT" cell text item by item in text order (apply mode), stopping at the first
// item whose result is not 0 and returning it. *changed is set when an item had a changed cell.
int ApplyDefaultSetText(std::string_view text, const DefaultItemHandler& handler, int* changed);

// Checks a "#CHECK" cell text: the last item (by the count after the head) in check mode, the
// items before it in context mode, each context answer appended to the context the next items
// see. Stops at the first result that is not 0. out holds what the last item answered.
int CheckDefaultSetText(std::string_view text, std::string& out, const DefaultItemHandler& handler);

// A module's default-set text applied to a copy of its defaults record: only a text accepted whole
// replaces the record, and then commit runs (profile, device); a text refused part-way leaves the
// record, the profile and the device as they were. applyItem(mode, item, record, changed, out,
// context) handles one item on the record it is given.
template <class Record, class ApplyItem, class Commit>
int ApplyDefaultSetTextToRecord(std::string_view text, Record& record, ApplyItem applyItem, Commit commit) {
    int changed = 0;
    Record edited = record;
    const int result = ApplyDefaultSetText(
        text,
        [&](int mode, const SettingsItem& item, int* changedFlag, std::string* out,
            const std::vector<std::string>* context) { return applyItem(mode, item, edited, changedFlag, out, context); },
        &changed);
    if (result != 0)
        return result;
    if (changed) {
        record = edited;
        commit();
    }
    return 0;
}

// A "#CHECK" text checked against a copy of the record: a check never changes the defaults.
template <class Record, class ApplyItem>
int CheckDefaultSetTextOnRecord(std::string_view text, std::string& out, const Record& record, ApplyItem applyItem) {
    Record copy = record;
    return CheckDefaultSetText(text, out,
                               [&](int mode, const SettingsItem& item, int* changed, std::string* answer,
                                   const std::vector<std::string>* context) {
                                   return applyItem(mode, item, copy, changed, answer, context);
                               });
}

// What every handler does first: an empty item gives -1; an item with a changed cell sets *changed;
// in apply mode an item without one is passed over with 0; in the other modes the answer is
// emptied. Empty (nullopt) when the item is to be handled.
std::optional<int> StartDefaultItem(int mode, const SettingsItem& item, int* changed, std::string* out);

// One default-set item in a handler, with the item kinds the scope modules share. Each operation
// takes the record field the item stands for and does what the mode asks: applying stores the
// value, a check or context answers where the kind has an answer. It returns 0, or the item's
// refusal (row + 1) after the range message when the value is refused. Values the editor offers
// as a list are looked up ignoring case; a value that is no choice leaves its field alone.
class DefaultItemCall {
public:
    DefaultItemCall(int mode, const SettingsItem& item, std::string* out, const std::vector<std::string>* context,
                    const SettingsStrings& strings);

    bool applying() const { return m_mode == ItemApply; }
    const std::string& value() const { return m_item.value(); }

    // The yes word (on word) stores 1, anything else 0.
    int yesNo(int& field) const;
    int onOff(int& field) const;
    // Column 2's colour.
    int color(COLORREF& field) const;
    // Width (a whole number 0..10000) and colour.
    int pen(int& width, COLORREF& color) const;
    // A row height 1..10000, an image index 0..1000.
    int rowHeight(int& field) const;
    int image(int& field) const;
    // A free text (a name): one holding "," or "//" is refused with the message naming them, in
    // every mode (the settings texts have no quoting: such a name would break its row).
    int text(std::string& field) const;
    // A whole number in low..high, checked when applied.
    int wholeNumber(std::uint16_t& field, int low, int high) const;
    // A trigger condition shown as its picture (condition + 1), the picture checked in
    // lowPicture..highPicture when applied; picture 0 stores 0xFF.
    int condition(std::uint8_t& field, int lowPicture, int highPicture) const;
    // A clock edge shown as edge + 1.
    int edge(std::uint8_t& field) const;
    // A trigger position 0..100 %, checked in every mode.
    int percent(float& field) const;
    // A real number in low..high, checked in every mode.
    int real(float& field, double low, double high) const;
    // A time text the rule takes, checked in every mode.
    int time(std::string& field, const TimeTextRule& rule) const;
    template <class T> int choice(T& field, const std::vector<std::string>& words) const {
        if (applying()) {
            const int at = GetStringToIndex(value(), words);
            if (at >= 0)
                field = static_cast<T>(at);
        }
        return 0;
    }
    // A probe factor: applied, stored; checked, answered with update(new probe) (the volts per
    // division that must follow it); as context, answered with its position.
    int probe(int& field, const std::function<std::string(int probe)>& update) const;
    // A volts-per-division choice among those of `probe`: applied, stored; as context, answered
    // with its position (-1 when it is none) among those of the probe the context holds first
    // (the probe row the editor sends before it), or of `probe` when the context is empty.
    int voltsPerDiv(int& field, int probe) const;
    // Interpolation (on/off): applied, stored; checked or as context, answered with
    // memoryUpdate(enabled): the memory list is enabled unless the value is the on word, or with
    // enabledOnlyWhenOff only when it is the off word.
    int interpolation(int& field, bool enabledOnlyWhenOff,
                      const std::function<std::string(int enabled)>& memoryUpdate) const;
    // A voltage-cursor level in volts (CheckCursorVoltage): as context, answered with its value;
    // checked against the context (probe, volts per division, DC offset) or, when applied, against
    // the record's values given here, then stored.
    int cursor(double& field, bool relativeToOffset, int probe, int voltPerDiv, double dcOffset) const;

private:
    void answer(const std::string& text) const;
    std::string contextAt(std::size_t i) const;

    int m_mode;
    const SettingsItem& m_item;
    std::string* m_out;
    const std::vector<std::string>* m_context;
    const SettingsStrings& m_strings;
};

} // namespace corvanta
