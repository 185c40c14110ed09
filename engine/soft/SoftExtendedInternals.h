// The building blocks shared by SoftExtended's operations: the unpacked form, the one rounding
// (RoundPack), the sticky right shift, the wide type the logarithm and exponential run in, and
// the whole part of a value with ties to even. Not part of the API: only engine/soft includes it.
#pragma once

#include "SoftExtended.h"

#include "FloatFault.h"

#include <bit>
#include <cstdint>

namespace tovalix::soft::internal {

using u128 = unsigned __int128;
using std::uint64_t;

inline constexpr int kBias = 16383;
inline constexpr int kMaxBiased = 0x7FFE;
inline constexpr uint64_t kHalf = uint64_t{1} << 63;

inline int CountLeadingZeros(u128 m) {
    const auto hi = static_cast<uint64_t>(m >> 64);
    return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(m));
}

// m >> n with every bit shifted out folded into the lowest bit, so rounding still sees them.
inline u128 ShiftRightJam(u128 m, int n) {
    if (n <= 0)
        return m;
    if (n >= 128)
        return m != 0 ? 1 : 0;
    const u128 lost = m & ((u128{1} << n) - 1);
    return (m >> n) | (lost != 0 ? 1 : 0);
}

// value = sig × 2^exp; sig is below 2^63 only for zero and subnormals.
struct Unpacked {
    bool negative;
    int exp;
    uint64_t sig;
};

inline Unpacked Unpack(SoftExtended x) {
    const int biased = x.signExponent & 0x7FFF;
    return {(x.signExponent & 0x8000) != 0, (biased == 0 ? 1 : biased) - kBias - 63, x.significand};
}

inline SoftExtended Zero(bool negative) {
    return {0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)};
}

// Rounds m × 2^exp (m > 0; sticky: something nonzero lies below m's last bit) to nearest even,
// into a subnormal when it lies below the normal range.
inline SoftExtended RoundPack(bool negative, u128 m, int exp, bool sticky = false) {
    const int lz = CountLeadingZeros(m);
    m <<= lz;
    exp -= lz;
    int biased = exp + 127 + kBias;  // of the leading bit
    const bool subnormal = biased <= 0;
    if (subnormal) {
        m = ShiftRightJam(m, 1 - biased);
        biased = 0;
    }
    uint64_t hi = static_cast<uint64_t>(m >> 64);
    const uint64_t lo = static_cast<uint64_t>(m) | (sticky ? 1 : 0);
    if (lo > kHalf || (lo == kHalf && (hi & 1) != 0)) {
        ++hi;
        if (hi == 0) {  // carried out of a normal significand
            hi = kHalf;
            ++biased;
        }
    }
    if (subnormal)
        biased = (hi & kHalf) != 0 ? 1 : 0;  // rounding may reach the smallest normal
    else if (biased > kMaxBiased)
        throw EFloatFault(FloatFaultKind::Overflow);
    return {hi, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased)};
}

// sig / 2^fractionBits (1 <= fractionBits <= 64) rounded to a whole number, ties to even as
// frndint does at round-to-nearest, and its distance from that whole number in units of
// 2^-fractionBits (exact); `up` when the whole number lies above the value.
struct WholePart {
    u128 whole;
    u128 distance;
    bool up;
};

inline WholePart RoundWholeTiesEven(uint64_t sig, int fractionBits) {
    const u128 one = u128{1} << fractionBits;
    u128 whole = u128{sig} >> fractionBits;
    const u128 rest = sig & (one - 1);
    const u128 half = one >> 1;
    if (rest > half || (rest == half && (whole & 1) != 0))
        return {whole + 1, one - rest, true};
    return {whole, rest, false};
}

// t rounded to a whole number, ties to even, as frndint does at round-to-nearest.
inline SoftExtended RoundToWhole(SoftExtended t) {
    const int unbiased = (t.signExponent & 0x7FFF) - kBias;
    const bool negative = IsNegative(t);
    if (t.significand == 0 || unbiased >= 63)
        return t;
    if (unbiased < -1)
        return Zero(negative);
    const u128 whole = RoundWholeTiesEven(t.significand, 63 - unbiased).whole;
    return whole == 0 ? Zero(negative) : RoundPack(negative, whole, 0);
}

// ---- A wider float for the steps of Exp2OfLog2. -------------------------------------------

// value = m × 2^e, m normalised (bit 127 set) or 0. Every operation truncates, so each step is
// off by a few units in the 124th bit at most: far closer than the rounding to 64 bits can see,
// except in the rare near-halfway case.
struct Wide {
    u128 m = 0;
    int e = 0;
    bool negative = false;
};

inline Wide Normalized(u128 m, int e, bool negative) {
    if (m == 0)
        return {};
    const int lz = CountLeadingZeros(m);
    return {m << lz, e - lz, negative};
}

inline Wide ToWide(SoftExtended x) {
    const Unpacked u = Unpack(x);
    return Normalized(u128{u.sig} << 64, u.exp - 64, u.negative);
}

inline SoftExtended Rounded(Wide x) {
    return x.m == 0 ? Zero(x.negative) : RoundPack(x.negative, x.m, x.e);
}

// The upper half of a 128 × 128-bit product, short by at most 3 in its last place.
inline u128 MulHigh(u128 a, u128 b) {
    const auto a1 = static_cast<uint64_t>(a >> 64), a0 = static_cast<uint64_t>(a);
    const auto b1 = static_cast<uint64_t>(b >> 64), b0 = static_cast<uint64_t>(b);
    return u128{a1} * b1 + ((u128{a1} * b0) >> 64) + ((u128{a0} * b1) >> 64);
}

inline Wide WideMul(Wide a, Wide b) {
    if (a.m == 0 || b.m == 0)
        return {};
    u128 m = MulHigh(a.m, b.m);
    int e = a.e + b.e + 128;
    if ((m >> 127) == 0) {
        m <<= 1;
        --e;
    }
    return {m, e, a.negative != b.negative};
}

inline Wide WideAdd(Wide a, Wide b) {
    if (b.m == 0)
        return a;
    if (a.m == 0)
        return b;
    if (a.e < b.e || (a.e == b.e && a.m < b.m)) {
        const Wide t = a;
        a = b;
        b = t;
    }
    const int d = a.e - b.e;
    const u128 bm = d >= 128 ? 0 : b.m >> d;
    if (a.negative == b.negative) {
        const u128 sum = a.m + bm;
        if (sum < a.m)  // carried out
            return {(sum >> 1) | (u128{1} << 127), a.e + 1, a.negative};
        return {sum, a.e, a.negative};
    }
    return Normalized(a.m - bm, a.e, a.negative);
}

// |x| × 2^128 for |x| < 1, as a fraction in 128 bits.
inline u128 FixedFraction(Wide x) {
    const int shift = -(x.e + 128);
    return x.m == 0 || shift >= 128 ? 0 : x.m >> shift;
}

inline constexpr u128 kOneQ127 = u128{1} << 127;

// ln 2 and 1/ln 2, to 128 bits.
inline constexpr Wide kLn2{(u128{0xB17217F7D1CF79ABu} << 64) | 0xC9E3B39803F2F6AFu, -128, false};
inline constexpr Wide kInvLn2{(u128{0xB8AA3B295C17F0BBu} << 64) | 0xBE87FED0691D3E88u, -127,
                              false};

// The entries of the generated tables (SoftExtendedTables.h).
struct Word128 {
    uint64_t hi, lo;
};

struct LogStep {
    std::uint32_t c;  // a reciprocal, of 2^24
    Word128 log2;     // -log2(c / 2^24) in two's complement, of 2^124
};

constexpr u128 ToU128(Word128 w) { return (u128{w.hi} << 64) | w.lo; }

}  // namespace tovalix::soft::internal
