#include "SourceTable.h"

#include "RowPainter.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <map>

namespace corvanta {

SourceTable::SourceTable(const std::vector<SignalLabel*>& labels, int row) {
    std::map<std::int32_t, std::vector<SignalLabel*>> bySource;
    for (SignalLabel* label : labels)
        if (label && !label->IsBus)
            bySource[label->Source].push_back(label);

    for (const auto& [source, list] : bySource) {
        m_sources.push_back(source);
        for (SignalLabel* label : list) {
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
    std::uint32_t at = 0;
    for (const auto& [source, list] : bySource) {
        const Slot s{at, at + static_cast<std::uint32_t>(list.size())};
        at = s.end;
        if (m_dense)
            m_slots[static_cast<std::size_t>(static_cast<std::int64_t>(source) - m_minSource)] = s;
        else
            m_sparse.emplace(source, s);
    }
}

} // namespace corvanta
