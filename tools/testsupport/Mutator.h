#pragma once
// Seeded mutations of outside input, for the mutation tests of every reader (VCD files, documents,
// settings texts, condition files, INF scripts, lists, language bundles, profiles). GCC has no
// libFuzzer; each reader's test runs its corpus through this with a fixed seed and a bounded count,
// in the plain and the sanitizer build.
//
// By hand: CORVANTA_MUTATIONS=<n> runs n times each test's count, CORVANTA_MUTATION_SEED=<s> starts
// every test from another seed (a failure names the seed and the mutation to run again).
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvanta::testing {

class Mutator {
public:
    enum class Edit {
        FlipBit,    // one bit of a byte
        SetByte,    // a byte replaced (by a random one or one that often means something)
        InsertByte, // a byte put in
        EraseRun,   // 1..16 bytes taken out
        RepeatRun,  // up to 64 bytes of the input repeated somewhere else
        Truncate,   // the input cut short
        DuplicateLine,
        RemoveLine,
        EmptyField,  // from a place up to the next separator (, ; = blank tab line end zero)
        InsertToken, // one of the format's own words (a tag, a keyword, a brace)
        PushNumber,  // a number past its limits: a decimal run in a text, or a binary field
        Count
    };

    // tokens: words of the format that an InsertToken edit puts in (none: a random byte instead).
    explicit Mutator(std::uint32_t seed, std::vector<std::string> tokens = {});

    // The input with 1 to maxEdits edits at random places.
    std::string mutate(std::string input, int maxEdits = 4);
    // One edit of the given kind at a random place.
    void apply(Edit edit, std::string& input);

    std::uint32_t seed() const { return m_seed; }
    // A random whole number in 0..n-1 (0 for n <= 0), from the mutator's own sequence.
    std::size_t pick(std::size_t n);

    // The texts and binary values a PushNumber edit writes.
    static const std::vector<std::string>& boundaryTexts();
    static const std::vector<std::string>& boundaryFields();

private:
    void pushNumber(std::string& s, std::size_t at);
    std::size_t lineStart(const std::string& s, std::size_t at) const;
    std::size_t lineEnd(const std::string& s, std::size_t at) const;

    std::uint32_t m_seed;
    std::vector<std::string> m_tokens;
    std::mt19937 m_random;
};

// How many mutations a test runs: its own count, times CORVANTA_MUTATIONS when that names a whole
// number of 1 or more.
int mutationCount(int suiteCount);
// The seed a test starts from: its own, or CORVANTA_MUTATION_SEED when that is set.
std::uint32_t mutationSeed(std::uint32_t suiteSeed);

// A heap copy of exactly these bytes (no terminating zero, no spare capacity), so that a reader that
// looks one byte past the end is caught by the sanitizer build.
std::vector<std::uint8_t> exactBytes(std::string_view bytes);

// The bytes as a C string literal would spell them (printable ASCII kept, the rest as \n, \xHH ...),
// for the message of a failing mutation.
std::string escaped(std::string_view bytes);

// The bytes of a file ("" when it cannot be read).
std::string readFileBytes(const std::string& path);

// A corpus from a folder of fixtures: every file with that extension (".vcd"), as its name and its
// bytes, in name order.
std::vector<std::pair<std::string, std::string>> corpusFiles(const std::string& folder, const std::string& extension);

} // namespace corvanta::testing
