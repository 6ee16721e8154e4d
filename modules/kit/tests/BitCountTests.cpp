// The two counts of set bits, held to a count of one bit at a time.
#include "kit/BitCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Reference count for the counts under test: it shifts each of the 64 bit positions down to bit 0
// and adds it, one at a time.
int bitByBit(std::uint64_t x) {
    int n = 0;
    for (int b = 0; b < 64; ++b)
        n += static_cast<int>((x >> b) & 1);
    return n;
}

// Wraps the processor's count in a function carrying CORVANTA_POPCOUNT_TARGET; the test calls it
// only after processorHasInstruction() reports true.
CORVANTA_POPCOUNT_TARGET int byInstruction(std::uint64_t x) {
    return corvanta::bitcount::instruction(x);
}

TEST(BitCount, ThePortableAndTheProcessorsCountAgreeWithABitByBitCount) {
    std::vector<std::uint64_t> words = {0,
                                        ~0ull,
                                        1,
                                        1ull << 63,
                                        0x5555555555555555ull,
                                        0xAAAAAAAAAAAAAAAAull,
                                        0x0F0F0F0F0F0F0F0Full,
                                        0xFFFFFFFFFull,
                                        0x8000000000000001ull};
    // Edge words for each position b: the single bit, every bit but that one, and all bits below
    // it. For example, b = 4 gives 0x10, ~0x10 and 0xF, so counts 0 through 64 all appear.
    for (int b = 0; b < 64; ++b) {
        words.push_back(1ull << b);
        words.push_back(~(1ull << b));
        words.push_back((1ull << b) - 1);
    }
    // The fixed seed gives the same 10,000 words on every run. ANDing two draws leaves each bit
    // set about one time in four, so these words average 16 set bits.
    std::mt19937_64 rng(55);
    for (int i = 0; i < 10000; ++i)
        words.push_back(rng() & rng()); // sparse as well as dense words
    // Read once. On a processor without the instruction, only the portable count is checked.
    const bool instruction = corvanta::bitcount::processorHasInstruction();
    for (const std::uint64_t x : words) {
        const int expected = bitByBit(x);
        ASSERT_EQ(corvanta::bitcount::portable(x), expected) << std::hex << x;
        if (instruction) {
            ASSERT_EQ(byInstruction(x), expected) << std::hex << x;
        }
    }
    // Compiles only if portable() can be evaluated as a constant expression.
    static_assert(corvanta::bitcount::portable(0xFFull) == 8);
}

} // namespace
