#pragma once
// A capture from a dump tool that writes levels again, stored as the file device stores a file
// (one time unit per nanosecond), with the labels of its signal g and of a bus of M one-bit
// members (100,000 for the tests):
// - g (source M): 0@0, 1@10, 1@20, 1@30, 0@40, 0@60, 1@70, 0@80; its levels are [0, 10),
//   [10, 40), [40, 70), [70, 80) and [80, 100);
// - the bus, members m0..m(M-1) (sources 0..M-1, m0 the value's first place): all 0 from 0;
//   changes at 10 (m0 to 1), 20 (m(M/2) to 1), 30 (m0 to 0), 50 (the last member to 1), 60 (m1
//   to 1) and 80 (the last member to 0); at 40 every member is written again unchanged, at 70
//   the last member alone. Its values are [0, 10), [10, 20), [20, 30), [30, 50), [50, 60),
//   [60, 80) and [80, 100).
// The capture ends at 100; its records are 0 at 0, 1 at 10, ..., 8 at 80. Header-only: the time
// bars' benchmark uses it too.
#include "kit/SignalLabel.h"
#include "store/ValueChangeStore.h"

#include <memory>
#include <vector>

namespace corvanta::test {

// A bus of one-bit members as the labels of a device hold it: member m carries source m and the
// value's place m. The bus and then its members are added to `labels`.
inline void makeOneBitBus(SignalLabel& bus, std::vector<SignalLabel>& members, std::vector<SignalLabel*>& labels) {
    bus.IsBus = 1;
    bus.Type = 1;
    bus.pBus = &bus;
    labels.push_back(&bus);
    for (std::size_t m = 0; m < members.size(); ++m) {
        SignalLabel& member = members[m];
        member.Source = static_cast<std::int32_t>(m);
        member.Type = 1;
        member.IsBusMember = 1;
        member.pBus = &bus;
        member.BitIndex = static_cast<std::int32_t>(m);
        labels.push_back(&member);
    }
}

class LevelsWrittenAgainStore {
public:
    // The tests' one, of 100,000 members, made once per test program (its labels weigh about 50 MB).
    static const LevelsWrittenAgainStore& get() {
        static const LevelsWrittenAgainStore instance(100000);
        return instance;
    }

    explicit LevelsWrittenAgainStore(int members) : m_store(std::make_unique<ValueChangeStore>()), m_members(members) {
        const int last = members - 1;
        const int gSource = members;
        m_g.Source = gSource;
        m_g.Type = 1;
        m_labels.push_back(&m_g);
        makeOneBitBus(m_bus, m_members, m_labels);

        ValueChangeStore& s = *m_store;
        s.clearCounters();
        const auto at = [this, &s](std::int64_t time) { m_ok = s.appendTime(time) && m_ok; };
        const auto value = [this, &s](int source, char level) {
            m_ok = s.appendValue(source, static_cast<std::uint8_t>(level)) && m_ok;
        };
        at(0);
        for (int m = 0; m < members; ++m)
            value(m, '0');
        value(gSource, '0');
        at(10);
        value(0, '1');
        value(gSource, '1');
        at(20);
        value(gSource, '1');
        value(members / 2, '1');
        at(30);
        value(0, '0');
        value(gSource, '1');
        at(40);
        value(gSource, '0');
        for (int m = 0; m < members; ++m)
            value(m, m == members / 2 ? '1' : '0');
        at(50);
        value(last, '1');
        at(60);
        value(gSource, '0');
        value(1, '1');
        at(70);
        value(last, '1');
        value(gSource, '1');
        at(80);
        value(gSource, '0');
        value(last, '0');
        s.ChangeTime[s.TimeCount] = 100;
        s.EndTime = 100;
    }

    // Every record and value fitted the store.
    bool ok() const { return m_ok; }
    const ValueChangeStore& store() const { return *m_store; }
    const std::vector<SignalLabel*>& labels() const { return m_labels; }
    const SignalLabel& g() const { return m_g; }
    const SignalLabel& bus() const { return m_bus; }

private:
    std::unique_ptr<ValueChangeStore> m_store;
    SignalLabel m_g;
    SignalLabel m_bus;
    std::vector<SignalLabel> m_members;
    std::vector<SignalLabel*> m_labels;
    bool m_ok = true;
};

} // namespace corvanta::test
