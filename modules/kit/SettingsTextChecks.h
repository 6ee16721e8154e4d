#pragma once
#include "SettingsItem.h"
#include "SettingsStrings.h"
#include "TimeTextRule.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The value helpers every module's settings-text handlers share: list lookups, yes/no and on/off
// words, and the range checks that tell the user the allowed range when they refuse a value.
namespace corvanta {

// Where the information messages of the checks go; the program shows them in an information box.
// Without a handler they are dropped. Set it from the user-interface thread.
using SettingsInformationHandler = std::function<void(const std::string& text)>;
void setSettingsInformationHandler(SettingsInformationHandler handler);

// The string `id` followed by `text`, handed to the handler; a missing string gives
// "Error Loading String: <id>" alone.
void InformationAfxMessageBox(const SettingsStrings& strings, unsigned int id, const std::string& text);

// Position of the value among the texts, ignoring (ASCII) case; the first text is always compared,
// the list ends at the first empty text after it. -1 when absent.
int GetStringToIndex(std::string_view value, const std::vector<std::string>& texts);

// The item's field equals (exactly) the yes word (string 1157) / the on word (string 1160).
bool GetArrayStringAndCompareYES_NO(const SettingsItem& item, std::size_t index, const SettingsStrings& strings);
bool GetArrayStringAndCompareON_OFF(const SettingsItem& item, std::size_t index, const SettingsStrings& strings);

// A time text ("10ns", "2.5 us") that converts to picoseconds between the two limit texts, both
// included, whatever steps the instrument counts in. A text IsTimeText takes but that does not
// convert ("5ks") is not one.
bool IsTimeTextInRange(const std::string& value, const std::string& low, const std::string& high);
// A time text the rule takes (TimeTextSteps). Otherwise the message string 1185 followed by the
// rule's range ("5nS~1S"), and false.
bool CheckIsTimeString(const SettingsStrings& strings, const std::string& value, const TimeTextRule& rule);
// A number text (digits, '.' and blanks) whose whole-number part lies in low..high. Otherwise the
// message string 1186 followed by "%d~%d" of the limits, and false.
bool Check_INTStringValue_InRange(const SettingsStrings& strings, const std::string& value, int low, int high);
// low <= value <= high. Otherwise string 1186 followed by "%f~%f" of the limits, and false.
bool Check_FLOATValue_InRange(const SettingsStrings& strings, double value, double low, double high);
// A real-number text (an optional leading '-', then digits, '.' and blanks, with a digit) whose
// value lies in low..high. Otherwise string 1186 with "%f~%f" of the limits, and false.
bool Check_FLOATStringValue_InRange(const SettingsStrings& strings, const std::string& value, double low, double high);

// An optional leading '-', then digits, '.' and blanks, with at least one digit.
bool IsRealNumberText(std::string_view value);

// A voltage-cursor level typed in volts: a real-number text within four divisions either side of
// zero at the volts per division and probe given (for a cursor relative to the DC offset, both
// limits shifted by minus the DC-offset volts). Otherwise string 1186 with "%f~%f" of the limits,
// and false.
bool CheckCursorVoltage(const SettingsStrings& strings, bool relativeToOffset, int voltPerDivIndex, int probe,
                        const std::string& value, double dcOffsetVolts);
// The limits of such a level.
void CursorVoltageLimits(bool relativeToOffset, int voltPerDivIndex, int probe, double dcOffsetVolts, double& low,
                         double& high);

} // namespace corvanta
