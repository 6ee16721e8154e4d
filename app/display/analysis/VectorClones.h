#pragma once
// What the spectrum's hot loops share: further copies of a loop compiled for AVX-512 and AVX2, the
// widest one the processor has chosen at load time (the build itself targets the plain x86-64
// baseline), and a four-lane vector of doubles for the loops the compiler does not vectorise by
// itself.

// Sanitizer builds get one plain copy: the loader runs the copy-choosing resolvers before a
// sanitizer's run time is up, and an instrumented resolver crashes it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) &&                \
    !defined(__SANITIZE_ADDRESS__)
#define CORVANTA_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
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
