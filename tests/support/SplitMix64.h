// The test drivers' random inputs: splitmix64, the same sequence on every processor and library,
// so that the drivers of two backends (or two platforms) are given the same cases.
#pragma once

#include <cstdint>

namespace tovalix::testing {

struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }  // [0, 1)
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool OneIn(int n) { return Next() % static_cast<std::uint64_t>(n) == 0; }
};

}  // namespace tovalix::testing
