// Reopening the saved document of a 100,000-signal recording in the main program, beside opening
// that recording's VCD file. The recording is opened by File > Open and saved by File > Save As,
// once as its signals alone and once after Edit > Create Bus over all of them; each iteration then
// opens one of the files by File > Open, as the user does (a new store mapping in fresh pages, the
// devices' bars and the trees' fill, and the paints that follow), and the devices are taken down
// again outside the timing. The document holds the recording's labels and changes as the VCD file
// does: its reopen must stay within twice the VCD file's open.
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

// File > Open of the file each iteration, with the paints the event loop runs next; the device must
// come back with `labels` labels, each one an item of the tree.
void openEachIteration(benchmark::State& state, const std::string& path, std::int64_t labels) {
    if (!recording().ok) {
        state.SkipWithError("the recording or its documents could not be made");
        return;
    }
    BenchProgram& p = program();
    p.removeDevices();
    bool complete = true;
    double openMs = 0, paintMs = 0;
    FreshStorePages fresh;
    fresh.takeKeptAside();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!p.open(path)) {
            state.SkipWithError("File > Open did not add the device");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        p.tree()->repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const auto t2 = std::chrono::steady_clock::now();
        openMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        paintMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.PauseTiming();
        const SharedMemControlHandle* h = GetDevicePtr(0);
        complete = complete && GetTotalDeviceSize() == 1 && h &&
                   static_cast<std::int64_t>(h->SignalLabelArray.size()) == labels &&
                   p.tree()->model().itemCount() == labels;
        p.removeDevices();
        fresh.takeKeptAside();
        state.ResumeTiming();
    }
    if (!complete)
        state.SkipWithError("the device did not come back with every label in the tree");
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["paint_ms"] = paintMs / n;
    state.counters["labels"] = static_cast<double>(labels);
}

// The baseline: the recording's VCD file opened.
void BM_OpenRecordingVcd(benchmark::State& state) {
    openEachIteration(state, recording().vcd, Signals);
}

// The document saved from it reopened: its signals alone.
void BM_ReopenRecordingDocument(benchmark::State& state) {
    openEachIteration(state, recording().signalsDocument, Signals);
}

// The document of the same signals as members of one bus (the bus's label after them).
void BM_ReopenRecordingDocumentWithBus(benchmark::State& state) {
    openEachIteration(state, recording().busDocument, Signals + 1);
}

} // namespace

BENCHMARK(BM_OpenRecordingVcd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenRecordingDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenRecordingDocumentWithBus)->Unit(benchmark::kMillisecond);
