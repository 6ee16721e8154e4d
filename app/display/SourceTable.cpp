#include "SourceTable.h"

#include "RowPainter.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <utility>

namespace corvanta {

SourceTable::SourceTable(const std::vector<SignalLabel*>& labels, int row) {
    // The labels grouped by source, each group in list order: one sort of (source, place) pairs.
    std::vector<std::pair<std::int32_t, std::uint32_t>> bySource;
    bySource.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] && !labels[i]->IsBus)
            bySource.emplace_back(labels[i]->Source, static_cast<std::uint32_t>(i));
    std::sort(bySource.begin(), bySource.end());

    m_entries.reserve(bySource.size());
    for (const auto& [source, place] : bySource) {
        if (m_sources.empty() || m_sources.back() != source)
            m_sources.push_back(source);
        SignalLabel* label = labels[place];
        Entry e;
        e.label = label;
        e.onScreen = label->OnScreen[row] != 0;
        if (label->IsBusMember && label->CreatedFlag && label->pBus && label->pBus != label) {
            e.bus = label->pBus;
            e.busPainter = &RowPainter::forLabel(*label->pBus);
            e.busOnScreen = label->pBus->OnScreen[row] != 0;
            e.logicBus = label->pBus->Type != 2;
            std::string& text = label->pBus->BusValueText;
            // A member without a place (-1) or beyond the text writes nothing.
            if (label->BitIndex >= 0 && static_cast<std::size_t>(label->BitIndex) < text.size())
                e.busBit = &text[static_cast<std::size_t>(label->BitIndex)];
        }
        m_entries.push_back(e);
    }

    // Sources are small numbers for the instruments; a file device may use any. A table indexed
    // by source when the range is small, a hash map otherwise.
    if (!m_sources.empty()) {
        m_minSource = m_sources.front();
        const std::int64_t span = static_cast<std::int64_t>(m_sources.back()) - m_minSource + 1;
        m_dense = span <= (std::int64_t{1} << 20);
        if (m_dense)
            m_slots.assign(static_cast<std::size_t>(span), Slot{});
    }
    for (std::uint32_t begin = 0; begin < bySource.size();) {
        std::uint32_t end = begin;
        while (end < bySource.size() && bySource[end].first == bySource[begin].first)
            ++end;
        const Slot s{begin, end};
        const std::int32_t source = bySource[begin].first;
        if (m_dense)
            m_slots[static_cast<std::size_t>(static_cast<std::int64_t>(source) - m_minSource)] = s;
        else
            m_sparse.emplace(source, s);
        begin = end;
    }
}

} // namespace corvanta
