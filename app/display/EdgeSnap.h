#pragma once
#include <cstdint>
#include <vector>

struct SignalLabel;
struct ValueChangeStore;
struct ViewScale;

namespace corvanta {

// The time of the label's next (forward) or previous change, searched from time record `index`
// of the store: the first record at or after the index (forward), or the last at or before it
// (backward), that carries a change of the label. For a plain signal that is a value record of
// its source; for a bus, a value record of a source that one of the bus's members carries (a
// label of `labels`, the device's list, with IsBusMember set and the bus as pBus); in both cases
// only a value that writes a level other than the one the source holds just before it
// (writesChange: a source's first value is a change, a level written again is none). A plain signal
// without a further change gives the capture's end (ChangeTime[TimeCount]); a bus without one, and
// every backward search that finds nothing, gives no result (false).
bool FindNeighbourChange(const ValueChangeStore& store, const std::vector<SignalLabel*>& labels, bool forward,
                         std::int64_t index, const SignalLabel& label, std::int64_t& time);

// The edge a dragged time bar snaps to. The search starts at the time record next to the pointer's
// position in the pane (forward: the first record after it; backward: the last at or before it,
// the last record when the pointer lies after all), which must lie inside the pane, and takes the
// label's neighbouring change from there. The edge counts when its x lies within `tolerance` view
// units of the pointer's. The caller holds the device's Free mutex.
struct EdgeSnap {
    std::int64_t position = 0; // the edge's time
    int x = 0;                 // its x in the pane (view units)
};
bool FindSnapEdge(const ValueChangeStore& store, const std::vector<SignalLabel*>& labels, const SignalLabel& label,
                  const ViewScale& scale, int pointerX, bool forward, int tolerance, EdgeSnap& edge);

} // namespace corvanta
