/*
 * Benchmarks the project's byte writer and byte reader, and its locale-free number parsing and
 * formatting, each beside a baseline doing the same work with plain memcpy, POSIX file calls or
 * the C library. The in-memory and file pairs move state.range(0) twelve-byte records.
 * encodedRecords lays these out with memcpy in host order, the same field order the writer
 * benchmarks write, so readers and baselines scan identical input. The file pairs share one path
 * under /tmp and delete it after their loop. setThroughput reports bytes the same way for every
 * pair, so their rates compare directly.
 */
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "text/Numbers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// Documents and condition files are streams of small little-endian fields. Each benchmark writes
// or reads state.range(0) records of one u32 and one u64 field (12 bytes), beside its baselines:
// the same bytes moved field by field with memcpy, and as one block.

namespace {

// A 4-byte u32 followed by an 8-byte u64, with no padding between records. With Arg(1 << 20), each
// iteration moves 12,582,912 bytes.
constexpr std::size_t kRecordBytes = 12;

std::vector<std::uint8_t> encodedRecords(std::int64_t n)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * kRecordBytes);
    std::uint8_t* p = bytes.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint32_t>(i);
        // The unsigned product wraps modulo 2^64. The writer benchmarks compute the same value, so
        // their output matches this buffer.
        const auto b = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
        std::memcpy(p, &a, 4);
        std::memcpy(p + 4, &b, 8);
        p += kRecordBytes;
    }
    return bytes;
}

void setThroughput(benchmark::State& state)
{
    // For example, 100 iterations of 1,048,576 records give 100 × 1,048,576 × 12 = 1,258,291,200
    // bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(kRecordBytes));
}

} // namespace

static void BM_ByteWriterMemoryU32U64(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        // The writer is built inside the loop, so its construction is timed too. Its argument is
        // the exact total byte count.
        corvanta::io::ByteWriter w = corvanta::io::ByteWriter::toMemory(static_cast<std::size_t>(n) * kRecordBytes);
        for (std::int64_t i = 0; i < n; ++i) {
            w.writeU32(static_cast<std::uint32_t>(i));
            w.writeU64(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull);
        }
        // Using the output buffer keeps the compiler from discarding the writes.
        benchmark::DoNotOptimize(w.bytes().data());
    }
    setThroughput(state);
}
BENCHMARK(BM_ByteWriterMemoryU32U64)->Arg(1 << 20);

static void BM_ByteWriterMemoryU32U64MemcpyBaseline(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        // The vector is allocated and zero-filled in every iteration, which mirrors the writer's
        // per-iteration construction.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * kRecordBytes);
        std::uint8_t* p = out.data();
        for (std::int64_t i = 0; i < n; ++i) {
            const auto a = static_cast<std::uint32_t>(i);
            const auto b = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
            std::memcpy(p, &a, 4);
            std::memcpy(p + 4, &b, 8);
            p += kRecordBytes;
        }
        benchmark::DoNotOptimize(out.data());
    }
    setThroughput(state);
}
BENCHMARK(BM_ByteWriterMemoryU32U64MemcpyBaseline)->Arg(1 << 20);

static void BM_ByteReaderMemoryU32U64(benchmark::State& state)
{
    const auto bytes = encodedRecords(state.range(0));
    for (auto _ : state) {
        corvanta::io::ByteReader r = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
        std::uint64_t sum = 0;
        std::uint32_t a;
        std::uint64_t b;
        // The && short-circuits, so readU64 is skipped once readU32 fails. The loop ends at the
        // first failed read. Folding a ^ b into sum keeps every read live.
        while (r.readU32(a) && r.readU64(b))
            sum += a ^ b;
        benchmark::DoNotOptimize(sum);
    }
    setThroughput(state);
}
BENCHMARK(BM_ByteReaderMemoryU32U64)->Arg(1 << 20);

static void BM_ByteReaderMemoryU32U64MemcpyBaseline(benchmark::State& state)
{
    const auto bytes = encodedRecords(state.range(0));
    for (auto _ : state) {
        const std::uint8_t* p = bytes.data();
        const std::uint8_t* const end = p + bytes.size();
        std::uint64_t sum = 0;
        // Only whole records are decoded; a trailing partial record would be ignored.
        for (; end - p >= static_cast<std::ptrdiff_t>(kRecordBytes); p += kRecordBytes) {
            std::uint32_t a;
            std::uint64_t b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + 4, 8);
            sum += a ^ b;
        }
        benchmark::DoNotOptimize(sum);
    }
    setThroughput(state);
}
BENCHMARK(BM_ByteReaderMemoryU32U64MemcpyBaseline)->Arg(1 << 20);

static void BM_BlockMemcpyBaseline(benchmark::State& state)
{
    const auto bytes = encodedRecords(state.range(0));
    std::vector<std::uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory forces memcpy's stores to count as observable, so the copy cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    setThroughput(state);
}
BENCHMARK(BM_BlockMemcpyBaseline)->Arg(1 << 20);

// Through a file (the page cache): the buffered writer and reader against one write() and one
// read() of the whole block.
namespace {
std::string benchFile()
{
    // Built once per process from the pid, so two runs of this binary use different files. All
    // four file benchmarks share this path.
    static const std::string path = "/tmp/corvanta-bench-io-" + std::to_string(::getpid()) + ".bin";
    return path;
}
} // namespace

static void BM_ByteWriterFileU32U64(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        corvanta::io::ByteWriter w = corvanta::io::ByteWriter::createFile(benchFile());
        for (std::int64_t i = 0; i < n; ++i) {
            w.writeU32(static_cast<std::uint32_t>(i));
            w.writeU64(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull);
        }
        // A failed close turns its error text into the skip reason. The current iteration still
        // finishes, then the loop ends.
        if (!w.close())
            state.SkipWithError(w.error().c_str());
    }
    setThroughput(state);
    std::remove(benchFile().c_str());
}
BENCHMARK(BM_ByteWriterFileU32U64)->Arg(1 << 20);

static void BM_ByteWriterFileBlockWriteBaseline(benchmark::State& state)
{
    const auto bytes = encodedRecords(state.range(0));
    for (auto _ : state) {
        // O_TRUNC makes each iteration rewrite the file from empty.
        const int fd = ::open(benchFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write failed");
        ::close(fd);
    }
    setThroughput(state);
    std::remove(benchFile().c_str());
}
BENCHMARK(BM_ByteWriterFileBlockWriteBaseline)->Arg(1 << 20);

static void BM_ByteReaderFileU32U64(benchmark::State& state)
{
    {
        // Setup runs outside the timing. The scope frees the 12 MiB source vector before the loop
        // starts.
        const auto bytes = encodedRecords(state.range(0));
        corvanta::io::ByteWriter w = corvanta::io::ByteWriter::createFile(benchFile());
        w.writeBytes(bytes.data(), bytes.size());
        w.close();
    }
    for (auto _ : state) {
        // The file is reopened in every iteration, so the open cost is timed. Reads are served
        // from the page cache filled by the setup write.
        corvanta::io::ByteReader r = corvanta::io::ByteReader::openFile(benchFile());
        std::uint64_t sum = 0;
        std::uint32_t a;
        std::uint64_t b;
        while (r.readU32(a) && r.readU64(b))
            sum += a ^ b;
        benchmark::DoNotOptimize(sum);
    }
    setThroughput(state);
    std::remove(benchFile().c_str());
}
BENCHMARK(BM_ByteReaderFileU32U64)->Arg(1 << 20);

static void BM_ByteReaderFileBlockReadBaseline(benchmark::State& state)
{
    const auto bytes = encodedRecords(state.range(0));
    {
        corvanta::io::ByteWriter w = corvanta::io::ByteWriter::createFile(benchFile());
        w.writeBytes(bytes.data(), bytes.size());
        w.close();
    }
    std::vector<std::uint8_t> in(bytes.size());
    for (auto _ : state) {
        const int fd = ::open(benchFile().c_str(), O_RDONLY);
        // Only a single read returning the whole block counts as success; a short read is reported
        // as a failure.
        if (fd < 0 || ::read(fd, in.data(), in.size()) != static_cast<ssize_t>(in.size()))
            state.SkipWithError("read failed");
        ::close(fd);
        benchmark::DoNotOptimize(in.data());
    }
    setThroughput(state);
    std::remove(benchFile().c_str());
}
BENCHMARK(BM_ByteReaderFileBlockReadBaseline)->Arg(1 << 20);

// Locale-free numbers against the C library's locale-dependent ones.
static void BM_ParseDouble(benchmark::State& state)
{
    // Each iteration parses all four texts, so the time per iteration covers four conversions in
    // both this benchmark and its strtod baseline.
    const char* texts[] = {"1.5", "-0.0025", "123456.789", "2.5e-9"};
    double sum = 0;
    for (auto _ : state)
        for (const char* t : texts)
            sum += corvanta::text::parseDouble(t).value;
    // Consuming sum once after the loop keeps the parses from being removed.
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParseDouble);

static void BM_ParseDoubleStrtodBaseline(benchmark::State& state)
{
    const char* texts[] = {"1.5", "-0.0025", "123456.789", "2.5e-9"};
    double sum = 0;
    for (auto _ : state)
        for (const char* t : texts)
            sum += std::strtod(t, nullptr);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ParseDoubleStrtodBaseline);

static void BM_FormatFixed(benchmark::State& state)
{
    double v = 3.14159265;
    for (auto _ : state) {
        // Paired with the "%9.5f" snprintf baseline below. Adding 1.0 each pass changes the input,
        // so no result can be reused.
        std::string s = corvanta::text::formatFixed(v, 9, 5);
        benchmark::DoNotOptimize(s.data());
        v += 1.0;
    }
}
BENCHMARK(BM_FormatFixed);

static void BM_FormatFixedSnprintfBaseline(benchmark::State& state)
{
    double v = 3.14159265;
    for (auto _ : state) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%9.5f", v);
        // Copying into a std::string matches formatFixed returning a string, so both sides pay for
        // the allocation.
        std::string s(buffer);
        benchmark::DoNotOptimize(s.data());
        v += 1.0;
    }
}
BENCHMARK(BM_FormatFixedSnprintfBaseline);
