// The whole-capture passes: what the copies take on the way must equal what the separate passes
// find in the words they wrote, for every way a capture arrives.
#include "dso/SamplePasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace passes = corvanta::dsopasses;

namespace {

struct BytesCase {
    std::string name;
    std::vector<std::uint8_t> raw; // byte pairs as the instrument sends them
};

std::vector<BytesCase> byteCases() {
    std::vector<BytesCase> cases;
    std::uint32_t seed = 99;
    auto next = [&seed] { return static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24); };

    std::vector<std::uint8_t> noise(2 * 70001 + 1); // an odd byte at the end, beyond every pair
    for (auto& b : noise)
        b = next();
    cases.push_back({"Noise", noise});

    // A sine on one lane and a square wave on the other, long enough for a 2^16 block boundary,
    // with a little noise so that the runs flicker around the middle.
    std::vector<std::uint8_t> shapes(2 * 140000);
    for (std::size_t k = 0; k < shapes.size() / 2; ++k) {
        const double s = 128 + 100 * std::sin(2 * 3.14159265358979 * static_cast<double>(k) / 5000.0);
        shapes[2 * k] = static_cast<std::uint8_t>(std::lround(s) + (next() % 3) - 1);
        shapes[2 * k + 1] = (k / 700) % 2 ? 230 : 20;
    }
    cases.push_back({"SineAndSquare", shapes});

    cases.push_back({"Constant", std::vector<std::uint8_t>(2 * 3000, 0x77)});
    cases.push_back({"Extremes", {0, 255, 255, 0, 0, 255, 255, 0}});
    cases.push_back({"Empty", {}});
    return cases;
}

void expectSameStats(const passes::SampleStats& got, const passes::SampleStats& want) {
    EXPECT_EQ(got.sums.minCode, want.sums.minCode);
    EXPECT_EQ(got.sums.maxCode, want.sums.maxCode);
    EXPECT_EQ(got.sums.codes, want.sums.codes);
    EXPECT_EQ(got.sums.squares, want.sums.squares);
    EXPECT_EQ(got.sides.highSum, want.sides.highSum);
    EXPECT_EQ(got.sides.highCount, want.sides.highCount);
    EXPECT_EQ(got.sides.lowSum, want.sides.lowSum);
    EXPECT_EQ(got.sides.lowCount, want.sides.lowCount);
    EXPECT_EQ(got.runs.highRuns, want.runs.highRuns);
    EXPECT_EQ(got.runs.lowRuns, want.runs.lowRuns);
    EXPECT_EQ(got.runs.highLength, want.runs.highLength);
    EXPECT_EQ(got.runs.lowLength, want.runs.lowLength);
}

// The statistics the separate passes find in the words.
void expectStatsOfWords(const passes::SampleStats& got, const std::vector<std::uint32_t>& words) {
    const int n = static_cast<int>(words.size());
    passes::SampleStats want;
    want.sums = passes::codeSums(words.data(), n);
    const unsigned mid = passes::middleCode(want.sums);
    want.sides = passes::sideSums(words.data(), n, mid);
    want.runs = passes::runs(words.data(), n, mid);
    expectSameStats(got, want);
}

} // namespace

TEST(DsoSamplePasses, CopiesTakeTheSameStatisticsAsTheSeparatePasses) {
    for (const BytesCase& c : byteCases()) {
        SCOPED_TRACE(c.name);
        const auto pairs = static_cast<std::int64_t>(c.raw.size() / 2);
        for (int lane = 0; lane < 2; ++lane) {
            SCOPED_TRACE(lane);
            std::vector<std::uint32_t> words(static_cast<std::size_t>(pairs) + 1, 0xDEADu);
            const passes::SampleStats stats = passes::copyLane(c.raw.data(), pairs, lane, words.data());
            EXPECT_EQ(words.back(), 0xDEADu); // nothing past the count
            words.pop_back();
            for (std::int64_t k = 0; k < pairs; ++k)
                ASSERT_EQ(words[static_cast<std::size_t>(k)], c.raw[static_cast<std::size_t>(2 * k + lane)]) << k;
            expectStatsOfWords(stats, words);
        }
        // Interleaved: both converters on one channel, the odd byte of a pair first.
        const auto even = static_cast<std::int64_t>(c.raw.size() & ~std::size_t{1});
        std::vector<std::uint32_t> words(static_cast<std::size_t>(even));
        const passes::SampleStats stats = passes::copySwappedPairs(c.raw.data(), even, words.data());
        for (std::int64_t k = 0; k < even; ++k)
            ASSERT_EQ(words[static_cast<std::size_t>(k)], c.raw[static_cast<std::size_t>(k ^ 1)]) << k;
        expectStatsOfWords(stats, words);
    }
}

TEST(DsoSamplePasses, BothChannelsAtOnceTakeWhatEachChannelAloneTakes) {
    for (const BytesCase& c : byteCases()) {
        SCOPED_TRACE(c.name);
        // Every length up to a few whole loads past the start, and the whole case.
        std::vector<std::int64_t> lengths;
        for (std::int64_t n = 0; n <= 40; ++n)
            lengths.push_back(n);
        lengths.push_back(static_cast<std::int64_t>(c.raw.size() / 2));
        for (std::int64_t n : lengths) {
            if (2 * n > static_cast<std::int64_t>(c.raw.size()))
                continue;
            SCOPED_TRACE(n);
            std::vector<std::uint32_t> fast1(static_cast<std::size_t>(n)), fast2(fast1), slow1(fast1), slow2(fast1);
            const auto fast = passes::copyPairs(c.raw.data(), n, fast1.data(), fast2.data());
            const auto slow = passes::copyPairsPortable(c.raw.data(), n, slow1.data(), slow2.data());
            ASSERT_EQ(fast1, slow1);
            ASSERT_EQ(fast2, slow2);
            for (std::size_t ch = 0; ch < 2; ++ch) {
                SCOPED_TRACE(ch);
                expectSameStats(fast[ch], slow[ch]);
            }
        }
    }
}

TEST(DsoSamplePasses, AGroundedChannelIsOneRepeatedCode) {
    for (std::uint32_t word : {0u, 0x80u, 255u, 300u}) {
        SCOPED_TRACE(word);
        const passes::SampleStats s = passes::repeatedCode(word, 1000);
        const std::vector<std::uint32_t> words(1000, std::min(word, 255u)); // the converter's codes stop at 255
        expectStatsOfWords(s, words);
    }
    const passes::SampleStats none = passes::repeatedCode(5, 0);
    EXPECT_EQ(none.sums.minCode, 255u);
    EXPECT_EQ(none.sums.maxCode, 0u);
    EXPECT_EQ(none.sums.codes, 0u);
}

TEST(DsoSamplePasses, WordsAboveTheHighestCodeCountAsIt) {
    const std::vector<std::uint32_t> words = {0, 1000, 255, 70000, 3};
    const passes::CodeSums s = passes::codeSums(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(s.maxCode, 255u);
    EXPECT_EQ(s.codes, 0u + 255 + 255 + 255 + 3);
    EXPECT_EQ(s.squares, 3u * 255 * 255 + 9);
    const passes::SideSums sides = passes::sideSums(words.data(), static_cast<int>(words.size()), 127);
    EXPECT_EQ(sides.highCount, 3u);
    EXPECT_EQ(sides.highSum, 3u * 255);
    EXPECT_EQ(sides.lowCount, 2u);
}
