#include "document/DocumentHost.h"
#include "document/Y_WriterDoc.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "kit/SignalLabel.h"
#include "kit/StoreWriter.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Saving and opening a project file must cost no more than a few times writing and reading the
// same number of bytes in large blocks: a document holds every device's whole capture, written and
// read value by value.

namespace {

constexpr int Signals = 64;
constexpr int ValuesPerRecord = 12;
constexpr std::int64_t Values = ValueChangeStore::ValueSlots * 9 / 10; // a store about 90 % full
constexpr std::size_t BlockBytes = 256 * 1024;

// The main frame reduced to what the document needs without windows.
class BenchHost : public corvanta::DocumentHost {
public:
    std::optional<corvanta::DocumentViewScale> viewScale() const override { return corvanta::DocumentViewScale{}; }
    void setViewScale(const corvanta::DocumentViewScale&) override {}
    void removeAllDevices() override {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
    }
    void createDeviceBars() override {}
    void refreshAnalysis() override {}
    void redrawViews(int) override {}
    void focusDeviceManager() override {}
    int askSaveChanges(const std::string&) override { return 0; }
    std::string chooseSavePath(const std::string&) override { return {}; }
    void showReport(const corvanta::DocumentReport&) override {}
};

// The program's document without windows, and the file it is saved to: every device is taken down
// when it goes.
class DocumentFrame {
public:
    explicit DocumentFrame(const std::string& name)
        : m_doc(m_settings, m_host, m_modified),
          m_path((std::filesystem::temp_directory_path() /
                  ("corvanta_bench_" + name + "_" + std::to_string(::getpid()) + ".ywv"))
                     .string()) {}
    ~DocumentFrame() {
        std::remove(m_path.c_str());
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
    }
    DocumentFrame(const DocumentFrame&) = delete;
    DocumentFrame& operator=(const DocumentFrame&) = delete;

    CY_WriterDoc& doc() { return m_doc; }
    const std::string& path() const { return m_path; }

private:
    CViewSettings m_settings;
    BenchHost m_host;
    int m_modified = 0;
    CY_WriterDoc m_doc;
    std::string m_path;
};

// The document saved through its own save once an iteration; false (the benchmark skipped) when it
// could not be made.
bool saveEachIteration(benchmark::State& state, DocumentFrame& d, bool made) {
    if (!made) {
        state.SkipWithError("the document could not be made");
        return false;
    }
    for (auto _ : state)
        if (!d.doc().OnSaveDocument(d.path()))
            state.SkipWithError("saving failed");
    return true;
}

// A document with one file device whose store is about 90 % full, and the file it was saved to.
class BenchDocument : public DocumentFrame {
public:
    BenchDocument() : DocumentFrame("store") {
        SharedMemControlHandle* h = AddNormalFile("TervalonAppSpecificFile900", "bench.vcd", "File900");
        if (!h)
            return;
        for (int s = 0; s < Signals; ++s)
            AddSignal(0, 1, 0, 1, "s" + std::to_string(s), s);
        corvanta::beginStoreCapture(h, 0.0, true);
        {
            corvanta::StoreWriter writer(h);
            std::int64_t t = 0;
            for (std::int64_t v = 0; v < Values; ++t) {
                writer.time(t * 10);
                for (int k = 0; k < ValuesPerRecord && v < Values; ++k, ++v)
                    writer.value(static_cast<int>((t * 7 + k) % Signals),
                                 static_cast<std::uint8_t>('0' + ((t + k) & 1)));
            }
        }
        corvanta::endStoreCapture(h, static_cast<std::int64_t>(Values / ValuesPerRecord + 1) * 10);
        corvanta::StoreHandOver::makeFree(h);
        m_ok = doc().OnSaveDocument(path()) != 0;
        m_bytes = static_cast<std::int64_t>(std::filesystem::file_size(path()));
    }

    bool ok() const { return m_ok; }
    std::int64_t bytes() const { return m_bytes; }

private:
    std::int64_t m_bytes = 0;
    bool m_ok = false;
};

BenchDocument& benchDocument() {
    static BenchDocument document;
    return document;
}

} // namespace

// The floor for saving: the same number of bytes written to a file in large blocks from memory
// that holds them all.
static void BM_DocumentWriteBaseline(benchmark::State& state) {
    BenchDocument& d = benchDocument();
    const std::string path = d.path() + ".baseline";
    const std::vector<char> memory(static_cast<std::size_t>(d.bytes()), 'x');
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::size_t done = 0; done < memory.size();) {
            const ssize_t n = ::write(fd, memory.data() + done, std::min(BlockBytes, memory.size() - done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * d.bytes());
}
BENCHMARK(BM_DocumentWriteBaseline)->Unit(benchmark::kMillisecond);

// Saving the document: the settings, the device-set section and the device's labels and capture.
static void BM_DocumentSave(benchmark::State& state) {
    BenchDocument& d = benchDocument();
    if (saveEachIteration(state, d, d.ok()))
        state.SetBytesProcessed(state.iterations() * d.bytes());
}
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond);

// The floor for opening: the file's bytes read in large blocks into memory that holds them all
// (as the store holds the capture that opening reads).
static void BM_DocumentReadBaseline(benchmark::State& state) {
    BenchDocument& d = benchDocument();
    std::vector<char> memory(static_cast<std::size_t>(d.bytes()));
    for (auto _ : state) {
        const int fd = ::open(d.path().c_str(), O_RDONLY);
        std::size_t total = 0;
        for (ssize_t got; total < memory.size() &&
                          (got = ::read(fd, memory.data() + total, std::min(BlockBytes, memory.size() - total))) > 0;)
            total += static_cast<std::size_t>(got);
        ::close(fd);
        benchmark::DoNotOptimize(memory.data());
    }
    state.SetBytesProcessed(state.iterations() * d.bytes());
}
BENCHMARK(BM_DocumentReadBaseline)->Unit(benchmark::kMillisecond);

// Opening the document: the device made again and its whole capture read into its store.
static void BM_DocumentLoad(benchmark::State& state) {
    BenchDocument& d = benchDocument();
    if (!d.ok()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    for (auto _ : state)
        if (!d.doc().OnOpenDocument(d.path()))
            state.SkipWithError("opening failed");
    const SharedMemControlHandle* h = GetDevicePtr(0);
    state.SetBytesProcessed(state.iterations() * d.bytes());
    state.counters["values"] = h ? static_cast<double>(h->pSharedMem->ValueWriteCount) : 0.0;
    if (!h || h->pSharedMem->ValueWriteCount != Values)
        state.SkipWithError("the document did not give back every value");
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMillisecond);

namespace {

// A document with one file device whose labels are one bus of `members` bits as Edit > Create Bus
// leaves them (the members where they stood, the bus label added after them), or the same labels
// without the bus, and a capture of a few records: saving it is writing labels. Every device of
// the program is taken down first and again at the end, so the document holds this device alone.
class BusDocument : public DocumentFrame {
public:
    BusDocument(int members, bool bus) : DocumentFrame("bus") {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        SharedMemControlHandle* h = AddNormalFile("TervalonAppSpecificFile900", "bus.vcd", "File900");
        if (!h)
            return;
        for (int m = 0; m < members; ++m)
            AddSignal(0, 1, 0, 1, "data[" + std::to_string(members - 1 - m) + "]", m);
        if (bus) {
            SignalLabel* parent = AddBus(0, 1, 0, 2, "Bus1");
            for (int m = 0; m < members && parent; ++m) {
                SignalLabel* l = h->SignalLabelArray[static_cast<std::size_t>(m)];
                l->pBus = parent;
                l->IsBusMember = 1;
                l->FirstBit = l->BitIndex = m;
            }
        } else {
            AddSignal(0, 1, 0, 1, "Bus1", members);
        }
        corvanta::beginStoreCapture(h, 0.0, true);
        {
            corvanta::StoreWriter writer(h);
            for (int t = 0; t < 16; ++t) {
                writer.time(t * 10);
                writer.value(t % members, static_cast<std::uint8_t>('0' + (t & 1)));
            }
        }
        corvanta::endStoreCapture(h, 160);
        corvanta::StoreHandOver::makeFree(h);
        m_labels = static_cast<std::int64_t>(h->SignalLabelArray.size());
        m_ok = m_labels == members + 1;
    }

    bool ok() const { return m_ok; }
    std::int64_t labels() const { return m_labels; }

private:
    std::int64_t m_labels = 0;
    bool m_ok = false;
};

void saveBusDocument(benchmark::State& state, bool bus) {
    const int members = static_cast<int>(state.range(0));
    BusDocument d(members, bus);
    if (!saveEachIteration(state, d, d.ok()))
        return;
    state.counters["per_member"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(members),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The labels come back as they were saved: a member names its bus by its list position.
    CY_WriterDoc& doc = d.doc();
    if (!doc.OnOpenDocument(d.path())) {
        state.SkipWithError("the saved document could not be opened");
        return;
    }
    const SharedMemControlHandle* h = GetDevicePtr(0);
    if (!h || static_cast<std::int64_t>(h->SignalLabelArray.size()) != d.labels()) {
        state.SkipWithError("the saved document did not give back every label");
        return;
    }
    const SignalLabel* last = h->SignalLabelArray.back();
    for (const SignalLabel* l : h->SignalLabelArray)
        if (l != last && (bus ? l->pBus != last : l->pBus != nullptr)) {
            state.SkipWithError("a member lost its bus");
            return;
        }
}

} // namespace

// Saving a document whose device holds one bus of 10,000 or 100,000 members, through the document's
// own save; "per_member" must not grow with the members.
static void BM_DocumentSaveBus(benchmark::State& state) {
    saveBusDocument(state, true);
}
BENCHMARK(BM_DocumentSaveBus)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Its baseline: the same labels as plain signals, without the bus.
static void BM_DocumentSaveBusBaseline(benchmark::State& state) {
    saveBusDocument(state, false);
}
BENCHMARK(BM_DocumentSaveBusBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
