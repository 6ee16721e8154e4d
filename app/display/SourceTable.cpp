#include "SourceTable.h"

#include "RowPainter.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace corvanta {

void SourceTable::build(const std::vector<SignalLabel*>& labels, int row, bool useFacts) {
    if (useFacts && m_factsRow == row)
        takeFacts();
    else
        readLabels(labels, row);
    group(row);
}

void SourceTable::readLabels(const std::vector<SignalLabel*>& labels, int row) {
    m_facts.clear();
    m_shown.clear();
    m_factsRow = row;
    for (SignalLabel* label : labels) {
        if (!label)
            continue;
        m_facts.push_back(factsOf(*label, row));
        if (m_facts.back().onScreen)
            m_shown.push_back(label);
    }
}

void SourceTable::takeFacts() {
    // A label the tree holds twice was met twice: it keeps its first facts, as a label once in the
    // list has one entry.
    m_seen.clear();
    for (const LabelFacts& f : m_facts)
        m_seen.push_back(f.label);
    std::sort(m_seen.begin(), m_seen.end());
    if (std::adjacent_find(m_seen.begin(), m_seen.end()) != m_seen.end()) {
        std::unordered_set<const SignalLabel*> met;
        std::erase_if(m_facts, [&](const LabelFacts& f) { return !met.insert(f.label).second; });
    }
    m_shown.clear();
    for (const LabelFacts& f : m_facts)
        if (f.onScreen)
            m_shown.push_back(f.label);
}

// Writes each field in place (a whole entry built aside and copied costs a stalled store each),
// defined inline so that group() calls it directly, not through the library's symbol table.
inline void SourceTable::fillEntry(Entry& e, const LabelFacts& f, SignalLabel*& lastBus,
                                   std::uint32_t& lastOrdinal) const {
    e.label = f.label;
    e.onScreen = f.onScreen;
    e.bus = f.bus;
    if (!f.bus) {
        e.busPainter = nullptr;
        e.busBit = nullptr;
        e.busOrdinal = 0;
        e.busOnScreen = false;
        e.logicBus = false;
        return;
    }
    if (f.bus != lastBus) {
        lastBus = f.bus;
        lastOrdinal =
            static_cast<std::uint32_t>(std::lower_bound(m_buses.begin(), m_buses.end(), f.bus) - m_buses.begin());
    }
    const BusFacts& b = m_busFacts[lastOrdinal];
    e.busPainter = b.painter;
    e.busOnScreen = b.onScreen;
    e.logicBus = b.logic;
    e.busOrdinal = lastOrdinal;
    // A member without a place (-1) or beyond the text writes nothing.
    e.busBit = f.bitIndex >= 0 && static_cast<std::size_t>(f.bitIndex) < b.length ? b.text + f.bitIndex : nullptr;
}

void SourceTable::group(int row) {
    m_sources.clear();
    m_slots.clear();
    m_sparse.clear();
    m_dense = true;
    m_minSource = 0;

    // One pass over the facts: the source range, and the distinct buses the members write into
    // (members of a bus mostly follow one another), each bus then read once.
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    std::size_t carried = 0;
    m_buses.clear();
    SignalLabel* lastBus = nullptr;
    for (const LabelFacts& f : m_facts) {
        if (f.isBus)
            continue;
        lowest = std::min<std::int64_t>(lowest, f.source);
        highest = std::max<std::int64_t>(highest, f.source);
        ++carried;
        if (f.bus && f.bus != lastBus)
            m_buses.push_back(lastBus = f.bus);
    }
    std::sort(m_buses.begin(), m_buses.end());
    m_buses.erase(std::unique(m_buses.begin(), m_buses.end()), m_buses.end());
    m_busFacts.resize(m_buses.size());
    for (std::size_t i = 0; i < m_buses.size(); ++i) {
        SignalLabel& bus = *m_buses[i];
        BusFacts& b = m_busFacts[i];
        b.painter = &RowPainter::forLabel(bus);
        b.onScreen = bus.OnScreen[row] != 0;
        b.logic = bus.Type != 2;
        b.text = bus.BusValueText.data();
        b.length = bus.BusValueText.size();
    }

    // The labels grouped by source, each group in list order. Sources are small numbers for the
    // instruments and for a file device's own numbering: a counting sort over the source range
    // then groups them in two passes. A device whose sources spread wide gets a hash map and one
    // sort of (source, place) pairs instead.
    if (carried == 0)
        return;
    m_minSource = lowest;
    const std::int64_t span = highest - lowest + 1;
    m_dense = span <= (std::int64_t{1} << 20);
    m_entries.resize(carried); // every entry is written below: entries kept from the render before are not cleared
    lastBus = nullptr;
    std::uint32_t lastOrdinal = 0;

    if (m_dense) {
        m_slots.assign(static_cast<std::size_t>(span), Slot{});
        for (const LabelFacts& f : m_facts)
            if (!f.isBus)
                ++m_slots[static_cast<std::size_t>(f.source - lowest)].end;
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            Slot& slot = m_slots[i];
            if (slot.end == 0)
                continue;
            const std::uint32_t n = slot.end;
            slot.begin = slot.end = at;
            slot.ordinal = static_cast<std::uint32_t>(m_sources.size());
            m_sources.push_back(static_cast<std::int32_t>(lowest + static_cast<std::int64_t>(i)));
            at += n;
        }
        for (const LabelFacts& f : m_facts)
            if (!f.isBus)
                fillEntry(m_entries[m_slots[static_cast<std::size_t>(f.source - lowest)].end++], f, lastBus,
                          lastOrdinal);
        return;
    }

    m_bySource.clear();
    m_bySource.reserve(carried);
    for (std::size_t i = 0; i < m_facts.size(); ++i)
        if (!m_facts[i].isBus)
            m_bySource.emplace_back(m_facts[i].source, static_cast<std::uint32_t>(i));
    std::sort(m_bySource.begin(), m_bySource.end());
    for (std::uint32_t begin = 0; begin < m_bySource.size();) {
        std::uint32_t end = begin;
        while (end < m_bySource.size() && m_bySource[end].first == m_bySource[begin].first) {
            fillEntry(m_entries[end], m_facts[m_bySource[end].second], lastBus, lastOrdinal);
            ++end;
        }
        const std::int32_t source = m_bySource[begin].first;
        m_sparse.emplace(source, Slot{begin, end, static_cast<std::uint32_t>(m_sources.size())});
        m_sources.push_back(source);
        begin = end;
    }
}

} // namespace corvanta
