/*
 * Checks the condition editor's entries and turns them into the record and texts the finder
 * stores. checkConditionEntry walks type, tree selection and then the type's own fields, and
 * usually stops at the first failure with one message; a plain signal chosen for a bus value is
 * the exception, where operator and range are still checked before it gives up. When every check
 * passes, the record takes its value text from composeEntryValueText. busMaximum sets the limit
 * for the bus-value check and the numbers in the range message and hint.
 */
#include "ConditionEntry.h"

#include "ConditionText.h"

#include "kit/SignalLabel.h"
#include "text/PatternText.h"
#include "text/UnitText.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace corvanta::finder {

namespace {

// An empty text is refused before its radix is asked for; the value must lie within 0..maximum.
bool validBusValue(const std::string& text, std::int64_t maximum) {
    return !text.empty() && GetPatternRadix(text) != RadixInvalid && IsPatternInRange(text, 0, maximum);
}

// A time as a condition file reads it back: one number with its unit (ps, ns, us, ms or s).
// "0.01.5us" is none: it would be read up to its second point.
bool validTime(const std::string& text) {
    // Blanks are dropped before the check, just as composeEntryValueText drops them before
    // storing.
    std::string packed;
    for (char c : text)
        if (c != ' ' && c != '\t')
            packed.push_back(c);
    // Only whether the parse succeeds counts; the picoseconds are not used.
    std::int64_t ps = 0;
    // Every accepted unit ends in 's', so a bare number without a unit is refused here.
    return !packed.empty() && (packed.back() == 's' || packed.back() == 'S') &&
           TimeStringToOneNumberPicoseconds(packed, ps);
}

std::string binaryDigits(std::int64_t value) {
    std::string digits;
    // Digits are inserted at the front, so the most significant comes first: 5 gives "101".
    for (auto v = static_cast<std::uint64_t>(value); v; v >>= 1)
        digits.insert(digits.begin(), static_cast<char>('0' + (v & 1)));
    // Zero never enters the loop and would otherwise come back empty.
    return digits.empty() ? "0" : digits;
}

} // namespace

std::int64_t busMaximum(int width) {
    if (width <= 0)
        return 0;
    // Shifting 1 by 63 would overflow a signed value, so wide buses are capped: width 8 gives 255,
    // width 70 gives the 64-bit maximum.
    if (width >= 63)
        return std::numeric_limits<std::int64_t>::max();
    return (std::int64_t{1} << width) - 1;
}

std::string composeEntryValueText(const ConditionEntry& entry) {
    // Values are stored without blanks: a value text is split at its blanks when it is read.
    const auto packed = [](std::string value) {
        value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ' ' || c == '\t'; }),
                    value.end());
        return value;
    };
    switch (entry.type) {
    case TypeBusValue:
        return composeComparisonText(entry.busOperator, packed(entry.busValue1), packed(entry.busValue2));
    case TypeTime:
        return composeComparisonText(entry.timeOperator, packed(entry.time1), packed(entry.time2));
    case TypeLoop:
        return composeLoopText(entry.loopStep, entry.loopCount);
    default:
        return " ";
    }
}

EntryCheck checkConditionEntry(const ConditionEntry& entry, const SetOK& previous) {
    EntryCheck check;
    // Starts from the previous record, so a refused entry hands it back unchanged unless a device
    // root forces the reset below.
    check.record = previous;
    const auto say = [&check](unsigned id, std::string addition = {}) {
        check.messages.push_back({id, std::move(addition), false, 0});
    };
    const int type = entry.type;
    if (type < 0 || type >= EditorTypeCount) {
        say(MsgChooseType);
        return check;
    }
    const bool needsSignal = type != TypeTime && type != TypeLoop;
    if (needsSignal) {
        if (!entry.itemSelected) {
            say(MsgChooseSignal);
            return check;
        }
        if (!entry.itemHasRecord) {
            check.record.nDeviceIndex = -1;
            check.record.pSignal = nullptr;
            check.record.nFindType = -1;
            // The reset record carries the same " " value text as a type without a value.
            check.record.strValue = " ";
            check.reset = true;
            say(MsgSignalNotDevice);
            return check;
        }
    }

    bool stay = false;
    const bool checkSignal = entry.deviceListed && entry.signal;
    // When the device is no longer listed, the signal-kind and bus-value checks are skipped.
    if (type <= TypeLow && checkSignal) {
        if (entry.signal->IsBus) {
            say(MsgNeedsPlainSignal);
            return check;
        }
    } else if (type == TypeBusValue && checkSignal) {
        if (!entry.signal->IsBus) {
            say(MsgNeedsBus);
            // Checking goes on so the operator and range messages can follow, but the entry is
            // never accepted.
            stay = true;
        }
        const int op = entry.busOperator;
        if (op < 0 || op >= OperatorCount) {
            say(MsgChooseOperator);
            return check;
        }
        const std::int64_t maximum = busMaximum(entry.busWidth);
        // Between-style operators need the second value too; for width 4 both must lie within
        // 0..15.
        const bool ok =
            validBusValue(entry.busValue1, maximum) && (op < OpBetween || validBusValue(entry.busValue2, maximum));
        if (!ok) {
            // This message carries the maximum, not an addition; composeRangeMessage builds its
            // text.
            check.messages.push_back({MsgRangeFirst, {}, true, maximum});
            return check;
        }
    } else if (type == TypeTime) {
        const int op = entry.timeOperator;
        if (op < 0 || op >= OperatorCount) {
            say(MsgChooseOperator);
            return check;
        }
        if (op < OpBetween && !validTime(entry.time1)) {
            say(MsgTimeText);
            return check;
        }
        if (op >= OpBetween && !(validTime(entry.time1) && validTime(entry.time2))) {
            say(MsgTwoTimeTexts);
            return check;
        }
        if (finerThanNanosecond(entry.time1) || (op >= OpBetween && finerThanNanosecond(entry.time2))) {
            say(MsgTimeFinerThanNanosecond);
            return check;
        }
    } else if (type == TypeLoop) {
        if (entry.loopStep.empty()) {
            say(MsgChooseLoopStep);
            return check;
        }
        // Text that is no number gives step 0 and fails; with loopLimit 5, only steps 1 to 4 pass.
        const int step = IsNumberText(entry.loopStep) ? leadingDecimal(entry.loopStep) : 0;
        if (step < 1 || step > entry.loopLimit - 1) {
            say(MsgLoopStepRange, std::to_string(entry.loopLimit) + "!");
            return check;
        }
        // The count the reader takes back: digits only, within 32 bits.
        if (!wholeNumberText(entry.loopCount, 0)) {
            say(MsgLoopCount);
            return check;
        }
    }
    if (stay)
        return check;

    check.accepted = true;
    check.record.nFindType = type;
    // Time and loop conditions store no device and a null signal.
    check.record.nDeviceIndex = needsSignal ? entry.deviceIndex : -1;
    check.record.pSignal = needsSignal ? entry.signal : nullptr;
    check.record.strValue = composeEntryValueText(entry);
    return check;
}

std::string composeRangeMessage(const std::function<std::string(unsigned)>& text, std::int64_t maximum) {
    char decimal[32], hex[32];
    // The newline is part of each formatted number: maximum 15 gives "15\n", "F\n" and then
    // "1111\n".
    std::snprintf(decimal, sizeof decimal, "%lld\n", static_cast<long long>(maximum));
    std::snprintf(hex, sizeof hex, "%llX\n", static_cast<unsigned long long>(maximum));
    return text(MsgRangeFirst) + text(MsgRangeFirst + 1) + decimal + text(MsgRangeFirst + 2) + hex +
           text(MsgRangeFirst + 3) + binaryDigits(maximum) + "\n";
}

std::string composeRangeHint(const std::string& hint, int width) {
    // A bus without members gets no hint at all instead of "0=0x0".
    if (width <= 0)
        return {};
    const std::int64_t maximum = busMaximum(width);
    char text[64];
    // Width 8 appends "255=0xFF" to the hint.
    std::snprintf(text, sizeof text, "%lld=0x%llX", static_cast<long long>(maximum),
                  static_cast<unsigned long long>(maximum));
    return hint + text;
}

} // namespace corvanta::finder
