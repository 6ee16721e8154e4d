#include "FreshStorePages.h"

#include "file/YFileApp.h"
#include "file/tests/NetlistVcdGenerator.h"
#include "file/tests/VcdGenerator.h"

#include "core/Kivaro.h"
#include "io/ByteReader.h"
#include "kit/SignalList.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A VCD of 64 one-bit signals and 4 eight-bit vectors whose changes fill about 90 % of the
// store's value records, written once to a temporary file.
class BenchVcdFile {
public:
    static constexpr int Scalars = 64;
    static constexpr int Vectors = 4;
    static constexpr int VectorWidth = 8;

    BenchVcdFile() {
        m_path = (std::filesystem::temp_directory_path() / ("corvanta_bench_" + std::to_string(::getpid()) + ".vcd"))
                     .string();
        std::ofstream out(m_path, std::ios::binary);
        out << "$date bench $end\n$timescale 1 ns $end\n$scope module bench $end\n";
        auto code = [](int i) { return std::string(1, char('!' + i % 94)) + (i >= 94 ? "+" : ""); };
        for (int i = 0; i < Scalars; ++i)
            out << "$var wire 1 " << code(i) << " s" << i << " $end\n";
        for (int v = 0; v < Vectors; ++v)
            out << "$var reg " << VectorWidth << " " << code(Scalars + v) << " bus" << v << " [7:0] $end\n";
        out << "$upscope $end\n$enddefinitions $end\n";

        // Count the value records as the import stores them: every scalar change, and each bit of
        // a vector change that differs from its bit before.
        const std::int64_t target = ValueChangeStore::ValueSlots * 9 / 10;
        std::mt19937 rng(1);
        std::vector<int> vectorValue(Vectors, -1);
        std::string text;
        std::int64_t t = 0;
        while (m_values < target) {
            text = "#" + std::to_string(t) + "\n";
            for (int c = 0; c < 12; ++c)
                text += char('0' + (rng() & 1)) + code(static_cast<int>(rng() % Scalars)) + "\n";
            m_values += 12;
            const int v = static_cast<int>(rng() % Vectors);
            const int value = static_cast<int>(rng() & 0xFF);
            const int changed = vectorValue[v] < 0 ? 0xFF : (value ^ vectorValue[v]);
            m_values += __builtin_popcount(changed);
            vectorValue[v] = value;
            text += "b";
            for (int bit = VectorWidth - 1; bit >= 0; --bit)
                text += char('0' + ((value >> bit) & 1));
            text += " " + code(Scalars + v) + "\n";
            out << text;
            t += 10;
        }
        out << "#" << t << "\n";
        m_bytes = static_cast<std::int64_t>(out.tellp());
    }
    ~BenchVcdFile() { std::remove(m_path.c_str()); }

    const std::string& path() const { return m_path; }
    std::int64_t bytes() const { return m_bytes; }
    std::int64_t values() const { return m_values; }

private:
    std::string m_path;
    std::int64_t m_bytes = 0;
    std::int64_t m_values = 0;
};

const BenchVcdFile& benchFile() {
    static const BenchVcdFile file;
    return file;
}

// A VCD of many signals as a simulator dumps a design: 1,280 variables in 40 modules of nested
// scopes, a quarter each one bit, 8, 16 and 48 bits wide, whose bits become 23,360 labels (with
// 960 bus labels); the identifier codes are one or two bytes. "$dumpvars" gives every variable its
// first value (an eighth of the vectors start unknown, "bx"), then time stamps follow, each with
// changes of variables picked at random: a one-bit variable toggles, a vector counts up or flips
// one to three bits and is written at its full width. Written once to a temporary file, in one of
// two shapes:
// - many signals: about 200,000 time stamps with seven changes each, until the value records fill
//   about 85 % of the store; about 32 MB, most of it the dump;
// - many variables, as a gate-level simulation dumps a netlist: 700 time stamps with 250 changes
//   each; about 4 MB, where reading the declarations and making the labels is a good part of the
//   work.
class BenchManySignalsFile {
public:
    static constexpr int Modules = 40;
    static constexpr int VariablesPerModule = 32;    // 1,280 variables
    static constexpr int Widths[4] = {1, 8, 16, 48}; // mean 18.25 bits: 23,360 labels

    // times: the number of time stamps after "$dumpvars", or 0 to go on until the value records
    // fill about 85 % of the store.
    BenchManySignalsFile(const char* name, int changesPerTime, std::int64_t times) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("corvanta_bench_" + std::string(name) + "_" + std::to_string(::getpid()) + ".vcd"))
                     .string();
        std::ofstream out(m_path, std::ios::binary);
        out << "$date bench $end\n$timescale 1 ps $end\n$scope module top $end\n";
        const auto code = vcdCounterCode;
        std::vector<std::string> codes;
        std::vector<std::string> levels; // the last level of every bit, leftmost first
        for (int m = 0; m < Modules; ++m) {
            out << "$scope module core_" << m << " $end\n$scope module pipeline_stage $end\n";
            for (int v = 0; v < VariablesPerModule; ++v) {
                const int w = Widths[(m + v) % 4];
                codes.push_back(code(static_cast<int>(codes.size())));
                levels.emplace_back(static_cast<std::size_t>(w), ' ');
                m_labels += w;
                m_buses += w > 1 ? 1 : 0;
                out << "$var wire " << w << " " << codes.back() << " signal_" << v;
                if (w > 1)
                    out << " [" << (w - 1) << ":0]";
                out << " $end\n";
            }
            out << "$upscope $end\n$upscope $end\n";
        }
        out << "$upscope $end\n$enddefinitions $end\n";
        const int n = static_cast<int>(codes.size());

        // Writes variable i's new levels and counts the value records the import keeps: one for
        // each bit whose level differs from its last one.
        std::string text;
        auto write = [&](int i, const std::string& next) {
            std::string& last = levels[static_cast<std::size_t>(i)];
            for (std::size_t b = 0; b < next.size(); ++b)
                m_values += next[b] != last[b] ? 1 : 0;
            last = next;
            if (next.size() == 1)
                text += next;
            else
                text += 'b' + next + ' ';
            text += codes[static_cast<std::size_t>(i)];
            text += '\n';
        };
        std::mt19937 rng(2);
        text = "$dumpvars\n";
        for (int i = 0; i < n; ++i) {
            const std::size_t w = levels[static_cast<std::size_t>(i)].size();
            std::string next(w, 'x');
            if (w == 1 || i % 8 != 0)
                for (char& c : next)
                    c = char('0' + (rng() & 1));
            if (w > 1 && next[0] == 'x') { // "bx": extended to every bit
                levels[static_cast<std::size_t>(i)] = next;
                m_values += static_cast<std::int64_t>(w);
                text += "bx " + codes[static_cast<std::size_t>(i)] + "\n";
                continue;
            }
            write(i, next);
        }
        text += "$end\n";
        out << text;

        const std::int64_t target = ValueChangeStore::ValueSlots * 85 / 100;
        std::int64_t t = 0;
        while (times > 0 ? m_times < times : m_values < target) {
            t += 1000 * (1 + rng() % 4);
            text = "#" + std::to_string(t) + "\n";
            for (int c = 0; c < changesPerTime; ++c) {
                const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
                std::string next = levels[static_cast<std::size_t>(i)];
                if (next.size() == 1) {
                    next[0] = next[0] == '1' ? '0' : '1';
                } else if (next.find_first_not_of("01") != std::string::npos) {
                    for (char& b : next)
                        b = char('0' + (rng() & 1));
                } else if (rng() & 1) {
                    std::size_t b = next.size(); // count up
                    while (b > 0 && next[b - 1] == '1')
                        next[--b] = '0';
                    if (b > 0)
                        next[b - 1] = '1';
                } else {
                    for (unsigned k = 1 + rng() % 3; k > 0; --k) {
                        char& b = next[rng() % next.size()];
                        b = b == '1' ? '0' : '1';
                    }
                }
                write(i, next);
            }
            out << text;
            ++m_times;
        }
        out << "#" << t + 1000 << "\n";
        m_variables = n;
        m_bytes = static_cast<std::int64_t>(out.tellp());
    }
    ~BenchManySignalsFile() { std::remove(m_path.c_str()); }

    const std::string& path() const { return m_path; }
    std::int64_t bytes() const { return m_bytes; }
    int variables() const { return m_variables; }
    std::int64_t labels() const { return m_labels; } // of bits
    std::int64_t buses() const { return m_buses; }
    std::int64_t values() const { return m_values; }
    std::int64_t times() const { return m_times; }

private:
    std::string m_path;
    std::int64_t m_bytes = 0;
    int m_variables = 0;
    std::int64_t m_labels = 0;
    std::int64_t m_buses = 0;
    std::int64_t m_values = 0;
    std::int64_t m_times = 0;
};

const BenchManySignalsFile& manySignalsFile() {
    static const BenchManySignalsFile file("many_signals", 7, 0);
    return file;
}

const BenchManySignalsFile& manyVariablesFile() {
    static const BenchManySignalsFile file("many_variables", 250, 700);
    return file;
}

// Reads a file's bytes in pieces of the import's size, nothing more.
void readWholeFile(const std::string& path) {
    static std::vector<char> buffer(256 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::int64_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += got;
    ::close(fd);
    benchmark::DoNotOptimize(total);
}

// The floor for an import: the file read once an iteration.
void readEachIteration(benchmark::State& state, const std::string& path, std::int64_t bytes) {
    for (auto _ : state)
        readWholeFile(path);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The file opened as the program opens a VCD file, once an iteration: the device manager makes a
// new file device (control block, module object, language bundle, a new store mapping) and imports
// the file into it, as in a program just started. The device made before is removed outside the
// timing, and the memory the platform keeps of a store that went (for the next store) is held
// aside meanwhile, so every import writes into fresh pages; `check` then reads what the last
// import left.
void importEachIteration(benchmark::State& state, const std::string& path, std::int64_t bytes,
                         const std::function<void(const SharedMemControlHandle&, const CYFileApp&)>& check) {
    const std::string name = std::filesystem::path(path).filename().string();
    SharedMemControlHandle* device = nullptr;
    auto removeDevice = [&] {
        for (int i = GetTotalDeviceSize() - 1; device && i >= 0; --i) {
            if (GetDevicePtr(i) == device) {
                RemoveDevice(i);
                device = nullptr;
            }
        }
    };
    corvanta::bench::FreshStorePages fresh;
    for (auto _ : state) {
        state.PauseTiming();
        removeDevice();
        fresh.takeKeptAside();
        state.ResumeTiming();
        corvanta::io::ByteReader reader = corvanta::io::ByteReader::openFile(path);
        device = AddVCDFile(corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::VcdPrefix, GetTotalDeviceSize()),
                            name, NominateDeviceSketch("FILE"), reader);
        if (!device) {
            state.SkipWithError("the file device could not be made");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    if (device)
        check(*device, *static_cast<const CYFileApp*>(device->pDeviceApp));
    removeDevice();
}

// What an import must have made of a file: a label for every bit, a bus label for every vector, a
// stored record for every change and every time stamp with changes; else the benchmark fails.
void checkImport(benchmark::State& state, const SharedMemControlHandle& block, const CYFileApp& app, std::int64_t bits,
                 std::int64_t buses, std::int64_t values, std::int64_t times) {
    std::int64_t madeBits = 0;
    std::int64_t madeBuses = 0;
    for (const SignalLabel* label : block.SignalLabelArray) {
        madeBits += label && !label->IsBus ? 1 : 0;
        madeBuses += label && label->IsBus ? 1 : 0;
    }
    const ValueChangeStore& s = *block.pSharedMem;
    state.counters["labels"] = static_cast<double>(madeBits + madeBuses);
    state.counters["values"] = static_cast<double>(s.ValueWriteCount);
    if (madeBits != bits || madeBuses != buses || app.lastImportReport().cut())
        state.SkipWithError("the import did not make a label for every bit and every vector");
    else if (s.ValueWriteCount != values || s.TimeCount != times)
        state.SkipWithError("the import did not store every change of the file");
}

// The file of many signals opened as a file device once an iteration, checked.
void importManySignals(benchmark::State& state, const BenchManySignalsFile& file) {
    importEachIteration(
        state, file.path(), file.bytes(), [&](const SharedMemControlHandle& block, const CYFileApp& app) {
            state.counters["variables"] = file.variables();
            state.counters["MB"] = static_cast<double>(file.bytes()) / 1e6;
            checkImport(state, block, app, file.labels(), file.buses(), file.values(), file.times() + 1);
        });
}

} // namespace

// The floor for the import: reading the same file's bytes in the same piece size, nothing more.
static void BM_VcdReadBaseline(benchmark::State& state) {
    readEachIteration(state, benchFile().path(), benchFile().bytes());
}
BENCHMARK(BM_VcdReadBaseline)->Unit(benchmark::kMillisecond);

// Opening a VCD file as a file device: labels, time and value records into a fresh store.
static void BM_VcdImport(benchmark::State& state) {
    const BenchVcdFile& file = benchFile();
    importEachIteration(
        state, file.path(), file.bytes(), [&](const SharedMemControlHandle& block, const CYFileApp& app) {
            const ValueChangeStore& s = *block.pSharedMem;
            state.counters["values"] = static_cast<double>(s.ValueWriteCount);
            state.counters["fill%"] = 100.0 * static_cast<double>(s.ValueWriteCount) / ValueChangeStore::ValueSlots;
            if (s.ValueWriteCount != file.values() || app.lastImportReport().cut())
                state.SkipWithError("the import did not store every change of the file");
        });
}
BENCHMARK(BM_VcdImport)->Unit(benchmark::kMillisecond);

// The floor for the import of many signals: reading the same file's bytes.
static void BM_VcdReadManySignalsBaseline(benchmark::State& state) {
    readEachIteration(state, manySignalsFile().path(), manySignalsFile().bytes());
}
BENCHMARK(BM_VcdReadManySignalsBaseline)->Unit(benchmark::kMillisecond);

// Opening a VCD file of many signals as a file device: the header's 23,360 labels, then the dump
// into a fresh store.
static void BM_VcdImportManySignals(benchmark::State& state) {
    importManySignals(state, manySignalsFile());
}
BENCHMARK(BM_VcdImportManySignals)->Unit(benchmark::kMillisecond);

// The floor for the import of many variables: reading the same file's bytes.
static void BM_VcdReadManyVariablesBaseline(benchmark::State& state) {
    readEachIteration(state, manyVariablesFile().path(), manyVariablesFile().bytes());
}
BENCHMARK(BM_VcdReadManyVariablesBaseline)->Unit(benchmark::kMillisecond);

// Opening a VCD file of a netlist's many variables and few time stamps as a file device: the
// declarations and their labels weigh as much as the changes.
static void BM_VcdImportManyVariables(benchmark::State& state) {
    importManySignals(state, manyVariablesFile());
}
BENCHMARK(BM_VcdImportManyVariables)->Unit(benchmark::kMillisecond);

namespace {

// A netlist-shaped VCD (NetlistVcd) written once per shape to a temporary file.
class BenchNetlistFile {
public:
    BenchNetlistFile(NetlistVcd vcd, const std::string& name) : m_vcd(std::move(vcd)) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("corvanta_bench_" + name + "_" + std::to_string(::getpid()) + ".vcd"))
                     .string();
        m_vcd.write(m_path);
    }
    ~BenchNetlistFile() { std::remove(m_path.c_str()); }
    BenchNetlistFile(const BenchNetlistFile&) = delete;
    BenchNetlistFile& operator=(const BenchNetlistFile&) = delete;

    const std::string& path() const { return m_path; }
    const NetlistVcd& vcd() const { return m_vcd; }

private:
    NetlistVcd m_vcd;
    std::string m_path;
};

// The shapes: a netlist of n variables (n > 0), 2,000 vectors of 32 bits (-1), 20,000 one-bit
// signals in one scope (-2); a netlist of n variables with more labels than a device keeps
// (beyondDevice).
constexpr int Vectors32 = -1;
constexpr int FlatBits = -2;

const BenchNetlistFile& netlistFile(int shape, bool beyondDevice = false) {
    static std::map<std::pair<int, bool>, std::unique_ptr<BenchNetlistFile>> files;
    std::unique_ptr<BenchNetlistFile>& file = files[{shape, beyondDevice}];
    if (!file) {
        if (beyondDevice)
            file = std::make_unique<BenchNetlistFile>(NetlistVcd::netlistBeyondDevice(shape),
                                                      "netlist_beyond_" + std::to_string(shape));
        else if (shape == Vectors32)
            file = std::make_unique<BenchNetlistFile>(NetlistVcd::vectors(2000, 32), "netlist_vectors");
        else if (shape == FlatBits)
            file = std::make_unique<BenchNetlistFile>(NetlistVcd::flatBits(20000), "netlist_flat");
        else
            file = std::make_unique<BenchNetlistFile>(NetlistVcd::netlist(shape), "netlist_" + std::to_string(shape));
    }
    return *file;
}

// What an import must have made of a netlist with more labels than a device keeps: the labels of
// the variables up to the first that does not fit, that one named as the first left out, and it
// and every later one left out; else the benchmark fails.
void checkImportBeyondDevice(benchmark::State& state, const SharedMemControlHandle& block, const CYFileApp& app,
                             const NetlistVcd& vcd) {
    const std::size_t kept = vcd.keptVariables();
    std::int64_t labels = 0;
    for (std::size_t i = 0; i < kept; ++i)
        labels += vcd.variables()[i].vector() ? vcd.variables()[i].width + 1 : 1;
    const NetlistVcdVariable& first = vcd.variables()[kept];
    const corvanta::VcdReport& r = app.lastImportReport();
    state.counters["labels"] = static_cast<double>(block.SignalLabelArray.size());
    state.counters["left_out"] = static_cast<double>(r.leftOutVariables);
    if (static_cast<std::int64_t>(block.SignalLabelArray.size()) != labels ||
        r.leftOutVariables != static_cast<std::int64_t>(vcd.variables().size() - kept) ||
        r.firstLeftOut != vcd.scopePath(first, "\\") + first.reference() || r.malformedValues != 0 || r.cut())
        state.SkipWithError("the import did not keep the variables up to the first that does not fit");
}

// The netlist file opened as the program opens it, once an iteration into a new device, checked.
// "per_variable" is the time per declared variable.
void importNetlist(benchmark::State& state, int shape, bool beyondDevice = false) {
    const BenchNetlistFile& file = netlistFile(shape, beyondDevice);
    const NetlistVcd& vcd = file.vcd();
    importEachIteration(
        state, file.path(), vcd.bytes(), [&](const SharedMemControlHandle& block, const CYFileApp& app) {
            const auto variables = static_cast<double>(vcd.variables().size());
            state.counters["variables"] = variables;
            state.counters["per_variable"] = benchmark::Counter(
                variables, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
            if (beyondDevice)
                checkImportBeyondDevice(state, block, app, vcd);
            else
                checkImport(state, block, app, vcd.bits(), vcd.buses(), vcd.valueRecords(), vcd.timeRecords());
        });
}

void readNetlist(benchmark::State& state, int shape, bool beyondDevice = false) {
    const BenchNetlistFile& file = netlistFile(shape, beyondDevice);
    readEachIteration(state, file.path(), file.vcd().bytes());
}

} // namespace

// The floor for the imports of netlists: reading the same file's bytes.
static void BM_VcdReadNetlistBaseline(benchmark::State& state) {
    readNetlist(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_VcdReadNetlistBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Opening a VCD file of a netlist as a file device (nested scopes, bits and some vectors, codes of
// one to three bytes, a dump that grows with the variables): the time per variable must not grow
// with the variables.
static void BM_VcdImportNetlist(benchmark::State& state) {
    importNetlist(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_VcdImportNetlist)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor for the next two: reading the same files' bytes.
static void BM_VcdReadNetlistVectorsBaseline(benchmark::State& state) {
    readNetlist(state, Vectors32);
}
BENCHMARK(BM_VcdReadNetlistVectorsBaseline)->Unit(benchmark::kMillisecond);
static void BM_VcdReadNetlistFlatBaseline(benchmark::State& state) {
    readNetlist(state, FlatBits);
}
BENCHMARK(BM_VcdReadNetlistFlatBaseline)->Unit(benchmark::kMillisecond);

// Opening a VCD file of 2,000 vectors of 32 bits in one scope (66,000 labels).
static void BM_VcdImportNetlistVectors(benchmark::State& state) {
    importNetlist(state, Vectors32);
}
BENCHMARK(BM_VcdImportNetlistVectors)->Unit(benchmark::kMillisecond);

// Opening a VCD file of 20,000 one-bit signals in one scope.
static void BM_VcdImportNetlistFlat(benchmark::State& state) {
    importNetlist(state, FlatBits);
}
BENCHMARK(BM_VcdImportNetlistFlat)->Unit(benchmark::kMillisecond);

// The floor for the next one: reading the same files' bytes.
static void BM_VcdReadNetlistBeyondLabelsBaseline(benchmark::State& state) {
    readNetlist(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_VcdReadNetlistBeyondLabelsBaseline)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Opening a netlist's VCD file of more variables than a file device keeps labels for: the
// variables up to the first that does not fit are imported, every later one is left out with its
// changes, and the user is told from which one on. "per_variable" (over every declared variable)
// must stay at or below that of BM_VcdImportNetlist: leaving variables out must not cost more per
// variable than importing them.
static void BM_VcdImportNetlistBeyondLabels(benchmark::State& state) {
    importNetlist(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_VcdImportNetlistBeyondLabels)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);
