// The import checked against a second, naive reading of the same files: whole text in memory,
// split on white space, one keyword at a time, no sections stack, bit names matched with a
// regular expression. Both are compared as labels (names, sources, buses and their members) and
// as the level history of every signal.
#include "FileDeviceFixture.h"
#include "VcdGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>

namespace {

using History = std::vector<std::pair<std::int64_t, char>>; // (time ns, level), in order

// Same-time entries keep the last level; then repeats of a level are dropped.
History normalized(const History& raw) {
    // First pass: an entry with the same time as the one before overwrites that one's level, so
    // only the last level written at each time survives. Example: (5,'1'),(5,'0'),(7,'0') becomes
    // (5,'0'),(7,'0').
    History merged;
    for (const auto& e : raw) {
        if (!merged.empty() && merged.back().first == e.first)
            merged.back().second = e.second;
        else
            merged.push_back(e);
    }
    // Second pass: drops entries whose level equals the last kept one, so the example ends as just
    // (5,'0'). Merging first means a level that changes and returns within one time counts as no
    // change.
    History out;
    for (const auto& e : merged)
        if (out.empty() || out.back().second != e.second)
            out.push_back(e);
    return out;
}

// One label as the import is expected to produce it, in declaration order.
struct NaiveLabel {
    std::string name;
    int source = -1; // -1 for a bus
    int place = -1;  // a member's place in its bus (the bus is the bus label before it), else -1
};

// Signal numbers index histories; end is the nanosecond time of the last time stamp read.
struct NaiveResult {
    std::vector<NaiveLabel> labels;
    std::vector<History> histories; // one per signal (bit)
    std::int64_t end = 0;
};

// Walks the tokens once, keeping the scope names, the declared codes and the current time, and
// appends each change to the histories of the bits it sets; all histories are normalized at the
// end.
NaiveResult naiveRead(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tok;
    for (std::string t; in >> t;)
        tok.push_back(t);

    NaiveResult r;
    std::vector<std::string> scopes;
    // first is the number of the variable's leftmost bit among all signals; a real variable gets
    // no signals.
    struct Var {
        int first;
        int width;
        bool real;
    };
    std::map<std::string, Var> vars;
    // Kept in 128 bits so that ticks times this factor is formed in a wider type before the
    // division to nanoseconds.
    __int128 femtoPerTick = 1000; // picoseconds without a timescale
    std::int64_t now = 0;
    // Leaves i on the "$end" token, so the loop's ++i steps past it.
    auto skipToEnd = [&](std::size_t& i) {
        while (i < tok.size() && tok[i] != "$end")
            ++i;
    };
    // Maps '0' and '1' to themselves, 'z' and 'Z' to 'z', and every other character to 'x'.
    auto lv = [](char c) { return c == '0' || c == '1' ? c : (c == 'z' || c == 'Z') ? 'z' : 'x'; };
    // Ignores undeclared codes and real variables. A value longer than the width keeps its
    // rightmost bits; a shorter one is padded on the left with '0' when its leftmost level is '0'
    // or '1', else with that 'x' or 'z'. For width 4, "z1" gives "zzz1" and "1" gives "0001". The
    // leftmost bit goes to the variable's first signal.
    auto set = [&](const std::string& id, std::string bits) {
        auto it = vars.find(id);
        if (it == vars.end() || it->second.real)
            return;
        const int w = it->second.width;
        if (int(bits.size()) > w)
            bits = bits.substr(bits.size() - w);
        char fill = lv(bits[0]) == '1' ? '0' : lv(bits[0]);
        while (int(bits.size()) < w)
            bits = fill + bits;
        for (int k = 0; k < w; ++k)
            r.histories[it->second.first + k].push_back({now, lv(bits[k])});
    };

    for (std::size_t i = 0; i < tok.size(); ++i) {
        const std::string& t = tok[i];
        // These sections are skipped up to their "$end", so values inside "$dumpoff" and
        // "$dumpall" are never read.
        if (t == "$comment" || t == "$date" || t == "$version" || t == "$dumpoff" || t == "$dumpall" ||
            t == "$enddefinitions" || t == "$upscope") {
            if (t == "$upscope")
                scopes.pop_back();
            skipToEnd(i);
        } else if (t == "$timescale") {
            // Joining the body tokens makes "1 ns", "1ns" and "1\nns" all read as "1ns"; the
            // digits are the number, the rest the unit, and fs.at throws for a unit outside the
            // six.
            std::string all;
            for (++i; tok[i] != "$end"; ++i)
                all += tok[i];
            const std::size_t digits = all.find_first_not_of("0123456789");
            const long long number = std::stoll(all.substr(0, digits));
            const std::string unit = all.substr(digits);
            const std::map<std::string, long long> fs = {
                {"s", 1000000000000000LL}, {"ms", 1000000000000LL}, {"us", 1000000000LL},
                {"ns", 1000000LL},         {"ps", 1000LL},          {"fs", 1LL}};
            femtoPerTick = __int128(number) * fs.at(unit);
        } else if (t == "$scope") {
            // A scope's name is the token after its type.
            scopes.push_back(tok[i + 2]);
            skipToEnd(i);
        } else if (t == "$var") {
            // The parts are type, width, code and the reference tokens; joining the reference
            // without spaces turns "data [7:0]" into "data[7:0]".
            std::vector<std::string> parts;
            for (++i; tok[i] != "$end"; ++i)
                parts.push_back(tok[i]);
            const bool real = parts[0] == "real";
            const int width = std::stoi(parts[1]);
            std::string scope;
            for (const std::string& s : scopes)
                scope += s + "\\";
            std::string reference;
            for (std::size_t p = 3; p < parts.size(); ++p)
                reference += parts[p];
            int first = 0;
            // A code declared again reuses the first declaration's bits; it gets no label if
            // either is real or the widths differ.
            if (const auto it = vars.find(parts[2]); it != vars.end()) {
                // Declared again: labels on the first declaration's bits, when they match.
                if (real || it->second.real || it->second.width != width)
                    continue;
                first = it->second.first;
            } else {
                vars[parts[2]] = Var{int(r.histories.size()), real ? 0 : width, real};
                if (real)
                    continue;
                first = int(r.histories.size());
                r.histories.resize(r.histories.size() + width);
            }
            if (width == 1) {
                r.labels.push_back({scope + reference, first});
                continue;
            }
            // A wider variable gives a bus label (source -1) and then one label per bit. Members
            // are numbered from width-1 down unless the reference ends in a range whose span
            // equals the width: then the range is stripped and numbering runs from left toward
            // right. data[7:0] of width 8 gives data[7]..data[0]; v[0:3] of width 4 gives
            // v[0]..v[3]; x[7:0] of width 4 keeps its range and gives x[7:0][3]..x[7:0][0].
            r.labels.push_back({scope + reference});
            std::string base = reference;
            long index = width - 1;
            long step = -1;
            static const std::regex range(R"((.*)\[(-?[0-9]+):(-?[0-9]+)\])");
            if (std::smatch m; std::regex_match(reference, m, range)) {
                base = m[1];
                const long left = std::stol(m[2]);
                const long right = std::stol(m[3]);
                if (std::labs(left - right) + 1 == width) {
                    index = left;
                    step = left > right ? -1 : 1;
                }
            }
            for (int k = 0; k < width; ++k, index += step)
                r.labels.push_back({scope + base + "[" + std::to_string(index) + "]", first + k, k});
        } else if (t == "$dumpvars" || t == "$dumpon" || t == "$end") {
        } else if (t[0] == '#') {
            // Ticks times femtoseconds per tick, divided by 10^6 and truncated: with "10 ps", #250
            // is 2500000 fs, so 2 ns.
            now = static_cast<std::int64_t>(std::stoll(t.substr(1)) * femtoPerTick / 1000000);
            r.end = now;
        } else if (t[0] == 'b' || t[0] == 'B') {
            set(tok[i + 1], t.substr(1));
            ++i;
        } else if (t[0] == 'r' || t[0] == 'R') {
            // A real value's code is skipped; reals have no signals.
            ++i;
        } else if (t.size() > 1) {
            set(t.substr(1), std::string(1, t[0]));
        } else {
            set(tok[i + 1], t);
            ++i;
        }
    }
    for (History& h : r.histories)
        h = normalized(h);
    return r;
}

// Rebuilds per-signal histories from the store: record t holds the values FirstValueIndex[t] up to
// FirstValueIndex[t+1]; at() throws for a source beyond the naive signal count. Normalizing makes
// repeated levels compare equal to the naive histories.
std::vector<History> storeHistories(const SharedMemControlHandle& block, std::size_t signals) {
    std::vector<History> h(signals);
    const ValueChangeStore& s = *block.pSharedMem;
    for (std::int64_t t = 0; t < s.TimeCount; ++t)
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            h.at(static_cast<std::size_t>(s.ValueSourceId[v])).push_back({s.ChangeTime[t], char(s.ValueLevel[v])});
    for (History& x : h)
        x = normalized(x);
    return h;
}

void expectSameAsNaive(const std::string& text) {
    FileDevice device;
    device.importText(text);
    const NaiveResult naive = naiveRead(text);
    // Labels are compared first, entry by entry; a count mismatch ends the check, since the loop
    // below indexes both.
    const auto& labels = device.block.SignalLabelArray;
    ASSERT_EQ(labels.size(), naive.labels.size());
    // The most recent bus label: a member must point to it, a bus to itself and a plain signal to
    // nothing.
    const SignalLabel* bus = nullptr;
    for (std::size_t i = 0; i < naive.labels.size(); ++i) {
        SCOPED_TRACE(i);
        const NaiveLabel& n = naive.labels[i];
        const SignalLabel& l = *labels[i];
        EXPECT_EQ(l.Name, n.name);
        EXPECT_EQ(l.Source, n.source);
        const bool isBus = n.source < 0;
        EXPECT_EQ(l.IsBus, isBus ? 1 : 0);
        EXPECT_EQ(l.IsBusMember, n.place >= 0 ? 1 : 0);
        EXPECT_EQ(l.BitIndex, n.place);
        if (isBus)
            bus = &l;
        EXPECT_EQ(l.pBus, isBus ? &l : n.place >= 0 ? bus : nullptr);
    }
    const auto histories = storeHistories(device.block, naive.histories.size());
    for (std::size_t i = 0; i < naive.histories.size(); ++i)
        EXPECT_EQ(histories[i], naive.histories[i]) << "signal " << i;
    // The store's end time must be the last time stamp, even one with no change.
    EXPECT_EQ(device.store().EndTime, naive.end);
    EXPECT_FALSE(device.app.lastImportReport().failed());
}

// A dump of many signals as simulators write them: codes of one and two bytes, vectors up to 130
// bits wide, written whole ("b0110... c") or shorter, with x and z bits now and then; each time
// stamp has changes of variables picked at random (a vector's changes touch a few bits).
std::string manySignals(unsigned seed) {
    // The seed makes the same dump for each run, so a failing seed can be replayed.
    std::mt19937 rng(seed);
    const auto code = vcdCounterCode;
    static constexpr int Widths[] = {1, 1, 5, 16, 48, 64, 65, 130};
    std::string out = "$timescale 1 ns $end\n$scope module top $end\n";
    std::vector<std::string> value;
    // Every variable gets a name v<i> and, when wider than one bit, a range [w-1:0], so the naive
    // reader strips the range and numbers members w-1 down to 0.
    for (int i = 0; i < 300; ++i) {
        const int w = Widths[i % 8];
        value.emplace_back(static_cast<std::size_t>(w), '0');
        out += "$var wire " + std::to_string(w) + " " + code(i) + " v" + std::to_string(i) +
               (w > 1 ? " [" + std::to_string(w - 1) + ":0]" : "") + " $end\n";
    }
    out += "$upscope $end\n$enddefinitions $end\n";
    // Flips one to three random bits; about one in sixteen becomes 'x' or 'z' instead. A one-bit
    // variable is written joined with its code.
    auto change = [&](int i) {
        std::string& bits = value[static_cast<std::size_t>(i)];
        for (unsigned k = 1 + rng() % 3; k > 0; --k) {
            char& b = bits[rng() % bits.size()];
            b = rng() % 16 == 0 ? "xz"[rng() & 1] : b == '1' ? '0' : '1';
        }
        if (bits.size() == 1)
            return bits + code(i) + "\n";
        std::string text = bits;
        if (rng() % 8 == 0)
            text = text.substr(rng() % text.size()); // shorter: extended on the left
        return "b" + text + " " + code(i) + "\n";
    };
    out += "$dumpvars\n";
    for (int i = 0; i < 300; ++i)
        out += change(i);
    out += "$end\n";
    // 400 time stamps 10 ns apart, each with 20 changes of random variables, which may repeat
    // within one time.
    for (int t = 1; t <= 400; ++t) {
        out += "#" + std::to_string(t * 10) + "\n";
        for (int c = 0; c < 20; ++c)
            out += change(static_cast<int>(rng() % 300));
    }
    return out;
}

} // namespace

TEST(VcdOracle, ManySignalsWithTwoByteCodesAndWideVectorsReadAsTheNaiveReaderReadsThem) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        expectSameAsNaive(manySignals(seed));
    }
}

TEST(VcdOracle, WellFormedFixturesReadAsTheNaiveReaderReadsThem) {
    for (const char* name : {"scopes", "levels", "vectors", "dumps", "timescale_fs", "timescale_10us", "crlf",
                             "no_newline_value", "unknown_type", "reals", "buses/alias_three_scopes",
                             "buses/vector_ranges", "buses/one_bit_vector", "buses/value_widths"}) {
        SCOPED_TRACE(name);
        expectSameAsNaive(readFile(dataPath(std::string(name) + ".vcd")));
    }
}

// A fixed seed keeps the 300 files the same for each run; the loop stops at the first failing file
// so that only its text is printed.
TEST(VcdOracle, GeneratedFilesReadAsTheNaiveReaderReadsThem) {
    VcdGenerator generator(20240601);
    for (int n = 0; n < 300; ++n) {
        const std::string text = generator.make();
        SCOPED_TRACE(text);
        expectSameAsNaive(text);
        if (HasFailure())
            break;
    }
}
