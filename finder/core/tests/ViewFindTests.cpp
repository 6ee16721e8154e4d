#include "FinderTestDevices.h"

#include "core/ViewFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

// A recording with the plain signals A (source 0) and B (source 1), the five-bit bus W (sources
// 10-14) and the three-bit bus N (sources 20-22).
class ViewFindTest : public ::testing::Test {
public:
    void SetUp() override {
        rec = std::make_unique<Recording>("Rec");
        ASSERT_TRUE(rec->ok());
        a = rec->signal("A", 0);
        b = rec->signal("B", 1);
        w = rec->bus("W", {{"W4", 10}, {"W3", 11}, {"W2", 12}, {"W1", 13}, {"W0", 14}});
        n = rec->bus("N", {{"N2", 20}, {"N1", 21}, {"N0", 22}});
        // A: pulses [10,20], [30,40], [50,60]. B: 'z' from 10 to 15, 'x' from 20 to 28.
        // W: 0, 5 at 10, 7 at 20, 5 at 30, 1 at 40. N: 2 at 0, 6 at 25, 3 at 45.
        std::vector<Recording::Change> changes;
        const auto busBits = [](int first, int width, int value, int previous) {
            std::vector<std::pair<int, char>> out;
            for (int bit = width - 1; bit >= 0; --bit)
                if (previous < 0 || ((value >> bit) & 1) != ((previous >> bit) & 1))
                    out.emplace_back(first + (width - 1 - bit), ((value >> bit) & 1) ? '1' : '0');
            return out;
        };
        const auto at = [&](std::int64_t t) -> std::vector<std::pair<int, char>>& {
            for (auto& c : changes)
                if (c.time == t)
                    return c.values;
            changes.push_back({t, {}});
            return changes.back().values;
        };
        for (auto [t, level] : std::vector<std::pair<int, char>>{
                 {0, '0'}, {10, '1'}, {20, '0'}, {30, '1'}, {40, '0'}, {50, '1'}, {60, '0'}})
            at(t).emplace_back(0, level);
        for (auto [t, level] : std::vector<std::pair<int, char>>{{0, '0'}, {10, 'z'}, {15, '0'}, {20, 'x'}, {28, '0'}})
            at(t).emplace_back(1, level);
        int previous = -1;
        for (auto [t, value] : std::vector<std::pair<int, int>>{{0, 0}, {10, 5}, {20, 7}, {30, 5}, {40, 1}}) {
            for (auto& v : busBits(10, 5, value, previous))
                at(t).push_back(v);
            previous = value;
        }
        previous = -1;
        for (auto [t, value] : std::vector<std::pair<int, int>>{{0, 2}, {25, 6}, {45, 3}}) {
            for (auto& v : busBits(20, 3, value, previous))
                at(t).push_back(v);
            previous = value;
        }
        std::sort(changes.begin(), changes.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
        rec->write(changes);
    }
    // The time found from the centre, or -1.
    std::int64_t find(SignalLabel* label, bool forward, ViewFind::Query q, std::int64_t centre) {
        std::int64_t found = 0;
        return ViewFind(*rec->handle(), *label).find(forward, q, centre, found) ? found : -1;
    }
    static ViewFind::Query query(int kind, int compare = 0, std::int64_t width = 0, std::string bits = {},
                                 int repeat = 1) {
        return {kind, compare, width, std::move(bits), repeat};
    }
    // One find from a centre on one of the labels, and the time it gives.
    struct FindCase {
        const char* what;
        SignalLabel* ViewFindTest::*label;
        bool forward;
        ViewFind::Query q;
        std::int64_t centre;
        std::int64_t found; // -1: nothing
    };
    template <std::size_t N> void expectFound(const FindCase (&cases)[N]) {
        for (const FindCase& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(find(this->*(c.label), c.forward, c.q, c.centre), c.found);
        }
    }

    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
    std::unique_ptr<Recording> rec;
    SignalLabel *a, *b, *w, *n;
};

} // namespace

TEST_F(ViewFindTest, EdgesAndPulsesOfASignalFromTheCentre) {
    const FindCase cases[] = {
        {"next rise", &ViewFindTest::a, true, query(ViewFind::RisingEdge), 25, 30},
        {"the second rise after", &ViewFindTest::a, true, query(ViewFind::RisingEdge, 0, 0, {}, 2), 25, 50},
        {"fewer rises than the count", &ViewFindTest::a, true, query(ViewFind::RisingEdge, 0, 0, {}, 3), 25, -1},
        {"an edge at the centre is not next", &ViewFindTest::a, true, query(ViewFind::RisingEdge), 30, 50},
        {"next fall", &ViewFindTest::a, true, query(ViewFind::FallingEdge), 25, 40},
        {"next change", &ViewFindTest::a, true, query(ViewFind::AnyChange), 25, 30},
        {"previous rise", &ViewFindTest::a, false, query(ViewFind::RisingEdge), 35, 30},
        {"an edge at the centre is not previous", &ViewFindTest::a, false, query(ViewFind::RisingEdge), 30, 10},
        {"the second rise before", &ViewFindTest::a, false, query(ViewFind::RisingEdge, 0, 0, {}, 2), 35, 10},
        {"previous fall, the signal still at the centre", &ViewFindTest::a, false, query(ViewFind::FallingEdge), 45,
         40},
        {"previous fall after the last record", &ViewFindTest::a, false, query(ViewFind::FallingEdge), 99, 60},
        {"nothing before the first record", &ViewFindTest::a, false, query(ViewFind::AnyChange), 0, -1},
        // A pulse running at the centre is skipped; the match is the end of the next whole one.
        {"high pulse > 0 from inside a pulse", &ViewFindTest::a, true, query(ViewFind::HighPulse, 0, 0), 35, 60},
        {"high pulse == 10", &ViewFindTest::a, true, query(ViewFind::HighPulse, 2, 10), 5, 20},
        {"high pulse > 10", &ViewFindTest::a, true, query(ViewFind::HighPulse, 0, 10), 5, -1},
        {"low pulse <= 10: from its end", &ViewFindTest::a, true, query(ViewFind::LowPulse, 4, 10), 5, 30},
        {"previous high pulse: its start", &ViewFindTest::a, false, query(ViewFind::HighPulse, 0, 0), 45, 30},
        {"previous high pulse != 10", &ViewFindTest::a, false, query(ViewFind::HighPulse, 5, 10), 65, -1},
        {"'z' pulse of 5", &ViewFindTest::b, true, query(ViewFind::HighZPulse, 2, 5), 0, 15},
        {"'x' pulse of at least 8", &ViewFindTest::b, true, query(ViewFind::UnknownPulse, 3, 8), 0, 28},
        {"a bus value never matches a signal", &ViewFindTest::a, true, query(ViewFind::BusValue, 2, 0, "1"), 0, -1},
    };
    expectFound(cases);
}

TEST_F(ViewFindTest, BusValuesAreComparedAtTheBusWidth) {
    const FindCase cases[] = {
        {"101 on five bits is 00101", &ViewFindTest::w, true, query(ViewFind::BusValue, 2, 0, "101"), 15, 30},
        {"previous 00101", &ViewFindTest::w, false, query(ViewFind::BusValue, 2, 0, "101"), 35, 30},
        {"previous, the change at the centre left out", &ViewFindTest::w, false, query(ViewFind::BusValue, 2, 0, "101"),
         30, 10},
        {"previous, with nothing after the centre", &ViewFindTest::w, false, query(ViewFind::BusValue, 2, 0, "1"), 99,
         40},
        {"greater than 5", &ViewFindTest::w, true, query(ViewFind::BusValue, 0, 0, "101"), 0, 20},
        {"any change of a member", &ViewFindTest::w, true, query(ViewFind::AnyChange), 25, 30},
        {"1101 on three bits: every value is below it", &ViewFindTest::n, true, query(ViewFind::BusValue, 1, 0, "1101"),
         0, 25},
        {"1101 on three bits: none above", &ViewFindTest::n, true, query(ViewFind::BusValue, 0, 0, "1101"), 0, -1},
        {"1101 on three bits: none equal", &ViewFindTest::n, true, query(ViewFind::BusValue, 2, 0, "1101"), 0, -1},
        {"1101 on three bits: every value differs", &ViewFindTest::n, true, query(ViewFind::BusValue, 5, 0, "1101"), 30,
         45},
        {"edges and pulses never match a bus", &ViewFindTest::w, true, query(ViewFind::RisingEdge), 0, -1},
        {"the second change before", &ViewFindTest::n, false, query(ViewFind::AnyChange, 0, 0, {}, 2), 50, 25},
    };
    expectFound(cases);
}

// A signal's first value follows no level: it is no rise, fall or change, whichever way the
// search goes, and neither is a bus's first value. A rises at 0 (its first value) and 40, B falls
// at 0 (its first value) only, W is 5 from 0 and 7 from 50.
TEST_F(ViewFindTest, TheFirstValueOfASignalOrBusIsNoEdgeEitherWay) {
    std::vector<Recording::Change> changes{
        {0, {{0, '1'}, {1, '0'}, {10, '0'}, {11, '0'}, {12, '1'}, {13, '0'}, {14, '1'}}},
        {20, {{0, '0'}}},
        {30, {{1, '1'}}},
        {40, {{0, '1'}}},
        {50, {{13, '1'}}},
        {60, {{0, '0'}}}};
    rec->write(changes);
    const FindCase cases[] = {
        {"previous rise", &ViewFindTest::a, false, query(ViewFind::RisingEdge), 30, -1},
        {"previous rise after a later one", &ViewFindTest::a, false, query(ViewFind::RisingEdge), 50, 40},
        {"previous fall", &ViewFindTest::b, false, query(ViewFind::FallingEdge), 25, -1},
        {"previous change", &ViewFindTest::a, false, query(ViewFind::AnyChange), 10, -1},
        {"the second change before", &ViewFindTest::a, false, query(ViewFind::AnyChange, 0, 0, {}, 2), 30, -1},
        {"previous change of a bus", &ViewFindTest::w, false, query(ViewFind::AnyChange), 40, -1},
        {"previous change of a bus after a later one", &ViewFindTest::w, false, query(ViewFind::AnyChange), 60, 50},
        {"next rise from before the recording", &ViewFindTest::a, true, query(ViewFind::RisingEdge), -5, 40},
        {"next fall from before the recording", &ViewFindTest::b, true, query(ViewFind::FallingEdge), -5, -1},
        {"next change of a bus from before the recording", &ViewFindTest::w, true, query(ViewFind::AnyChange), -5, 50},
        {"a bus value is no edge: found at the first record", &ViewFindTest::w, true,
         query(ViewFind::BusValue, 2, 0, "101"), -5, 0},
    };
    expectFound(cases);
}

// g (A) is 0 at 0, 1 at 10, 20 and 30, 0 at 40 and 60, 1 at 70, 0 at 80, as a dump tool writes a
// level again; the recording ends at 100. The records at 20, 30 and 60 change nothing: g rises at
// 10 and 70, falls at 40 and 80, is high over [10, 40) and [70, 80), low over [0, 10) and [40, 70).
// Find next (F9) from each answer, and find previous (F8) from the end and from each answer, give
// the same places: edges at their time, a pulse at its end going forward and at its start going
// back. W (the bus) is 5 from 0, its bits written again at 30 and 50 with 5 unchanged, and 7 from
// 60: it changes once.
TEST_F(ViewFindTest, ALevelWrittenAgainChangesNothingEitherWay) {
    std::vector<Recording::Change> changes{{0, {{0, '0'}, {10, '0'}, {11, '0'}, {12, '1'}, {13, '0'}, {14, '1'}}},
                                           {10, {{0, '1'}}},
                                           {20, {{0, '1'}}},
                                           {30, {{0, '1'}, {12, '1'}, {14, '1'}}},
                                           {40, {{0, '0'}}},
                                           {50, {{10, '0'}}},
                                           {60, {{0, '0'}, {13, '1'}}},
                                           {70, {{0, '1'}}},
                                           {80, {{0, '0'}}}};
    rec->write(changes, 100);
    struct Case {
        const char* what;
        SignalLabel* ViewFindTest::*label;
        ViewFind::Query q;
        std::vector<std::int64_t> next;     // F9 from 5, again and again
        std::vector<std::int64_t> previous; // F8 from the end, again and again
    };
    const Case cases[] = {
        {"rising edge", &ViewFindTest::a, query(ViewFind::RisingEdge), {10, 70}, {70, 10}},
        {"falling edge", &ViewFindTest::a, query(ViewFind::FallingEdge), {40, 80}, {80, 40}},
        {"any change", &ViewFindTest::a, query(ViewFind::AnyChange), {10, 40, 70, 80}, {80, 70, 40, 10}},
        {"high pulse > 5ns", &ViewFindTest::a, query(ViewFind::HighPulse, 0, 5), {40, 80}, {70, 10}},
        {"high pulse > 20ns", &ViewFindTest::a, query(ViewFind::HighPulse, 0, 20), {40}, {10}},
        {"high pulse == 30ns", &ViewFindTest::a, query(ViewFind::HighPulse, 2, 30), {40}, {10}},
        {"low pulse > 20ns", &ViewFindTest::a, query(ViewFind::LowPulse, 0, 20), {70}, {40}},
        // The low pulse from the first value began before 5: going forward it is not seen whole.
        {"low pulse < 20ns", &ViewFindTest::a, query(ViewFind::LowPulse, 1, 20), {}, {0}},
        {"a bus change", &ViewFindTest::w, query(ViewFind::AnyChange), {60}, {60}},
        {"a bus value", &ViewFindTest::w, query(ViewFind::BusValue, 2, 0, "101"), {}, {0}},
        {"two rising edges", &ViewFindTest::a, query(ViewFind::RisingEdge, 0, 0, {}, 2), {70}, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::int64_t> next, previous;
        for (std::int64_t centre = 5, t; (t = find(this->*(c.label), true, c.q, centre)) >= 0 && next.size() < 9;)
            next.push_back(centre = t);
        for (std::int64_t centre = 100, t;
             (t = find(this->*(c.label), false, c.q, centre)) >= 0 && previous.size() < 9;)
            previous.push_back(centre = t);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(previous, c.previous);
    }
    // From 15, inside the high pulse: the next rise is 70, the next fall 40; from 80 the previous
    // fall is 40; the pulse running at 15 is not taken going forward.
    EXPECT_EQ(find(a, true, query(ViewFind::RisingEdge), 15), 70);
    EXPECT_EQ(find(a, true, query(ViewFind::FallingEdge), 15), 40);
    EXPECT_EQ(find(a, false, query(ViewFind::FallingEdge), 80), 40);
    EXPECT_EQ(find(a, true, query(ViewFind::HighPulse, 0, 5), 15), 80);
    // From before the recording the first value is no edge, the rise at 10 is the first.
    EXPECT_EQ(find(a, true, query(ViewFind::RisingEdge), -5), 10);
    EXPECT_EQ(find(a, true, query(ViewFind::LowPulse, 1, 20), -5), 10);
}

// Find Next with a count of n on a bus: the place of the n-th match after the centre, the same as
// n single finds each from the last one's answer, reading each record once. Counted by hand on W
// (0, 5 at 10, 7 at 20, 5 at 30, 1 at 40), then checked against the changes of a generated bus
// whose bits are now and then written again unchanged, as dump tools do.
TEST_F(ViewFindTest, ACountOnABusGivesThePlaceOfThatManySingleFinds) {
    EXPECT_EQ(find(w, true, query(ViewFind::AnyChange, 0, 0, {}, 3), 5), 30);
    EXPECT_EQ(find(w, true, query(ViewFind::AnyChange, 0, 0, {}, 4), 5), 40);
    EXPECT_EQ(find(w, true, query(ViewFind::AnyChange, 0, 0, {}, 5), 5), -1);
    EXPECT_EQ(find(w, true, query(ViewFind::BusValue, 2, 0, "101", 2), 0), 30);
    EXPECT_EQ(find(w, false, query(ViewFind::BusValue, 2, 0, "101", 2), 35), 10);

    // N: a value of three bits at every 10 ns; one record in five writes all three bits again
    // unchanged, the others only the bits that change (none when the value stays).
    constexpr int Records = 3000;
    std::vector<int> values(Records);
    std::vector<Recording::Change> changes;
    unsigned seed = 12345;
    for (int i = 0; i < Records; ++i) {
        seed = seed * 1103515245u + 12345u;
        values[i] = i == 0 ? 2 : static_cast<int>((seed >> 16) % 8);
        Recording::Change c{10 * i, {}};
        for (int bit = 2; bit >= 0; --bit) {
            const bool again = i == 0 || i % 5 == 0;
            const int now = (values[i] >> bit) & 1;
            if (again || now != ((values[i - 1] >> bit) & 1))
                c.values.emplace_back(20 + (2 - bit), now ? '1' : '0');
        }
        changes.push_back(std::move(c));
    }
    rec->write(changes);
    // The user's meaning: the times at which N takes a new value, and those at which it becomes 5
    // (its first value counts as one for a value, not as a change).
    std::vector<std::int64_t> changed, becomesFive;
    for (int i = 0; i < Records; ++i) {
        const bool change = i > 0 && values[i] != values[i - 1];
        if (change)
            changed.push_back(10 * i);
        if ((change || i == 0) && values[i] == 5)
            becomesFive.push_back(10 * i);
    }
    const auto nth = [](const std::vector<std::int64_t>& times, std::int64_t centre, std::size_t n) -> std::int64_t {
        for (std::int64_t t : times)
            if (t > centre && --n == 0)
                return t;
        return -1;
    };
    struct Case {
        const char* what;
        ViewFind::Query q;
        const std::vector<std::int64_t>& reference;
    };
    const Case cases[] = {{"any change", query(ViewFind::AnyChange), changed},
                          {"== 5", query(ViewFind::BusValue, 2, 0, "101"), becomesFive}};
    for (const Case& c : cases) {
        for (const std::int64_t centre : {std::int64_t{-5}, std::int64_t{12345}}) {
            for (const int count : {1, 2, 7, 100, 350, static_cast<int>(changed.size())}) {
                SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(centre) + ", count " +
                             std::to_string(count));
                ViewFind::Query counted = c.q;
                counted.repeat = count;
                std::int64_t found = 0;
                const ViewFind finder(*rec->handle(), *n);
                const std::int64_t answer = finder.find(true, counted, centre, found) ? found : -1;
                EXPECT_EQ(answer, nth(c.reference, centre, static_cast<std::size_t>(count)));
                EXPECT_LE(finder.recordsRead(), Records) << "each record read once";
                // Single finds, each from the last answer.
                std::int64_t single = centre;
                for (int i = 0; i < count && single != -1; ++i)
                    single = find(n, true, c.q, single);
                EXPECT_EQ(answer, single);
            }
        }
    }
}
