#include "EdgeSnap.h"

#include "HeldLevels.h"
#include "SourcePlaces.h"
#include "ViewScale.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <cstdlib>

namespace corvanta {
namespace {

// The sources whose changes change the label: its own, or for a bus those of its members.
SourcePlaces sourcesOf(const std::vector<SignalLabel*>& labels, const SignalLabel& label) {
    std::vector<std::int32_t> sources;
    if (!label.IsBus) {
        sources.push_back(label.Source);
    } else {
        sources.reserve(labels.size());
        for (const SignalLabel* l : labels)
            if (l && !l->IsBus && l->IsBusMember && l->pBus == &label)
                sources.push_back(l->Source);
    }
    return SourcePlaces(std::move(sources));
}

} // namespace

bool FindNeighbourChange(const ValueChangeStore& s, const std::vector<SignalLabel*>& labels, bool forward,
                         std::int64_t index, const SignalLabel& label, std::int64_t& time) {
    const std::int64_t n = s.readableTimeCount();
    const SourcePlaces places = sourcesOf(labels, label);
    HeldLevels held(places.size());
    if (forward) {
        // The levels held just before the index, then the first record that leaves one of them.
        const std::int64_t from = std::max<std::int64_t>(index, 0);
        held.walkBack(s, from - 1, places, HeldLevels::Depth::Level);
        const std::int64_t r = firstChange(s, from, n, places, held.levels());
        if (r < n) {
            time = s.ChangeTime[r];
            return true;
        }
        if (label.IsBus)
            return false;
        time = s.ChangeTime[n]; // the capture's end
        return true;
    }
    // The last change at or before the index is the latest record that began one of the levels
    // held there.
    held.walkBack(s, std::min(index, n - 1), places, HeldLevels::Depth::Began);
    return held.latestBegan(time);
}

bool FindSnapEdge(const ValueChangeStore& s, const std::vector<SignalLabel*>& labels, const SignalLabel& label,
                  const ViewScale& scale, int pointerX, bool forward, int tolerance, EdgeSnap& edge) {
    const std::int64_t n = s.readableTimeCount();
    if (n <= 0)
        return false;
    const std::int64_t pointer = saturatingAdd(scale.StartPosition, scale.spanOfUnits(pointerX));
    const std::int64_t paneEnd = saturatingAdd(scale.StartPosition, scale.PageSpan);
    const std::int64_t* first = s.ChangeTime;
    const std::int64_t* last = s.ChangeTime + n;
    std::int64_t r = 0;
    if (forward) {
        r = std::upper_bound(first, last, pointer) - first;
        if (r >= n)
            return false;
    } else {
        r = (std::upper_bound(first, last, pointer) - first) - 1;
        if (r < 0)
            return false;
    }
    if (s.ChangeTime[r] < scale.StartPosition || s.ChangeTime[r] > paneEnd)
        return false;
    std::int64_t time = 0;
    if (!FindNeighbourChange(s, labels, forward, r, label, time))
        return false;
    const int x = scale.positionToX(time);
    if (std::abs(static_cast<long long>(x) - pointerX) > tolerance)
        return false;
    edge.position = time;
    edge.x = x;
    return true;
}

} // namespace corvanta
