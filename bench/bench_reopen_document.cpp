// Reopening the saved document of a 100,000-signal recording in the main program, beside opening
// that recording's VCD file. The recording is opened by File > Open and saved by File > Save As,
// once as its signals alone and once after Edit > Create Bus over all of them; each iteration then
// opens one of the files by File > Open, as the user does (a new store mapping in fresh pages, the
// devices' bars and the trees' fill, and the paints that follow), and the devices are taken down
// again outside the timing. The document holds the recording's labels and changes as the VCD file
// does: a reopen should stay within twice the VCD file's open. Each reopen benchmark also opens the
// VCD file the same way after every iteration, outside its timing, and reports the ratio of the two
// ("reopen_over_vcd"): a figure beside the others, not a bound.
#include "BenchProgram.h"
#include "FreshStorePages.h"

#include "display/ScrollCode.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace corvanta;
using corvanta::bench::BenchProgram;
using corvanta::bench::FreshStorePages;
using corvanta::bench::program;

constexpr int Signals = 100000;

// The recording's VCD file and the two documents saved from it, made once for the run.
struct Recording {
    std::string vcd;
    std::string signalsDocument; // its 100,000 signals
    std::string busDocument;     // the same signals, members of one bus
    bool ok = false;
};

Recording makeRecording() {
    Recording r;
    BenchProgram& p = program();
    if (!p.started())
        return r;
    r.vcd = p.file("flat" + std::to_string(Signals), [] { return NetlistVcd::flatBits(Signals); }, nullptr);
    p.removeDevices();
    if (!p.open(r.vcd))
        return r;
    p.settle();
    r.signalsDocument = p.pathOf("recording.ywv");
    if (!p.saveAs(r.signalsDocument))
        return r;
    p.pane()->OnSignalCommand(ID_SELECT_ALL);
    p.pane()->OnSignalCommand(ID_CREATE_BUS);
    p.settle();
    const auto& top = p.tree()->model().topLevel();
    if (top.size() != 1 || static_cast<int>(top.front()->children.size()) != Signals)
        return r;
    r.busDocument = p.pathOf("recording-bus.ywv");
    if (!p.saveAs(r.busDocument))
        return r;
    p.removeDevices();
    r.ok = true;
    return r;
}

const Recording& recording() {
    static const Recording r = makeRecording();
    return r;
}

// File > Open of the file, with the paints the event loop runs next: their times added to openMs and
// paintMs. False when File > Open added no device.
bool openWithPaints(BenchProgram& p, const std::string& path, double& openMs, double& paintMs) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!p.open(path))
        return false;
    const auto t1 = std::chrono::steady_clock::now();
    p.tree()->repaint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const auto t2 = std::chrono::steady_clock::now();
    openMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    paintMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    return true;
}

// Whether the one device came with `labels` labels, each one an item of the tree; the device is
// taken down again and the store memory kept aside, so that the next open writes fresh pages.
bool cameWithEveryLabel(BenchProgram& p, FreshStorePages& fresh, std::int64_t labels) {
    const SharedMemControlHandle* h = GetDevicePtr(0);
    const bool complete = GetTotalDeviceSize() == 1 && h &&
                          static_cast<std::int64_t>(h->SignalLabelArray.size()) == labels &&
                          p.tree()->model().itemCount() == labels;
    p.removeDevices();
    fresh.takeKeptAside();
    return complete;
}

// The opens a benchmark timed, and those of the file opened beside them.
struct Opens {
    double openMs = 0, paintMs = 0;
    bool complete = true;
    double totalMs() const { return openMs + paintMs; }
};

// File > Open of the file each iteration, with the paints the event loop runs next; the device must
// come back with `labels` labels, each one an item of the tree. With a file `beside` (the VCD file
// the document was saved from), that file is opened the same way after each iteration, outside the
// timing, and the counter "reopen_over_vcd" gives the time of the opens over that of the file's.
void openEachIteration(benchmark::State& state, const std::string& path, std::int64_t labels,
                       const std::string& beside = {}, std::int64_t besideLabels = 0) {
    if (!recording().ok) {
        state.SkipWithError("the recording or its documents could not be made");
        return;
    }
    BenchProgram& p = program();
    p.removeDevices();
    Opens timed, besides;
    FreshStorePages fresh;
    fresh.takeKeptAside();
    for (auto _ : state) {
        if (!openWithPaints(p, path, timed.openMs, timed.paintMs)) {
            state.SkipWithError("File > Open did not add the device");
            return;
        }
        state.PauseTiming();
        timed.complete = cameWithEveryLabel(p, fresh, labels) && timed.complete;
        if (!beside.empty()) {
            if (!openWithPaints(p, beside, besides.openMs, besides.paintMs)) {
                state.ResumeTiming();
                state.SkipWithError("File > Open of the VCD file did not add the device");
                return;
            }
            besides.complete = cameWithEveryLabel(p, fresh, besideLabels) && besides.complete;
        }
        state.ResumeTiming();
    }
    if (!timed.complete || !besides.complete) {
        state.SkipWithError(timed.complete ? "the VCD file's device did not come with every label in the tree"
                                           : "the device did not come back with every label in the tree");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = timed.openMs / n;
    state.counters["paint_ms"] = timed.paintMs / n;
    state.counters["labels"] = static_cast<double>(labels);
    if (!beside.empty() && besides.totalMs() > 0)
        state.counters["reopen_over_vcd"] = timed.totalMs() / besides.totalMs();
}

// The baseline: the recording's VCD file opened.
void BM_OpenRecordingVcd(benchmark::State& state) {
    openEachIteration(state, recording().vcd, Signals);
}

// The document saved from it reopened: its signals alone.
void BM_ReopenRecordingDocument(benchmark::State& state) {
    openEachIteration(state, recording().signalsDocument, Signals, recording().vcd, Signals);
}

// The document of the same signals as members of one bus (the bus's label after them).
void BM_ReopenRecordingDocumentWithBus(benchmark::State& state) {
    openEachIteration(state, recording().busDocument, Signals + 1, recording().vcd, Signals);
}

} // namespace

BENCHMARK(BM_OpenRecordingVcd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenRecordingDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenRecordingDocumentWithBus)->Unit(benchmark::kMillisecond);
