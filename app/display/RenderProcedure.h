#pragma once
#include <cstdint>

struct RenderJobStruct;
struct SignalLabel;
struct ValueChangeStore;

namespace corvanta {

// The render procedure: draws one device's capture into one pane. Runs on a render worker (a job
// of the render chain) or directly on the user-interface thread (inline render, printing).
//
// It replays the store up to the pane's left edge (the labels' levels, the times those levels
// began and the bus texts, as of the last record before the pane), then gives every change inside
// the pane, plus one beyond its right edge, to the row painters, then draws each shown row's
// closing segment. A change is a record whose level differs from the label's level before it: a
// record that writes the level again, as dump tools and per-sample writers do, ends no level and
// begins none, and is no change of a bus, so a level's width runs from the record that began it to
// the one that ends it. It holds the
// device's Free mutex while it reads the labels and the store, leaves ReadTimeIndex at the first
// time record it draws, posts WMU_RENDER_JOB_DONE when the job asks for it, and sets the pane's
// memory-DC lock free as its very last action. Returns 0.
//
// A job that carries a live pass draws it right after its own (reference) pass, with the labels
// started again as the job's liveStarts give them; the done message and the lock follow the live
// pass, so no one sees the pane with the reference alone.
//
// A job whose done message cannot be posted (the main window is gone) is freed here.
int RenderProcedure(RenderJobStruct* job);

// A label as a new render starts it: no level, no time, an empty bus value text, the first segment
// next, drawn from `lastX`. The caller holds the device's Free mutex.
void ResetLabelForRender(SignalLabel& label, int lastX);

// The time of the first time record at or after `index` that ends the label's current level: one
// with a value of the label's source other than that level (a record that writes the level again
// ends nothing); the capture's end (ChangeTime[TimeCount]) when there is none.
std::int64_t NextChangeTime(const ValueChangeStore* store, std::int64_t index, const SignalLabel* label);

} // namespace corvanta
