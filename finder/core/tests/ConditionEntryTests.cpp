/*
 * Tests for the condition editor's entry check and for the helpers that name condition files. A
 * fixture makes entries on a plain signal and a 4-bit bus of device 0. A table of cases then runs
 * each entry through checkConditionEntry and compares the message ids in order, whether it was
 * accepted, and the value text it composed. Single cases cover the range message, the loop
 * addition and record resets. A last test covers unique, renamed and displayed condition file
 * names.
 */
#include "core/ConditionEntry.h"
#include "core/ConditionFileNames.h"
#include "core/ConditionText.h"

#include "kit/SignalLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta::finder;

namespace {

// A signal and a 4-bit bus of device 0, as the editor's tree offers them.
struct EntryTest : ::testing::Test {
    // Only IsBus separates the two signals for on(): the bus gets a width of 4 and the plain
    // signal none.
    EntryTest() {
        bus.IsBus = 1;
        bus.Name = "BUS";
        plain.Name = "CLK";
    }
    // Builds an entry that passes the common checks: a type, a selected tree item that has a
    // record, device 0 listed, and a loop limit of 4. Each case then changes one field to reach
    // one check.
    ConditionEntry on(SignalLabel* s, int type) const {
        ConditionEntry e;
        e.type = type;
        e.itemSelected = e.itemHasRecord = true;
        e.deviceIndex = 0;
        e.signal = s;
        e.deviceListed = true;
        e.busWidth = s->IsBus ? 4 : 0;
        e.loopLimit = 4;
        return e;
    }
    // Keeps the ids in the order the check gave them, so a case with several messages also checks
    // their order.
    std::vector<unsigned> ids(const EntryCheck& c) const {
        std::vector<unsigned> out;
        for (const auto& m : c.messages)
            out.push_back(m.id);
        return out;
    }
    SignalLabel bus, plain;
};

} // namespace

// Each case lists the messages expected in order; an accepted case gives its composed value text,
// a refused one nullptr.
TEST_F(EntryTest, EntriesAreCheckedInOrderAndComposeTheValueText) {
    struct Case {
        const char* what;
        ConditionEntry entry;
        std::vector<unsigned> messages;
        const char* value; // when accepted
    };
    ConditionEntry noType = on(&plain, -1);
    ConditionEntry groupType = on(&plain, TypeGroup);
    ConditionEntry nothingSelected = on(&plain, TypeRise);
    nothingSelected.itemSelected = false;
    ConditionEntry riseOnBus = on(&bus, TypeRise);
    ConditionEntry busOnPlain = on(&plain, TypeBusValue);
    busOnPlain.busOperator = OpEqual;
    busOnPlain.busValue1 = "0";
    ConditionEntry noOperator = on(&bus, TypeBusValue);
    noOperator.busValue1 = "3";
    ConditionEntry busF = on(&bus, TypeBusValue);
    busF.busOperator = OpEqual;
    busF.busValue1 = "0xF";
    ConditionEntry bus15 = busF;
    bus15.busValue1 = "15";
    ConditionEntry busBetween = busF;
    busBetween.busOperator = OpBetween;
    busBetween.busValue1 = "2";
    busBetween.busValue2 = "0b1100";
    ConditionEntry busBetweenNoSecond = busBetween;
    busBetweenNoSecond.busValue2.clear();
    ConditionEntry busBadText = busF;
    busBadText.busValue1 = "12q";
    ConditionEntry time = on(&plain, TypeTime); // a signal stays selected in the disabled tree
    time.timeOperator = OpGreater;
    time.time1 = "10ns";
    ConditionEntry timeNoItem = time;
    timeNoItem.itemSelected = false;
    ConditionEntry timeBad = time;
    timeBad.time1 = "10";
    ConditionEntry timeBetween = time;
    timeBetween.timeOperator = OpBetween;
    timeBetween.time2 = "2 us";
    ConditionEntry timeBetweenHalf = timeBetween;
    timeBetweenHalf.time2.clear();
    ConditionEntry timeFraction = time;
    timeFraction.time1 = "1.5ns";
    ConditionEntry timeBelowANanosecond = time;
    timeBelowANanosecond.time1 = "999ps";
    ConditionEntry timeInPicoseconds = time;
    timeInPicoseconds.time1 = "2000ps";
    ConditionEntry timeBetweenFraction = timeBetween;
    timeBetweenFraction.time2 = "2.0005us";
    ConditionEntry timeUnread = time;
    timeUnread.time1 = "5ks";
    ConditionEntry timeBelowAPicosecond = time;
    timeBelowAPicosecond.time1 = "10.0005ns";
    ConditionEntry timeTwoPoints = time;
    timeTwoPoints.time1 = "0.01.5us";
    ConditionEntry timeBetweenTwoPoints = timeBetween;
    timeBetweenTwoPoints.time2 = "0.01.5us";
    ConditionEntry timeTrailingZeros = time;
    timeTrailingZeros.time1 = "10.000ns";
    ConditionEntry loop = on(&plain, TypeLoop);
    loop.loopStep = "3";
    loop.loopCount = "2";
    ConditionEntry loopNoStep = loop;
    loopNoStep.loopStep.clear();
    // on() sets the loop limit to 4, so a step of 4 lies at the limit and is refused, while the
    // base step of 3 passes.
    ConditionEntry loopAtLimit = loop;
    loopAtLimit.loopStep = "4";
    ConditionEntry loopNoCount = loop;
    loopNoCount.loopCount = "two";
    // 2147483647 is accepted and 2147483648 refused, so the count must fit a signed 32-bit
    // integer.
    ConditionEntry loopLargest = loop;
    loopLargest.loopCount = "2147483647";
    ConditionEntry loopPast32Bits = loop;
    loopPast32Bits.loopCount = "2147483648";
    // A fraction, two numbers or a word all give MsgLoopCount, but "0" is accepted, so zero counts
    // are allowed.
    ConditionEntry loopFraction = loop;
    loopFraction.loopCount = "1.5";
    ConditionEntry loopTwoNumbers = loop;
    loopTwoNumbers.loopCount = "1 2";
    ConditionEntry loopNone = loop;
    loopNone.loopCount = "0";
    ConditionEntry gone = on(&bus, TypeHigh); // a device that went away: taken without checks
    gone.deviceListed = false;

    // Accepted texts keep their composed form exactly. Between becomes " >= a and  <= b" with two
    // spaces before the second operator. Blanks inside a time are dropped ("2 us" becomes "2us").
    // Bus limits keep the base they were written in, such as "0xF", "15" or "0b1100".
    const Case cases[] = {
        {"no type", noType, {MsgChooseType}, nullptr},
        {"the group is no editor type", groupType, {MsgChooseType}, nullptr},
        {"no signal chosen", nothingSelected, {MsgChooseSignal}, nullptr},
        {"an edge on a bus", riseOnBus, {MsgNeedsPlainSignal}, nullptr},
        {"a bus value on a plain signal stays open", busOnPlain, {MsgNeedsBus}, nullptr},
        {"no bus operator", noOperator, {MsgChooseOperator}, nullptr},
        {"hexadecimal F on 4 bits", busF, {}, " = 0xF"},
        {"decimal 15 on 4 bits", bus15, {}, " = 15"},
        {"between needs both values", busBetween, {}, " >= 2 and  <= 0b1100"},
        {"between without the second", busBetweenNoSecond, {MsgRangeFirst}, nullptr},
        {"no pattern text", busBadText, {MsgRangeFirst}, nullptr},
        {"time", time, {}, " > 10ns"},
        {"time without a tree item", timeNoItem, {}, " > 10ns"},
        {"time without a unit", timeBad, {MsgTimeText}, nullptr},
        {"time between (blanks taken out)", timeBetween, {}, " >= 10ns and  <= 2us"},
        {"time between with one time", timeBetweenHalf, {MsgTwoTimeTexts}, nullptr},
        {"time finer than a nanosecond", timeFraction, {MsgTimeFinerThanNanosecond}, nullptr},
        {"time below a nanosecond", timeBelowANanosecond, {MsgTimeFinerThanNanosecond}, nullptr},
        {"time in whole nanoseconds, written in picoseconds", timeInPicoseconds, {}, " > 2000ps"},
        {"time between whose second is finer", timeBetweenFraction, {MsgTimeFinerThanNanosecond}, nullptr},
        {"time a condition file cannot read back", timeUnread, {MsgTimeText}, nullptr},
        {"time with a digit below the picosecond", timeBelowAPicosecond, {MsgTimeFinerThanNanosecond}, nullptr},
        {"time with a second point", timeTwoPoints, {MsgTimeText}, nullptr},
        {"time between whose second has a second point", timeBetweenTwoPoints, {MsgTwoTimeTexts}, nullptr},
        {"time with zeros below the nanosecond", timeTrailingZeros, {}, " > 10.000ns"},
        {"loop", loop, {}, "Loop-Step: 3 Time: 2"},
        {"loop without a step", loopNoStep, {MsgChooseLoopStep}, nullptr},
        {"loop step at the limit", loopAtLimit, {MsgLoopStepRange}, nullptr},
        {"loop count no number", loopNoCount, {MsgLoopCount}, nullptr},
        {"loop count the largest of 32 bits", loopLargest, {}, "Loop-Step: 3 Time: 2147483647"},
        {"loop count past 32 bits", loopPast32Bits, {MsgLoopCount}, nullptr},
        {"loop count with a fraction", loopFraction, {MsgLoopCount}, nullptr},
        {"loop count of two numbers", loopTwoNumbers, {MsgLoopCount}, nullptr},
        {"loop count none", loopNone, {}, "Loop-Step: 3 Time: 0"},
        {"device gone", gone, {}, " "},
    };
    // Each check starts from a previous record whose item text is "kept". An accepted record must
    // carry that text over, take the entry's type, and hold a value text that a condition file can
    // read back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOK previous;
        previous.strItemText = "kept";
        const EntryCheck check = checkConditionEntry(c.entry, previous);
        EXPECT_EQ(ids(check), c.messages);
        EXPECT_EQ(check.accepted, c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(check.record.strValue, c.value);
            EXPECT_EQ(check.record.nFindType, c.entry.type);
            EXPECT_EQ(check.record.strItemText, "kept");
            // What the editor takes, a condition file gives back.
            EXPECT_TRUE(valueTextReadable(check.record.nFindType, check.record.strValue));
        }
    }
}

TEST_F(EntryTest, TheEdgeCasesOfTheEditor) {
    // Hexadecimal 10 on a 4-bit bus: the range message with 15, F and 1111.
    ConditionEntry e = on(&bus, TypeBusValue);
    // 0x10 is 16, one above the 4-bit top of 15, so the check gives a single range message whose
    // maximum is 15.
    e.busOperator = OpEqual;
    e.busValue1 = "0x10";
    EntryCheck check = checkConditionEntry(e, SetOK{});
    ASSERT_EQ(check.messages.size(), 1u);
    EXPECT_TRUE(check.messages[0].range);
    EXPECT_EQ(check.messages[0].rangeMax, 15);
    // The lambda stands in for the message lookup, so the output shows the ids used. The range
    // message is ids 21 to 24, with the maximum written in decimal, hexadecimal and binary (15, F,
    // 1111). The hint takes a bus width: 4 gives "0 to 15=0xF" and 0 gives nothing.
    const auto text = [](unsigned id) { return "<" + std::to_string(id) + ">"; };
    EXPECT_EQ(composeRangeMessage(text, 15), "<21><22>15\n<23>F\n<24>1111\n");
    EXPECT_EQ(composeRangeHint("0 to ", 4), "0 to 15=0xF");
    EXPECT_EQ(composeRangeHint("0 to ", 0), "");

    // A loop step equal to the limit: the addition is the limit with "!".
    e = on(&plain, TypeLoop);
    // With the limit of 4 from on(), the refused step's message carries the limit followed by "!"
    // as its addition.
    e.loopStep = "4";
    e.loopCount = "1";
    check = checkConditionEntry(e, SetOK{});
    ASSERT_EQ(check.messages.size(), 1u);
    EXPECT_EQ(check.messages[0].addition, "4!");

    // Time with a signal selected stores no signal and no device.
    e = on(&plain, TypeTime);
    // A time condition is accepted even with a signal selected, but its record keeps no signal and
    // a device index of -1.
    e.timeOperator = OpLess;
    e.time1 = "1ms";
    check = checkConditionEntry(e, SetOK{});
    ASSERT_TRUE(check.accepted);
    EXPECT_EQ(check.record.pSignal, nullptr);
    EXPECT_EQ(check.record.nDeviceIndex, -1);

    // A device's root: the record is reset and a signal is asked for.
    e = on(&plain, TypeRise);
    // An item with no record is a device's root. The check refuses it, sets reset, and asks for a
    // signal. It replaces the previous record's device, signal, type and value with -1, nullptr,
    // -1 and " ".
    e.itemHasRecord = false;
    SetOK previous;
    previous.nDeviceIndex = 2;
    previous.pSignal = &plain;
    previous.nFindType = TypeFall;
    previous.strValue = "x";
    check = checkConditionEntry(e, previous);
    EXPECT_FALSE(check.accepted);
    EXPECT_TRUE(check.reset);
    EXPECT_EQ(ids(check), std::vector<unsigned>{MsgSignalNotDevice});
    EXPECT_EQ(check.record.nDeviceIndex, -1);
    EXPECT_EQ(check.record.pSignal, nullptr);
    EXPECT_EQ(check.record.nFindType, -1);
    EXPECT_EQ(check.record.strValue, " ");
}

// A free name is returned unchanged. A taken one gets the next number before its extension, so the
// second request gives NewFind1.yfd. Names are compared ignoring case, so NEWFIND.YFD gets 2. A
// taken name with no extension, or with an empty stem, gives an empty result.
TEST(ConditionFileNames, NewNamesRenamesAndShownNames) {
    std::vector<std::string> taken = {"a.txt", "other.yfd"};
    const std::string first = uniqueFileName("NewFind.yfd", taken);
    taken.push_back(first);
    const std::string second = uniqueFileName("NewFind.yfd", taken);
    taken.push_back(second);
    EXPECT_EQ(first, "NewFind.yfd");
    EXPECT_EQ(second, "NewFind1.yfd");
    EXPECT_EQ(uniqueFileName("NEWFIND.YFD", taken), "NEWFIND2.YFD"); // compared ignoring case
    EXPECT_EQ(uniqueFileName("noext", {"NOEXT"}), "");
    EXPECT_EQ(uniqueFileName(".yfd", {".yfd"}), "");

    // Everything from the first dot is replaced by .yfd ("plan.a.b" becomes "plan.yfd"). An
    // existing .yfd extension keeps its case. A name that starts with a dot keeps the dot and gets
    // .yfd added.
    const std::pair<const char*, const char*> renames[] = {
        {"plan", "plan.yfd"},     {"plan.txt", "plan.yfd"},   {"plan.a.b", "plan.yfd"},
        {"Plan.YFD", "Plan.YFD"}, {".hidden", ".hidden.yfd"},
    };
    for (const auto& [typed, name] : renames)
        EXPECT_EQ(conditionFileNameFor(typed), name) << typed;

    // A name all in capitals is shown with only its first letter capital and a lower-case
    // extension, and mixed case is shown as it is. A condition file name needs a non-empty stem
    // and exactly the yfd extension, in any case.
    EXPECT_EQ(browserDisplayName("README.YFD"), "Readme.yfd");
    EXPECT_EQ(browserDisplayName("Mixed.yfd"), "Mixed.yfd");
    EXPECT_EQ(browserDisplayName("/"), "/");
    EXPECT_TRUE(isConditionFileName("a.YfD"));
    EXPECT_FALSE(isConditionFileName(".yfd"));
    EXPECT_FALSE(isConditionFileName("a.yfdx"));
}
