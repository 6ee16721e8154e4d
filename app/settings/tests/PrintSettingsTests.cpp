/*
 * Checks the page-list text parser and validator, the mapping from a printed page to a listed
 * page, the print defaults a new CViewSettings starts with, and margin clamping. Each page-list
 * case runs through both ValidatePageListText and ParsePageListText, and the two must agree. A
 * refused text must leave the caller's list as it was. The defaults test stubs loadString and
 * records each call of setPrinterOrientation.
 */
#include "settings/PrintSettings.h"
#include "settings/ViewSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Pages = std::vector<std::uint16_t>;

// Valid texts come out sorted with duplicates merged: "5-3,1,3" reverses its range and yields {1,
// 3, 4, 5}.
TEST(PageList, TextsAreCheckedAndReadIntoSortedPages) {
    struct Case {
        const char* text;
        bool valid;
        Pages pages;
    } cases[] = {
        {"5-3,1,3", true, {1, 3, 4, 5}},
        {"1", true, {1}},
        {"1, 2", true, {1, 2}},
        {" 1 ,\t2 - 4 ,, ", true, {1, 2, 3, 4}}, // trailing commas and blanks are dropped
        {"7,7,7", true, {7}},
        {"65535", true, {65535}},
        {"1 2", false, {}},  // a blank between two digits
        {",1", false, {}},   // a separator first
        {"1,,2", false, {}}, // two separators in a row
        {"1-,2", false, {}},
        {"1--2", false, {}},
        {"1-2-3", false, {}}, // a range has one hyphen
        {"", false, {}},
        {"  ", false, {}},
        {"a", false, {}},
        {"1;2", false, {}},
        {"-1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(corvanta::ValidatePageListText(c.text), c.valid);
        // Seeding the list with 99 makes it visible whether a refused text changed it.
        Pages pages = {99};
        EXPECT_EQ(corvanta::ParsePageListText(c.text, pages), c.valid);
        EXPECT_EQ(pages, c.valid ? c.pages : Pages{99}); // a refused text leaves the list alone
    }
}

// Page 0 and any number above 65535 refuse the whole text, even next to valid parts as in "3,0-2",
// so no page wraps into the 16-bit list.
TEST(PageList, PagesBeyondSixteenBitsOrPageZeroAreRefusedNotWrapped) {
    for (const char* text : {"0", "65536", "1-70000", "99999999999999999999999", "3,0-2"}) {
        SCOPED_TRACE(text);
        Pages pages = {4};
        EXPECT_FALSE(corvanta::ParsePageListText(text, pages));
        EXPECT_EQ(pages, Pages{4});
    }
}

// Printed page n (from 1) gives the nth listed page and any later page the last one: with {2, 4},
// page 5 gives 4. Page 0 or an empty list gives 0.
TEST(PageList, ListedPageMapsPrintedPagesToTheList) {
    const Pages list = {2, 4};
    EXPECT_EQ(corvanta::ListedPage(list, 1), 2);
    EXPECT_EQ(corvanta::ListedPage(list, 2), 4);
    EXPECT_EQ(corvanta::ListedPage(list, 5), 4);
    EXPECT_EQ(corvanta::ListedPage(list, 0), 0);
    EXPECT_EQ(corvanta::ListedPage({}, 1), 0);
}

// Constructing the settings calls setPrinterOrientation exactly once, with true, matching the
// landscape default.
TEST(PrintSettingsDefaults, EveryRunStartsWithTheDefaultsAndALandscapePrinter) {
    std::vector<bool> orientations;
    CViewSettings::Services services;
    services.loadString = [](unsigned) { return std::string(); };
    services.setPrinterOrientation = [&](bool landscape) { orientations.push_back(landscape); };
    CViewSettings settings(services);
    const PrintSettings& p = settings.print;
    EXPECT_EQ(p.subject, 0);
    EXPECT_EQ(p.rangeMode, 0);
    EXPECT_EQ(p.firstBar, 0);
    EXPECT_EQ(p.secondBar, 1);
    EXPECT_EQ(p.pageListText, "1");
    EXPECT_EQ(p.pageNumbers, 1);
    EXPECT_EQ(p.pageNumberAlign, 1);
    EXPECT_EQ(p.signalNames, 1);
    EXPECT_EQ(p.namesFirstPageOnly, 0);
    EXPECT_EQ(p.keepProportions, 1);
    EXPECT_EQ(p.header, 0);
    EXPECT_EQ(p.footer, 0);
    EXPECT_EQ(p.whiteBackground, 1);
    EXPECT_EQ(p.blackInk, 1);
    EXPECT_EQ(p.landscape, 1);
    EXPECT_FLOAT_EQ(p.topMargin, 25.0f);
    EXPECT_FLOAT_EQ(p.rightMargin, 25.0f);
    EXPECT_TRUE(p.pageList.empty());
    EXPECT_EQ(orientations, std::vector<bool>{true});

    // In the pages range mode the page-number text shows the mapped page (printed 9 past the end
    // of {2, 4} shows "Page 4"). In the all range mode it shows the printed page itself.
    settings.print.rangeMode = PrintSettings::RangePages;
    settings.print.pageList = {2, 4};
    EXPECT_EQ(settings.GetPageNumberText(1), "Page 2");
    EXPECT_EQ(settings.GetPageNumberText(9), "Page 4");
    settings.print.rangeMode = PrintSettings::RangeAll;
    EXPECT_EQ(settings.GetPageNumberText(9), "Page 9");
}

TEST(PrintSettingsDefaults, MarginsAreLimitedToZeroToTwoHundredFifty) {
    EXPECT_FLOAT_EQ(corvanta::ClampMargin(251.0f), 250.0f);
    EXPECT_FLOAT_EQ(corvanta::ClampMargin(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(corvanta::ClampMargin(12.5f), 12.5f);
    // NaN clamps to 0, not to either limit.
    EXPECT_FLOAT_EQ(corvanta::ClampMargin(std::nanf("")), 0.0f);
}

} // namespace
