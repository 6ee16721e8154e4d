// The search against a reference that knows nothing of how the search works. From the generated
// changes (not from the store) it lists every occurrence of every condition over the whole
// recording, enumerates every placement of a sequence over them, and keeps the placements that
// satisfy what the sequence means, stated as checks:
//   - the first step is any occurrence after the start; each later step lies after the time of
//     the step before it and is the first occurrence of its condition after that time;
//   - a group lies at a time after its window at which one member begins while every other member
//     holds (a member holding at the window counts too, with its own start), the first such time unless
//     the group is the first step; each member's part is its occurrence holding then;
//   - each time condition holds for the gap between the starts of the records beside it in the
//     list (the group's last member when a group stands before it, the group's time after it);
// and answers with the placement whose first step comes first. A loop stands for its steps written
// out again as many more times as it counts; a time condition beside repeated steps is checked
// once, against their last repetition. A level or bus value holds from
// the change that begins it up to, not including, the next change [start, end), or through the end
// of the recording when it still holds there; an edge holds at its instant. A signal's first value
// (the bus's: the first record that writes a member) is no edge: every later record of '1' is a
// rise, whatever the level before it. Backward: the last answer before a time, walking on from the
// smallest time as find previous does.
#include "FinderTestDevices.h"

#include "core/ConditionFile.h"
#include "core/PatternSearch.h"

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
constexpr int kBusWidth = 3;
const int kBusSources[kBusWidth] = {5, 6, 7}; // most significant first

struct Written {
    std::int64_t time;
    char level;
};

// What was written into one device's store, as the reference sees it.
struct Generated {
    std::map<int, std::vector<Written>> bySource;
    std::vector<std::int64_t> busTimes; // the time records that wrote a bus bit
    std::vector<int> busValues;         // the bus value after each of them
    std::int64_t end = 0;               // the end of the recording
};

Generated generate(Recording& rec, std::mt19937& rng) {
    Generated g;
    const int records = 90;
    std::int64_t time = -300 + static_cast<std::int64_t>(rng() % 50);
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
            } else if (roll >= 96) {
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
    g.end = changes.back().time + 1 + static_cast<std::int64_t>(rng() % 40);
    rec.write(changes, g.end);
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

int sourceOf(const char* signal) {
    return std::string(signal) == "S0" ? 0 : 1;
}

bool isBus(const Spec& s) {
    return std::string(s.signal) == "BUS";
}

// Every occurrence of the condition over the whole recording, in order.
std::vector<Occurrence> occurrences(const Spec& s, const Generated& g) {
    std::vector<Occurrence> out;
    if (isBus(s)) {
        const Comparison c = s.type == TypeBusValue ? comparisonOf(s.value) : Comparison{};
        for (std::size_t j = 0; j < g.busTimes.size(); ++j) {
            const bool last = j + 1 == g.busTimes.size();
            const std::int64_t until = last ? g.end : g.busTimes[j + 1];
            if (s.type == TypeEitherEdge && j > 0)
                out.push_back({g.busTimes[j], g.busTimes[j], true});
            else if (s.type == TypeBusValue && busMatches(g.busValues[j], c))
                out.push_back({g.busTimes[j], until, last});
        }
        return out;
    }
    const auto it = g.bySource.find(sourceOf(s.signal));
    if (it == g.bySource.end())
        return out;
    const std::vector<Written>& v = it->second;
    for (std::size_t i = 0; i < v.size(); ++i) {
        switch (s.type) {
        case TypeRise:
        case TypeFall:
            if (i > 0 && v[i].level == (s.type == TypeRise ? '1' : '0'))
                out.push_back({v[i].time, v[i].time, true});
            break;
        case TypeEitherEdge:
            if (i > 0)
                out.push_back({v[i].time, v[i].time, true});
            break;
        case TypeHigh:
        case TypeLow: {
            const char c = s.type == TypeHigh ? '1' : '0';
            if (v[i].level != c || (i > 0 && v[i - 1].level == c))
                break;
            std::optional<std::int64_t> until;
            for (std::size_t j = i + 1; j < v.size() && !until; ++j)
                if (v[j].level != c)
                    until = v[j].time;
            out.push_back({v[i].time, until.value_or(g.end), !until});
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// The level or bus value holding at w (inside a group it counts), with the start it had.
std::optional<Occurrence> holdingAt(const Spec& s, const Generated& g, std::int64_t w) {
    if (w >= g.end)
        return std::nullopt;
    if (isBus(s)) {
        if (s.type != TypeBusValue)
            return std::nullopt;
        std::optional<std::size_t> at;
        for (std::size_t j = 0; j < g.busTimes.size() && g.busTimes[j] <= w; ++j)
            at = j;
        if (!at || !busMatches(g.busValues[*at], comparisonOf(s.value)))
            return std::nullopt;
        const bool last = *at + 1 == g.busTimes.size();
        return Occurrence{g.busTimes[*at], last ? g.end : g.busTimes[*at + 1], last};
    }
    if (s.type != TypeHigh && s.type != TypeLow)
        return std::nullopt;
    const char c = s.type == TypeHigh ? '1' : '0';
    const std::vector<Written>& v = g.bySource.at(sourceOf(s.signal));
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < v.size() && v[i].time <= w; ++i)
        at = i;
    if (!at || v[*at].level != c)
        return std::nullopt;
    std::size_t begin = *at;
    while (begin > 0 && v[begin - 1].level == c)
        --begin;
    for (std::size_t j = *at + 1; j < v.size(); ++j)
        if (v[j].level != c)
            return Occurrence{v[begin].time, v[j].time};
    return Occurrence{v[begin].time, g.end, true};
}

// One step of a sequence: a condition, a group (with its members) or a time condition, with the
// list index of its record.
struct Step {
    std::size_t index;
    std::size_t membersEnd; // a group: its members are [index + 1, membersEnd)
};

std::vector<Step> stepsOf(const std::vector<Spec>& specs) {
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

// Every placement of the sequence: for each step, every candidate (an occurrence, or a group time
// at any member's start), checked against the window the steps before give it.
class Placements {
public:
    Placements(const std::vector<Spec>& specs, const Generated* gens)
        : m_sequence(specs), m_specs(unrolled(specs, m_writtenAt, m_origin)), m_gens(gens) {
        m_steps = stepsOf(m_specs);
        m_lastCopy.assign(specs.size(), 0);
        for (std::size_t i = 0; i < m_origin.size(); ++i)
            m_lastCopy[m_origin[i]] = i;
        for (const Spec& s : m_specs)
            m_occ.push_back(s.device >= 0 ? occurrences(s, gens[s.device]) : std::vector<Occurrence>{});
    }

    std::optional<OracleResult> from(std::int64_t start) {
        m_best.reset();
        m_starts.assign(m_specs.size(), 0);
        m_windows.assign(m_specs.size() + 1, 0);
        place(0, start);
        return m_best;
    }

private:
    // The member's occurrences a group at window w may use: the one holding at w, then those
    // beginning after it.
    std::vector<Occurrence> memberCandidates(std::size_t m, std::int64_t w) const {
        std::vector<Occurrence> c;
        if (auto h = holdingAt(m_specs[m], m_gens[m_specs[m].device], w))
            c.push_back(*h);
        for (const Occurrence& o : m_occ[m])
            if (o.start > w)
                c.push_back(o);
        return c;
    }
    // Whether every member holds at t, and (with `starts`) each member's earliest occurrence there.
    bool allHold(const Step& step, std::int64_t w, std::int64_t t, std::vector<std::int64_t>* starts) const {
        for (std::size_t m = step.index + 1; m < step.membersEnd; ++m) {
            const std::vector<Occurrence> c = memberCandidates(m, w);
            const auto it = std::find_if(c.begin(), c.end(), [t](const Occurrence& o) { return o.holds(t); });
            if (it == c.end())
                return false;
            if (starts)
                (*starts)[m] = it->start;
        }
        return true;
    }
    // Times after w at which a member begins while every member holds.
    std::vector<std::int64_t> groupTimes(const Step& step, std::int64_t w) const {
        std::vector<std::int64_t> times;
        for (std::size_t m = step.index + 1; m < step.membersEnd; ++m)
            for (const Occurrence& o : m_occ[m])
                if (o.start > w && allHold(step, w, o.start, nullptr))
                    times.push_back(o.start);
        std::sort(times.begin(), times.end());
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
        if (s.type == TypeGroup) {
            const std::vector<std::int64_t> times = groupTimes(step, window);
            for (const std::int64_t t : times) {
                if (k > 0 && t != times.front())
                    continue; // a later group time is not the first after the window
                allHold(step, window, t, &m_starts);
                m_starts[step.index] = t;
                place(k + 1, t);
            }
            return;
        }
        for (const Occurrence& o : m_occ[step.index]) {
            if (o.start <= window)
                continue;
            // The sequence may begin at any occurrence of its first step; every later step is the
            // first occurrence after the step before it.
            const bool first =
                k == 0 || std::none_of(m_occ[step.index].begin(), m_occ[step.index].end(),
                                       [&](const Occurrence& e) { return e.start > window && e.start < o.start; });
            if (!first)
                continue;
            m_starts[step.index] = o.start;
            place(k + 1, o.start);
        }
    }

    // The start a record of the sequence ends with: that of its last copy (a group: its time); a
    // loop's is the window it hands on.
    std::int64_t endingStart(std::size_t r) const {
        if (m_sequence[r].type == TypeLoop)
            return m_windows[m_writtenAt[r]];
        return m_starts[m_lastCopy[r]];
    }
    void finish() {
        // Each time condition of the sequence, once, against the records beside it in the list as
        // the sequence ends (the record before: a group's last member when a group stands there).
        for (std::size_t j = 0; j < m_sequence.size(); ++j) {
            if (m_sequence[j].type != TypeTime)
                continue;
            if (!timeMatches(endingStart(j + 1) - endingStart(j - 1), comparisonOf(m_sequence[j].value)))
                return;
        }
        const std::int64_t first = m_starts[m_steps.front().index];
        const std::int64_t last = m_starts[m_steps.back().index];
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
    const Generated* m_gens;
    std::vector<Step> m_steps;
    std::vector<std::vector<Occurrence>> m_occ;
    std::vector<std::int64_t> m_starts;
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
        {{0, -1, "", TypeGroup, " "},
         {1, 0, "BUS", TypeBusValue, " != 0"},
         {1, 1, "S0", TypeHigh, " "},
         {0, -1, "", TypeTime, " < 20ns"},
         {0, 1, "S1", TypeRise, " "}},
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
    for (unsigned seed : {1u, 7u, 2024u, 99u, 31337u}) {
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
        const std::int64_t hi = std::max(gens[0].end, gens[1].end);
        std::vector<std::int64_t> times{kStart, lo - 1, lo, hi};
        for (int i = 0; i < 8; ++i)
            times.push_back(lo + static_cast<std::int64_t>(rng() % static_cast<unsigned>(hi - lo + 1)));

        int found = 0;
        for (std::size_t c = 0; c < table().size(); ++c) {
            SCOPED_TRACE("table row " + std::to_string(c));
            const std::vector<Spec>& specs = table()[c];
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
                // against calling the search again and again from the smallest time with no replay
                // kept.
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
        EXPECT_GT(found, 60); // the table finds something on these recordings
    }
}
