// The item writers of both families, checked against item texts written out by hand.
#include "SettingsTestStrings.h"

#include "kit/DefaultItemWriter.h"
#include "kit/LogicItemWriter.h"
#include "kit/ModuleHost.h"
#include "kit/SettingsTextWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

namespace {

// The width list of a 96 dpi desktop (one pixel = 2540 / 96 HIMETRIC).
const std::string kWidths = "1,26,31,37,42,47,52,58,63,68,74,79,84,89,95,100,105";

// Every test here starts on a 96 dpi desktop, so the pen-width list the writers put under
// #ComboBoxData is the one held in kWidths on whatever machine runs the tests.
struct DesktopAt96Dpi : ::testing::Test {
    // 2540 / 96 is about 26.46 HIMETRIC per pixel.
    void SetUp() override { corvanta::ModuleHost::setDesktopPixelHimetric(2540.0 / 96.0); }
};

using SettingsItemWriters = DesktopAt96Dpi;

} // namespace

// Each case appends one scope-family item: a three-column block whose #Column lines carry a fifth
// field, which is 1 except in the memory case written with a last argument of 0.
TEST_F(SettingsItemWriters, ScopeFamilyItemsAsWrittenByHand) {
    CDefaultItemWriter w(testSettingsStrings());
    struct Case {
        const char* what;
        std::function<void(std::string&)> write;
        std::string expected;
    };
    // Colours are written in decimal in the third column: 0x0000FF becomes 255 and 0x808080
    // becomes 8421504. A yes/no value of 0 shows No, and a probe index outside the list leaves the
    // value empty with no #ComboBoxData.
    const Case cases[] = {
        {"pen", [&](std::string& o) { w.AddPenItem(o, "High", 31, 0x0000FF); },
         "#Item\n3\n{\n#ItemName\nHigh,31,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,2,1\n"
         "#Column\n2,0,255,4,1\n#ComboBoxData\n" +
             kWidths + "\n}\n"},
        {"colour", [&](std::string& o) { w.AddColorItem(o, "Back", 0x808080); },
         "#Item\n3\n{\n#ItemName\nBack, ,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,-1,1\n"
         "#Column\n2,0,8421504,4,1\n}\n"},
        {"yes/no", [&](std::string& o) { w.AddYesNoItem(o, "Fill", 0); },
         "#Item\n3\n{\n#ItemName\nFill,No,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,3,1\n"
         "#Column\n2,0,16777215,-1,1\n#ComboBoxData\nYes,No\n}\n"},
        {"image", [&](std::string& o) { w.AddImageIndexItem(o, "Icon", 4); },
         "#Item\n3\n{\n#ItemName\nIcon,4, \n#Column\n0,0,16777215,0,1\n#Column\n1,255,16777215,6,1\n"
         "#Column\n2,255,16777215,-1,1\n}\n"},
        {"memory, greyed", [&](std::string& o) { w.AddMemorySizeItem(o, "Depth", 7, 0); },
         "#Item\n3\n{\n#ItemName\nDepth,256K,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,5,0\n"
         "#Column\n2,0,16777215,-1,1\n#ComboBoxData\n2K,16K,32K,64K,128K\n}\n"},
        {"cursor with the items it needs",
         [&](std::string& o) {
             // The level is written with six decimals, so -1.25 becomes -1.250000, and the items
             // it needs follow #NeedOtherItem joined by carriage returns rather than commas.
             w.AddCursorVoltageItem(o, "Trigger", -1.25, {"Probe", "V/div", "Offset"});
         },
         "#Item\n3\n{\n#ItemName\nTrigger,-1.250000,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,1,1\n"
         "#Column\n2,0,16777215,-1,1\n#NeedOtherItem\nProbe\rV/div\rOffset\n}\n"},
        {"volts per division of a probe outside the list",
         [&](std::string& o) { w.AddVoltagePerDivItem(o, "V", 4, 2); },
         "#Item\n3\n{\n#ItemName\nV,,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,5,1\n"
         "#Column\n2,0,16777215,-1,1\n}\n"},
        {"analog trigger condition", [&](std::string& o) { w.AddDSOTriggerSetItem(o, "Edge", 3); },
         "#Item\n3\n{\n#ItemName\nEdge,4,    \n#Column\n0,0,16777215,0,1\n#Column\n1,0,16777215,10,1\n"
         "#Column\n2,0,16777215,-1,1\n#ComboBoxData\n1,4,5,6\n}\n"},
    };
    for (const Case& c : cases) {
        // A writer that cleared or overwrote the string instead of appending would lose this
        // prefix and fail.
        std::string out = "before\n"; // writers append
        c.write(out);
        EXPECT_EQ(out, "before\n" + c.expected) << c.what;
    }
}

// The logic family writes the same item layout as the scope family but with four fields per
// #Column line, and successive calls append items to one string in call order.
TEST_F(SettingsItemWriters, LogicFamilyItemsAsWrittenByHand) {
    CLogicItemWriter w(testSettingsStrings());
    std::string out;
    w.WrtieLinePixel_ColorToDefaultString(out, "High", 31, 0x0000FF);
    w.Wrtie_ColorToDefaultString(out, "Text", 0xFFFFFF);
    w.Write_Image_ToDefaultString(out, "Icon", 1);
    w.Wrtie_Int_Edit_ToDefaultString(out, "Height", 27);
    EXPECT_EQ(out, "#Item\n3\n{\n#ItemName\nHigh,31,    \n#Column\n0,0,16777215,0\n#Column\n1,0,16777215,2\n"
                   "#Column\n2,0,255,4\n#ComboBoxData\n" +
                       kWidths +
                       "\n}\n"
                       "#Item\n3\n{\n#ItemName\nText, ,    \n#Column\n0,0,16777215,0\n#Column\n1,0,16777215,-1\n"
                       "#Column\n2,0,16777215,4\n}\n"
                       "#Item\n3\n{\n#ItemName\nIcon,1, \n#Column\n0,0,16777215,0\n#Column\n1,255,16777215,6\n"
                       "#Column\n2,255,16777215,-1\n}\n"
                       "#Item\n3\n{\n#ItemName\nHeight,27,    \n#Column\n0,0,16777215,0\n#Column\n1,0,16777215,1\n"
                       "#Column\n2,0,16777215,-1\n}\n");
}

// The value a choice item shows, read from its name line.
std::string valueOf(const std::string& item) {
    // "#ItemName\n" is ten characters, so line is where the name line starts. The value lies
    // between that line's first and second commas, so "n,Hex,    " gives Hex; a name holding a
    // comma would shift it.
    const std::size_t line = item.find("#ItemName\n") + 10;
    const std::size_t first = item.find(',', line);
    return item.substr(first + 1, item.find(',', first + 1) - first - 1);
}

// Each case turns a stored selection into the text its item shows, including selections past a
// table's end: persist mode 0 shows Off and 9 shows On, and sample rates 25 and 30 show the same
// text.
TEST_F(SettingsItemWriters, ChoiceValuesAndTheirFallbacks) {
    CDefaultItemWriter scope(testSettingsStrings());
    // A writer built with Choices whose otherTriggerSource is 0 shows Logic for trigger source -1,
    // while the default writer shows Analog In for 5.
    CDefaultItemWriter::Choices dso;
    dso.otherTriggerSource = 0;
    CDefaultItemWriter oscilloscope(testSettingsStrings(), dso);
    CLogicItemWriter logic(testSettingsStrings());
    struct Case {
        std::function<void(std::string&)> write;
        const char* value;
    };
    const Case cases[] = {
        {[&](std::string& o) { scope.AddShowValueModeItem(o, "n", 7); }, "Hex"},
        {[&](std::string& o) { scope.AddTriggerSourceItem(o, "n", 5); }, "Analog In"},
        {[&](std::string& o) { oscilloscope.AddTriggerSourceItem(o, "n", -1); }, "Logic"},
        {[&](std::string& o) { scope.AddDSOPersistModeItem(o, "n", 0); }, "Off"},
        {[&](std::string& o) { scope.AddDSOPersistModeItem(o, "n", 9); }, "On"},
        {[&](std::string& o) { scope.AddDSOInputModeItem(o, "n", 3); }, "DC"},
        {[&](std::string& o) { scope.AddExtButtonFunctionItem(o, "n", -2); }, "Run/Stop"},
        {[&](std::string& o) { scope.AddDSOProbeItem(o, "n", 8); }, "x10"},
        {[&](std::string& o) { scope.AddTimePerDivItem(o, "n", 19); }, "2.5 uSec"},
        {[&](std::string& o) { scope.AddTimePerDivItem(o, "n", 40); }, "5 nSec"},
        {[&](std::string& o) { scope.AddLASampleRateItem(o, "n", 25); }, "100 MHz 10nS"},
        {[&](std::string& o) { scope.AddLASampleRateItem(o, "n", 30); }, "100 MHz 10nS"},
        {[&](std::string& o) { scope.AddLASampleRateItem(o, "n", 0); }, "Ext Clock"},
        {[&](std::string& o) { scope.AddVoltagePerDivItem(o, "n", 2, 3); }, "50 V"},
        {[&](std::string& o) { scope.AddVoltagePerDivItem(o, "n", 0, 11); }, "5 V"},
        {[&](std::string& o) { scope.AddEXTClockEdgeItem(o, "n", 4); }, "5"},
        {[&](std::string& o) { logic.Wrtie_TriggerSource_ToDefaultString(o, "n", 1); }, "External"},
        {[&](std::string& o) { logic.Wrtie_TriggerSource_ToDefaultString(o, "n", 2); }, "Logic"},
        {[&](std::string& o) { logic.Wrtie_RunMode_ToDefaultString(o, "n", 2); }, "Single"},
        {[&](std::string& o) { logic.Wrtie_SampleRateSel_ToDefaultString(o, "n", 17); }, "250 KHz 4umS"},
        {[&](std::string& o) { logic.Wrtie_LAThreshold_voltageSel_ToDefaultString(o, "n", 12); }, "TTL(5V)"},
        {[&](std::string& o) { logic.Wrtie_MemorySize_ToDefaultString(o, "n", 11); }, "2K"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string out;
        cases[i].write(out);
        EXPECT_EQ(valueOf(out), cases[i].value) << "case " << i;
    }
}

// Numbers in a settings text keep a decimal point whatever LC_NUMERIC the C library is set to.
TEST_F(SettingsItemWriters, TextFrameAndLevelsDoNotFollowTheLocale) {
    // Qt puts the user's locale into the C library; a decimal comma must not reach a text.
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    // The name setlocale returns is copied at once, as a later setlocale call may overwrite the
    // storage it points to.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The first installed comma locale is used; if none is installed, the test runs in the current
    // locale.
    for (const char* l : commaLocales)
        if (std::setlocale(LC_NUMERIC, l))
            break;
    std::string out;
    // BeginText opens with the header, a 10 and a brace, and EndText closes the brace, as the
    // expected text shows around the item.
    corvanta::settingstext::BeginText(out, "#UPDATE");
    CDefaultItemWriter(testSettingsStrings()).AddCursorVoltageItem(out, "Bar", 0.5, {"P", "V"});
    corvanta::settingstext::EndText(out);
    // The locale is restored before any expectation, so a failure cannot leave a comma locale for
    // later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    // 0.5 must appear as 0.500000; a decimal comma would add a field to the comma-separated name
    // line.
    EXPECT_EQ(out, "#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\nBar,0.500000,    \n#Column\n0,0,16777215,0,1\n"
                   "#Column\n1,0,16777215,1,1\n#Column\n2,0,16777215,-1,1\n#NeedOtherItem\nP\rV\n}\n}\n");
}

// A text the format cannot carry: its "," and "//" go (a "//" that removing them makes too), so a
// name stored before such names were refused keeps its row.
TEST(SettingsTextNames, ItemNameLinesCarryNoSeparatorsNorComments) {
    struct Case {
        const char* text;
        bool carriable;
        const char* written;
    };
    // Removing one separator can make another: in a/,/b dropping the comma leaves a//b, whose //
    // also goes, giving ab, while a///b loses one // and keeps a/b. A single slash and the empty
    // text are carriable.
    const Case cases[] = {
        {"Pods", true, "Pods"},       {"a/b", true, "a/b"},   {"Pods,AB", false, "PodsAB"},
        {"CH//1", false, "CH1"},      {"a///b", false, "a/b"}, {"a/,/b", false, "ab"},
        {",,//,", false, ""},         {"", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(corvanta::settingstext::IsCarriableText(c.text), c.carriable) << c.text;
        std::string out;
        // The three parts are joined by commas on the line after #ItemName, and only the middle
        // one is cleaned in these cases.
        corvanta::settingstext::AddItemName(out, {"Name", c.text, "    "});
        EXPECT_EQ(out, "#ItemName\nName," + std::string(c.written) + ",    \n") << c.text;
    }
}
