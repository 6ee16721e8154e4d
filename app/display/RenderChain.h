#pragma once
#include "kernel/Event.h"

struct RenderJobStruct;
struct SharedMemControlHandle;
class CY_WriterView;

namespace corvanta {

class DisplayHost;

// The main frame's side of the render pipeline: when a device announces a new capture, the frame
// takes the device's store and renders the device into every visible pane one after another, each
// on a worker (a device with a snapshot shown gets both passes in one job: the pane is never
// painted between them), and gives the store back (Done, then Exec) after the last pane, so the
// device goes on with its next capture. A pane that an inline redraw drew without the device meanwhile (its
// store was held) is then redrawn.
//
// The main frame owns one chain and forwards two messages to it:
//     WMU_DEVICE_NEW_DATA (lParam device index)  -> OnDeviceNewData(lParam)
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
    // The device whose store the chain holds (from taking it to giving it back); null between
    // chains. The device writes nothing while the chain holds its store.
    SharedMemControlHandle* storeHolder() const { return m_held; }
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

    DisplayHost* m_host;
    Event m_busy{false, false};
    Event m_abort{false, false};
    SharedMemControlHandle* m_held = nullptr;
};

} // namespace corvanta
