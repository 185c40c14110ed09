// Exp2OfLog2 as it stood before its fast route: every result of the engine's Exp2OfLog2 must be
// this one's, bit for bit, faults included. Kept frozen here so the engine can change freely.
// Included by SoftExtendedTest.cpp only.
#pragma once

#include "soft/SoftExtended.h"

#include "FloatFault.h"

#include <bit>
#include <cstdint>

namespace tovalix::soft::reference {
namespace {

using u128 = unsigned __int128;
using std::uint64_t;

constexpr int kBias = 16383;
constexpr int kMaxBiased = 0x7FFE;
constexpr uint64_t kHalf = uint64_t{1} << 63;

int CountLeadingZeros(u128 m) {
    const auto hi = static_cast<uint64_t>(m >> 64);
    return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(m));
}

// m >> n with every bit shifted out folded into the lowest bit, so rounding still sees them.
u128 ShiftRightJam(u128 m, int n) {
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

Unpacked Unpack(SoftExtended x) {
    const int biased = x.signExponent & 0x7FFF;
    return {(x.signExponent & 0x8000) != 0, (biased == 0 ? 1 : biased) - kBias - 63, x.significand};
}

SoftExtended Zero(bool negative) { return {0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)}; }

// Rounds m × 2^exp (m > 0; sticky: something nonzero lies below m's last bit) to nearest even,
// into a subnormal when it lies below the normal range.
SoftExtended RoundPack(bool negative, u128 m, int exp, bool sticky = false) {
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

// ---- The logarithm and the exponential, to about 124 bits. -----------------------------------

// A wider float for the steps of Exp2OfLog2: value = m × 2^e, m normalised (bit 127 set) or 0.
// Every operation truncates, so each step is off by a few units in the 124th bit at most: far
// closer than the rounding to 64 bits can see, except in the rare near-halfway case.
struct Wide {
    u128 m = 0;
    int e = 0;
    bool negative = false;
};

Wide Normalized(u128 m, int e, bool negative) {
    if (m == 0)
        return {};
    const int lz = CountLeadingZeros(m);
    return {m << lz, e - lz, negative};
}

Wide ToWide(SoftExtended x) {
    const Unpacked u = Unpack(x);
    return Normalized(u128{u.sig} << 64, u.exp - 64, u.negative);
}

// The upper half of a 128 × 128-bit product, short by at most 3 in its last place.
u128 MulHigh(u128 a, u128 b) {
    const auto a1 = static_cast<uint64_t>(a >> 64), a0 = static_cast<uint64_t>(a);
    const auto b1 = static_cast<uint64_t>(b >> 64), b0 = static_cast<uint64_t>(b);
    return u128{a1} * b1 + ((u128{a1} * b0) >> 64) + ((u128{a0} * b1) >> 64);
}

Wide WideMul(Wide a, Wide b) {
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

Wide WideAdd(Wide a, Wide b) {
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
u128 FixedFraction(Wide x) {
    const int shift = -(x.e + 128);
    return x.m == 0 || shift >= 128 ? 0 : x.m >> shift;
}

constexpr u128 kOneQ127 = u128{1} << 127;

// ln 2 and 1/ln 2, to 128 bits.
constexpr Wide kLn2{(u128{0xB17217F7D1CF79ABu} << 64) | 0xC9E3B39803F2F6AFu, -128, false};
constexpr Wide kInvLn2{(u128{0xB8AA3B295C17F0BBu} << 64) | 0xBE87FED0691D3E88u, -127, false};

constexpr int kLogTerms = 27;
constexpr int kExpTerms = 28;

struct SeriesTables {
    u128 oddReciprocal[kLogTerms];  // 1/(2k + 1), fraction of 2^127
    u128 factorialReciprocal[kExpTerms];  // 1/(n + 1)!, fraction of 2^127
    int expDegree[129];  // by the leading zeros of |g|: the last term that still counts
};

constexpr SeriesTables MakeTables() {
    SeriesTables t{};
    for (int k = 0; k < kLogTerms; ++k)
        t.oddReciprocal[k] = kOneQ127 / static_cast<u128>(2 * k + 1);
    u128 factorial = 1;
    int factorialLog2[kExpTerms + 2] = {};  // floor(log2((n)!)), a lower bound for the error term
    for (int n = 1; n <= kExpTerms + 1; ++n) {
        factorial *= static_cast<u128>(n);
        if (n - 1 < kExpTerms)
            t.factorialReciprocal[n - 1] = kOneQ127 / factorial;
        int log2 = 0;
        for (u128 f = factorial; f > 1; f >>= 1)
            ++log2;
        factorialLog2[n] = log2 - 1;
    }
    // |g| < 2^-lz: the first term left out, g^(N+1)/(N+2)!, must stay below 2^-130.
    for (int lz = 1; lz <= 128; ++lz) {
        int n = 0;
        while (n + 1 < kExpTerms && lz * (n + 1) + factorialLog2[n + 2] < 130)
            ++n;
        t.expDegree[lz] = n;
    }
    return t;
}

constexpr SeriesTables kTables = MakeTables();

// log2 of a positive x that is not a power of two: e + ln(m)/ln 2 with m in [sqrt(1/2), sqrt(2)),
// ln(m) = 2 atanh(s), s = (m - 1)/(m + 1), |s| < 0.172.
Wide Log2(int exponent, uint64_t sig) {
    u128 num, den;
    bool negative;
    if (sig > 0xB504F333F9DE6484u) {  // m above sqrt(2): halve it
        ++exponent;
        num = (u128{1} << 64) - sig;
        den = (u128{1} << 64) + sig;
        negative = true;
    } else {
        num = sig - (u128{1} << 63);
        den = sig + (u128{1} << 63);
        negative = false;
    }
    // s = num / den to 124 bits or more, in two long-division steps.
    const int lz = CountLeadingZeros(num);
    const u128 n = num << lz;
    const u128 q1 = n / den;
    const u128 r1 = n % den;
    const u128 q2 = (r1 << 62) / den;
    const Wide s = Normalized((q1 << 62) | q2, -lz - 62, negative);

    const u128 sFixed = FixedFraction(s);
    const u128 z = MulHigh(sFixed, sFixed);  // s^2 < 2^-5
    u128 series = kOneQ127;  // sum of z^k / (2k + 1), Horner
    if (z != 0) {
        const int zlz = CountLeadingZeros(z);  // z < 2^-zlz; the term z^(N+1) must be below 2^-130
        int degree = (130 + zlz - 1) / zlz - 1;
        if (degree > kLogTerms - 1)
            degree = kLogTerms - 1;
        u128 acc = kTables.oddReciprocal[degree];
        for (int k = degree - 1; k >= 0; --k)
            acc = kTables.oddReciprocal[k] + MulHigh(z, acc);
        series = acc;
    }
    Wide ln = WideMul(s, Normalized(series, -127, false));
    ++ln.e;  // 2 atanh(s)
    const uint64_t magnitude = exponent < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<std::int64_t>(exponent))
                                            : static_cast<uint64_t>(exponent);
    return WideAdd(Normalized(magnitude, 0, exponent < 0), WideMul(ln, kInvLn2));
}

// 2^f - 1 for |f| <= 1/2: expm1(g) with g = f ln 2, as g × (sum of g^n / (n + 1)!), so that a tiny
// f keeps its full relative precision.
Wide Exp2Minus1(SoftExtended f) {
    const Wide g = WideMul(ToWide(f), kLn2);
    const u128 gFixed = FixedFraction(g);
    u128 acc = kOneQ127;
    if (gFixed != 0) {
        const int degree = kTables.expDegree[CountLeadingZeros(gFixed)];
        acc = kTables.factorialReciprocal[degree];
        for (int n = degree - 1; n >= 0; --n) {
            // Every partial sum stays positive: |g| × acc is below 1/(n + 1)! here.
            const u128 term = MulHigh(gFixed, acc);
            acc = g.negative ? kTables.factorialReciprocal[n] - term : kTables.factorialReciprocal[n] + term;
        }
    }
    return WideMul(g, Normalized(acc, -127, false));
}

SoftExtended Rounded(Wide x) { return x.m == 0 ? Zero(x.negative) : RoundPack(x.negative, x.m, x.e); }

// t rounded to a whole number, ties to even, as frndint does at round-to-nearest.
SoftExtended RoundToWhole(SoftExtended t) {
    const int unbiased = (t.signExponent & 0x7FFF) - kBias;
    const bool negative = IsNegative(t);
    if (t.significand == 0 || unbiased >= 63)
        return t;
    if (unbiased < -1)
        return Zero(negative);
    // value = sig / 2^(63 - unbiased); 1 to 64 bits of fraction
    const int fractionBits = 63 - unbiased;
    const u128 sig = t.significand;
    u128 whole = sig >> fractionBits;
    const u128 rest = sig & ((u128{1} << fractionBits) - 1);
    const u128 half = u128{1} << (fractionBits - 1);
    if (rest > half || (rest == half && (whole & 1) != 0))
        ++whole;
    return whole == 0 ? Zero(negative) : RoundPack(negative, whole, 0);
}


SoftExtended ReferenceExp2OfLog2(SoftExtended y, SoftExtended x) {
    const Unpacked ux = Unpack(x);
    // log2(±0) is the division fault, whatever y is. (The x87 route goes on to -inf - -inf and
    // so reports the invalid operation; Power never gets here with a zero base.)
    if (ux.sig == 0)
        throw EFloatFault(FloatFaultKind::DivisionByZero);
    if (ux.negative)
        throw EFloatFault(FloatFaultKind::InvalidOperation);

    const int lz = std::countl_zero(ux.sig);
    const uint64_t sig = ux.sig << lz;
    const int exponent = ux.exp - lz + 63;  // x = sig/2^63 × 2^exponent

    // t = y × log2(x), rounded once. A t beyond the range would be an infinity, and inf - inf
    // in the next step the invalid operation the x87 reports.
    SoftExtended t;
    try {
        if (sig == kHalf)  // a power of two: the product is exact before its rounding
            t = Mul(y, FromInt32(exponent));
        else
            t = Rounded(WideMul(ToWide(y), Log2(exponent, sig)));
    } catch (const EFloatFault&) {
        throw EFloatFault(FloatFaultKind::InvalidOperation);
    }

    const SoftExtended whole = RoundToWhole(t);
    const SoftExtended fraction = Sub(t, whole);  // exact, |fraction| <= 1/2
    const SoftExtended p = IsZero(fraction) ? fraction : Rounded(Exp2Minus1(fraction));
    const SoftExtended q = Add(p, FromUint64(1));

    // q × 2^whole; a whole beyond 2^20 takes any q beyond either end of the range.
    const int wholeExponent = (whole.signExponent & 0x7FFF) - kBias;
    long scale = 0;
    if (!IsZero(whole)) {
        if (wholeExponent >= 20) {
            if (!IsNegative(whole))
                throw EFloatFault(FloatFaultKind::Overflow);
            return Zero(false);
        }
        scale = static_cast<long>(whole.significand >> (63 - wholeExponent));
        if (IsNegative(whole))
            scale = -scale;
    }
    const Unpacked uq = Unpack(q);
    return RoundPack(false, uq.sig, uq.exp + static_cast<int>(scale));
}

}  // namespace
}  // namespace tovalix::soft::reference
