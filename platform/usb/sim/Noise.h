#pragma once
#include <array>
#include <cstdint>

namespace corvanta::usbsim {

inline std::uint64_t mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Noise of unit standard deviation as a pure function of a seed and a sample index, so that a
// sample examined by the trigger and read later from memory has the same value. A sum of four
// uniform numbers: close to normal, bounded by +-3.46.
inline double unitNoise(std::uint64_t seed, std::uint64_t index) {
    std::uint64_t h = mix64(seed ^ mix64(index));
    double s = static_cast<double>(h & 0xFFFF) + static_cast<double>((h >> 16) & 0xFFFF) +
               static_cast<double>((h >> 32) & 0xFFFF) + static_cast<double>(h >> 48);
    return (s / 65536.0 - 2.0) * 1.7320508075688772;
}

// A bound unitNoise never goes beyond, with a margin: the trigger uses it to rule out levels
// a noisy signal cannot reach.
inline constexpr double kUnitNoiseBound = 3.5;

// A factor that makes one unit's error differ from the model's typical one: its size lies between
// 0.5 and 1.5 and its sign is either, both drawn from the unit's serial and the error's number, so
// an instrument keeps its errors for its whole life and two units of a model differ.
inline double unitErrorFactor(const std::array<std::uint8_t, 8>& serial, std::uint64_t which) {
    std::uint64_t seed = 0;
    for (std::uint8_t b : serial)
        seed = (seed << 8) | b;
    const std::uint64_t h = mix64(mix64(seed) ^ (which + 1) * 0x9E3779B97F4A7C15ull);
    const double size = 0.5 + static_cast<double>(h & 0xFFFF) / 65535.0;
    return (h >> 63) ? -size : size;
}

} // namespace corvanta::usbsim
