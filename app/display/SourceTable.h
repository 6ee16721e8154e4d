#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SignalLabel;

namespace corvanta {

class RowPainter;

// The labels that receive each source's value changes, built once per render from a device's
// label list: for a source, every label that is not a bus and carries it, in list order (what the
// device manager's Get_Same_Refence_Source_Size / GetNextPtr_From_Same_Refence give one change at a
// time). Each entry also names the bus the label writes its bit into (a bus member shown at the
// tree's last paint) and the painters of both.
class SourceTable {
public:
    struct Entry {
        SignalLabel* label = nullptr;
        SignalLabel* bus = nullptr; // set when the label is a shown bus member with a bus
        const RowPainter* busPainter = nullptr;
        bool onScreen = false;    // the label's row is on screen in the pane row
        bool busOnScreen = false; // the bus's row is
        char* busBit = nullptr;   // the label's place in the bus's value text; null when it has none
        bool logicBus = false;    // the bus is a logic bus (its quiet steps are BusRowPainter::quietStep)
    };
    struct Slot {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t ordinal = 0; // the source's place in sources()
    };

    // For the labels' rows in pane row `row` (their on-screen flags do not change while the
    // device's Free mutex is held, as during a render). The bus texts must have their final length
    // (the labels are prepared): the entries point into them.
    SourceTable(const std::vector<SignalLabel*>& labels, int row);

    // The entries of a source; an empty range for a source no label carries.
    struct Range {
        const Entry* first = nullptr;
        const Entry* last = nullptr;
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
        bool empty() const { return first == last; }
    };
    Range find(std::int32_t source) const {
        const Slot* s = slotOf(source);
        return s ? Range{m_entries.data() + s->begin, m_entries.data() + s->end} : Range{};
    }
    // The source's place in sources(), or -1 for a source no label carries.
    std::int64_t ordinal(std::int32_t source) const {
        const Slot* s = slotOf(source);
        return s && s->begin != s->end ? static_cast<std::int64_t>(s->ordinal) : -1;
    }

    // The distinct sources that have labels.
    const std::vector<std::int32_t>& sources() const { return m_sources; }

    // The table as arrays, for a scan over many value records: when dense(), the entries of a
    // source are entries()[slots()[source - minSource()]] for a source inside the slots.
    bool dense() const { return m_dense; }
    const Slot* slots() const { return m_slots.data(); }
    std::size_t slotCount() const { return m_slots.size(); }
    std::int64_t minSource() const { return m_minSource; }
    const Entry* entries() const { return m_entries.data(); }

private:
    static Entry entryFor(SignalLabel& label, int row);
    const Slot* slotOf(std::int32_t source) const {
        if (m_dense) {
            const std::int64_t i = static_cast<std::int64_t>(source) - m_minSource;
            if (i < 0 || i >= static_cast<std::int64_t>(m_slots.size()))
                return nullptr;
            return &m_slots[static_cast<std::size_t>(i)];
        }
        const auto it = m_sparse.find(source);
        return it == m_sparse.end() ? nullptr : &it->second;
    }

    std::vector<Entry> m_entries; // grouped by source
    std::vector<std::int32_t> m_sources;
    bool m_dense = true;
    std::int64_t m_minSource = 0;
    std::vector<Slot> m_slots;
    std::unordered_map<std::int32_t, Slot> m_sparse;
};

} // namespace corvanta
