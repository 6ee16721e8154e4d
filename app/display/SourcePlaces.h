#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvanta {

// A set of source ids numbered 0..size()-1 in id order (a source given twice has one place): a
// signal's source, or the sources of a bus's members. Looked up once per value record a walk over
// the store meets, so the ids map through a table over their range when they lie close together,
// as a device's do, and through a search of the sorted ids otherwise.
class SourcePlaces {
public:
    explicit SourcePlaces(std::vector<std::int32_t> sources) : m_sources(std::move(sources)) {
        if (!std::is_sorted(m_sources.begin(), m_sources.end())) // a device's labels mostly come in order
            std::sort(m_sources.begin(), m_sources.end());
        m_sources.erase(std::unique(m_sources.begin(), m_sources.end()), m_sources.end());
        if (m_sources.empty())
            return;
        const std::int64_t range = static_cast<std::int64_t>(m_sources.back()) - m_sources.front() + 1;
        if (range > 4 * static_cast<std::int64_t>(m_sources.size()) + 1024)
            return;
        m_min = m_sources.front();
        m_table.assign(static_cast<std::size_t>(range), -1);
        for (std::size_t p = 0; p < m_sources.size(); ++p)
            m_table[static_cast<std::size_t>(m_sources[p] - m_min)] = static_cast<std::int32_t>(p);
    }

    std::size_t size() const { return m_sources.size(); }
    const std::vector<std::int32_t>& sources() const { return m_sources; }

    // The source's place, or -1 for a source outside the set.
    std::int64_t operator()(std::int32_t source) const {
        if (!m_table.empty()) {
            const std::uint64_t i = static_cast<std::uint64_t>(static_cast<std::int64_t>(source) - m_min);
            return i < m_table.size() ? m_table[static_cast<std::size_t>(i)] : -1;
        }
        const auto it = std::lower_bound(m_sources.begin(), m_sources.end(), source);
        return it != m_sources.end() && *it == source ? it - m_sources.begin() : -1;
    }

private:
    std::vector<std::int32_t> m_sources; // sorted, distinct
    std::int64_t m_min = 0;
    std::vector<std::int32_t> m_table; // by id - m_min; empty when the ids lie far apart
};

} // namespace corvanta
