// The import checked against a second, naive reading of the same files: whole text in memory,
// split on white space, one keyword at a time, no sections stack. Both are compared as the level
// history of every signal.
#include "FileDeviceFixture.h"
#include "VcdGenerator.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using History = std::vector<std::pair<std::int64_t, char>>; // (time ns, level), in order

// Same-time entries keep the last level; then repeats of a level are dropped.
History normalized(const History& raw) {
    History merged;
    for (const auto& e : raw) {
        if (!merged.empty() && merged.back().first == e.first)
            merged.back().second = e.second;
        else
            merged.push_back(e);
    }
    History out;
    for (const auto& e : merged)
        if (out.empty() || out.back().second != e.second)
            out.push_back(e);
    return out;
}

struct NaiveResult {
    std::vector<std::string> names; // one per signal (bit)
    std::vector<History> histories;
    std::int64_t end = 0;
};

NaiveResult naiveRead(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tok;
    for (std::string t; in >> t;)
        tok.push_back(t);

    NaiveResult r;
    std::vector<std::string> scopes;
    struct Var {
        int first;
        int width;
        bool real;
    };
    std::map<std::string, Var> vars;
    __int128 femtoPerTick = 1000; // picoseconds without a timescale
    std::int64_t now = 0;
    auto skipToEnd = [&](std::size_t& i) {
        while (i < tok.size() && tok[i] != "$end")
            ++i;
    };
    auto lv = [](char c) { return c == '0' || c == '1' ? c : (c == 'z' || c == 'Z') ? 'z' : 'x'; };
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
        if (t == "$comment" || t == "$date" || t == "$version" || t == "$dumpoff" || t == "$dumpall" ||
            t == "$enddefinitions" || t == "$upscope") {
            if (t == "$upscope")
                scopes.pop_back();
            skipToEnd(i);
        } else if (t == "$timescale") {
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
            scopes.push_back(tok[i + 2]);
            skipToEnd(i);
        } else if (t == "$var") {
            std::vector<std::string> parts;
            for (++i; tok[i] != "$end"; ++i)
                parts.push_back(tok[i]);
            const bool real = parts[0] == "real";
            const int width = std::stoi(parts[1]);
            std::string name;
            for (const std::string& s : scopes)
                name += s + "\\";
            for (std::size_t p = 3; p < parts.size(); ++p)
                name += parts[p];
            if (!vars.count(parts[2]))
                vars[parts[2]] = Var{int(r.names.size()), real ? 0 : width, real};
            if (!real)
                for (int k = 0; k < width; ++k) {
                    r.names.push_back(name);
                    r.histories.emplace_back();
                }
        } else if (t == "$dumpvars" || t == "$dumpon" || t == "$end") {
        } else if (t[0] == '#') {
            now = static_cast<std::int64_t>(std::stoll(t.substr(1)) * femtoPerTick / 1000000);
            r.end = now;
        } else if (t[0] == 'b' || t[0] == 'B') {
            set(tok[i + 1], t.substr(1));
            ++i;
        } else if (t[0] == 'r' || t[0] == 'R') {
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

std::vector<History> storeHistories(const SharedMemControlHandle& block) {
    std::vector<History> h(block.SignalLabelArray.size());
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
    ASSERT_EQ(device.block.SignalLabelArray.size(), naive.names.size());
    for (std::size_t i = 0; i < naive.names.size(); ++i) {
        EXPECT_EQ(device.block.SignalLabelArray[i]->Name, naive.names[i]);
        EXPECT_EQ(device.block.SignalLabelArray[i]->Source, int(i));
    }
    const auto histories = storeHistories(device.block);
    for (std::size_t i = 0; i < naive.histories.size(); ++i)
        EXPECT_EQ(histories[i], naive.histories[i]) << "signal " << i;
    EXPECT_EQ(device.store().EndTime, naive.end);
    EXPECT_FALSE(device.app.lastImportReport().failed());
}

} // namespace

TEST(VcdOracle, WellFormedFixturesReadAsTheNaiveReaderReadsThem) {
    for (const char* name : {"scopes", "levels", "vectors", "dumps", "timescale_fs", "timescale_10us", "crlf",
                             "no_newline_value", "unknown_type", "reals"}) {
        SCOPED_TRACE(name);
        expectSameAsNaive(readFile(dataPath(std::string(name) + ".vcd")));
    }
}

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
