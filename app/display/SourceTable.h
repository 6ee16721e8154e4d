#pragma once
#include "kit/SignalLabel.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace corvanta {

class RowPainter;

// The labels that receive each source's value changes, built for every render: for a source, every
// label that is not a bus and carries it (what the device manager's Get_Same_Refence_Source_Size /
// GetNextPtr_From_Same_Refence give one change at a time). Each entry also names the bus the label
// writes its bit into (a bus member shown at the tree's last paint) and the painters of both.
//
// A device has labels by the hundred thousand, each a large record, and a pane shows a few dozen.
// The table is built either from a device's whole label list, or from the facts the pane's
// preparation kept of the labels it made ready for a drawing (those of the tree's items on screen,
// with the members of the buses on screen): then only those labels follow the changes, and the
// others keep their render state. A table keeps its arrays from one render to the next.
class SourceTable {
public:
    // What a render needs of one label.
    struct LabelFacts {
        SignalLabel* label = nullptr;
        SignalLabel* bus = nullptr; // the bus the label writes its bit into: a shown bus member with a bus
        std::int32_t source = -1;
        std::int32_t bitIndex = -1;
        bool isBus = false;
        bool onScreen = false; // the label's row is on screen in the pane row
    };
    // The facts of a label as it is now (its bus membership prepared).
    static LabelFacts factsOf(SignalLabel& label, int row) {
        LabelFacts f;
        f.label = &label;
        f.source = label.Source;
        f.bitIndex = label.BitIndex;
        f.isBus = label.IsBus != 0;
        f.onScreen = label.OnScreen[row] != 0;
        if (label.IsBusMember && label.CreatedFlag && label.pBus && label.pBus != &label)
            f.bus = label.pBus;
        return f;
    }

    struct Entry {
        SignalLabel* label = nullptr;
        SignalLabel* bus = nullptr; // set when the label is a shown bus member with a bus
        const RowPainter* busPainter = nullptr;
        char* busBit = nullptr;       // the label's place in the bus's value text; null when it has none
        std::uint32_t busOrdinal = 0; // the bus's place among the table's distinct buses (busCount())
        bool onScreen = false;        // the label's row is on screen in the pane row
        bool busOnScreen = false;     // the bus's row is
        bool logicBus = false;        // the bus is a logic bus (its quiet steps are BusRowPainter::quietStep)
    };
    struct Slot {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        std::uint32_t ordinal = 0; // the source's place in sources()
    };

    SourceTable() = default;
    // The table of the labels' rows in pane row `row`, read from the labels.
    SourceTable(const std::vector<SignalLabel*>& labels, int row) { build(labels, row, false); }

    // Facts gathered by the preparation of a drawing for pane row `row`: start, then add the facts
    // of each label made ready, after its bus membership is prepared. A bus and its members come
    // together: the members write their bits into the bus's text.
    void startFacts(int row) {
        m_facts.clear();
        m_factsRow = row;
    }
    void addFacts(const LabelFacts& facts) { m_facts.push_back(facts); }

    // Builds the table for the labels' rows in pane row `row`. With `useFacts`, from the facts
    // added since startFacts when they are of that row, which the caller vouches are unchanged
    // since; otherwise from every label of `labels`. The caller holds the device's Free mutex: the
    // on-screen flags do not change meanwhile. The bus texts must have their final length (the
    // labels are prepared): the entries point into them.
    void build(const std::vector<SignalLabel*>& labels, int row, bool useFacts);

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
    // How many distinct buses the entries write into.
    std::size_t busCount() const { return m_buses.size(); }
    // The labels (buses too) whose rows are on screen in the pane row: in list order, or in the
    // order the preparation met them when built from its facts.
    const std::vector<SignalLabel*>& shown() const { return m_shown; }

    // The table as arrays, for a scan over many value records: when dense(), the entries of a
    // source are entries()[slots()[source - minSource()]] for a source inside the slots.
    bool dense() const { return m_dense; }
    const Slot* slots() const { return m_slots.data(); }
    std::size_t slotCount() const { return m_slots.size(); }
    std::int64_t minSource() const { return m_minSource; }
    const Entry* entries() const { return m_entries.data(); }

private:
    struct BusFacts {
        const RowPainter* painter = nullptr;
        char* text = nullptr;
        std::size_t length = 0;
        bool onScreen = false;
        bool logic = false;
    };

    void readLabels(const std::vector<SignalLabel*>& labels, int row);
    void takeFacts();
    void group(int row);
    void fillEntry(Entry& entry, const LabelFacts& facts, SignalLabel*& lastBus, std::uint32_t& lastOrdinal) const;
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

    std::vector<LabelFacts> m_facts; // of the labels the table is built from, each once
    int m_factsRow = -1;
    std::vector<SignalLabel*> m_shown;
    std::vector<const SignalLabel*> m_seen;                         // scratch of takeFacts
    std::vector<std::pair<std::int32_t, std::uint32_t>> m_bySource; // scratch of a sparse table
    std::vector<SignalLabel*> m_buses;                              // distinct, sorted
    std::vector<BusFacts> m_busFacts;                               // of m_buses
    std::vector<Entry> m_entries;                                   // grouped by source
    std::vector<std::int32_t> m_sources;
    bool m_dense = true;
    std::int64_t m_minSource = 0;
    std::vector<Slot> m_slots;
    std::unordered_map<std::int32_t, Slot> m_sparse;
};

} // namespace corvanta
