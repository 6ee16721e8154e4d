#include "file/YFileApp.h"

#include "io/ByteReader.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

} // namespace

// The floor for the import: reading the same file's bytes in the same piece size, nothing more.
static void BM_VcdReadBaseline(benchmark::State& state) {
    const BenchVcdFile& file = benchFile();
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        std::int64_t total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += got;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes());
}
BENCHMARK(BM_VcdReadBaseline)->Unit(benchmark::kMillisecond);

// Opening a VCD file as a file device: labels, time and value records into a fresh store.
static void BM_VcdImport(benchmark::State& state) {
    const BenchVcdFile& file = benchFile();
    SharedMemControlHandle block;
    if (!InitialSharedMemCtrlHandle(&block, "BenchVCD0", "bench.vcd", "FILE0", 0) || !CreateDeviceFileMapping(&block)) {
        state.SkipWithError("no store");
        return;
    }
    CYFileApp app;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveAllSignalProbe(&block);
        block.hExecEvent->reset();
        block.hDoneEvent->reset();
        state.ResumeTiming();
        corvanta::io::ByteReader reader = corvanta::io::ByteReader::openFile(file.path());
        app.Initial_Device_Data(&block, reader);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes());
    const ValueChangeStore& s = *block.pSharedMem;
    state.counters["values"] = static_cast<double>(s.ValueWriteCount);
    state.counters["fill%"] = 100.0 * static_cast<double>(s.ValueWriteCount) / ValueChangeStore::ValueSlots;
    if (s.ValueWriteCount != file.values() || app.lastImportReport().cut())
        state.SkipWithError("the import did not store every change of the file");
    RemoveAllSignalProbe(&block);
    CloseSharedMemCtrlHandle(&block);
}
BENCHMARK(BM_VcdImport)->Unit(benchmark::kMillisecond);
