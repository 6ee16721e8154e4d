/*
 * Times the import of a generated VCD file. The file is written once to the temp folder. Each
 * iteration then sets up a fresh shared-memory control handle with its mapping and has a CYFileApp
 * read the file into it through a ByteReader, while removing the probes and closing the handle run
 * with timing paused.
 */
#include "file/YFileApp.h"
#include "file/tests/NetlistVcdGenerator.h"
#include "io/ByteReader.h"
#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>
namespace {
void importNew(benchmark::State& state, NetlistVcd vcd, const char* key) {
    // The key and the process id in the name keep different runs from writing one file.
    const std::string path = (std::filesystem::temp_directory_path() / (std::string("scratch_") + key + std::to_string(getpid()) + ".vcd")).string();
    vcd.write(path);
    for (auto _ : state) {
        SharedMemControlHandle block;
        InitialSharedMemCtrlHandle(&block, "ScratchVCD0", "bench.vcd", "FILE0", 0);
        CreateDeviceFileMapping(&block);
        CYFileApp app;
        corvanta::io::ByteReader reader = corvanta::io::ByteReader::openFile(path);
        app.Initial_Device_Data(&block, reader);
        state.PauseTiming();
        RemoveAllSignalProbe(&block);
        CloseSharedMemCtrlHandle(&block);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
}
}
static void BM_ScratchImport(benchmark::State& s) {
    const int n = static_cast<int>(s.range(0));
    // Arguments 1 and 2 pick two fixed shapes; every other argument is passed to netlist as its
    // size.
    if (n == 1) importNew(s, NetlistVcd::vectors(2000, 32), "v");
    else if (n == 2) importNew(s, NetlistVcd::flatBits(20000), "f");
    else importNew(s, NetlistVcd::netlist(n), "n");
}
BENCHMARK(BM_ScratchImport)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
