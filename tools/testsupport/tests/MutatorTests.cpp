// The mutation helper: one seed gives one sequence (a failure can be run again), every edit leaves
// an input a reader may meet, and the counts follow the environment.
#include "Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

using corvanta::testing::Mutator;

// Two mutators with equal seed and tokens must give identical outputs on every round; another seed
// may match now and then, but fewer than 20 times in 200.
TEST(Mutator, OneSeedGivesOneSequenceAndTwoSeedsDiffer) {
    const std::string input = "#DEVICE\n{\n#FREQ 25,3\nname=value\n}\n";
    Mutator a(7, {"#TAG"}), b(7, {"#TAG"}), c(8, {"#TAG"});
    int same = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string x = a.mutate(input);
        ASSERT_EQ(x, b.mutate(input)) << "mutation " << i;
        same += x == c.mutate(input) ? 1 : 0;
    }
    EXPECT_LT(same, 20);
}

TEST(Mutator, EveryEditChangesItsInputAsItsNameSays) {
    const std::string input = "alpha,12\nbeta=-345\ngamma\n";
    struct Case {
        Mutator::Edit edit;
        std::function<bool(const std::string&)> holds;
    };
    // Lines are counted as newline characters; the input has three, so DuplicateLine must leave
    // four and RemoveLine two.
    const auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    const Case cases[] = {
        {Mutator::Edit::FlipBit, [&](const std::string& s) { return s.size() == input.size(); }},
        {Mutator::Edit::SetByte, [&](const std::string& s) { return s.size() == input.size(); }},
        {Mutator::Edit::InsertByte, [&](const std::string& s) { return s.size() == input.size() + 1; }},
        {Mutator::Edit::EraseRun, [&](const std::string& s) { return s.size() < input.size(); }},
        {Mutator::Edit::RepeatRun, [&](const std::string& s) { return s.size() > input.size(); }},
        {Mutator::Edit::Truncate, [&](const std::string& s) { return input.compare(0, s.size(), s) == 0; }},
        {Mutator::Edit::DuplicateLine, [&](const std::string& s) { return lines(s) == lines(input) + 1; }},
        {Mutator::Edit::RemoveLine, [&](const std::string& s) { return lines(s) == lines(input) - 1; }},
        {Mutator::Edit::EmptyField, [&](const std::string& s) { return s.size() <= input.size(); }},
        {Mutator::Edit::InsertToken, [&](const std::string& s) { return s.find("#TOKEN") != std::string::npos; }},
        {Mutator::Edit::PushNumber,
         [&](const std::string& s) {
             // A decimal run became a boundary value, or a binary field was written over bytes.
             for (const std::string& t : Mutator::boundaryTexts())
                 if (s.find(t) != std::string::npos && input.find(t) == std::string::npos)
                     return true;
             // With no new boundary text, the length must stay unchanged, as when a binary field
             // is written over existing bytes.
             return s.size() == input.size();
         }},
    };
    for (const Case& c : cases) {
        // Each edit kind gets its own seed, its enum value plus one, so the cases do not share one
        // random sequence.
        Mutator m(static_cast<std::uint32_t>(c.edit) + 1, {"#TOKEN"});
        std::set<std::string> outcomes;
        for (int i = 0; i < 50; ++i) {
            std::string s = input;
            m.apply(c.edit, s);
            ASSERT_TRUE(c.holds(s)) << "edit " << static_cast<int>(c.edit) << ": " << s;
            outcomes.insert(s);
        }
        // Fifty applications must give at least three distinct results, so an edit that always
        // hits the same place fails here.
        EXPECT_GE(outcomes.size(), 3u) << "edit " << static_cast<int>(c.edit) << " lands in few places";
    }
    // An empty input survives every edit.
    Mutator m(3);
    // Every edit kind before Count is applied to an empty string, and the result may grow to at
    // most 80 bytes.
    for (int e = 0; e < static_cast<int>(Mutator::Edit::Count); ++e) {
        std::string s;
        m.apply(static_cast<Mutator::Edit>(e), s);
        EXPECT_LE(s.size(), 80u);
    }
}

// The variables belong to the test process, so both are cleared first to keep any values from the
// shell out of the expected defaults.
TEST(Mutator, TheEnvironmentRaisesTheCountAndChangesTheSeed) {
    unsetenv("CORVANTA_MUTATIONS");
    unsetenv("CORVANTA_MUTATION_SEED");
    EXPECT_EQ(corvanta::testing::mutationCount(300), 300);
    EXPECT_EQ(corvanta::testing::mutationSeed(42), 42u);
    setenv("CORVANTA_MUTATIONS", "20", 1);
    setenv("CORVANTA_MUTATION_SEED", "9", 1);
    // The suite's own 300 times the 20 in the environment gives 6000.
    EXPECT_EQ(corvanta::testing::mutationCount(300), 6000);
    EXPECT_EQ(corvanta::testing::mutationSeed(42), 9u);
    // An empty value, zero, a negative number, a word and a number with trailing letters are each
    // rejected, which leaves the suite's own count.
    for (const char* bad : {"", "0", "-3", "ten", "5x"}) {
        setenv("CORVANTA_MUTATIONS", bad, 1);
        EXPECT_EQ(corvanta::testing::mutationCount(300), 300) << bad;
    }
    // Both are removed again so that later tests in the same process see the defaults.
    unsetenv("CORVANTA_MUTATIONS");
    unsetenv("CORVANTA_MUTATION_SEED");
}
