#include "SourceTable.h"

#include "RowPainter.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace corvanta {

SourceTable::SourceTable(const std::vector<SignalLabel*>& labels, int row) {
    // The labels grouped by source, each group in list order. Sources are small numbers for the
    // instruments and for a file device's own numbering: a counting sort over the source range
    // then groups them in two passes. A device whose sources spread wide gets a hash map and one
    // sort of (source, place) pairs instead.
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    std::size_t carried = 0;
    for (const SignalLabel* label : labels) {
        if (!label || label->IsBus)
            continue;
        lowest = std::min<std::int64_t>(lowest, label->Source);
        highest = std::max<std::int64_t>(highest, label->Source);
        ++carried;
    }
    if (carried == 0)
        return;
    m_minSource = lowest;
    const std::int64_t span = highest - lowest + 1;
    m_dense = span <= (std::int64_t{1} << 20);
    m_entries.resize(carried);

    if (m_dense) {
        m_slots.assign(static_cast<std::size_t>(span), Slot{});
        for (const SignalLabel* label : labels)
            if (label && !label->IsBus)
                ++m_slots[static_cast<std::size_t>(label->Source - lowest)].end;
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            Slot& slot = m_slots[i];
            if (slot.end == 0)
                continue;
            const std::uint32_t count = slot.end;
            slot.begin = slot.end = at;
            slot.ordinal = static_cast<std::uint32_t>(m_sources.size());
            m_sources.push_back(static_cast<std::int32_t>(lowest + static_cast<std::int64_t>(i)));
            at += count;
        }
        for (SignalLabel* label : labels)
            if (label && !label->IsBus)
                m_entries[m_slots[static_cast<std::size_t>(label->Source - lowest)].end++] = entryFor(*label, row);
        return;
    }

    std::vector<std::pair<std::int32_t, std::uint32_t>> bySource;
    bySource.reserve(carried);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] && !labels[i]->IsBus)
            bySource.emplace_back(labels[i]->Source, static_cast<std::uint32_t>(i));
    std::sort(bySource.begin(), bySource.end());
    for (std::uint32_t begin = 0; begin < bySource.size();) {
        std::uint32_t end = begin;
        while (end < bySource.size() && bySource[end].first == bySource[begin].first) {
            m_entries[end] = entryFor(*labels[bySource[end].second], row);
            ++end;
        }
        const std::int32_t source = bySource[begin].first;
        m_sparse.emplace(source, Slot{begin, end, static_cast<std::uint32_t>(m_sources.size())});
        m_sources.push_back(source);
        begin = end;
    }
}

SourceTable::Entry SourceTable::entryFor(SignalLabel& label, int row) {
    Entry e;
    e.label = &label;
    e.onScreen = label.OnScreen[row] != 0;
    if (label.IsBusMember && label.CreatedFlag && label.pBus && label.pBus != &label) {
        e.bus = label.pBus;
        e.busPainter = &RowPainter::forLabel(*label.pBus);
        e.busOnScreen = label.pBus->OnScreen[row] != 0;
        e.logicBus = label.pBus->Type != 2;
        std::string& text = label.pBus->BusValueText;
        // A member without a place (-1) or beyond the text writes nothing.
        if (label.BitIndex >= 0 && static_cast<std::size_t>(label.BitIndex) < text.size())
            e.busBit = &text[static_cast<std::size_t>(label.BitIndex)];
    }
    return e;
}

} // namespace corvanta
