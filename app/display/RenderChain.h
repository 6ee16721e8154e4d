#pragma once
#include "kernel/Event.h"

#include <vector>

struct RenderJobStruct;
struct SharedMemControlHandle;
class CY_WriterView;

namespace corvanta {

class DisplayHost;

// The main frame's side of the render pipeline: when a device announces a new capture, the frame
// takes the device's store and renders the device into every visible pane one after another, each
// on a worker (a device with a snapshot shown gets both passes in one job: the pane is never
// painted between them), and gives the store back (Done, then Exec) after the last pane, so the
// device goes on with its next capture. A capture whose store another reader holds when it is
// announced is not drawn, and the device is told at once that it may go on (Done). A pane that an
// inline redraw drew without the device meanwhile (its store was held) is then redrawn.
//
// The main frame owns one chain and forwards two messages to it:
//     WMU_DEVICE_NEW_DATA (lParam the control block) -> OnDeviceNewData(the block's current index)
//     WMU_RENDER_JOB_DONE (wParam the job)       -> OnRenderJobDone(job)
// The splitter tests busyEvent() with a zero wait before it deletes a row or a column and sets
// abortEvent() when a chain runs; the chain then stops after the pane being drawn.
//
// User-interface thread only.
class RenderChain {
public:
    explicit RenderChain(DisplayHost* host);
    RenderChain(const RenderChain&) = delete;
    RenderChain& operator=(const RenderChain&) = delete;

    Event& busyEvent() { return m_busy; }
    // Whether a chain holds the device's store (from taking it to giving it back). The device
    // writes nothing while a chain holds its store. Chains of different devices overlap: a device
    // announcing a capture while another device's chain runs is drawn after that device's pane.
    bool holdsStore(const SharedMemControlHandle* device) const;
    // A device whose store a chain holds; null when no chain runs.
    SharedMemControlHandle* storeHolder() const { return m_held.empty() ? nullptr : m_held.back(); }
    Event& abortEvent() { return m_abort; }

    void OnDeviceNewData(int device);
    // Frees the job in every path. A job whose pane has been deleted meanwhile ends the chain.
    void OnRenderJobDone(RenderJobStruct* job);
    // Ends the chain that draws device without drawing further panes: the store goes back (Done,
    // then Exec) and no inline redraw follows. For a device whose removal has begun.
    void abandon(SharedMemControlHandle* device);

    // The pane drawn after (row, column) in a splitter of rows x columns: (0,0), (0,1), (1,0), (1,1)
    // as far as they exist; false after the last.
    static bool nextPane(int rows, int columns, int row, int column, int* nextRow, int* nextColumn);

private:
    void endChain(SharedMemControlHandle* device);
    // The device's store given back (Done, then Exec) and no longer counted as held.
    void giveBack(SharedMemControlHandle* device);

    DisplayHost* m_host;
    Event m_busy{false, false};
    Event m_abort{false, false};
    std::vector<SharedMemControlHandle*> m_held; // the stores the running chains hold
};

} // namespace corvanta
