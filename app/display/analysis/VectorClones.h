#pragma once
// What the spectrum's hot loops share: a second copy of a loop compiled for AVX2, chosen at load
// time on processors that have it (the build itself targets the plain x86-64 baseline), and a
// four-lane vector of doubles for the loops the compiler does not vectorise by itself.

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define CORVANTA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define CORVANTA_VECTOR_CLONES
#endif

namespace corvanta::simd {

using Vec4 = double __attribute__((vector_size(32)));
using Lanes4 = long long __attribute__((vector_size(32)));

// Unaligned moves, by reference: a vector passed by value would change the calling convention
// between the two copies of a loop.
inline void load4(Vec4& v, const double* p) {
    __builtin_memcpy(&v, p, sizeof v);
}
inline void store4(double* p, const Vec4& v) {
    __builtin_memcpy(p, &v, sizeof v);
}

} // namespace corvanta::simd
