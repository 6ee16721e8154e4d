// Bus-value conditions against a naive scan's arithmetic: buses of 1, 2, 8 and 24 bits, limits
// inside the bus's range, at its top and beyond it (wider than the bus), every operator, searched
// by the pattern finder (one bus-value condition) and by find in the view (find next and find
// previous). The scan works from the generated bus values as integers, never from the store or
// from bit texts, and compares limits as the numbers they are: a limit beyond the bus lies above
// every value the bus can hold.
#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/ConditionText.h"
#include "core/PatternSearch.h"
#include "core/ViewFind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

using Value = std::uint64_t;
constexpr std::int64_t kStart = std::numeric_limits<std::int64_t>::min();
constexpr int kPlainSource = 0;
constexpr int kFirstBusSource = 100;

// One limit: its number, and how the user writes it (a hexadecimal text for the pattern finder, a
// bit text for the view's find, both possibly with leading zeros).
struct Limit {
    const char* what;
    Value value;
    int extraZeros = 0;
};

std::string hexText(const Limit& l) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    Value v = l.value;
    do {
        out.insert(out.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return "0x" + std::string(static_cast<std::size_t>(l.extraZeros), '0') + out;
}

std::string bitText(const Limit& l) {
    std::string out;
    Value v = l.value;
    do {
        out.insert(out.begin(), (v & 1) ? '1' : '0');
        v >>= 1;
    } while (v);
    return std::string(static_cast<std::size_t>(l.extraZeros) * 4, '0') + out;
}

std::vector<Limit> limitsFor(int width) {
    const Value top = (Value{1} << width) - 1;
    std::vector<Limit> l = {
        {"zero", 0},
        {"one", 1},
        {"inside", top / 3},
        {"highest bit alone", Value{1} << (width - 1)},
        {"at the top", top},
        {"at the top, written wider with zeros", top, 3},
        {"one beyond", top + 1},
        {"beyond", top + 2 + (top / 2)},
        {"far beyond", Value{1} << 40},
    };
    return l;
}

bool holds(int op, Value v, Value a, Value b) {
    switch (op) {
    case OpGreater:
        return v > a;
    case OpLess:
        return v < a;
    case OpEqual:
        return v == a;
    case OpGreaterEqual:
        return v >= a;
    case OpLessEqual:
        return v <= a;
    case OpNotEqual:
        return v != a;
    case OpBetween:
        return a <= v && v <= b;
    case OpOutside:
        return v < a || v > b;
    case OpEither:
        return v == a || v == b;
    default:
        return false;
    }
}

// A bus of `width` bits and a plain signal, with a capture in which the bus steps through values
// near the interesting limits and random ones, and some records write a bit again unchanged (as
// dump tools do): such a record, and one that writes the value the bus already has, is no change.
struct BusRecording {
    BusRecording(int width, std::mt19937& rng) : width(width), rec("Bus " + std::to_string(width)) {
        rec.signal("P", kPlainSource);
        std::vector<std::pair<std::string, int>> members;
        for (int i = 0; i < width; ++i)
            members.emplace_back("Q" + std::to_string(width - 1 - i), kFirstBusSource + i);
        bus = rec.bus("BUS", members);

        const Value top = (Value{1} << width) - 1;
        const std::vector<Value> pool = {0, 1, top, top - 1, Value{1} << (width - 1), top / 3};
        std::vector<Recording::Change> changes;
        std::int64_t time = 100;
        Value value = 0;
        for (int i = 0; i < 160; ++i) {
            Recording::Change c{time, {}};
            const unsigned roll = rng() % 10;
            if (i > 0 && roll < 2) {
                c.values.emplace_back(kPlainSource, (rng() % 2) ? '1' : '0'); // no change of the bus
            } else {
                const Value next = i == 0      ? pool[rng() % pool.size()]
                                   : roll == 8 ? value // only a bit written again
                                   : roll < 6  ? pool[rng() % pool.size()]
                                               : (static_cast<Value>(rng()) & top);
                for (int bit = width - 1; bit >= 0; --bit) {
                    const bool now = (next >> bit) & 1;
                    const bool rewrite = roll >= 8 && bit == 0; // written again, maybe unchanged
                    if (i == 0 || now != (((value >> bit) & 1) != 0) || rewrite)
                        c.values.emplace_back(kFirstBusSource + (width - 1 - bit), now ? '1' : '0');
                }
                if (i == 0 || next != value) {
                    changeTimes.push_back(time);
                    values.push_back(next);
                }
                value = next;
            }
            changes.push_back(std::move(c));
            time += 1 + static_cast<std::int64_t>(rng() % 9);
        }
        end = time;
        rec.write(changes, end);
    }

    int width;
    Recording rec;
    SignalLabel* bus = nullptr;
    std::vector<std::int64_t> changeTimes; // time records that changed the bus's value (the first: gave it)
    std::vector<Value> values;             // the bus's value after each of them
    std::int64_t end = 0;                  // the end of the recording
};

// Where the searches start: before everything, on changes, between them, before the last change
// (whose value holds to the end of the recording), after the end.
std::vector<std::int64_t> windowsOf(const BusRecording& r) {
    std::vector<std::int64_t> w{kStart, 0, r.changeTimes.front()};
    for (std::size_t i = 1; i < r.changeTimes.size(); i += r.changeTimes.size() / 6 + 1) {
        w.push_back(r.changeTimes[i]);
        w.push_back(r.changeTimes[i] + 1);
    }
    w.push_back(r.changeTimes[r.changeTimes.size() - 2]); // the last value is the next change
    w.push_back(r.changeTimes.back());
    w.push_back(r.end + 10);
    return w;
}

class BusValueOracleTest : public ::testing::Test {
protected:
    DeviceListScope devices{FENNICK_LANG_SOURCE_DIR};
};

} // namespace

TEST_F(BusValueOracleTest, BothSearchesGiveTheArithmeticAnswerAtInsideAndBeyondTheBusWidth) {
    std::mt19937 rng(4242);
    int matched = 0, unmatched = 0;
    for (const int width : {1, 2, 8, 24}) {
        SCOPED_TRACE("bus of " + std::to_string(width) + " bits");
        BusRecording r(width, rng);
        ASSERT_TRUE(r.rec.ok());
        ASSERT_GT(r.changeTimes.size(), 40u);
        const std::vector<Limit> limits = limitsFor(width);
        const std::vector<std::int64_t> windows = windowsOf(r);

        // The pattern finder: one bus-value condition, every operator, with its match's start and
        // end (the next change of the bus).
        for (int op = OpGreater; op <= OpEither; ++op) {
            const bool twoLimits = op >= OpBetween;
            for (const Limit& a : limits) {
                for (const Limit& b : twoLimits ? limits : std::vector<Limit>{Limit{"none", 0}}) {
                    SCOPED_TRACE("operator " + std::to_string(op) + " " + a.what + " (" + hexText(a) + ")" +
                                 (twoLimits ? std::string(", ") + b.what + " (" + hexText(b) + ")" : std::string()));
                    ConditionFileItem item;
                    item.item.nDeviceIndex = r.rec.index();
                    item.item.pSignal = r.bus;
                    item.item.nFindType = TypeBusValue;
                    item.item.strValue = composeComparisonText(op, hexText(a), twoLimits ? hexText(b) : "");
                    auto list = buildConditionList({item});
                    ASSERT_EQ(list->size(), 1);
                    for (const std::int64_t window : windows) {
                        SCOPED_TRACE("after " + std::to_string(window));
                        std::optional<std::size_t> expected;
                        for (std::size_t j = 0; j < r.changeTimes.size(); ++j)
                            if (r.changeTimes[j] > window && holds(op, r.values[j], a.value, b.value)) {
                                expected = j;
                                break;
                            }
                        FinderSetValue& record = (*list)[0];
                        record.llWindowStart = window;
                        PatternSearch search;
                        const SearchResult result = search.findNextChange(record);
                        search.release();
                        ASSERT_EQ(result == SearchResult::Found, expected.has_value());
                        if (expected) {
                            ++matched;
                            EXPECT_EQ(record.llMatchStart, r.changeTimes[*expected]);
                            // A value still holding when the recording ends lasts to its end.
                            EXPECT_EQ(record.llMatchEnd,
                                      *expected + 1 < r.changeTimes.size() ? r.changeTimes[*expected + 1] : r.end);
                        } else {
                            ++unmatched;
                        }
                    }
                }
            }
        }

        // Find in the view: its six comparisons, find next and find previous from each centre.
        for (int compare = 0; compare <= 5; ++compare) {
            for (const Limit& a : limits) {
                SCOPED_TRACE("view comparison " + std::to_string(compare) + " " + a.what + " (" + bitText(a) + ")");
                ViewFind::Query q;
                q.kind = ViewFind::BusValue;
                q.compare = compare;
                q.busBits = bitText(a);
                for (const std::int64_t centre : windows) {
                    SCOPED_TRACE("centre " + std::to_string(centre));
                    std::optional<std::int64_t> next, previous;
                    for (std::size_t j = 0; j < r.changeTimes.size(); ++j) {
                        if (!holds(compare, r.values[j], a.value, 0))
                            continue;
                        if (r.changeTimes[j] > centre && !next)
                            next = r.changeTimes[j];
                        if (r.changeTimes[j] < centre)
                            previous = r.changeTimes[j];
                    }
                    const ViewFind find(*r.rec.handle(), *r.bus);
                    std::int64_t found = 0;
                    const bool forward = find.find(true, q, centre, found);
                    ASSERT_EQ(forward, next.has_value());
                    if (next) {
                        EXPECT_EQ(found, *next);
                    }
                    const bool backward = find.find(false, q, centre, found);
                    ASSERT_EQ(backward, previous.has_value());
                    if (previous) {
                        EXPECT_EQ(found, *previous);
                    }
                    matched += forward + backward;
                }
            }
        }
    }
    // The recordings make both answers common.
    EXPECT_GT(matched, 5000);
    EXPECT_GT(unmatched, 1000);
}
