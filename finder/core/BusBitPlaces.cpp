#include "BusBitPlaces.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <cstring>

namespace corvanta::finder {

BusBitPlaces::BusBitPlaces(const std::vector<SignalLabel*>& labels, const SignalLabel* bus, int width, Field field) {
    std::vector<std::pair<std::int32_t, int>> places;
    std::vector<std::int32_t> seen;
    for (const SignalLabel* label : labels) {
        if (!label || label->IsBus || !label->IsBusMember || label->pBus != bus)
            continue;
        const std::int32_t source = label->Source;
        if (std::find(seen.begin(), seen.end(), source) != seen.end())
            continue; // a later member of the same source is never taken
        const int at = field == Field::FirstBit ? label->FirstBit : label->BitIndex;
        if (field == Field::BitIndex && at == -1)
            continue; // a member without a place writes nothing and changes nothing
        seen.push_back(source);
        places.emplace_back(source, at >= 0 && at < width ? at : NoPlace);
    }
    if (places.empty())
        return;
    const auto [lo, hi] = std::minmax_element(places.begin(), places.end());
    m_min = lo->first;
    const std::int64_t span = static_cast<std::int64_t>(hi->first) - m_min + 1;
    if (span <= (1 << 20)) {
        m_dense = true;
        m_places.assign(static_cast<std::size_t>(span), NotMember);
        for (const auto& [source, place] : places)
            m_places[static_cast<std::size_t>(source - m_min)] = place;
    } else {
        for (const auto& [source, place] : places)
            m_sparse.emplace(source, place);
    }
}

int compareBusText(const std::string& bus, const std::string& limit, bool limitAbove) {
    if (limitAbove)
        return -1;
    return std::memcmp(bus.data(), limit.data(), std::min(bus.size(), limit.size()));
}

} // namespace corvanta::finder
