#include "EdgeSnap.h"

#include "StoreSpan.h"
#include "ViewScale.h"

#include "kit/SignalLabel.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace corvanta {
namespace {

// The sources whose changes change the label: its own, or for a bus those of its members.
std::unordered_set<std::int32_t> sourcesOf(const std::vector<SignalLabel*>& labels, const SignalLabel& label) {
    std::unordered_set<std::int32_t> sources;
    if (!label.IsBus) {
        sources.insert(label.Source);
        return sources;
    }
    for (const SignalLabel* l : labels)
        if (l && !l->IsBus && l->IsBusMember && l->pBus == &label)
            sources.insert(l->Source);
    return sources;
}

bool recordChanges(const ValueChangeStore& s, std::int64_t r, const std::unordered_set<std::int32_t>& sources) {
    const ValueSpan span = valuesOf(s, r);
    for (std::int64_t v = span.first; v < span.last; ++v)
        if (sources.count(s.ValueSourceId[v]))
            return true;
    return false;
}

} // namespace

bool FindNeighbourChange(const ValueChangeStore& s, const std::vector<SignalLabel*>& labels, bool forward,
                         std::int64_t index, const SignalLabel& label, std::int64_t& time) {
    const std::int64_t n = s.readableTimeCount();
    const std::unordered_set<std::int32_t> sources = sourcesOf(labels, label);
    if (forward) {
        for (std::int64_t r = std::max<std::int64_t>(index, 0); r < n; ++r)
            if (recordChanges(s, r, sources)) {
                time = s.ChangeTime[r];
                return true;
            }
        if (label.IsBus)
            return false;
        time = s.ChangeTime[n]; // the capture's end
        return true;
    }
    for (std::int64_t r = std::min(index, n - 1); r >= 0; --r)
        if (recordChanges(s, r, sources)) {
            time = s.ChangeTime[r];
            return true;
        }
    return false;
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
