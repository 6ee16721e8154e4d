#pragma once
#include "MemoryBitmap.h"
#include "ViewScale.h"

#include "messages/MessageSink.h"
#include "text/ColorRef.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CY_WriterView;
struct SharedMemControlHandle;
struct SignalLabel;
struct ValueChangeStore;
namespace corvanta {
class Event;
class SourceTable;
} // namespace corvanta

// One render of one device into one pane. Made by CY_WriterView::StartRenderJob (run on a worker,
// freed by the main frame's render chain after WMU_RENDER_JOB_DONE) or by RenderAllInline (run and
// freed on the user-interface thread).
//
// Besides the fields of the render it carries everything the worker needs, so that a worker never
// touches the pane object itself: a share of the pane's bitmap and of its memory-DC lock (both stay
// valid while the job lives), a copy of the pane's scale, the route of the done message and the
// time formatter.
struct RenderJobStruct {
    std::shared_ptr<corvanta::MemoryBitmap> memoryDC; // the pane's memory DC and bitmap
    CY_WriterView* view = nullptr;                    // the pane; only dereference while viewGuard is set
    QPointer<QObject> viewGuard;                      // null once the pane has been deleted
    int paneRow = 0;                                  // selects the labels' per-row fields (0 or 1)
    ViewScale scale;                                  // the pane's scale when the job was made
    SharedMemControlHandle* device = nullptr;
    ValueChangeStore* store = nullptr; // pSharedMem or the snapshot pSharedSaveMem
    int postDone = 0;                  // 1: post WMU_RENDER_JOB_DONE when finished (render chain)
    int singleColour = 0;              // every trace in the job colour (reference pass, black ink)
    int whiteBackground = 0;           // texts black on white (printing)
    corvanta::COLORREF jobColour = corvanta::RGB(150, 150, 150);
    int referencePass = 0; // this job draws the snapshot; the live pass follows
    // A chain job's live pass, drawn by the same worker right after the snapshot with the pane's
    // lock still held, and the labels it starts from (each label of the pane's tree with the
    // length of its bus value text: one blank per shown member).
    std::unique_ptr<RenderJobStruct> livePass;
    std::unordered_map<const SignalLabel*, std::size_t> liveStarts;
    // The pane's source table, whose arrays each render fills again (a pane runs one job at a time:
    // a job holds its memory-DC lock). With tableFromPreparation, the pane's preparation of the
    // rows has just gathered the labels' facts into it, on this thread and with nothing run in
    // between (an inline render): the render takes them rather than reading every label again.
    std::shared_ptr<corvanta::SourceTable> sourceTable;
    int tableFromPreparation = 0;
    double softAmplifier[2] = {1.0, 1.0};
    int dcOffset[2] = {0, 0};
    int lastDcOffset[2] = {0, 0};
    double sampleStep = 0.0; // x distance in units of one store time unit: TimeBase x units per position
    int drawLineMode = 0;    // 1: analog samples as short dashes; 0 connected

    std::shared_ptr<corvanta::Event> memoryDcLock; // given back (set) by the render procedure
    corvanta::MessageSink* sink = nullptr;         // where WMU_RENDER_JOB_DONE goes
    corvanta::MessageTarget mainWindow;
    std::function<std::string(std::int64_t)> formatTime; // CUnitFormatter::FormatTime, stateless
    std::vector<int> gridPositions;                      // the ruler's division lines (x, units)
    int showGrid = 0;
    int blackInk = 0; // printing: lines in black
};
