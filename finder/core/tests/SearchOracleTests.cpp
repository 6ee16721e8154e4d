// The pattern finder and the view's find against a reference that knows nothing of how they work.
// It reads the generated recordings as the user's signals: each signal's level is a step function
// of time (a value written again leaves it as it was, as dump tools and per-sample writers write
// levels again), and a bus's value is the number its member bits make at each instant. From that
// alone it lists where each condition holds:
//   - an edge is an instant where the level changes (a rise: to '1', a fall: to '0'; a bus's
//     either edge: its value changes); the first value follows no level and is no edge;
//   - a level is a stretch from where the signal takes it up to, not including, where it leaves it
//     [start, end), and a bus value a stretch of one value; one that still holds where the
//     recording ends holds through the end; an edge holds at its instant;
// and then enumerates every placement of a sequence, keeping those that mean what the sequence
// says:
//   - the first step is any occurrence after the start; each later step is the first occurrence of
//     its condition after the instant the step before was met;
//   - a group is met at the first instant after its window at which all its members hold and one
//     of them begins (any such instant when it is the first step);
//   - a time condition holds for the gap between the instants at which the steps beside it were
//     met (a group's: the instant from which all its members hold), whatever order a group lists
//     its members in;
// and answers with the placement whose first step comes first. A loop stands for its steps written
// out again as many more times as it counts; a time condition beside repeated steps is checked
// once, against their last repetition. Backward: the last answer before a time, walking on from
// the smallest time as find previous does. Every set with a group is also searched with its
// members in the reverse order, which gives the same answers.
//
// The view's find is checked against the same levels: the next edge after the centre and the last
// one before it, the next whole pulse that begins after the centre (found at its end) and the last
// one that has ended by the first record at or after the centre (found at its start), bus changes
// and values likewise, each also two at a time.
#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"
#include "core/ViewFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr int kBusWidth = 3;
const int kBusSources[kBusWidth] = {5, 6, 7}; // most significant first

// One level or value and the instant it was taken.
struct Level {
    std::int64_t time;
    int value; // a signal's level character, or a bus's number
};

// What was written into one device's store, as the user's signals: per source every value written
// (also those that repeat the level), the times of all time records, the end of the recording.
struct Generated {
    std::map<int, std::vector<Level>> written;
    std::vector<std::int64_t> recordTimes;
    std::int64_t end = 0;
};

Generated generate(Recording& rec, std::mt19937& rng) {
    Generated g;
    const int records = 90;
    std::int64_t time = -300 + static_cast<std::int64_t>(rng() % 50);
    std::map<int, char> level;
    std::vector<Recording::Change> changes;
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
            } else if (roll >= 85) {
                // the level written again unchanged
            } else {
                continue;
            }
            level[source] = next;
            c.values.emplace_back(source, next);
            g.written[source].push_back({time, next});
        }
        g.recordTimes.push_back(time);
        changes.push_back(std::move(c)); // records without values are kept too
        time += 1 + static_cast<std::int64_t>(rng() % 20);
    }
    g.end = changes.back().time + 1 + static_cast<std::int64_t>(rng() % 40);
    rec.write(changes, g.end);
    return g;
}

// The step function of the written values: the first value, then each instant the value differs
// from the one before it.
std::vector<Level> stepsOf(const std::vector<Level>& written) {
    std::vector<Level> steps;
    for (const Level& l : written)
        if (steps.empty() || l.value != steps.back().value)
            steps.push_back(l);
    return steps;
}

std::vector<Level> signalSteps(const Generated& g, int source) {
    const auto it = g.written.find(source);
    return it == g.written.end() ? std::vector<Level>{} : stepsOf(it->second);
}

// The bus's value at every instant one of its bits was written, as a number, then as steps.
std::vector<Level> busSteps(const Generated& g) {
    std::map<std::int64_t, int> valueAt;
    std::map<int, int> bit; // source -> 0 or 1
    std::map<std::int64_t, std::vector<std::pair<int, int>>> byTime;
    for (int b = 0; b < kBusWidth; ++b)
        for (const Level& l : g.written.at(kBusSources[b]))
            byTime[l.time].emplace_back(b, l.value == '1');
    std::vector<Level> values;
    int value = 0;
    for (const auto& [time, bits] : byTime) {
        for (const auto& [b, one] : bits) {
            const int weight = 1 << (kBusWidth - 1 - b);
            value = one ? (value | weight) : (value & ~weight);
        }
        values.push_back({time, value});
    }
    return stepsOf(values);
}

// One condition of the table, as a condition file item would name it.
struct Spec {
    int depth;
    int device; // 0 or 1; -1 for groups, time conditions and loops
    const char* signal;
    int type;
    const char* value;
};

struct Occurrence {
    std::int64_t start;
    std::int64_t end;
    bool closed = false; // holds at its end too: an edge, or a stretch through the end of the recording
    bool holds(std::int64_t t) const { return start <= t && (t < end || (closed && t == end)); }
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

bool isBus(const Spec& s) {
    return std::string(s.signal) == "BUS";
}

// Where a condition holds over the whole recording, in time order.
std::vector<Occurrence> occurrences(const Spec& s, const Generated& g) {
    std::vector<Occurrence> out;
    const std::vector<Level> steps = isBus(s) ? busSteps(g) : signalSteps(g, std::string(s.signal) == "S0" ? 0 : 1);
    const Comparison c = isBus(s) && s.type == TypeBusValue ? comparisonOf(s.value) : Comparison{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool last = i + 1 == steps.size();
        const Occurrence stretch{steps[i].time, last ? g.end : steps[i + 1].time, last};
        const Occurrence edge{steps[i].time, steps[i].time, true};
        const int v = steps[i].value;
        bool holds = false;
        if (isBus(s))
            holds = s.type == TypeBusValue ? busMatches(v, c) : s.type == TypeEitherEdge && i > 0;
        else if (s.type == TypeRise || s.type == TypeFall)
            holds = i > 0 && v == (s.type == TypeRise ? '1' : '0');
        else if (s.type == TypeEitherEdge)
            holds = i > 0;
        else if (s.type == TypeHigh || s.type == TypeLow)
            holds = v == (s.type == TypeHigh ? '1' : '0');
        if (holds)
            out.push_back(s.type == TypeHigh || s.type == TypeLow || s.type == TypeBusValue ? stretch : edge);
    }
    return out;
}

// One step of a sequence: a condition, a group (with its members) or a time condition, with the
// list index of its record.
struct Step {
    std::size_t index;
    std::size_t membersEnd; // a group: its members are [index + 1, membersEnd)
};

std::vector<Step> sequenceSteps(const std::vector<Spec>& specs) {
    std::vector<Step> steps;
    for (std::size_t i = 0; i < specs.size();) {
        std::size_t last = i + 1;
        if (specs[i].type == TypeGroup)
            while (last < specs.size() && specs[last].depth == 1)
                ++last;
        steps.push_back({i, last});
        i = last;
    }
    return steps;
}

// The sequence with each loop written out: the steps from its loop step (counted from 1 over the
// records outside groups) up to the loop, as written out so far, again as many times as it counts.
// `writtenAt` gets where each record of the sequence begins in what is written out (a loop: where
// the step after it does), `origin` which record each written one copies.
std::vector<Spec> unrolled(const std::vector<Spec>& specs, std::vector<std::size_t>& writtenAt,
                           std::vector<std::size_t>& origin) {
    std::vector<Spec> out;
    writtenAt.assign(specs.size(), 0);
    origin.clear();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        writtenAt[i] = out.size();
        if (specs[i].type != TypeLoop) {
            out.push_back(specs[i]);
            origin.push_back(i);
            continue;
        }
        int step = 0, count = 0;
        EXPECT_EQ(std::sscanf(specs[i].value, "Loop-Step: %d Time: %d", &step, &count), 2);
        std::size_t at = i;
        for (std::size_t j = 0, counted = 0; j < i && at == i; ++j)
            if (specs[j].depth == 0 && ++counted == static_cast<std::size_t>(step))
                at = j;
        const auto from = static_cast<std::ptrdiff_t>(writtenAt[at]);
        const std::vector<Spec> block(out.begin() + from, out.end());
        const std::vector<std::size_t> blockOrigin(origin.begin() + from, origin.end());
        for (int r = 0; r < count; ++r) {
            out.insert(out.end(), block.begin(), block.end());
            origin.insert(origin.end(), blockOrigin.begin(), blockOrigin.end());
        }
        writtenAt[i] = out.size();
    }
    return out;
}

struct OracleResult {
    std::int64_t from;
    std::int64_t to;
};

// Every placement of the sequence: for each step, every candidate (an occurrence, or an instant at
// which a group's members begin to hold together), checked against the window the steps before
// give it.
class Placements {
public:
    Placements(const std::vector<Spec>& specs, const Generated* gens)
        : m_sequence(specs), m_specs(unrolled(specs, m_writtenAt, m_origin)) {
        m_steps = sequenceSteps(m_specs);
        m_lastCopy.assign(specs.size(), 0);
        for (std::size_t i = 0; i < m_origin.size(); ++i)
            m_lastCopy[m_origin[i]] = i;
        for (const Spec& s : m_specs)
            m_occ.push_back(s.device >= 0 ? occurrences(s, gens[s.device]) : std::vector<Occurrence>{});
    }

    std::optional<OracleResult> from(std::int64_t start) {
        m_best.reset();
        m_met.assign(m_specs.size(), 0);
        m_windows.assign(m_specs.size() + 1, 0);
        place(0, start);
        return m_best;
    }

private:
    bool memberHolds(std::size_t m, std::int64_t t) const {
        return std::any_of(m_occ[m].begin(), m_occ[m].end(), [t](const Occurrence& o) { return o.holds(t); });
    }
    // The instants after w at which all members hold and one of them begins, in order.
    std::vector<std::int64_t> groupTimes(const Step& step, std::int64_t w) const {
        std::vector<std::int64_t> times;
        for (std::size_t m = step.index + 1; m < step.membersEnd; ++m)
            for (const Occurrence& o : m_occ[m]) {
                if (o.start <= w)
                    continue;
                bool all = true;
                for (std::size_t other = step.index + 1; other < step.membersEnd && all; ++other)
                    all = memberHolds(other, o.start);
                if (all)
                    times.push_back(o.start);
            }
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        return times;
    }

    void place(std::size_t k, std::int64_t window) {
        if (k == m_steps.size()) {
            m_windows[m_specs.size()] = window;
            finish();
            return;
        }
        const Step& step = m_steps[k];
        m_windows[step.index] = window;
        const Spec& s = m_specs[step.index];
        if (s.type == TypeTime) {
            place(k + 1, window);
            return;
        }
        // The sequence may begin at any occurrence of its first step; every later step is the
        // first occurrence after the step before it.
        std::vector<std::int64_t> candidates;
        if (s.type == TypeGroup) {
            candidates = groupTimes(step, window);
        } else {
            for (const Occurrence& o : m_occ[step.index])
                if (o.start > window)
                    candidates.push_back(o.start);
        }
        if (k > 0 && !candidates.empty())
            candidates.resize(1);
        for (const std::int64_t t : candidates) {
            m_met[step.index] = t;
            place(k + 1, t);
        }
    }

    // The instant a record of the sequence was met as the sequence ends: that of its last copy; a
    // group member's is its group's; a loop's is the window it hands on.
    std::int64_t metAt(std::size_t r) const {
        if (m_sequence[r].type == TypeLoop)
            return m_windows[m_writtenAt[r]];
        std::size_t at = m_lastCopy[r];
        while (m_specs[at].depth == 1)
            --at; // back to the group
        return m_met[at];
    }
    void finish() {
        // Each time condition of the sequence, once, against the records beside it in the list as
        // the sequence ends.
        for (std::size_t j = 0; j < m_sequence.size(); ++j) {
            if (m_sequence[j].type != TypeTime)
                continue;
            if (!timeMatches(metAt(j + 1) - metAt(j - 1), comparisonOf(m_sequence[j].value)))
                return;
        }
        const std::int64_t first = m_met[m_steps.front().index];
        const std::int64_t last = m_met[m_steps.back().index];
        if (!m_best || first < m_firstOfBest) {
            m_best = OracleResult{last, last};
            m_firstOfBest = first;
        }
    }

    const std::vector<Spec> m_sequence;   // as the list holds it
    std::vector<std::size_t> m_writtenAt; // per record of the sequence
    std::vector<std::size_t> m_origin;    // per record written out
    const std::vector<Spec> m_specs;      // the sequence written out
    std::vector<std::size_t> m_lastCopy;  // per record of the sequence
    std::vector<std::int64_t> m_windows;  // the window each record written out was given
    std::vector<Step> m_steps;
    std::vector<std::vector<Occurrence>> m_occ;
    std::vector<std::int64_t> m_met; // per record written out: the instant its step was met
    std::optional<OracleResult> m_best;
    std::int64_t m_firstOfBest = 0;
};

std::optional<OracleResult> oracleBefore(Placements& placements, std::int64_t before) {
    std::int64_t from = kStart;
    std::optional<OracleResult> best;
    for (;;) {
        const auto r = placements.from(from);
        if (!r || r->to >= before)
            break;
        best = r;
        if (r->from <= from)
            break;
        from = r->from;
    }
    return best;
}

// The set with every group's members in the reverse order.
std::vector<Spec> membersReversed(std::vector<Spec> specs) {
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].type != TypeGroup)
            continue;
        std::size_t end = i + 1;
        while (end < specs.size() && specs[end].depth == 1)
            ++end;
        std::reverse(specs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     specs.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return specs;
}

bool hasGroup(const std::vector<Spec>& specs) {
    return std::any_of(specs.begin(), specs.end(), [](const Spec& s) { return s.type == TypeGroup; });
}

const unsigned kSeeds[] = {1u, 7u, 2024u, 99u, 31337u};

class SearchOracleTest : public ::testing::Test {
protected:
    // For each seed, two new recordings and the rest of the seed's numbers.
    template <class Body> void eachRecording(Body body) {
        for (const unsigned seed : kSeeds) {
            SCOPED_TRACE(seed);
            DeviceListScope devices(FENNICK_LANG_SOURCE_DIR);
            std::mt19937 rng(seed);
            ASSERT_NO_FATAL_FAILURE(record(rng));
            body(rng);
        }
    }
    // Two recordings, each with the signals S0, S1 and the bus BUS.
    void record(std::mt19937& rng) {
        for (int d = 0; d < 2; ++d) {
            rec[d] = std::make_unique<Recording>(d == 0 ? "Gen A" : "Gen B");
            ASSERT_TRUE(rec[d]->ok());
            rec[d]->signal("S0", 0);
            rec[d]->signal("S1", 1);
            rec[d]->bus("BUS", {{"Q2", kBusSources[0]}, {"Q1", kBusSources[1]}, {"Q0", kBusSources[2]}});
            gens[d] = generate(*rec[d], rng);
        }
    }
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
    Generated gens[2];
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
        {{0, 0, "S1", TypeHigh, " "}, {0, 1, "S0", TypeLow, " "}},
        // time conditions that the first candidates fail
        {{0, 0, "S0", TypeHigh, " "}, {0, -1, "", TypeTime, " > 50ns"}, {0, 1, "S0", TypeRise, " "}},
        {{0, 0, "S0", TypeRise, " "}, {0, -1, "", TypeTime, " < 6ns"}, {0, 0, "BUS", TypeBusValue, " = 3"}},
        {{0, 1, "S1", TypeRise, " "}, {0, -1, "", TypeTime, " >= 5ns and  <= 12ns"}, {0, 0, "S0", TypeHigh, " "}},
        {{0, 1, "BUS", TypeBusValue, " = 5"}, {0, -1, "", TypeTime, " < 40ns"}, {0, 0, "BUS", TypeBusValue, " = 2"}},
        {{0, 0, "S1", TypeFall, " "},
         {0, -1, "", TypeTime, " < 15ns"},
         {0, 1, "S1", TypeRise, " "},
         {0, -1, "", TypeTime, " > 3ns"},
         {0, 0, "S0", TypeFall, " "}},
        // groups, their members holding at the group's window or beginning after it
        {{0, -1, "", TypeGroup, " "}, {1, 0, "S0", TypeHigh, " "}, {1, 1, "S1", TypeLow, " "}},
        {{0, -1, "", TypeGroup, " "}, {1, 0, "S0", TypeHigh, " "}, {1, 0, "BUS", TypeBusValue, " >= 4"}},
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "S1", TypeHigh, " "},
         {1, 0, "BUS", TypeBusValue, " = 3 or  = 5"},
         {0, 0, "S0", TypeFall, " "}},
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "S0", TypeHigh, " "},
         {1, 1, "S1", TypeLow, " "},
         {0, 0, "S1", TypeRise, " "}},
        // groups before a time condition: the gap runs from the group's time, whichever member
        // began last and whichever the set lists last
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "S0", TypeHigh, " "},
         {1, 0, "BUS", TypeBusValue, " != 2"},
         {0, -1, "", TypeTime, " < 30ns"},
         {0, 0, "S1", TypeFall, " "}},
        {{0, -1, "", TypeGroup, " "},
         {1, 1, "S1", TypeLow, " "},
         {1, 0, "S0", TypeLow, " "},
         {0, -1, "", TypeTime, " > 10ns"},
         {0, 1, "S0", TypeRise, " "}},
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "BUS", TypeBusValue, " != 0"},
         {1, 1, "S0", TypeHigh, " "},
         {0, -1, "", TypeTime, " < 20ns"},
         {0, 1, "S1", TypeRise, " "}},
        {{0, 0, "S0", TypeRise, " "},
         {0, -1, "", TypeGroup, " "},
         {1, 0, "BUS", TypeBusValue, " >= 3"},
         {1, 1, "S0", TypeHigh, " "},
         {1, 0, "S1", TypeRise, " "},
         {0, -1, "", TypeTime, " >= 10ns and  <= 400ns"},
         {0, 1, "S0", TypeFall, " "}},
        {{0, 0, "S1", TypeLow, " "},
         {0, -1, "", TypeGroup, " "},
         {1, 1, "S0", TypeRise, " "},
         {1, 1, "BUS", TypeEitherEdge, " "},
         {0, -1, "", TypeTime, " < 30ns or  > 90ns"},
         {0, 0, "S0", TypeRise, " "}},
        // groups after a time condition, and a group between two
        {{0, 1, "S1", TypeRise, " "},
         {0, -1, "", TypeTime, " < 40ns"},
         {0, -1, "", TypeGroup, " "},
         {1, 0, "S0", TypeHigh, " "},
         {1, 1, "S0", TypeLow, " "}},
        {{0, 0, "S0", TypeFall, " "},
         {0, -1, "", TypeTime, " > 5ns"},
         {0, -1, "", TypeGroup, " "},
         {1, 0, "BUS", TypeBusValue, " < 4"},
         {1, 1, "S1", TypeHigh, " "},
         {0, -1, "", TypeTime, " < 25ns"},
         {0, 1, "S1", TypeFall, " "}},
        // groups whose members change in one record: a level ends where another begins (on one
        // signal they never hold together), an edge lands where a level ends, two edges coincide
        {{0, -1, "", TypeGroup, " "}, {1, 0, "S0", TypeHigh, " "}, {1, 0, "S1", TypeHigh, " "}},
        {{0, -1, "", TypeGroup, " "}, {1, 1, "S0", TypeHigh, " "}, {1, 1, "S0", TypeLow, " "}},
        {{0, -1, "", TypeGroup, " "}, {1, 0, "S0", TypeRise, " "}, {1, 0, "S1", TypeHigh, " "}},
        {{0, -1, "", TypeGroup, " "}, {1, 1, "S1", TypeFall, " "}, {1, 1, "BUS", TypeBusValue, " = 2 or  = 5"}},
        {{0, -1, "", TypeGroup, " "}, {1, 0, "S0", TypeRise, " "}, {1, 0, "S1", TypeFall, " "}},
        {{0, -1, "", TypeGroup, " "}, {1, 1, "S1", TypeEitherEdge, " "}, {1, 1, "BUS", TypeEitherEdge, " "}},
        {{0, 0, "S1", TypeRise, " "},
         {0, -1, "", TypeGroup, " "},
         {1, 0, "S0", TypeFall, " "},
         {1, 0, "BUS", TypeBusValue, " != 3"},
         {1, 0, "S1", TypeLow, " "},
         {0, -1, "", TypeTime, " < 40ns"},
         {0, 0, "BUS", TypeEitherEdge, " "}},
        // loops, tried again from each next occurrence of the first step when a time fails
        {{0, 0, "S0", TypeRise, " "}, {0, -1, "", TypeLoop, "Loop-Step: 1 Time: 2"}},
        {{0, 0, "S0", TypeRise, " "},
         {0, 0, "S1", TypeFall, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 1 Time: 3"},
         {0, -1, "", TypeTime, " < 25ns"},
         {0, 0, "S1", TypeRise, " "}},
        {{0, 1, "S1", TypeRise, " "},
         {0, 1, "S0", TypeHigh, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 2 Time: 2"},
         {0, -1, "", TypeTime, " >= 5ns and  <= 30ns"},
         {0, 1, "S0", TypeFall, " "}},
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "S0", TypeHigh, " "},
         {1, 0, "BUS", TypeBusValue, " >= 4"},
         {0, 0, "S1", TypeEitherEdge, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 1 Time: 1"},
         {0, -1, "", TypeTime, " < 20ns"},
         {0, 1, "BUS", TypeEitherEdge, " "}},
        // repeated pairs of rises: tries may land on either of two chains of repetitions
        {{0, 0, "S0", TypeRise, " "},
         {0, 0, "S1", TypeRise, " "},
         {0, 0, "S1", TypeRise, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 2 Time: 2"},
         {0, -1, "", TypeTime, " < 25ns"},
         {0, 0, "S0", TypeFall, " "}},
        // repetitions that start apart and meet
        {{0, 1, "S0", TypeRise, " "},
         {0, 1, "S1", TypeRise, " "},
         {0, 1, "S0", TypeFall, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 2 Time: 4"},
         {0, -1, "", TypeTime, " < 20ns"},
         {0, 1, "S0", TypeRise, " "}},
        // time conditions beside and among repeated steps: checked against the last repetition
        {{0, 0, "S0", TypeRise, " "},
         {0, -1, "", TypeTime, " < 60ns"},
         {0, 0, "S1", TypeRise, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 3 Time: 2"},
         {0, 0, "S0", TypeFall, " "}},
        {{0, 1, "S1", TypeRise, " "},
         {0, 1, "S0", TypeFall, " "},
         {0, -1, "", TypeTime, " < 15ns"},
         {0, 1, "S0", TypeRise, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 2 Time: 2"},
         {0, 1, "BUS", TypeEitherEdge, " "}},
        // a loop inside the steps another loop repeats
        {{0, 1, "S0", TypeRise, " "},
         {0, 1, "S1", TypeFall, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 2 Time: 1"},
         {0, 1, "S1", TypeRise, " "},
         {0, -1, "", TypeLoop, "Loop-Step: 1 Time: 1"},
         {0, -1, "", TypeTime, " < 30ns"},
         {0, 1, "BUS", TypeEitherEdge, " "}},
    };
    return t;
}

} // namespace

TEST_F(SearchOracleTest, SearchAgreesWithEveryPlacementOfTheSequenceForwardAndBackward) {
    int found = 0;
    eachRecording([&](std::mt19937& rng) {
        const std::int64_t lo = std::min(gens[0].recordTimes.front(), gens[1].recordTimes.front());
        const std::int64_t hi = std::max(gens[0].end, gens[1].end);
        std::vector<std::int64_t> times{kStart, lo - 1, lo, hi};
        for (int i = 0; i < 8; ++i)
            times.push_back(lo + static_cast<std::int64_t>(rng() % static_cast<unsigned>(hi - lo + 1)));

        for (std::size_t c = 0; c < table().size(); ++c) {
            for (const bool reversed : {false, true}) {
                if (reversed && !hasGroup(table()[c]))
                    continue;
                SCOPED_TRACE("table row " + std::to_string(c) + (reversed ? ", members reversed" : ""));
                const std::vector<Spec> specs = reversed ? membersReversed(table()[c]) : table()[c];
                Placements placements(specs, gens);
                auto list = buildConditionList(itemsOf(specs));
                for (const std::int64_t t : times) {
                    SCOPED_TRACE(t);
                    // Forward.
                    const auto expected = placements.from(t);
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
                        std::optional<Occurrence> next;
                        for (const Occurrence& o : occurrences(specs[0], gens[specs[0].device]))
                            if (o.start > t) {
                                next = o;
                                break;
                            }
                        ASSERT_EQ(r == SearchResult::Found, next.has_value());
                        if (next) {
                            EXPECT_EQ(record.llMatchStart, next->start);
                            EXPECT_EQ(record.llMatchEnd, next->end);
                        }
                    }
                    // Backward: the last result before t, in one walk, against the reference and
                    // against calling the search again and again from the smallest time with nothing
                    // kept between the calls.
                    const auto before = oracleBefore(placements, t);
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
        }
    });
    EXPECT_GT(found, 1500); // the table finds something on these recordings
}

// Find next and find previous in the view, over each plain signal and the bus of both recordings,
// from centres before, on, between and after the records.
TEST_F(SearchOracleTest, TheViewsFindAgreesWithTheLevelsForwardAndBackward) {
    int found = 0;
    eachRecording([&](std::mt19937&) {
        for (int d = 0; d < 2; ++d) {
            const Generated& g = gens[d];
            std::vector<std::int64_t> centres{kStart + 1, g.recordTimes.front() - 1, g.end, g.end + 5};
            for (std::size_t i = 0; i < g.recordTimes.size(); i += 3) {
                centres.push_back(g.recordTimes[i]);
                centres.push_back(g.recordTimes[i] + 1);
            }
            // The first record at or after a centre (kNever: none).
            const auto recordAtOrAfter = [&g](std::int64_t c) {
                for (const std::int64_t r : g.recordTimes)
                    if (r >= c)
                        return r;
                return kNever;
            };
            struct Query {
                const char* signal;
                ViewFind::Query q;
            };
            const auto query = [](int kind, int compare, std::int64_t width, const char* bits, int repeat) {
                return ViewFind::Query{kind, compare, width, bits, repeat};
            };
            std::vector<Query> queries;
            for (const char* signal : {"S0", "S1"})
                for (const int repeat : {1, 2}) {
                    queries.push_back({signal, query(ViewFind::RisingEdge, 0, 0, "", repeat)});
                    queries.push_back({signal, query(ViewFind::FallingEdge, 0, 0, "", repeat)});
                    queries.push_back({signal, query(ViewFind::AnyChange, 0, 0, "", repeat)});
                    queries.push_back({signal, query(ViewFind::HighPulse, 0, 8, "", repeat)});
                    queries.push_back({signal, query(ViewFind::LowPulse, 4, 12, "", repeat)});
                    queries.push_back({signal, query(ViewFind::HighPulse, 5, 3, "", repeat)});
                    queries.push_back({signal, query(ViewFind::UnknownPulse, 3, 1, "", repeat)});
                    queries.push_back({signal, query(ViewFind::BusValue, 2, 0, "1", repeat)});
                }
            for (const int repeat : {1, 2}) {
                queries.push_back({"BUS", query(ViewFind::AnyChange, 0, 0, "", repeat)});
                queries.push_back({"BUS", query(ViewFind::BusValue, 2, 0, "101", repeat)});
                queries.push_back({"BUS", query(ViewFind::BusValue, 3, 0, "11", repeat)});
                queries.push_back({"BUS", query(ViewFind::RisingEdge, 0, 0, "", repeat)});
            }
            for (const Query& query : queries) {
                SCOPED_TRACE(std::string(query.signal) + " kind " + std::to_string(query.q.kind) + " compare " +
                             std::to_string(query.q.compare) + " repeat " + std::to_string(query.q.repeat));
                const bool bus = std::string(query.signal) == "BUS";
                const std::vector<Level> steps =
                    bus ? busSteps(g) : signalSteps(g, std::string(query.signal) == "S0" ? 0 : 1);
                const int kind = query.q.kind;
                const bool pulse = kind == ViewFind::HighPulse || kind == ViewFind::LowPulse ||
                                   kind == ViewFind::HighZPulse || kind == ViewFind::UnknownPulse;
                const int pulseLevel = kind == ViewFind::HighPulse    ? '1'
                                       : kind == ViewFind::LowPulse   ? '0'
                                       : kind == ViewFind::HighZPulse ? 'z'
                                                                      : 'x';
                // Every place the kind finds over the whole recording: its time going forward, its
                // time going back, and the instants that decide whether it lies after or before a
                // centre (a pulse: its start and its end).
                struct Place {
                    std::int64_t forward, backward, start, end;
                };
                std::vector<Place> places;
                const int limit = kind == ViewFind::BusValue ? std::stoi(query.q.busBits, nullptr, 2) : 0;
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    const std::int64_t t = steps[i].time;
                    const int v = steps[i].value;
                    bool take = false;
                    if (bus) {
                        const int order = (v > limit) - (v < limit);
                        take = kind == ViewFind::AnyChange  ? i > 0
                               : kind == ViewFind::BusValue ? ViewFind::compareHolds(query.q.compare, order)
                                                            : false;
                    } else if (kind == ViewFind::RisingEdge || kind == ViewFind::FallingEdge) {
                        take = i > 0 && v == (kind == ViewFind::RisingEdge ? '1' : '0');
                    } else if (kind == ViewFind::AnyChange) {
                        take = i > 0;
                    } else if (pulse && v == pulseLevel && i + 1 < steps.size()) {
                        const std::int64_t width = steps[i + 1].time - t;
                        if (ViewFind::compareHolds(query.q.compare, (width > query.q.width) - (width < query.q.width)))
                            places.push_back({steps[i + 1].time, t, t, steps[i + 1].time});
                    }
                    if (take)
                        places.push_back({t, t, t, t});
                }
                for (const std::int64_t centre : centres) {
                    SCOPED_TRACE("centre " + std::to_string(centre));
                    // Next: those that begin after the centre, the repeat-th. Previous: edges before
                    // the centre, pulses that ended by the first record at or after it.
                    std::vector<std::int64_t> next, previous;
                    for (const Place& p : places) {
                        if (p.start > centre)
                            next.push_back(p.forward);
                        if (pulse ? p.end <= recordAtOrAfter(centre) : p.start < centre)
                            previous.push_back(p.backward);
                    }
                    const auto r = static_cast<std::size_t>(query.q.repeat);
                    const ViewFind find(*rec[d]->handle(),
                                        *ChannelNameToChannelStructPtr(rec[d]->index(), query.signal));
                    std::int64_t at = 0;
                    const bool forward = find.find(true, query.q, centre, at);
                    ASSERT_EQ(forward, next.size() >= r);
                    if (forward)
                        EXPECT_EQ(at, next[r - 1]);
                    const bool backward = find.find(false, query.q, centre, at);
                    ASSERT_EQ(backward, previous.size() >= r);
                    if (backward)
                        EXPECT_EQ(at, previous[previous.size() - r]);
                    found += forward + backward;
                }
            }
        }
    });
    EXPECT_GT(found, 20000);
}
