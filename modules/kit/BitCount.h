#pragma once
#include <cstdint>

// Counting the set bits of a word. The build targets every x86-64 processor, and the first ones
// have no population-count instruction, so a plain count compiles to a call into the compiler's
// runtime. Code that counts in a long loop is compiled twice instead: once for the instruction
// (CORVANTA_POPCOUNT_TARGET, calling bitcount::instruction) and once portably (bitcount::portable),
// and bitcount::processorHasInstruction() chooses between the two at run time.
#if defined(__x86_64__) || defined(__i386__)
#define CORVANTA_POPCOUNT_TARGET __attribute__((target("popcnt")))
#else
#define CORVANTA_POPCOUNT_TARGET
#endif

namespace corvanta::bitcount {

// The set bits of x, by adding up bit pairs, nibbles and bytes: for any processor.
constexpr int portable(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The set bits of x with the processor's instruction: only where processorHasInstruction(), from
// code compiled with CORVANTA_POPCOUNT_TARGET (there it is one instruction in line).
CORVANTA_POPCOUNT_TARGET inline int instruction(std::uint64_t x) {
    return __builtin_popcountll(x);
}

// True when the processor running the program has the instruction (looked up once).
bool processorHasInstruction();

} // namespace corvanta::bitcount
