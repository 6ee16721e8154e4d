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
