// Reopening the saved document of a many-bus recording whose label list is damaged, beside the same
// document undamaged, in the main program by File > Open as the user does. The recording is a VCD
// file of four-bit vectors (5,000, 10,000 or 20,000 of them: 25,000, 50,000 or 100,000 labels),
// opened by File > Open and saved by File > Save As. Its label list is damaged three ways: every
// tenth bit's "#WBS" tag (its 'S'), every tenth bit's link moved to the bus before its own, and the
// one bit whose link is written as "}" and a line end (its bus at list position 2685) with its tag's
// 'S' damaged. Each iteration opens the damaged document and then the undamaged one; the time
// reported is the damaged open's, "cpu_ms" its process CPU, "undamaged_cpu_ms" the undamaged open's,
// and "over_undamaged" their ratio: a figure to read (it should stay near 1 and flat over the
// sizes), not a bound. Each fails when a document does not come back with every label.
#include "BenchProgram.h"
#include "FreshStorePages.h"

#include "store/SharedMemControlHandle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace corvanta;
using corvanta::bench::BenchProgram;
using corvanta::bench::FreshStorePages;
using corvanta::bench::program;

enum Damage { EveryTenthTag, EveryTenthLinkMoved, OneTagBeforeABrace };
const char* const kDamageNames[] = {"every tenth bit's #WBS tag", "every tenth bit's link moved",
                                    "one #WBS tag before a brace"};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Where each of the texts stands in the bytes, in order.
std::vector<std::size_t> placesOf(const std::string& bytes, std::string_view text) {
    std::vector<std::size_t> out;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
        out.push_back(at);
    return out;
}

std::int32_t i32At(const std::string& bytes, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// The document's bytes with its label list damaged; empty when the document has no such label.
std::string damaged(const std::string& bytes, Damage damage) {
    std::string out = bytes;
    const std::vector<std::size_t> links = placesOf(bytes, "#WBS\n");
    const std::vector<std::size_t> busFlags = placesOf(bytes, "#IBS\n");
    const std::vector<std::size_t> memberFlags = placesOf(bytes, "#ICD\n");
    if (links.size() != busFlags.size() || links.size() != memberFlags.size())
        return {};
    if (damage == OneTagBeforeABrace) {
        const std::size_t at = bytes.find("#WBS\n}\n");
        if (at == std::string::npos)
            return {};
        out[at + 3] = 'X';
        return out;
    }
    // The list positions of the buses, in order, and each bus's place among them.
    std::vector<std::int32_t> buses;
    std::map<std::int32_t, std::size_t> busIndex;
    for (std::size_t l = 0; l < busFlags.size(); ++l)
        if (i32At(bytes, busFlags[l] + 5) == 1) {
            busIndex[static_cast<std::int32_t>(l)] = buses.size();
            buses.push_back(static_cast<std::int32_t>(l));
        }
    std::size_t bit = 0;
    for (std::size_t l = 0; l < memberFlags.size(); ++l) {
        if (i32At(bytes, memberFlags[l] + 5) != 1 || bit++ % 10 != 0)
            continue;
        if (damage == EveryTenthTag) {
            out[links[l] + 3] = 'X';
            continue;
        }
        const auto own = busIndex.find(i32At(bytes, links[l] + 5));
        if (own == busIndex.end() || own->second == 0)
            continue;
        const std::int32_t before = buses[own->second - 1];
        std::memcpy(out.data() + links[l] + 5, &before, sizeof before);
    }
    return out;
}

// The recording of `labels` labels and its documents, made once for the run.
struct Documents {
    std::string undamaged;
    std::map<Damage, std::string> damagedPaths;
    bool ok = false;
};

Documents makeDocuments(int labels) {
    Documents d;
    BenchProgram& p = program();
    if (!p.started())
        return d;
    const int vectors = labels / 5;
    const std::string tag = "vectors" + std::to_string(vectors);
    const std::string vcd = p.file(tag, [vectors] { return NetlistVcd::vectors(vectors, 4); }, nullptr);
    p.removeDevices();
    if (!p.open(vcd))
        return d;
    p.settle();
    const SharedMemControlHandle* h = GetDevicePtr(0);
    if (!h || static_cast<int>(h->SignalLabelArray.size()) != labels)
        return d;
    d.undamaged = p.pathOf(tag + ".ywv");
    if (!p.saveAs(d.undamaged))
        return d;
    p.removeDevices();
    const std::string bytes = readAll(d.undamaged);
    for (const Damage damage : {EveryTenthTag, EveryTenthLinkMoved, OneTagBeforeABrace}) {
        const std::string out = damaged(bytes, damage);
        if (out.empty())
            continue; // no such label in this document
        const std::string path = p.pathOf(tag + "-damaged" + std::to_string(damage) + ".ywv");
        if (!writeAll(path, out))
            return d;
        d.damagedPaths[damage] = path;
    }
    d.ok = true;
    return d;
}

const Documents& documents(int labels) {
    static std::map<int, Documents> made;
    auto at = made.find(labels);
    if (at == made.end())
        at = made.emplace(labels, makeDocuments(labels)).first;
    return at->second;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Opens the damaged document and then the undamaged one each iteration, by File > Open with a new
// store mapping in fresh pages, the devices taken down again outside the timing.
void BM_ReopenDamagedLabelList(benchmark::State& state) {
    const int labels = static_cast<int>(state.range(0));
    const auto damage = static_cast<Damage>(state.range(1));
    const Documents& docs = documents(labels);
    if (!docs.ok) {
        state.SkipWithError("the recording or its documents could not be made");
        return;
    }
    const auto path = docs.damagedPaths.find(damage);
    if (path == docs.damagedPaths.end()) {
        state.SkipWithError("the document holds no label to damage so");
        return;
    }
    state.SetLabel(kDamageNames[damage]);
    BenchProgram& p = program();
    p.removeDevices();
    FreshStorePages fresh;
    fresh.takeKeptAside();
    bool complete = true;
    double damagedCpu = 0, undamagedCpu = 0;
    auto openOnce = [&](const std::string& path, double& cpu) {
        const double c0 = processCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const bool opened = p.open(path);
        const auto t1 = std::chrono::steady_clock::now();
        cpu += processCpuMs() - c0;
        const SharedMemControlHandle* h = GetDevicePtr(0);
        complete = complete && opened && GetTotalDeviceSize() == 1 && h &&
                   static_cast<int>(h->SignalLabelArray.size()) == labels;
        p.removeDevices();
        fresh.takeKeptAside();
        return std::chrono::duration<double>(t1 - t0).count();
    };
    for (auto _ : state) {
        state.SetIterationTime(openOnce(path->second, damagedCpu));
        openOnce(docs.undamaged, undamagedCpu);
    }
    if (!complete)
        state.SkipWithError("a document did not come back with every label");
    const double n = static_cast<double>(state.iterations());
    state.counters["labels"] = labels;
    state.counters["cpu_ms"] = damagedCpu / n;
    state.counters["undamaged_cpu_ms"] = undamagedCpu / n;
    state.counters["over_undamaged"] = undamagedCpu > 0 ? damagedCpu / undamagedCpu : 0;
}

} // namespace

BENCHMARK(BM_ReopenDamagedLabelList)
    ->ArgsProduct({{25000, 50000, 100000}, {EveryTenthTag, EveryTenthLinkMoved, OneTagBeforeABrace}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
