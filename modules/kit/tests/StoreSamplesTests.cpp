// Samples rebuilt from a store's records (a document's analog bits back into sample values).
#include "kit/StoreSamples.h"

#include "store/tests/StoreChecks.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(StoreSamples, SourceIdsAtTheEndsOfTheIntRangeAreNoBitsOfTheBus) {
    // A document may hold any source id: those far from the bus's own take no part.
    corvanta::testing::GuardedStore guarded;
    ValueChangeStore& s = *guarded.store();
    s.clearCounters();
    ASSERT_TRUE(s.appendTime(0));
    for (const int source : {8, INT_MIN, INT_MAX, INT_MIN + 8})
        ASSERT_TRUE(s.appendValue(source, '1'));
    ASSERT_TRUE(s.appendTime(10));
    ASSERT_TRUE(s.appendValue(9, '1'));
    ASSERT_TRUE(s.appendValue(INT_MAX - 1, '0'));
    s.ChangeTime[2] = 20; // the end of the recording
    std::vector<std::uint32_t> out(4, 99);
    EXPECT_EQ(corvanta::samplesFromStore(s, 8, 2, 5, false, out.data(), 4), 4);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 1, 3, 3}));
}
