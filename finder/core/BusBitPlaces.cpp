#include "BusBitPlaces.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <cstring>

namespace corvanta::finder {

BusBitPlaces::BusBitPlaces(const std::vector<SignalLabel*>& labels, const SignalLabel* bus, Field field) {
    // The members with their places, in the labels' order.
    std::vector<std::pair<std::int32_t, int>> places;
    for (const SignalLabel* label : labels) {
        if (!label || !label->IsBusMember || label->pBus != bus)
            continue;
        ++m_width;
        if (label->IsBus)
            continue;
        const int at = field == Field::FirstBit ? label->FirstBit : label->BitIndex;
        if (field == Field::BitIndex && at == -1)
            continue; // a member without a place writes nothing and changes nothing
        places.emplace_back(label->Source, at);
    }
    if (places.empty())
        return;
    const auto [lo, hi] = std::minmax_element(places.begin(), places.end());
    m_min = lo->first;
    const std::int64_t span = static_cast<std::int64_t>(hi->first) - m_min + 1;
    const auto placeOf = [this](int at) { return at >= 0 && at < m_width ? at : NoPlace; };
    // The first member of a source is taken, never a later one of the same source.
    if (span <= (1 << 20)) {
        m_dense = true;
        m_places.assign(static_cast<std::size_t>(span), NotMember);
        for (const auto& [source, at] : places)
            if (int& slot = m_places[static_cast<std::size_t>(source - m_min)]; slot == NotMember)
                slot = placeOf(at);
    } else {
        for (const auto& [source, at] : places)
            m_sparse.emplace(source, placeOf(at)); // keeps the first
    }
}

int compareBusText(const std::string& bus, const std::string& limit, bool limitAbove) {
    if (limitAbove)
        return -1;
    return std::memcmp(bus.data(), limit.data(), std::min(bus.size(), limit.size()));
}

} // namespace corvanta::finder
