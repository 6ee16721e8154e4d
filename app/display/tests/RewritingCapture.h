#pragma once
// A seeded random capture that writes levels again, with the answers worked out by replaying it.
#include "LevelsWrittenAgainStore.h"

#include "kit/SignalLabel.h"
#include "store/ValueChangeStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace corvanta::test {

// A seeded random capture that writes levels again more often than it changes them: sources 0..4
// (0..2 the members of a bus, m0 at the value's first place), each record writing a few of them,
// now and then one twice; source 3 has no value before record 5. With the answers worked out by
// replaying the records in order: which records change a set of sources.
class RewritingCapture {
public:
    static constexpr int Sources = 5;

    explicit RewritingCapture(unsigned seed) : m_store(std::make_unique<ValueChangeStore>()), m_members(3) {
        makeOneBitBus(m_bus, m_members, m_labels);
        for (int source = 3; source < Sources; ++source) {
            m_plain.push_back(std::make_unique<SignalLabel>());
            m_plain.back()->Source = source;
            m_plain.back()->Type = 1;
            m_labels.push_back(m_plain.back().get());
        }

        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
        ValueChangeStore& s = *m_store;
        s.clearCounters();
        std::vector<char> level(Sources, '0');
        std::int64_t time = 0;
        for (int r = 0; r < 200; ++r) {
            EXPECT_TRUE(s.appendTime(time));
            time += 1 + static_cast<std::int64_t>(random() % 7);
            for (int source = 0; source < Sources; ++source) {
                if ((source == 3 && r < 5) || (r > 0 && !chance(40)))
                    continue;
                if (chance(25))
                    level[source] = "01x"[random() % 3];
                EXPECT_TRUE(s.appendValue(source, static_cast<std::uint8_t>(level[source])));
                if (chance(5)) { // the same source again in the record, another level first
                    EXPECT_TRUE(s.appendValue(source, '1'));
                    EXPECT_TRUE(s.appendValue(source, static_cast<std::uint8_t>(level[source])));
                }
            }
        }
        s.ChangeTime[s.TimeCount] = time;
        s.EndTime = time;
    }

    const ValueChangeStore& store() const { return *m_store; }
    const std::vector<SignalLabel*>& labels() const { return m_labels; }
    const SignalLabel& bus() const { return m_bus; }
    const SignalLabel& plain(int source) const { return *m_plain[static_cast<std::size_t>(source - 3)]; }

    // Each label (the bus, then the plain signals) with its first source and, per time record,
    // whether the record changes the label (changes() of its sources).
    struct Checked {
        const SignalLabel* label;
        int source;
        std::vector<bool> changes;
    };
    std::vector<Checked> checked() const {
        return {{&m_bus, 0, changes({0, 1, 2})}, {&plain(3), 3, changes({3})}, {&plain(4), 4, changes({4})}};
    }

    // Per time record: whether it changes one of the sources, replaying the records from the
    // first: a value changes its source when it differs from the level the source had (none
    // before its first value).
    std::vector<bool> changes(const std::vector<int>& sources) const {
        const ValueChangeStore& s = *m_store;
        std::vector<int> level(Sources, -1);
        std::vector<bool> out(static_cast<std::size_t>(s.TimeCount), false);
        for (std::int64_t r = 0; r < s.TimeCount; ++r)
            for (std::int64_t v = s.FirstValueIndex[r]; v < s.FirstValueIndex[r + 1]; ++v) {
                const int source = s.ValueSourceId[v];
                if (level[source] != s.ValueLevel[v] &&
                    std::find(sources.begin(), sources.end(), source) != sources.end())
                    out[static_cast<std::size_t>(r)] = true;
                level[source] = s.ValueLevel[v];
            }
        return out;
    }

private:
    std::unique_ptr<ValueChangeStore> m_store;
    SignalLabel m_bus;
    std::vector<SignalLabel> m_members;
    std::vector<std::unique_ptr<SignalLabel>> m_plain;
    std::vector<SignalLabel*> m_labels;
};

} // namespace corvanta::test
