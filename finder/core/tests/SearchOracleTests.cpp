// The search against a naive scan: generated recordings on two devices, a table of single
// conditions and sequences, compared forward (from several start times) and backward (the last
// result before a time). The scan below works from the generated changes, not from the store, and
// reads limits and times itself.
#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace corvanta::finder;
using corvanta::findertest::DeviceListScope;
using corvanta::findertest::Recording;

namespace {

constexpr std::int64_t kStart = std::numeric_limits<std::int64_t>::min();
constexpr int kBusWidth = 3;
const int kBusSources[kBusWidth] = {5, 6, 7}; // most significant first

struct Written {
    std::int64_t time;
    char level;
};

// What was written into one device's store, as the naive scan sees it.
struct Generated {
    std::map<int, std::vector<Written>> bySource;
    std::vector<std::int64_t> busTimes; // the time records that wrote a bus bit
    std::vector<int> busValues;         // the bus value after each of them
};

Generated generate(Recording& rec, std::mt19937& rng) {
    Generated g;
    const int records = 240;
    std::int64_t time = -1000 + static_cast<std::int64_t>(rng() % 50);
    std::map<int, char> level;
    std::vector<Recording::Change> changes;
    int busValue = 0;
    for (int i = 0; i < records; ++i) {
        Recording::Change c{time, {}};
        for (int source : {0, 1, 5, 6, 7}) {
            const bool bus = source >= 5;
            char next = level.count(source) ? level[source] : '0';
            const unsigned roll = rng() % 100;
            if (i == 0 || roll < 25) {
                next = (rng() % 2) ? '1' : '0';
                if (!bus && rng() % 12 == 0)
                    next = 'x';
            } else if (roll >= 97) {
                // a level written again unchanged
            } else {
                continue;
            }
            level[source] = next;
            c.values.emplace_back(source, next);
            g.bySource[source].push_back({time, next});
        }
        bool busChanged = false;
        for (const auto& [source, v] : c.values)
            if (source >= 5) {
                busChanged = true;
                const int bit = kBusWidth - 1 - (source - 5);
                busValue = v == '1' ? (busValue | (1 << bit)) : (busValue & ~(1 << bit));
            }
        if (busChanged) {
            g.busTimes.push_back(time);
            g.busValues.push_back(busValue);
        }
        changes.push_back(std::move(c)); // records without values are kept too
        time += 1 + static_cast<std::int64_t>(rng() % 20);
    }
    rec.write(changes);
    return g;
}

// One condition of the table, as a condition file item would name it.
struct Spec {
    int depth;
    int device; // 0 or 1; -1 for groups and time conditions
    const char* signal;
    int type;
    const char* value;
};

struct Occurrence {
    std::int64_t start;
    std::int64_t end;
};

// A limit of the table: its value and whether it lies above every 3-bit value.
struct Limit {
    long long value = 0;
    bool above = false;
};
Limit limitOf(const std::string& token) {
    const long long v = std::stoll(token, nullptr, 0);
    return {v, v >= (1 << kBusWidth)};
}

// The table's comparison texts, taken apart by hand.
struct Comparison {
    int op = -1;
    std::string a, b;
};
Comparison comparisonOf(const std::string& text) {
    std::vector<std::string> t;
    std::string cur;
    for (char c : text + " ") {
        if (c == ' ') {
            if (!cur.empty())
                t.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    const std::map<std::string, int> single{{">", 0}, {"<", 1}, {"=", 2}, {">=", 3}, {"<=", 4}, {"!=", 5}};
    if (t.size() == 2)
        return {single.at(t[0]), t[1], ""};
    if (t[0] == ">=")
        return {6, t[1], t[4]};
    if (t[0] == "<")
        return {7, t[1], t[4]};
    return {8, t[1], t[4]};
}

bool busMatches(int value, const Comparison& c) {
    const Limit a = limitOf(c.a);
    const Limit b = c.b.empty() ? Limit{} : limitOf(c.b);
    const auto lt = [&](const Limit& l) { return l.above || value < l.value; };
    const auto eq = [&](const Limit& l) { return !l.above && value == l.value; };
    switch (c.op) {
    case 0:
        return !lt(a) && !eq(a);
    case 1:
        return lt(a);
    case 2:
        return eq(a);
    case 3:
        return !lt(a);
    case 4:
        return lt(a) || eq(a);
    case 5:
        return !eq(a);
    case 6:
        return !lt(a) && (lt(b) || eq(b));
    case 7:
        return lt(a) || (!lt(b) && !eq(b));
    default:
        return eq(a) || eq(b);
    }
}

std::int64_t nanoseconds(const std::string& token) {
    return std::stoll(token.substr(0, token.size() - 2)); // "<n>ns"
}

bool timeMatches(std::int64_t gap, const Comparison& c) {
    const std::int64_t a = nanoseconds(c.a);
    const std::int64_t b = c.b.empty() ? 0 : nanoseconds(c.b);
    switch (c.op) {
    case 0:
        return gap > a;
    case 1:
        return gap < a;
    case 2:
        return gap == a;
    case 3:
        return gap >= a;
    case 4:
        return gap <= a;
    case 5:
        return gap != a;
    case 6:
        return gap >= a && gap <= b;
    case 7:
        return gap < a || gap > b;
    default:
        return gap == a || gap == b;
    }
}

int sourceOf(const char* signal) {
    return std::string(signal) == "S0" ? 0 : 1;
}

// Every occurrence of the condition that begins after w, in order.
std::vector<Occurrence> occurrences(const Spec& s, const Generated& g, std::int64_t w) {
    std::vector<Occurrence> out;
    if (std::string(s.signal) == "BUS") {
        const Comparison c = s.type == TypeBusValue ? comparisonOf(s.value) : Comparison{};
        for (std::size_t j = 0; j < g.busTimes.size(); ++j) {
            if (g.busTimes[j] <= w)
                continue;
            if (s.type == TypeEitherEdge)
                out.push_back({g.busTimes[j], g.busTimes[j]});
            else if (s.type == TypeBusValue && j + 1 < g.busTimes.size() && busMatches(g.busValues[j], c))
                out.push_back({g.busTimes[j], g.busTimes[j + 1]});
        }
        return out;
    }
    const auto it = g.bySource.find(sourceOf(s.signal));
    if (it == g.bySource.end())
        return out;
    const std::vector<Written>& v = it->second;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].time <= w)
            continue;
        switch (s.type) {
        case TypeRise:
        case TypeFall:
            if (v[i].level == (s.type == TypeRise ? '1' : '0'))
                out.push_back({v[i].time, v[i].time});
            break;
        case TypeEitherEdge:
            out.push_back({v[i].time, v[i].time});
            break;
        case TypeHigh:
        case TypeLow: {
            const char c = s.type == TypeHigh ? '1' : '0';
            if (v[i].level != c || (i > 0 && v[i - 1].level == c))
                break;
            for (std::size_t j = i + 1; j < v.size(); ++j)
                if (v[j].level != c) {
                    out.push_back({v[i].time, v[j].time});
                    break;
                }
            break;
        }
        default:
            break;
        }
    }
    return out;
}

struct OracleResult {
    std::int64_t from;
    std::int64_t to;
};

std::optional<OracleResult> oracleRun(const std::vector<Spec>& specs, const Generated* gens, std::int64_t from) {
    const std::size_t n = specs.size();
    std::vector<std::int64_t> starts(n, 0);
    std::int64_t w = from;
    for (std::size_t i = 0; i < n;) {
        const Spec& s = specs[i];
        if (s.type == TypeTime) {
            ++i;
        } else if (s.type == TypeGroup) {
            std::size_t last = i + 1;
            while (last < n && specs[last].depth == 1)
                ++last;
            std::vector<std::vector<Occurrence>> occ;
            for (std::size_t m = i + 1; m < last; ++m)
                occ.push_back(occurrences(specs[m], gens[specs[m].device], w));
            // The earliest member start at which every member has an occurrence holding.
            std::optional<std::int64_t> best;
            for (const auto& list : occ)
                for (const Occurrence& candidate : list) {
                    const std::int64_t t = candidate.start;
                    const bool all = std::all_of(occ.begin(), occ.end(), [t](const std::vector<Occurrence>& l) {
                        return std::any_of(l.begin(), l.end(),
                                           [t](const Occurrence& o) { return o.start <= t && t <= o.end; });
                    });
                    if (all && (!best || t < *best))
                        best = t;
                }
            if (!best)
                return std::nullopt;
            for (std::size_t m = i + 1; m < last; ++m)
                for (const Occurrence& o : occ[m - i - 1])
                    if (o.end >= *best) {
                        starts[m] = o.start;
                        break;
                    }
            starts[i] = *best;
            w = *best;
            i = last;
        } else {
            const std::vector<Occurrence> occ = occurrences(s, gens[s.device], w);
            if (occ.empty())
                return std::nullopt;
            starts[i] = occ.front().start;
            w = occ.front().start;
            ++i;
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (specs[j].type != TypeTime)
            continue;
        if (!timeMatches(starts[j + 1] - starts[j - 1], comparisonOf(specs[j].value)))
            return std::nullopt;
    }
    for (std::size_t j = n; j-- > 0;)
        if (specs[j].depth == 0)
            return OracleResult{starts[j], starts[j]};
    return std::nullopt;
}

std::optional<OracleResult> oracleBefore(const std::vector<Spec>& specs, const Generated* gens, std::int64_t before) {
    std::int64_t from = kStart;
    std::optional<OracleResult> best;
    for (;;) {
        const auto r = oracleRun(specs, gens, from);
        if (!r || r->to >= before)
            break;
        best = r;
        if (r->from <= from)
            break;
        from = r->from;
    }
    return best;
}

class SearchOracleTest : public ::testing::Test {
protected:
    std::vector<ConditionFileItem> itemsOf(const std::vector<Spec>& specs) {
        std::vector<ConditionFileItem> items;
        for (const Spec& s : specs) {
            ConditionFileItem e;
            e.depth = s.depth;
            e.item.nFindType = s.type;
            e.item.strValue = s.value;
            if (s.device >= 0) {
                e.item.nDeviceIndex = rec[s.device]->index();
                e.item.pSignal = ChannelNameToChannelStructPtr(e.item.nDeviceIndex, s.signal);
            }
            items.push_back(e);
        }
        return items;
    }

    std::unique_ptr<Recording> rec[2];
};

const std::vector<std::vector<Spec>>& table() {
    static const std::vector<std::vector<Spec>> t = {
        // single conditions, on both devices
        {{0, 0, "S0", TypeRise, " "}},
        {{0, 1, "S1", TypeFall, " "}},
        {{0, 1, "S0", TypeEitherEdge, " "}},
        {{0, 0, "S0", TypeHigh, " "}},
        {{0, 1, "S1", TypeLow, " "}},
        {{0, 0, "BUS", TypeBusValue, " = 5"}},
        {{0, 1, "BUS", TypeBusValue, " >= 2 and  <= 5"}},
        {{0, 0, "BUS", TypeBusValue, " < 2 or  > 5"}},
        {{0, 0, "BUS", TypeBusValue, " = 1 or  = 6"}},
        {{0, 1, "BUS", TypeBusValue, " != 3"}},
        {{0, 0, "BUS", TypeBusValue, " < 0x1F"}},
        {{0, 1, "BUS", TypeBusValue, " >= 0x1F"}},
        {{0, 1, "BUS", TypeEitherEdge, " "}},
        // sequences across both devices
        {{0, 0, "S0", TypeRise, " "}, {0, 1, "S1", TypeFall, " "}},
        {{0, 0, "S0", TypeHigh, " "}, {0, -1, "", TypeTime, " > 50ns"}, {0, 1, "S0", TypeRise, " "}},
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "S0", TypeHigh, " "},
         {1, 1, "S1", TypeLow, " "},
         {0, 0, "S1", TypeRise, " "}},
        {{0, 0, "S0", TypeRise, " "},
         {0, -1, "", TypeGroup, " "},
         {1, 0, "BUS", TypeBusValue, " >= 3"},
         {1, 1, "S0", TypeHigh, " "},
         {1, 0, "S1", TypeRise, " "},
         {0, -1, "", TypeTime, " >= 10ns and  <= 400ns"},
         {0, 1, "S0", TypeFall, " "}},
        {{0, 1, "BUS", TypeBusValue, " = 5"}, {0, -1, "", TypeTime, " < 200ns"}, {0, 0, "BUS", TypeBusValue, " = 2"}},
        {{0, 0, "S1", TypeLow, " "},
         {0, -1, "", TypeGroup, " "},
         {1, 1, "S0", TypeRise, " "},
         {1, 1, "BUS", TypeEitherEdge, " "},
         {0, -1, "", TypeTime, " < 30ns or  > 90ns"},
         {0, 0, "S0", TypeRise, " "}},
    };
    return t;
}

} // namespace

TEST_F(SearchOracleTest, SearchAgreesWithANaiveScanForwardAndBackward) {
    for (unsigned seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        DeviceListScope devices(FENNICK_LANG_SOURCE_DIR);
        std::mt19937 rng(seed);
        Generated gens[2];
        for (int d = 0; d < 2; ++d) {
            rec[d] = std::make_unique<Recording>(d == 0 ? "Gen A" : "Gen B");
            ASSERT_TRUE(rec[d]->ok());
            rec[d]->signal("S0", 0);
            rec[d]->signal("S1", 1);
            rec[d]->bus("BUS", {{"Q2", kBusSources[0]}, {"Q1", kBusSources[1]}, {"Q0", kBusSources[2]}});
            gens[d] = generate(*rec[d], rng);
        }
        const std::int64_t lo = std::min(gens[0].bySource[0].front().time, gens[1].bySource[0].front().time);
        const std::int64_t hi = std::max(gens[0].bySource[0].back().time, gens[1].bySource[0].back().time);
        std::vector<std::int64_t> times{kStart, lo - 1, lo};
        for (int i = 0; i < 6; ++i)
            times.push_back(lo + static_cast<std::int64_t>(rng() % static_cast<unsigned>(hi - lo + 1)));

        int found = 0;
        for (std::size_t c = 0; c < table().size(); ++c) {
            SCOPED_TRACE("table row " + std::to_string(c));
            const std::vector<Spec>& specs = table()[c];
            auto list = buildConditionList(itemsOf(specs));
            for (const std::int64_t t : times) {
                SCOPED_TRACE(t);
                // Forward.
                const auto expected = oracleRun(specs, gens, t);
                std::int64_t from = t, to = 0;
                PatternSearch search;
                const SearchResult result = search.findPattern(*list, 1, from, to);
                search.release();
                ASSERT_EQ(result == SearchResult::Found, expected.has_value());
                if (expected) {
                    ++found;
                    EXPECT_EQ(to, expected->to);
                    EXPECT_EQ(from, expected->from);
                }
                // One condition through its own search, with its match end.
                if (specs.size() == 1) {
                    FinderSetValue& record = (*list)[0];
                    record.llWindowStart = t;
                    PatternSearch single;
                    const SearchResult r = single.findNextChange(record);
                    single.release();
                    const auto occ = occurrences(specs[0], gens[specs[0].device], t);
                    ASSERT_EQ(r == SearchResult::Found, !occ.empty());
                    if (!occ.empty()) {
                        EXPECT_EQ(record.llMatchStart, occ[0].start);
                        EXPECT_EQ(record.llMatchEnd, occ[0].end);
                    }
                }
                // Backward: the last result before t, in one pass, against the scan and against
                // calling the search again and again from the smallest time with no replay kept.
                const auto before = oracleBefore(specs, gens, t);
                std::int64_t bFrom = 0, bTo = 0;
                PatternSearch walk;
                const SearchResult back = walk.findPatternBefore(*list, t, bFrom, bTo);
                walk.release();
                ASSERT_EQ(back == SearchResult::Found, before.has_value());
                if (before) {
                    EXPECT_EQ(bTo, before->to);
                    EXPECT_EQ(bFrom, before->from);
                }
                std::int64_t rFrom = kStart;
                std::optional<OracleResult> repeated;
                for (;;) {
                    PatternSearch fresh(PatternSearch::Options{false});
                    std::int64_t f = rFrom, x = 0;
                    if (fresh.findPattern(*list, 1, f, x) != SearchResult::Found || x >= t)
                        break;
                    repeated = OracleResult{f, x};
                    if (f <= rFrom)
                        break;
                    rFrom = f;
                }
                ASSERT_EQ(repeated.has_value(), back == SearchResult::Found);
                if (repeated) {
                    EXPECT_EQ(bTo, repeated->to);
                    EXPECT_EQ(bFrom, repeated->from);
                }
            }
        }
        EXPECT_GT(found, 40); // the table finds something on these recordings
    }
}
