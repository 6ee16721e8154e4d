// The change writer of the sampled modules against a plain per-source reading of the same samples.
#include "kit/LevelChangeWriter.h"
#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <tuple>
#include <vector>

using corvanta::LevelChangeWriter;
using corvanta::testing::GuardedStore;
using corvanta::testing::storeInvariantsHold;

namespace {

using Change = std::tuple<std::int64_t, std::int32_t, std::uint8_t>; // time, source, level

// One capture instant. Bit b of bits is source b's level, and bit b of mask says whether source b
// takes part at that instant at all.
struct Sample {
    std::int64_t time;
    std::uint64_t bits;
    std::uint64_t mask;
};

// The scheme written out plainly: per instant, per source in ascending order.
std::vector<Change> plainChanges(const std::vector<Sample>& samples, int sources, std::int32_t first,
                                 std::vector<std::uint8_t>& last) {
    // Every source starts at NoLevel, so a source's first masked sample is always a change,
    // whichever bit it holds.
    last.assign(std::size_t(sources), corvanta::NoLevel);
    std::vector<Change> out;
    for (const Sample& s : samples)
        for (int b = 0; b < sources; ++b) {
            // A source outside the mask writes nothing and keeps its last level, so its next
            // masked sample is compared with that older level.
            if (!((s.mask >> b) & 1))
                continue;
            // Levels are the characters '1' and '0', the same form lastLevels reports.
            const std::uint8_t level = (s.bits >> b) & 1 ? '1' : '0';
            if (level != last[std::size_t(b)]) {
                // Sources are numbered from first: with first 4, bit 0 is written as source 4.
                out.emplace_back(s.time, first + b, level);
                last[std::size_t(b)] = level;
            }
        }
    return out;
}

// Instant t's values run from FirstValueIndex[t] up to FirstValueIndex[t + 1], so the index holds
// one entry past the last readable instant.
std::vector<Change> storedChanges(const ValueChangeStore& s) {
    std::vector<Change> out;
    for (std::int64_t t = 0; t < s.readableTimeCount(); ++t)
        for (std::int64_t v = s.FirstValueIndex[t]; v < s.FirstValueIndex[t + 1]; ++v)
            out.emplace_back(s.ChangeTime[t], s.ValueSourceId[v], s.ValueLevel[v]);
    return out;
}

struct Fixture {
    GuardedStore guarded;
    SharedMemControlHandle h;
    Fixture() {
        h.pSharedMem = guarded.store();
        // Each fixture begins a fresh capture on its own guarded store, so no case sees another
        // case's records.
        corvanta::beginStoreCapture(&h, 10.0, true);
    }
};

TEST(LevelChangeWriter, WritesExactlyThePlainSchemesChanges) {
    struct Case {
        const char* name;
        int sources;
        std::int32_t first;
        bool alternateMask; // every fifth instant carries the low bits too (interpolated captures)
        double flipChance;
    };
    const Case cases[] = {{"28 sources, sparse", 28, 0, false, 0.02},
                          {"28 sources, dense", 28, 0, false, 0.5},
                          {"9 sources from 4", 9, 4, false, 0.2},
                          {"interpolated masks", 28, 0, true, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(7);
        std::bernoulli_distribution flip(c.flipChance);
        std::vector<Sample> samples;
        std::uint64_t bits = random();
        // The low c.sources bits are set: for 28 sources this is 0xFFFFFFF.
        const std::uint64_t all = (std::uint64_t(1) << c.sources) - 1;
        for (int i = 0; i < 5000; ++i) {
            for (int b = 0; b < c.sources; ++b)
                if (flip(random))
                    bits ^= std::uint64_t(1) << b;
            std::uint64_t mask = all;
            // 0x3FFFF clears the low 18 bits. On instants 0, 5, 10 and so on every source takes
            // part; on the other four of each five, only sources 18 and up do.
            if (c.alternateMask && i % 5 != 0)
                mask &= ~std::uint64_t(0x3FFFF);
            // Times start at -20000 and step by 10, so negative times are covered too.
            samples.push_back({std::int64_t(i) * 10 - 20000, bits & all, mask});
        }
        Fixture f;
        std::uint8_t last[64];
        {
            // The writer's scope closes before the store is checked, so the checks see the store
            // as the writer leaves it.
            LevelChangeWriter writer(&f.h, c.first);
            for (const Sample& s : samples)
                ASSERT_TRUE(writer.sample(s.time, s.bits, s.mask));
            writer.lastLevels(std::span(last).first(std::size_t(c.sources)));
        }
        EXPECT_TRUE(storeInvariantsHold(*f.h.pSharedMem));
        std::vector<std::uint8_t> plainLast;
        // Whole sequences are compared, so both the order of instants and the ascending order of
        // sources within an instant must match the plain scheme.
        EXPECT_EQ(storedChanges(*f.h.pSharedMem), plainChanges(samples, c.sources, c.first, plainLast));
        EXPECT_EQ(std::vector<std::uint8_t>(last, last + c.sources), plainLast);
    }
}

TEST(LevelChangeWriter, ANewWriterStartsWithEverySourceAndReportsUnwrittenOnes) {
    Fixture f;
    std::uint8_t last[4];
    {
        LevelChangeWriter writer(&f.h);
        // Sources 0 to 2 are masked with levels 1, 0, 1: one time record and three values are
        // written.
        EXPECT_TRUE(writer.sample(0, 0b0101, 0b0111));  // source 3 takes no part yet
        EXPECT_TRUE(writer.sample(10, 0b0101, 0b0111)); // nothing changed: no record
        writer.lastLevels(last);
    }
    const ValueChangeStore& s = *f.h.pSharedMem;
    EXPECT_EQ(s.TimeWriteCount, 1);
    EXPECT_EQ(s.ValueWriteCount, 3);
    EXPECT_EQ(last[0], '1');
    EXPECT_EQ(last[1], '0');
    EXPECT_EQ(last[2], '1');
    EXPECT_EQ(last[3], corvanta::NoLevel);
}

TEST(LevelChangeWriter, AFullStoreCutsTheCaptureAtAWholeInstant) {
    Fixture f;
    std::int64_t instants = 0;
    {
        LevelChangeWriter writer(&f.h);
        // Every instant changes all 28 sources: the value records run out first.
        for (std::uint64_t bits = 0;; bits = ~bits) {
            if (!writer.sample(instants * 5, bits & 0xFFFFFFF, 0xFFFFFFF))
                break;
            ++instants;
        }
        EXPECT_FALSE(writer.sample(instants * 5 + 5, 0, 0xFFFFFFF)); // refused from then on
    }
    corvanta::endStoreCapture(&f.h, instants * 5 + 10);
    const ValueChangeStore& s = *f.h.pSharedMem;
    EXPECT_TRUE(corvanta::storeCaptureCut(&f.h));
    EXPECT_TRUE(storeInvariantsHold(s));
    EXPECT_TRUE(f.guarded.guardIntact());
    // The counts prove the cut fell between two instants: 28 values for each time record.
    EXPECT_EQ(s.TimeWriteCount, instants);
    EXPECT_EQ(s.ValueWriteCount, instants * 28); // no instant is left half written
    EXPECT_EQ(s.EndTime, instants * 5);          // the capture ends where it was cut
}

} // namespace
