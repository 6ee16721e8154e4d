/*
 * Unit tests for CViewSettings, run against Services whose string loader turns each id into "S"
 * plus the id, and covering defaults, profile round trips, fallback of out-of-range values, list
 * limits and the parsers for the find texts. Tests on the ViewSettingsTest fixture share a
 * TestProfile: LoadAll reads it and the settings' destructor writes it, so closing a settings
 * object's scope is what saves it. The other tests use objects that never load. Lambdas placed on
 * Services record what the settings ask for (error boxes, time texts, file checks, auto-cal
 * labels). The last test loads mutated profile files and checks that each value is in range and
 * that a save followed by a load stays stable.
 */
#include "settings/ViewSettings.h"

#include "Mutator.h"
#include "ProfileMutation.h"
#include "TestProfile.h"
#include "messages/Messages.h"
#include "messages/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <map>

namespace {

// Strings as a bundle would give them, so captions can be told apart.
std::string fakeString(unsigned id) {
    // Each id gets its own text, e.g. id 7 gives "S7", so a test can tell which id a caption or
    // name was loaded from.
    return "S" + std::to_string(id);
}

// Only loadString is set here. Tests that need another callback replace it on the returned copy
// before building the settings.
CViewSettings::Services testServices() {
    CViewSettings::Services services;
    services.loadString = fakeString;
    return services;
}

// A window owned by a settings record that tells when it is destroyed.
class TrackedWindow : public corvanta::OwnedUiObject {
public:
    // The destructor appends the id to the shared vector, so a test sees which owned windows a
    // removal destroyed and in what order. The vector is held by reference and must outlive every
    // window.
    TrackedWindow(int id, std::vector<int>& destroyed) : m_id(id), m_destroyed(destroyed) {}
    ~TrackedWindow() override { m_destroyed.push_back(m_id); }
    int id() const { return m_id; }

private:
    int m_id;
    std::vector<int>& m_destroyed;
};

// Gives -1 for an empty slot or an object of another type, because dynamic_cast of null or of a
// foreign type yields null. Comparing ids then shows which window stayed at each place.
int windowId(const corvanta::OwnedUi& window) {
    auto* tracked = dynamic_cast<TrackedWindow*>(window.get());
    return tracked ? tracked->id() : -1;
}

// Profile values the settings cannot use; each falls back to its default. The mutation test starts
// from them too.
struct StoredValue {
    const char* section;
    const char* key;
    int stored;
};
// Some keys appear twice so both sides of a range are tried. For example, FindEdgeAmount 0 and
// 65536 lie just outside the 1..65535 range that the mutation test asserts.
std::vector<StoredValue> outOfRangeValues() {
    return {
        {"ViewOption", "ViewBKColor", 0x1000000},
        {"ViewOption", "ViewBKColor", -1},
        {"ViewOption", "ShowGrid", 2},
        {"ViewOption", "AutoArrangedToolBar", -1},
        {"ViewOption", "AutoDockDeviceBar", 7},
        {"ViewOption", "TimeBarTextColot", 0x7FFFFFFF},
        {"Find", "FindType", 9},
        {"Find", "FindType", -1},
        {"Find", "FindCompare", 6},
        {"Find", "FindEdgeAmount", 0},
        {"Find", "FindEdgeAmount", 65536},
        {"TimeBar", "TimeBarAmount", -3},
        {"TimeBar", "TimeBarStatusAmount", -1},
        {"TimeBar", "TimeBarStatusCalType1", 11},
        {"TimeBar", "TimeBarStatusFirstBar0", 11},
        {"TimeBar", "TimeBarStatusSecondBar2", -1},
        {"AutoCal", "AutoCalAmount", -20},
        {"AutoCal", "AutoCalType2", 22},
    };
}

// TestProfile is a member, so each test builds its own. Tests reach the profile through operator->
// and can reopen it to read back what a destructor wrote.
class ViewSettingsTest : public ::testing::Test {
protected:
    TestProfile profile;
};

// Against a profile holding nothing, LoadAll must give each default: three bars at positions 0..2,
// three measurements of types 0..2 between bars 0 and 1 with no device or channel, and three
// auto-cal items.
TEST_F(ViewSettingsTest, FirstStartWithAnEmptyProfileGivesTheDefaults) {
    CViewSettings settings(testServices());
    settings.LoadAll();

    ASSERT_EQ(settings.GetTimeBarCount(), 3);
    const char* names[] = {"T", "A", "B"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(settings.GetTimeBarTime(n), n);
        EXPECT_EQ(settings.GetTimeBarName(n), names[n]);
    }
    ASSERT_EQ(settings.GetMeasurementCount(), 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(settings.GetMeasurement(n)->type, n);
        EXPECT_EQ(settings.GetMeasurement(n)->firstBar, 0);
        EXPECT_EQ(settings.GetMeasurement(n)->secondBar, 1);
        EXPECT_EQ(settings.GetMeasurement(n)->device, -1);
        EXPECT_EQ(settings.GetMeasurement(n)->channel, -1);
    }
    // Captions come through fakeString. Measurement types 0 and 2 load different ids, and type 2's
    // id matches the auto-cal default text.
    EXPECT_EQ(settings.GetMeasurement(0)->caption, "S61486");
    EXPECT_EQ(settings.GetMeasurement(2)->caption, "S61487");
    ASSERT_EQ(settings.GetAutoCalCount(), 3);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(settings.GetAutoCalItem(n)->type, n);
        EXPECT_EQ(settings.GetAutoCalItem(n)->text, "S61487");
    }
    EXPECT_EQ(settings.viewBkColor, 0x454545u);
    EXPECT_EQ(settings.GetShowGrid(), 1);
    EXPECT_EQ(settings.GetAutoArrangedToolBar(), 1);
    EXPECT_EQ(settings.GetAutoDockDeviceBar(), 0);
    EXPECT_EQ(settings.timeBarScaleColor, 0x6464FFu);
    EXPECT_EQ(settings.timeBarTextColor, 0xFFFFFFu);
    EXPECT_EQ(settings.viewLogFont.lfFaceName, "System");
    EXPECT_EQ(settings.GetFindType(), 2);
    EXPECT_EQ(settings.GetFindCompare(), 0);
    EXPECT_EQ(settings.GetFindEdgeAmount(), 1);
    EXPECT_EQ(settings.GetFindWidthTimeText(), "1ns");
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 1);
    EXPECT_EQ(settings.GetFindBusValueText(), "0x0");
    EXPECT_EQ(settings.GetFindFilePath(), "");
    // Names exist for measurement type 10 and auto-cal type 21, while auto-cal 22 and measurement
    // -1 read as empty text rather than failing.
    EXPECT_EQ(settings.GetMeasurementTypeName(10), "S61499");
    EXPECT_EQ(settings.GetAutoCalTypeName(21), "S61521");
    EXPECT_EQ(settings.GetAutoCalTypeName(22), "");
    EXPECT_EQ(settings.GetMeasurementTypeName(-1), "");
}

TEST_F(ViewSettingsTest, EveryRecordRoundTripsThroughTheProfile) {
    QTemporaryDir dir;
    const std::string patternFile = dir.filePath(QStringLiteral("cond.yfd")).toStdString();
    std::ofstream(patternFile) << "x";

    // Each position is stored as two ints (low and high halves, checked below). The list therefore
    // includes a value that needs the high half, negatives and both 64-bit extremes.
    std::vector<std::int64_t> bars = {(std::int64_t{1} << 32) + 5, -7, 0, INT64_MAX, INT64_MIN};
    {
        CViewSettings settings(testServices());
        settings.LoadAll();
        settings.ClearTimeBars();
        for (std::int64_t p : bars)
            ASSERT_EQ(settings.AddTimeBar(p), 1);
        settings.ClearMeasurements();
        settings.AddMeasurement(2, 3, 4, 1, 10);
        settings.AddMeasurement(-1, -1, 0, 2, 5);
        settings.ClearAutoCalList();
        for (int type : {21, 4, 0, 9})
            ASSERT_EQ(settings.AddAutoCalItem(type), 1);
        settings.viewBkColor = 0x010203;
        settings.showGrid = 0;
        settings.autoArrangedToolBar = 0;
        settings.autoDockDeviceBar = 1;
        settings.timeBarBkColor = 0x0A0B0C;
        settings.timeBarScaleColor = 0;
        settings.timeBarTextColor = 0xFFFFFF;
        settings.viewFont->setFaceName("Noto Sans CJK TC");
        settings.SetFindType(8);
        settings.SetFindCompare(5);
        settings.SetFindEdgeAmount(65535);
        ASSERT_EQ(settings.SetFindWidthTime("2.5us"), 1);
        ASSERT_EQ(settings.SetFindBusValue("0b1x01"), 1);
        ASSERT_EQ(settings.SetFindFilePath(patternFile), 1);
    } // the destructor writes the profile

    // The first bar, (1 << 32) + 5, splits into a low half of 5 and a high half of 1.
    EXPECT_EQ(profile->getInt("TimeBar", "TimeBar0L", -1), 5);
    EXPECT_EQ(profile->getInt("TimeBar", "TimeBar0H", -1), 1);

    // Reopening makes the second object load from the file the first object's destructor wrote.
    profile.reopen();
    CViewSettings settings(testServices());
    settings.LoadAll();
    ASSERT_EQ(settings.GetTimeBarCount(), static_cast<int>(bars.size()));
    for (int n = 0; n < settings.GetTimeBarCount(); ++n)
        EXPECT_EQ(settings.GetTimeBarTime(n), bars[n]) << n;
    ASSERT_EQ(settings.GetMeasurementCount(), 2);
    EXPECT_EQ(settings.GetMeasurement(0)->type, 10);
    EXPECT_EQ(settings.GetMeasurement(0)->firstBar, 4);
    EXPECT_EQ(settings.GetMeasurement(0)->secondBar, 1);
    EXPECT_EQ(settings.GetMeasurement(0)->device, -1); // device and channel are not kept
    EXPECT_EQ(settings.GetMeasurement(1)->type, 5);
    EXPECT_EQ(settings.GetMeasurement(1)->secondBar, 2);
    ASSERT_EQ(settings.GetAutoCalCount(), 4);
    EXPECT_EQ(settings.GetAutoCalItem(0)->type, 21);
    EXPECT_EQ(settings.GetAutoCalItem(3)->type, 9);
    EXPECT_EQ(settings.viewBkColor, 0x010203u);
    EXPECT_EQ(settings.showGrid, 0);
    EXPECT_EQ(settings.autoArrangedToolBar, 0);
    EXPECT_EQ(settings.autoDockDeviceBar, 1);
    EXPECT_EQ(settings.timeBarBkColor, 0x0A0B0Cu);
    EXPECT_EQ(settings.timeBarScaleColor, 0u);
    EXPECT_EQ(settings.viewLogFont.lfFaceName, "Noto Sans CJK TC");
    EXPECT_EQ(settings.GetFindType(), 8);
    EXPECT_EQ(settings.GetFindCompare(), 5);
    EXPECT_EQ(settings.GetFindEdgeAmount(), 65535);
    EXPECT_EQ(settings.GetFindWidthTimeText(), "2.5us");
    // At the default unit one position is 1 ns (the default "1ns" reads as 1), so 2.5us gives 2500
    // positions.
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 2500);
    EXPECT_EQ(settings.GetFindBusValueText(), "0b1x01");
    // The bits text is the digits that follow the 0b prefix.
    EXPECT_EQ(settings.GetFindBusValueBits(), "1x01");
    EXPECT_EQ(settings.GetFindFilePath(), patternFile);
}

// The reference loads from the empty profile. Every case must then match it on every checked
// value, and the lists must still load as their three-entry defaults.
TEST_F(ViewSettingsTest, OutOfRangeProfileValuesFallBackToDefaults) {
    CViewSettings reference(testServices());
    reference.LoadAll();

    for (const StoredValue& c : outOfRangeValues()) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + std::to_string(c.stored));
        // The section is cleared first so the previous case's bad value cannot carry over into
        // this case.
        profile->removeSection(c.section);
        profile->writeInt(c.section, c.key, c.stored);
        CViewSettings settings(testServices());
        settings.LoadAll();
        EXPECT_EQ(settings.viewBkColor, reference.viewBkColor);
        EXPECT_EQ(settings.showGrid, reference.showGrid);
        EXPECT_EQ(settings.autoArrangedToolBar, reference.autoArrangedToolBar);
        EXPECT_EQ(settings.autoDockDeviceBar, reference.autoDockDeviceBar);
        EXPECT_EQ(settings.timeBarTextColor, reference.timeBarTextColor);
        EXPECT_EQ(settings.GetFindType(), reference.GetFindType());
        EXPECT_EQ(settings.GetFindCompare(), reference.GetFindCompare());
        EXPECT_EQ(settings.GetFindEdgeAmount(), reference.GetFindEdgeAmount());
        ASSERT_EQ(settings.GetTimeBarCount(), 3);
        ASSERT_EQ(settings.GetMeasurementCount(), 3);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(settings.GetMeasurement(n)->type, n);
            EXPECT_EQ(settings.GetMeasurement(n)->firstBar, 0);
            EXPECT_EQ(settings.GetMeasurement(n)->secondBar, 1);
        }
        ASSERT_EQ(settings.GetAutoCalCount(), 3);
        EXPECT_EQ(settings.GetAutoCalItem(2)->type, 2);
    }
}

// An unparsable width, an unparsable bus value and a path to an absent file each keep their
// defaults. The counter shows that loading reports nothing through the error box.
TEST_F(ViewSettingsTest, BadTextsInTheProfileKeepTheDefaults) {
    profile->writeString("Find", "FindWidthTime", "fast");
    profile->writeString("Find", "FindBusValue", "0xG1");
    profile->writeString("Find", "FindFilePath", "/no/such/folder/cond.yfd");
    int errors = 0;
    CViewSettings::Services services = testServices();
    services.showInputErrorBox = [&](unsigned, const std::string&) { ++errors; };
    CViewSettings settings(services);
    settings.LoadAll();
    EXPECT_EQ(settings.GetFindWidthTimeText(), "1ns");
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 1);
    EXPECT_EQ(settings.GetFindBusValueText(), "0x0");
    // Each hex digit gives four bits (0xA gives "1010" below), so the default 0x0 reads as "0000".
    EXPECT_EQ(settings.GetFindBusValueBits(), "0000");
    EXPECT_EQ(settings.GetFindFilePath(), ""); // a condition file that has gone loads as empty
    EXPECT_EQ(errors, 0);                      // loading shows no box
}

// A stored count of 25 is cut to 11. Bar 10 gets its default position of 10 and the eleventh
// place's name, J.
TEST_F(ViewSettingsTest, MoreThanElevenTimeBarsInTheProfileLoadTheFirstEleven) {
    profile->writeInt("TimeBar", "TimeBarAmount", 25);
    CViewSettings settings(testServices());
    settings.LoadAll();
    ASSERT_EQ(settings.GetTimeBarCount(), 11);
    EXPECT_EQ(settings.GetTimeBarTime(10), 10);
    EXPECT_EQ(settings.GetTimeBarName(10), "J");
}

// A settings object destroyed without LoadAll must leave stored values alone. Otherwise its
// unloaded state would be saved over the user's profile.
TEST_F(ViewSettingsTest, AnObjectThatNeverLoadedDoesNotOverwriteTheProfile) {
    profile->writeInt("TimeBar", "TimeBarAmount", 5);
    profile->writeInt("ViewOption", "ShowGrid", 0);
    { CViewSettings settings(testServices()); }
    EXPECT_EQ(profile->getInt("TimeBar", "TimeBarAmount", -1), 5);
    EXPECT_EQ(profile->getInt("ViewOption", "ShowGrid", -1), 0);
}

// The object never loads, so its list starts empty. Each place has a fixed name, colour and image
// index (T and A share image 0), and the twelfth add returns 0.
TEST(ViewSettingsTimeBars, PlacesGiveNamesColoursAndImagesAndTheTwelfthIsRefused) {
    CViewSettings settings(testServices());
    const struct {
        const char* name;
        corvanta::COLORREF colour;
        int image;
    } places[] = {{"T", 0x0000FF, 0}, {"A", 0xFF0000, 0}, {"B", 0x00FF00, 1}, {"C", 0xFF00FF, 2},
                  {"D", 0xFFFF00, 3}, {"E", 0x00FFFF, 4}, {"F", 0x008000, 5}, {"G", 0xA00000, 6},
                  {"H", 0x000080, 7}, {"I", 0x008080, 8}, {"J", 0x800080, 9}};
    for (int n = 0; n < 11; ++n) {
        ASSERT_EQ(settings.AddTimeBar(100 + n), 1);
        EXPECT_EQ(settings.GetTimeBarName(n), places[n].name);
        EXPECT_EQ(settings.GetTimeBarColor(n), places[n].colour);
        EXPECT_EQ(settings.GetTimeBarImageIndex(n), places[n].image);
    }
    EXPECT_EQ(settings.AddTimeBar(999), 0);
    EXPECT_EQ(settings.GetTimeBarCount(), 11);

    // SetTimeBarTime makes the bar current and raises drag.barListChanged. PutTimeBarTime below
    // only stores the position, which the cleared flag confirms.
    int current = 0;
    settings.drag.barListChanged = 0;
    settings.SetTimeBarTime(4, 55);
    EXPECT_EQ(settings.GetCurrentTimeBar(current), 0);
    EXPECT_EQ(current, 4);
    EXPECT_EQ(settings.drag.barListChanged, 1);
    settings.drag.barListChanged = 0;
    settings.PutTimeBarTime(0, -9);
    settings.PutTimeBarTime(11, 1); // beyond the list: nothing
    EXPECT_EQ(settings.GetTimeBarTime(0), -9);
    EXPECT_EQ(settings.drag.barListChanged, 0);
    EXPECT_EQ(settings.GetTimeBarTime(11), 0); // out of range reads nothing
    EXPECT_EQ(settings.GetTimeBarName(-1), "");
    // Returns 1 when a bar was removed and 0 when the list was already empty.
    EXPECT_EQ(settings.RemoveLastTimeBar(), 1);
    EXPECT_EQ(settings.GetTimeBarCount(), 10);
    settings.ClearTimeBars();
    EXPECT_EQ(settings.RemoveLastTimeBar(), 0);
}

// GetTimeBarTimeText passes the position and 2 decimals to formatTimeDecimals and returns its text
// unchanged, leading spaces included.
TEST(ViewSettingsTimeBars, TimeTextComesFromTheUnitsHelper) {
    CViewSettings::Services services = testServices();
    std::vector<std::pair<std::int64_t, int>> asked;
    services.formatTimeDecimals = [&](std::int64_t position, int decimals) {
        asked.emplace_back(position, decimals);
        return std::string("  1.50us");
    };
    CViewSettings settings(services);
    settings.AddTimeBar(1500);
    EXPECT_EQ(settings.GetTimeBarTimeText(0), "  1.50us");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(std::int64_t{1500}, 2));
}

// There are three entries per decade for fifteen decades, plus the final 10^15, giving 46. Entry
// 44 is 5 x 10^14 and entry 45 is 10^15. Indexes past either end read 0.
TEST(ViewSettingsSteps, TimePerDivisionTableRunsOneTwoFiveFromOneToTenToTheFifteenth) {
    CViewSettings settings(testServices());
    ASSERT_EQ(settings.GetTimePerDivCount(), 46);
    const std::int64_t expected[] = {1, 2, 5, 10, 20, 50, 100};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(settings.GetTimePerDivEntry(n), expected[n]);
    EXPECT_EQ(settings.GetTimePerDivEntry(44), 500'000'000'000'000);
    EXPECT_EQ(settings.GetTimePerDivEntry(45), 1'000'000'000'000'000);
    EXPECT_EQ(settings.GetTimePerDivEntry(46), 0);
    EXPECT_EQ(settings.GetTimePerDivEntry(-1), 0);
    EXPECT_EQ(settings.GetPixelsPerDivEntry(0), 1000);
    EXPECT_EQ(settings.GetPixelsPerDivEntry(45), 1000);
    EXPECT_EQ(settings.GetPixelsPerDivEntry(46), 0);

    int changed = 0;
    // services() gives writable access, so the callback can be set after construction. SetTimeUnit
    // then calls it exactly once.
    settings.services().timeUnitChanged = [&] { ++changed; };
    settings.SetTimeUnit(1000, 0);
    std::int64_t multiplier = 0;
    int prefix = 0;
    settings.GetTimeUnit(multiplier, prefix);
    EXPECT_EQ(multiplier, 1000);
    EXPECT_EQ(prefix, 0);
    EXPECT_EQ(changed, 1);
    // A width is kept in positions of the current unit: 1000 ps per position.
    ASSERT_EQ(settings.SetFindWidthTime("3ns"), 1);
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 3);
}

// A refused text shows the error box with its id and an empty appended text, then returns 0. Both
// the shown text and its derived value stay as they were, so they cannot disagree.
TEST(ViewSettingsFind, RefusedTextsKeepTheOldValuesTogether) {
    std::vector<unsigned> errors;
    CViewSettings::Services services = testServices();
    services.showInputErrorBox = [&](unsigned id, const std::string& appended) {
        errors.push_back(id);
        EXPECT_EQ(appended, "");
    };
    CViewSettings settings(services);
    ASSERT_EQ(settings.SetFindBusValue("0xA"), 1);
    EXPECT_EQ(settings.GetFindBusValueBits(), "1010");
    EXPECT_EQ(settings.SetFindBusValue("0xG1"), 0);
    EXPECT_EQ(settings.GetFindBusValueText(), "0xA");
    EXPECT_EQ(settings.GetFindBusValueBits(), "1010"); // the bits still match the text shown
    EXPECT_EQ(errors, std::vector<unsigned>{61446});

    ASSERT_EQ(settings.SetFindWidthTime("10us"), 1);
    EXPECT_EQ(settings.SetFindWidthTime("10xs"), 0);
    EXPECT_EQ(settings.SetFindWidthTime("99999999999s"), 0); // beyond the 64-bit positions
    EXPECT_EQ(settings.GetFindWidthTimeText(), "10us");
    EXPECT_EQ(settings.GetFindWidthTimeValue(), 10000);
}

// A width is searched as a whole number of positions: one that falls between two is refused, never
// cut to the one below it, whatever the unit of a position is.
TEST(ViewSettingsFind, AWidthBetweenTwoPositionsIsRefused) {
    // A position is multiplier units of the given prefix: prefix 0 is ps, 1 ns, 2 us and 4 s, as
    // the cases show. positions is the expected count.
    struct Case {
        std::int64_t multiplier;
        int prefix;
        const char* text;
        std::int64_t positions; // -1: refused
    };
    // A worked case is {500, 0, "10.5ns", 21}: at 1000 ps per position, 10.5ns would be 10.5
    // positions and is refused, but at 500 ps per position it is exactly 21. Likewise 15ns at 5 ns
    // per position gives 3, while 12ns gives 2.4 and is refused.
    const Case cases[] = {
        {1, 1, "10ns", 10},       {1, 1, "10.5ns", -1},    {1, 1, "10.000ns", 10}, {1, 1, "10.0005ns", -1},
        {1, 1, "0.5ns", -1},      {1, 1, "999ps", -1},     {1, 1, "1.5us", 1500},  {1, 1, "1.0000001us", -1},
        {1, 1, "2s", 2000000000}, {1000, 0, "10.5ns", -1}, {500, 0, "10.5ns", 21}, {1, 0, "1.0005ns", -1},
        {5, 1, "15ns", 3},        {5, 1, "12ns", -1},      {1, 2, "1500ns", -1},   {1, 2, "2000ns", 2},
        {1, 4, "1.5s", -1},       {1, 4, "3s", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.multiplier) + " x unit " +
                     std::to_string(c.prefix));
        CViewSettings settings(testServices());
        settings.SetTimeUnit(c.multiplier, c.prefix);
        // Setting 0ns first gives a known prior value, which a refused text must leave in place.
        settings.SetFindWidthTime("0ns");
        EXPECT_EQ(settings.SetFindWidthTime(c.text), c.positions >= 0 ? 1 : 0);
        EXPECT_EQ(settings.GetFindWidthTimeText(), c.positions >= 0 ? c.text : "0ns");
        EXPECT_EQ(settings.GetFindWidthTimeValue(), std::max<std::int64_t>(c.positions, 0));
    }
}

// checkFindFileActive alone decides whether a path is accepted. A refused path keeps the old one.
// An empty path returns 1 without calling the check, as the recorded list shows.
TEST(ViewSettingsFind, FilePathGoesThroughThePatternFinderCheck) {
    std::vector<std::string> checked;
    CViewSettings::Services services = testServices();
    services.checkFindFileActive = [&](const std::string& path) {
        checked.push_back(path);
        return path == "/data/a.yfd";
    };
    CViewSettings settings(services);
    EXPECT_EQ(settings.SetFindFilePath("/data/a.yfd"), 1);
    EXPECT_EQ(settings.SetFindFilePath("/data/gone.yfd"), 0);
    EXPECT_EQ(settings.GetFindFilePath(), "/data/a.yfd");
    EXPECT_EQ(settings.SetFindFilePath(""), 1); // an empty path keeps the stored one
    EXPECT_EQ(settings.GetFindFilePath(), "/data/a.yfd");
    EXPECT_EQ(checked, (std::vector<std::string>{"/data/a.yfd", "/data/gone.yfd"}));
}

// Texts match whole, not by prefix. An entry already listed is only selected, not moved. A new
// text goes in front with selection 0, and only the last entry is dropped once the list holds ten
// or more.
TEST(ViewSettingsFind, ComboHistoryKeepsEachTextOnceNewestFirst) {
    std::vector<std::string> list = {"3ns", "2ns", "1ns"};
    int selected = 0;
    CViewSettings::PutComboHistory(list, selected, "3ns"); // the selected entry: nothing changes
    EXPECT_EQ(list, (std::vector<std::string>{"3ns", "2ns", "1ns"}));
    EXPECT_EQ(selected, 0);

    CViewSettings::PutComboHistory(list, selected, "1ns"); // already listed further down: selected
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(selected, 2);

    std::vector<std::string> bus = {"0x10", "0x1"}; // "0x10" begins with "0x1" but is another value
    CViewSettings::PutComboHistory(bus, selected, "0x1");
    EXPECT_EQ(bus, (std::vector<std::string>{"0x10", "0x1"}));
    EXPECT_EQ(selected, 1);

    std::vector<std::string> ten;
    for (int i = 10; i >= 1; --i)
        ten.push_back(std::to_string(i));
    CViewSettings::PutComboHistory(ten, selected, "11"); // the eleventh distinct text drops the oldest
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front(), "11");
    EXPECT_EQ(ten.back(), "2");
    EXPECT_EQ(selected, 0);

    std::vector<std::string> twenty; // as loaded from the profile: the oldest goes, not the eleventh
    for (int i = 20; i >= 1; --i)
        twenty.push_back(std::to_string(i));
    CViewSettings::PutComboHistory(twenty, selected, "new");
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty.front(), "new");
    EXPECT_EQ(twenty[10], "11");
    EXPECT_EQ(twenty.back(), "2");
}

TEST(ViewSettingsLists, DeviceTabsKeepTheirButtonsInScreenOrderAndNotifyTheBar) {
    std::vector<int> destroyed;
    corvanta::RecordingMessageSink sink;
    int bar = 0;
    CViewSettings settings(testServices());
    // Changes are posted to the sink for the bar's target. Each of the five adds sends one
    // WMU_DEVICE_TABS_CHANGED message.
    settings.SetDeviceTabsTarget(&sink, corvanta::MessageTarget(&bar));
    for (int k = 0; k < 5; ++k) {
        settings.AddDeviceTab("MSO" + std::to_string(k), "Device " + std::to_string(k));
        settings.GetDeviceTab(k)->window = std::make_unique<TrackedWindow>(k, destroyed);
    }
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_TABS_CHANGED), 5u);

    // Records move up past the removed place, but windows stay with their places. So the window at
    // the last place, 4, is the one destroyed, and one more message is sent.
    settings.RemoveDeviceTab(2);
    ASSERT_EQ(settings.GetDeviceTabCount(), 4);
    EXPECT_EQ(destroyed, std::vector<int>{4}); // the fifth button goes
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(windowId(settings.GetDeviceTab(k)->window), k); // buttons of places 0..3 stay
    EXPECT_EQ(settings.GetDeviceTab(2)->firstText, "MSO3");       // the records moved up
    EXPECT_EQ(sink.count(corvanta::WMU_DEVICE_TABS_CHANGED), 6u);

    // Adds beyond ten are ignored, and place 10 reads as null.
    for (int k = 4; k < 12; ++k)
        settings.AddDeviceTab("x", "y");
    EXPECT_EQ(settings.GetDeviceTabCount(), 10); // the eleventh is ignored
    EXPECT_EQ(settings.GetDeviceTab(10), nullptr);
    settings.SetDeviceTab(10, "a", "b"); // out of range: nothing

    sink.clear();
    // This call keeps only place 0 and sends no message. Windows are destroyed from the last place
    // down to place 1.
    settings.RemoveDeviceTabsFrom(1, false);
    EXPECT_EQ(settings.GetDeviceTabCount(), 1);
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(destroyed, (std::vector<int>{4, 3, 2, 1}));
    settings.RemoveDeviceTab(5); // out of range: nothing, no message
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ViewSettingsLists, MeasurementCaptionFollowsTheTypeAndTheListHoldsTen) {
    CViewSettings settings(testServices());
    // LoadStrings is called so captions have texts; this object never calls LoadAll.
    settings.LoadStrings();
    settings.AddMeasurement(-1, -1, 0, 1, 0);
    EXPECT_EQ(settings.GetMeasurement(0)->caption, "S61486");
    settings.GetMeasurement(0)->caption = "user text";
    // The caption is reloaded from the type's string only when SetMeasurement changes the type, so
    // a user's caption survives a change of bars alone. Device and channel are still updated.
    settings.SetMeasurement(0, 1, 2, 0, 1, 0); // same type: the caption stays
    EXPECT_EQ(settings.GetMeasurement(0)->caption, "user text");
    settings.SetMeasurement(0, 1, 2, 0, 1, 5);
    EXPECT_EQ(settings.GetMeasurement(0)->caption, "S61487");
    settings.SetMeasurement(0, 1, 2, 0, 1, 1);
    EXPECT_EQ(settings.GetMeasurement(0)->caption, "S61486");
    EXPECT_EQ(settings.GetMeasurement(0)->device, 1);
    EXPECT_EQ(settings.GetMeasurement(0)->channel, 2);

    // Twelve further adds stop at ten entries. An index of 10 or -1 is then out of range: it reads
    // null and changes nothing.
    for (int k = 0; k < 12; ++k)
        settings.AddMeasurement(-1, -1, 0, 1, 3);
    EXPECT_EQ(settings.GetMeasurementCount(), 10);
    settings.SetMeasurement(10, 0, 0, 0, 0, 0); // out of range: nothing
    EXPECT_EQ(settings.GetMeasurement(-1), nullptr);
    settings.RemoveMeasurement(9);
    EXPECT_EQ(settings.GetMeasurementCount(), 9);
    settings.ClearMeasurements();
    EXPECT_EQ(settings.GetMeasurementCount(), 0);
}

TEST(ViewSettingsLists, AutoCalEntriesTakeAndReleaseResults) {
    // These addresses are only compared for identity by the callback below; nothing in this test
    // reads through them.
    auto* resultA = reinterpret_cast<AutoCalResultStatus*>(0x1000);
    auto* resultB = reinterpret_cast<AutoCalResultStatus*>(0x2000);
    CViewSettings::Services services = testServices();
    // A string becomes the item's text. nullopt leaves the item's current text in place, as item 2
    // shows by keeping the default string.
    services.autoCalResultText = [&](const AutoCalResultStatus* result) -> std::optional<std::string> {
        if (result == resultA)
            return std::string("MSO0\\A0");
        return std::nullopt; // not tied to a label: the text stays
    };
    std::vector<int> destroyed;
    CViewSettings settings(services);
    settings.LoadStrings();
    // Twenty items fill the list; IsAutoCalListFull then reports true and a further add returns 0.
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(settings.AddAutoCalItem(k), 1);
    EXPECT_TRUE(settings.IsAutoCalListFull());
    EXPECT_EQ(settings.AddAutoCalItem(0), 0); // the 21st is refused

    settings.SetAutoCalItem(0, resultA, 7);
    EXPECT_EQ(settings.GetAutoCalItem(0)->type, 7);
    EXPECT_EQ(settings.GetAutoCalItem(0)->text, "MSO0\\A0");
    settings.SetAutoCalItemResult(1, resultA);
    settings.SetAutoCalItem(2, resultB, 3);
    EXPECT_EQ(settings.GetAutoCalItem(2)->text, "S61487");
    settings.GetAutoCalItem(0)->secondText = "1.0V";

    // Every item holding resultA, here items 0 and 1, loses the result, goes back to the default
    // text and has secondText emptied. Their types stay, and item 2, which holds resultB, is
    // untouched.
    settings.ReleaseAutoCalResult(resultA);
    for (int n : {0, 1}) {
        EXPECT_EQ(settings.GetAutoCalItem(n)->result, nullptr);
        EXPECT_EQ(settings.GetAutoCalItem(n)->text, "S61487");
        EXPECT_EQ(settings.GetAutoCalItem(n)->secondText, "");
    }
    EXPECT_EQ(settings.GetAutoCalItem(2)->result, resultB);
    EXPECT_EQ(settings.GetAutoCalItem(0)->type, 7);

    for (int k = 0; k < 3; ++k)
        settings.GetAutoCalItem(k)->window = std::make_unique<TrackedWindow>(k, destroyed);
    settings.GetAutoCalItem(19)->window = std::make_unique<TrackedWindow>(19, destroyed);
    // As with device tabs, records shift up but windows stay with their places. Only the window at
    // the last place, 19, is destroyed, and place 0 keeps window 0 while now holding type 1.
    settings.RemoveAutoCalItem(0);
    EXPECT_EQ(settings.GetAutoCalCount(), 19);
    EXPECT_EQ(destroyed, std::vector<int>{19});
    EXPECT_EQ(windowId(settings.GetAutoCalItem(0)->window), 0);
    EXPECT_EQ(settings.GetAutoCalItem(0)->type, 1);
    settings.SetAutoCalItem(19, resultA, 1); // out of range: nothing
}

} // namespace

// Seeded mutations of profile files written by the settings themselves, holding the values above
// and texts that are no value: whatever a file holds, what loads is in range, and once saved it
// loads again as it was saved.
TEST_F(ViewSettingsTest, MutatedProfilesLoadInRangeAndSaveWhatTheyLoaded) {
    // Runs change on a loaded settings object inside profileFileWith over the four sections. It
    // returns the profile text that the object's destructor wrote.
    const auto fileOf = [this](const std::function<void(CViewSettings&)>& change) {
        return corvanta::testing::profileFileWith(profile.profile(), {"ViewOption", "Find", "TimeBar", "AutoCal"}, [&] {
            CViewSettings settings(testServices());
            settings.LoadAll();
            change(settings);
        }); // the settings' destructor writes the profile
    };
    // There are three seed files: the defaults; one with extreme bars, a non-default measurement,
    // auto-cal item, font and find texts; and the defaults followed by repeated sections holding
    // unparsable texts and every out-of-range value.
    const std::vector<std::string> corpus = {
        fileOf([](CViewSettings&) {}), fileOf([](CViewSettings& s) {
            for (std::int64_t p : {INT64_MIN, std::int64_t{-7}, std::int64_t{1} << 40, INT64_MAX})
                s.AddTimeBar(p);
            s.AddMeasurement(2, 3, 4, 1, 10);
            s.AddAutoCalItem(21);
            s.viewFont->setFaceName("Noto Sans CJK TC");
            s.SetFindWidthTime("2.5us");
            s.SetFindBusValue("0b1x01");
        }),
        fileOf([&](CViewSettings&) {}) + [] {
            std::string extra = "\n[Find]\nFindWidthTime=fast\nFindBusValue=0xG1\n";
            for (const StoredValue& c : outOfRangeValues())
                extra += std::string("[") + c.section + "]\n" + c.key + "=" + std::to_string(c.stored) + "\n";
            return extra;
        }()};
    // The seed goes into each failure trace so the same mutations can be produced again.
    const std::uint32_t seed = corvanta::testing::mutationSeed(4600);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, corvanta::testing::profileTokens());
    // Loads whatever the mutated file holds and asserts that every list count and value is within
    // its limit. It also formats the text of each bar, so any position read from the file passes
    // through the time formatter.
    const auto check = [&](corvanta::IniProfile& mutated) {
        std::string saved;
        {
            CViewSettings settings(testServices());
            settings.LoadAll();
            ASSERT_LE(settings.GetTimeBarCount(), CViewSettings::MaxTimeBars);
            for (int n = 0; n < settings.GetTimeBarCount(); ++n)
                settings.GetTimeBarTimeText(n);
            ASSERT_LE(settings.GetMeasurementCount(), CViewSettings::MaxMeasurements);
            for (int n = 0; n < settings.GetMeasurementCount(); ++n) {
                const TimeBarMeasureItem& m = *settings.GetMeasurement(n);
                ASSERT_TRUE(m.type >= 0 && m.type < CViewSettings::MeasurementTypeCount) << m.type;
                ASSERT_TRUE(m.firstBar >= 0 && m.firstBar < CViewSettings::MaxTimeBars) << m.firstBar;
                ASSERT_TRUE(m.secondBar >= 0 && m.secondBar < CViewSettings::MaxTimeBars) << m.secondBar;
            }
            ASSERT_LE(settings.GetAutoCalCount(), CViewSettings::MaxAutoCalItems);
            for (int n = 0; n < settings.GetAutoCalCount(); ++n)
                ASSERT_FALSE(settings.GetAutoCalTypeName(settings.GetAutoCalItem(n)->type).empty());
            ASSERT_TRUE(settings.GetFindType() >= 0 && settings.GetFindType() < CViewSettings::FindTypeCount);
            ASSERT_TRUE(settings.GetFindCompare() >= 0 && settings.GetFindCompare() < CViewSettings::FindCompareCount);
            ASSERT_TRUE(settings.GetFindEdgeAmount() >= 1 && settings.GetFindEdgeAmount() <= 65535);
            ASSERT_GE(settings.GetFindWidthTimeValue(), 0);
            ASSERT_LE(settings.viewBkColor, 0xFFFFFFu);
            ASSERT_LE(settings.viewLogFont.lfFaceName.size(), corvanta::LogFont::MaxFaceNameBytes);
        } // the destructor saves what was loaded
        // Round 0 loads what the checked object saved and records a summary, then saves again on
        // destruction. Round 1 must load the same summary, which shows that a save followed by a
        // load changes nothing.
        for (int round = 0; round < 2; ++round) {
            CViewSettings again(testServices());
            again.LoadAll();
            const std::string now = std::to_string(again.GetTimeBarCount()) + " " +
                                    std::to_string(again.GetMeasurementCount()) + " " +
                                    std::to_string(again.GetAutoCalCount()) + " " + again.GetFindWidthTimeText() + " " +
                                    again.GetFindBusValueText() + " " + again.viewLogFont.lfFaceName + " " +
                                    std::to_string(again.viewBkColor) + " " + std::to_string(again.GetFindType());
            if (round == 1) {
                ASSERT_EQ(now, saved);
            }
            saved = now;
        }
    };
    corvanta::testing::mutateProfileFiles(corpus, mutator, corvanta::testing::mutationCount(200),
                                          profile.path() + ".mutated", check);
}
