// Opening a VCD file of many thousand variables in the main program, and the signal trees'
// grouping commands at that scale. The program runs in this process (offscreen, no instruments, a
// profile of its own) and every step takes the program's own path:
// - BM_OpenVcdNetlist: File > Open of a generated netlist dump (nested scopes, bits and vectors),
//   of 2,000 32-bit vectors, or of 20,000 flat one-bit signals: the import into a new device (a
//   new store mapping in fresh pages each iteration, as its baseline makes it), the devices' bars
//   with the fill of the trees, and the paints that follow: the window's changed parts with the
//   tree and the pane, then any paint asked for during them. Counters give the time of each.
//   File > Open of a VCD file runs no initial update of the panes (only a start with a file, or
//   File > New, does), so their own fill of the trees is not part of it. The device is removed
//   again outside the timing. Its baseline is BM_VcdImportNetlist (the import alone,
//   bench_vcd.cpp) of the same files.
// - BM_CreateBusFromChecked / BM_DissolveBus: Edit > Create Bus over all signals of a filled tree
//   of one-bit signals in one scope, all checked, and Dissolve Bus on the bus it made; each is
//   undone by the other outside the timing. Their baseline is the same command at a tenth of the
//   signals: the time per signal must stay flat.
#include "BenchProgram.h"
#include "FreshStorePages.h"

#include "file/tests/NetlistVcdGenerator.h"

#include "display/InstrumentTreeCtrl.h"
#include "display/ScrollCode.h"
#include "display/Y_WriterView.h"
#include "kit/SignalLabel.h"
#include "profile/IniProfile.h"
#include "shell/InstrumentTreeBar.h"
#include "shell/MainFrame.h"
#include "shell/MenuTemplates.h"
#include "shell/YWriterApp.h"
#include "store/SharedMemControlHandle.h"

#include "core/Kivaro.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace corvanta;
using corvanta::bench::FreshStorePages;
using corvanta::bench::program;
using corvanta::bench::BenchProgram;

void openEachIteration(benchmark::State& state, const std::string& key, const std::function<NetlistVcd()>& make) {
    BenchProgram& p = program();
    if (!p.started()) {
        state.SkipWithError("the program did not start");
        return;
    }
    NetlistVcd vcd = NetlistVcd::flatBits(1);
    const std::string path = p.file(key, make, &vcd);
    p.removeDevices();
    // The tree must hold one item per label the import made (a bus for each vector, one member per
    // bit); how many of the file's labels the import made is the import's own check.
    bool complete = true;
    std::int64_t imported = 0;
    // Where an open's time goes: File > Open itself (import, bars, fill), the tree's paint (it
    // lays the rows out, draws the pane, and any other widget the open changed), the paints asked
    // for during it.
    double openMs = 0, treePaintMs = 0, laterPaintMs = 0;
    FreshStorePages fresh;
    fresh.takeKeptAside();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!p.open(path)) {
            state.SkipWithError("File > Open did not add the file device");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        // The paints the event loop would run next: the window's changed parts with the tree
        // (whose paint lays the rows out and draws the pane's bitmap, which the same pass shows),
        // then whatever paints that pass asked for in turn, as the event loop would run them.
        p.tree()->repaint();
        const auto t2 = std::chrono::steady_clock::now();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const auto t3 = std::chrono::steady_clock::now();
        openMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        treePaintMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        laterPaintMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        state.PauseTiming();
        imported = static_cast<std::int64_t>(GetDevicePtr(0)->SignalLabelArray.size());
        complete = complete && p.tree()->model().itemCount() == imported;
        p.removeDevices();
        fresh.takeKeptAside();
        state.ResumeTiming();
    }
    if (!complete)
        state.SkipWithError("the tree did not hold one item per label");
    state.counters["imported"] = static_cast<double>(imported);
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = openMs / n;
    state.counters["tree_paint_ms"] = treePaintMs / n;
    state.counters["later_paint_ms"] = laterPaintMs / n;
    const double variables = static_cast<double>(vcd.variables().size());
    state.counters["variables"] = variables;
    state.counters["labels"] = static_cast<double>(vcd.labels());
    state.counters["per_variable"] =
        benchmark::Counter(variables, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A filled tree of `signals` one-bit signals in one scope, all checked.
bool openFlat(benchmark::State& state, int signals) {
    BenchProgram& p = program();
    if (!p.started()) {
        state.SkipWithError("the program did not start");
        return false;
    }
    const std::string path = p.file(
        "flat" + std::to_string(signals), [signals] { return NetlistVcd::flatBits(signals); }, nullptr);
    p.removeDevices();
    if (!p.open(path) || p.tree()->model().itemCount() != signals) {
        state.SkipWithError("the file did not fill the tree");
        return false;
    }
    p.settle();
    return true;
}

void checkAll() {
    BenchProgram& p = program();
    p.pane()->OnSignalCommand(ID_SELECT_ALL);
}

bool oneBusOf(int signals) {
    const auto& top = program().tree()->model().topLevel();
    return top.size() == 1 && static_cast<int>(top.front()->children.size()) == signals;
}

void perSignal(benchmark::State& state, int signals) {
    state.counters["signals"] = signals;
    state.counters["per_signal"] =
        benchmark::Counter(signals, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CreateBusFromChecked(benchmark::State& state) {
    const int signals = static_cast<int>(state.range(0));
    if (!openFlat(state, signals))
        return;
    BenchProgram& p = program();
    bool made = true;
    for (auto _ : state) {
        state.PauseTiming();
        checkAll();
        state.ResumeTiming();
        p.pane()->OnSignalCommand(ID_CREATE_BUS);
        p.tree()->repaint();
        state.PauseTiming();
        made = made && oneBusOf(signals);
        p.pane()->OnSignalCommand(ID_DELETE_BUSES);
        p.tree()->repaint();
        state.ResumeTiming();
    }
    if (!made)
        state.SkipWithError("Create Bus did not make one bus of every signal");
    perSignal(state, signals);
    p.removeDevices();
}

void BM_DissolveBus(benchmark::State& state) {
    const int signals = static_cast<int>(state.range(0));
    if (!openFlat(state, signals))
        return;
    BenchProgram& p = program();
    bool dissolved = true;
    for (auto _ : state) {
        state.PauseTiming();
        checkAll();
        p.pane()->OnSignalCommand(ID_CREATE_BUS);
        p.tree()->repaint();
        dissolved = dissolved && oneBusOf(signals); // the bus alone is checked
        state.ResumeTiming();
        p.pane()->OnSignalCommand(ID_DELETE_BUSES);
        p.tree()->repaint();
        state.PauseTiming();
        dissolved = dissolved && static_cast<int>(p.tree()->model().topLevel().size()) == signals;
        state.ResumeTiming();
    }
    if (!dissolved)
        state.SkipWithError("Dissolve Bus did not give every signal back to the top level");
    perSignal(state, signals);
    p.removeDevices();
}

} // namespace

BENCHMARK(BM_CreateBusFromChecked)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DissolveBus)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same benchmark over the netlist files and the two shapes that stress buses and flat lists.
// The first open of a size is part of the timing: the program meets a file with a cold heap too.
static const bool registered = [] {
    auto add = [](const std::string& name, const std::function<NetlistVcd()>& make) {
        benchmark::RegisterBenchmark(("BM_OpenVcdNetlist/" + name).c_str(), [name, make](benchmark::State& s) {
            openEachIteration(s, name, make);
        })->Unit(benchmark::kMillisecond);
    };
    for (int n : {1000, 10000, 100000})
        add(std::to_string(n), [n] { return NetlistVcd::netlist(n); });
    add("vectors2000x32", [] { return NetlistVcd::vectors(2000, 32); });
    add("flat20000", [] { return NetlistVcd::flatBits(20000); });
    return true;
}();
