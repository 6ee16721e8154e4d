/*
 * Value checks shared by every module's settings-text handlers. Each Check_ function returns true
 * quietly for an accepted value. For a refused one it builds the message string plus the allowed
 * range and passes it to InformationAfxMessageBox, which hands it to the single process-wide
 * handler. That handler sits in a function-local static guarded by its own mutex, so setting and
 * reading it from different threads do not race. The cursor-voltage check first derives its limits
 * with CursorVoltageLimits, then reuses the floating-point range check.
 */
#include "SettingsTextChecks.h"

#include "ModuleScales.h"
#include "SettingsTextIds.h"

#include "text/AsciiText.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <mutex>

namespace corvanta {

namespace {

// Function-local statics are built on first use, so the mutex and the handler exist before any
// caller touches them, whatever the static initialization order.
std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

SettingsInformationHandler& handler() {
    static SettingsInformationHandler h;
    return h;
}

// The limits joined by '~', which form the range part of the number messages.
std::string rangeOf(double low, double high) {
    return text::formatFixed(low) + "~" + text::formatFixed(high);
}

} // namespace

// A '-' counts only as the first character, while blanks and dots may appear anywhere and any
// number of times. Examples: "-1.5" and " 2 " pass; "-", "." and "1-2" fail.
bool IsRealNumberText(std::string_view value) {
    std::size_t i = 0;
    if (i < value.size() && value[i] == '-')
        ++i;
    bool digit = false;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (ascii::isDigit(c))
            digit = true;
        else if (c != '.' && c != ' ')
            return false;
    }
    return digit;
}

void setSettingsInformationHandler(SettingsInformationHandler h) {
    std::lock_guard lock(handlerMutex());
    handler() = std::move(h);
}

void InformationAfxMessageBox(const SettingsStrings& strings, unsigned int id, const std::string& text) {
    std::string message;
    if (strings.has(id))
        message = strings(id) + text;
    else
        message = "Error Loading String: " + std::to_string(id);
    // The handler is copied under the lock and called after the lock is released. A handler that
    // itself sets a new handler therefore does not deadlock, and a slow one does not block
    // setters.
    SettingsInformationHandler h;
    {
        std::lock_guard lock(handlerMutex());
        h = handler();
    }
    if (h)
        h(message);
}

int GetStringToIndex(std::string_view value, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // An empty text ends the list only after the first position, so an empty value still
        // matches an empty first text at index 0.
        if (i > 0 && texts[i].empty())
            break;
        if (ascii::equalsNoCase(value, texts[i]))
            return static_cast<int>(i);
    }
    return -1;
}

bool GetArrayStringAndCompareYES_NO(const SettingsItem& item, std::size_t index, const SettingsStrings& strings) {
    return item.field(index) == strings(settingsids::Yes);
}

bool GetArrayStringAndCompareON_OFF(const SettingsItem& item, std::size_t index, const SettingsStrings& strings) {
    return item.field(index) == strings(settingsids::On);
}

bool IsTimeTextInRange(const std::string& value, const std::string& low, const std::string& high) {
    std::int64_t v = 0, lo = 0, hi = 0;
    // Both limits are converted before the value is looked at, and a limit that does not convert
    // makes every value fail.
    const bool lowOk = TimeStringToPicoseconds(low, lo);
    const bool highOk = TimeStringToPicoseconds(high, hi);
    return !value.empty() && IsTimeText(value) && TimeStringToPicoseconds(value, v) && lowOk && highOk && lo <= v &&
           v <= hi;
}

bool CheckIsTimeString(const SettingsStrings& strings, const std::string& value, const TimeTextRule& rule) {
    if (TimeTextSteps(value, rule))
        return true;
    InformationAfxMessageBox(strings, settingsids::TimeRangeMessage, TimeRangeText(rule));
    return false;
}

bool Check_INTStringValue_InRange(const SettingsStrings& strings, const std::string& value, int low, int high) {
    if (IsNumberText(value)) {
        const int v = text::leadingInt(value);
        if (v >= low && v <= high)
            return true;
    }
    InformationAfxMessageBox(strings, settingsids::NumberRangeMessage,
                             std::to_string(low) + "~" + std::to_string(high));
    return false;
}

bool Check_FLOATValue_InRange(const SettingsStrings& strings, double value, double low, double high) {
    // Both limits are included: with 0 and 5, the values 0 and 5 pass and 5.01 fails.
    if (low <= value && !(value > high))
        return true;
    InformationAfxMessageBox(strings, settingsids::NumberRangeMessage, rangeOf(low, high));
    return false;
}

bool Check_FLOATStringValue_InRange(const SettingsStrings& strings, const std::string& value, double low, double high) {
    if (IsRealNumberText(value)) {
        const double v = text::leadingDouble(value);
        if (v >= low && v <= high)
            return true;
    }
    InformationAfxMessageBox(strings, settingsids::NumberRangeMessage, rangeOf(low, high));
    return false;
}

} // namespace corvanta

namespace corvanta {

void CursorVoltageLimits(bool relativeToOffset, int voltPerDivIndex, int probe, double dcOffsetVolts, double& low,
                         double& high) {
    // Four divisions either side: +-0.4 of the converter's span of ten divisions.
    const double full = 0.4 * GetPerDIV_RealVoltage(voltPerDivIndex, probe) * 10.0;
    // Example: 0.5 V per division gives full = 2, so the limits are -2..2. Relative to a DC offset
    // of 0.3 V they become -2.3..1.7.
    low = -full;
    high = full;
    if (relativeToOffset) {
        low -= dcOffsetVolts;
        high -= dcOffsetVolts;
    }
}

bool CheckCursorVoltage(const SettingsStrings& strings, bool relativeToOffset, int voltPerDivIndex, int probe,
                        const std::string& value, double dcOffsetVolts) {
    double low = 0.0, high = 0.0;
    CursorVoltageLimits(relativeToOffset, voltPerDivIndex, probe, dcOffsetVolts, low, high);
    // A text that is not a real number is refused here, before any number is taken from it, and
    // its message carries the same limits.
    if (!IsRealNumberText(value)) {
        InformationAfxMessageBox(strings, settingsids::NumberRangeMessage, rangeOf(low, high));
        return false;
    }
    return Check_FLOATValue_InRange(strings, text::leadingDouble(value), low, high);
}

} // namespace corvanta
