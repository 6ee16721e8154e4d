/*
 * Times the program's text readers against plain standard-library passes over the same bytes. The
 * cases are a settings text of 20,000 semicolon-separated lines split into lines and fields, a
 * list of 100,000 comma-terminated numbers, the same settings text read as zero-terminated lines
 * from memory, and decimal conversion both ways at the widest pattern width. Every input is built
 * before its timed loop, and the byte counts let each reader and its baseline be compared as
 * throughput.
 */
#include "text/FileFieldReaders.h"
#include "text/PatternText.h"
#include "text/ReadStringCtrl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using corvanta::CReadStringCtrl;
using corvanta::ReadCommaField;
using corvanta::ReadFileLine;

// Settings texts travel between the pages, the device manager and the modules and are read with
// CReadStringCtrl one field at a time: that walk must cost about what scanning the same bytes for
// the same delimiters costs, and a document's text fields about what splitting the same bytes at
// their terminators costs.

namespace {

std::string makeSettingsText(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "#Item;nChannel" + std::to_string(i) + ";" + std::to_string(i * 37) + ";0x1f;Probe name " +
                std::to_string(i) + "\n";
    return text;
}

const std::string& settingsText()
{
    // Built once for the process and shared by four benchmarks, so the build cost stays out of
    // every timing.
    static const std::string text = makeSettingsText(20000); // about 1 MB
    return text;
}

} // namespace

static void BM_ReadStringCtrlSettingsText(benchmark::State& state)
{
    const std::string& text = settingsText();
    for (auto _ : state) {
        CReadStringCtrl lines;
        std::size_t fields = 0;
        // The walk stops at the first empty result, which this text never yields before its end
        // because it has no blank line.
        for (std::string line = lines.ReadToChar(text, '\n'); !line.empty(); line = lines.ReadToChar(text, '\n')) {
            CReadStringCtrl r;
            for (std::string f = r.ReadToChar(line, ';'); !f.empty(); f = r.ReadToChar(line, ';'))
                ++fields;
            // The last field on each line has no ';' after it, so whatever is left is read by
            // ReadToEnd and counted when not empty.
            fields += !r.ReadToEnd(line).empty();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadStringCtrlSettingsText);

// Baseline: the same split with string_view::find and no copies.
static void BM_ReadStringCtrlSettingsTextBaseline(benchmark::State& state)
{
    const std::string_view text = settingsText();
    for (auto _ : state) {
        std::size_t fields = 0;
        std::size_t pos = 0;
        // Only lines that end in '\n' are counted, which is every generated line; each ';' ends
        // one field, and a non-empty tail adds the fifth.
        for (std::size_t nl; (nl = text.find('\n', pos)) != std::string_view::npos; pos = nl + 1) {
            const std::string_view line = text.substr(pos, nl - pos);
            std::size_t p = 0;
            for (std::size_t d; (d = line.find(';', p)) != std::string_view::npos; p = d + 1)
                ++fields;
            fields += p < line.size();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadStringCtrlSettingsTextBaseline);

static void BM_ReadCommaFieldLongList(benchmark::State& state)
{
    std::string text;
    // Gives "0,1,2,...,99999,", where every field is followed by a comma.
    for (int i = 0; i < 100000; ++i)
        text += std::to_string(i) + ",";
    for (auto _ : state) {
        std::int32_t pos = 0;
        std::string field;
        std::size_t n = 0;
        while (ReadCommaField(text, pos, field))
            n += field.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadCommaFieldLongList);

static void BM_ReadFileLineMemory(benchmark::State& state)
{
    // A copy, so the shared settings text keeps its newlines for the other benchmarks.
    std::string data = settingsText();
    for (char& c : data)
        if (c == '\n')
            c = '\0'; // document texts end with a zero byte
    for (auto _ : state) {
        corvanta::MemoryByteSource f(data);
        std::string line;
        std::size_t n = 0;
        while (ReadFileLine(f, line))
            n += line.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ReadFileLineMemory);

// Baseline: memchr over the same bytes, copying each line once.
static void BM_ReadFileLineMemoryBaseline(benchmark::State& state)
{
    std::string data = settingsText();
    for (char& c : data)
        if (c == '\n')
            c = '\0';
    for (auto _ : state) {
        std::string line;
        std::size_t n = 0;
        const char* p = data.data();
        const char* end = p + data.size();
        // Every line ended in '\n' and now ends in a zero, so this loop reads each line and leaves
        // nothing over at the end.
        while (const void* z = std::memchr(p, 0, static_cast<std::size_t>(end - p))) {
            line.assign(p, static_cast<const char*>(z));
            n += line.size();
            p = static_cast<const char*>(z) + 1;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ReadFileLineMemoryBaseline);

// The widest decimal conversion a typed pattern may ask for (kMaxPatternBits bits).
static void BM_BitsToDecimalMaxWidth(benchmark::State& state)
{
    // All ones is the largest value at this width, so its decimal text is the longest the
    // conversion can produce.
    const std::string bits(static_cast<std::size_t>(corvanta::kMaxPatternBits), '1');
    std::string text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(corvanta::BitsToPatternText(corvanta::RadixDecimal, bits, text));
    }
}
BENCHMARK(BM_BitsToDecimalMaxWidth)->Unit(benchmark::kMillisecond);

static void BM_DecimalToBitsMaxWidth(benchmark::State& state)
{
    std::string text;
    // The decimal text is made once from the same all-ones pattern, so every iteration converts
    // the widest input.
    corvanta::BitsToPatternText(corvanta::RadixDecimal, std::string(corvanta::kMaxPatternBits, '1'), text);
    for (auto _ : state) {
        // A fresh copy each iteration, so every conversion starts from the same text whatever
        // PatternToBits does to its input.
        std::string copy = text, bits;
        benchmark::DoNotOptimize(corvanta::PatternToBits(corvanta::RadixDecimal, copy, bits, false));
    }
}
BENCHMARK(BM_DecimalToBitsMaxWidth)->Unit(benchmark::kMillisecond);
