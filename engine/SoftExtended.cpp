// Extended precision in integer arithmetic: every result is formed exactly (or with a sticky bit
// standing for what lies below), then rounded once by RoundPack.
#include "SoftExtended.h"

#include "FloatFault.h"

#include <bit>
#include <cstring>

namespace tovalix::soft {
namespace {

using u128 = unsigned __int128;
using std::uint64_t;

// The exponent field holds the power of two of the leading bit plus this bias: 1.0 has the
// significand 2^63 and the field 16383.
constexpr int kBias = 16383;
// The largest exponent field of a finite number. The next one, 0x7FFF, marks infinities and NaNs,
// so RoundPack raises the overflow fault instead of storing it.
constexpr int kMaxBiased = 0x7FFE;
// Bit 63 plays two parts below: the leading bit of a normalised significand, and exactly one half
// when a discarded 64-bit word is compared with it.
constexpr uint64_t kHalf = uint64_t{1} << 63;

// Gives 128 for zero, because std::countl_zero gives 64 for each half. A shift by 128 is
// undefined, so callers that shift by the result must rule out zero first. For m = 1 the result is
// 64 + 63 = 127.
int CountLeadingZeros(u128 m) {
    const auto hi = static_cast<uint64_t>(m >> 64);
    return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(m));
}

// m >> n with every bit shifted out folded into the lowest bit, so rounding still sees them.
u128 ShiftRightJam(u128 m, int n) {
    // A distance of zero loses nothing. The early return also keeps a negative count away from the
    // shifts below, where it would be undefined.
    if (n <= 0)
        return m;
    // Shifting a 128-bit value by 128 or more is undefined, so this case is answered directly:
    // whatever was there survives only as the sticky bit.
    if (n >= 128)
        return m != 0 ? 1 : 0;
    // With m = 0b1011 and n = 2 the lost bits are 0b11, so the result is 0b10 | 1 = 0b11: still
    // visibly more than the plain quotient 2.
    const u128 lost = m & ((u128{1} << n) - 1);
    return (m >> n) | (lost != 0 ? 1 : 0);
}

// value = sig × 2^exp; sig is below 2^63 only for zero and subnormals.
struct Unpacked {
    // Kept apart from sig so that -0 and +0 stay distinguishable after unpacking.
    bool negative;
    // The power of two of sig's lowest bit, not of its leading one; a normalised value lies in
    // [2^(exp + 63), 2^(exp + 64)).
    int exp;
    uint64_t sig;
};

// The inverse of RoundPack's last line. There is no special case for the exponent field 0x7FFF, so
// operands are expected to be finite.
Unpacked Unpack(SoftExtended x) {
    const int biased = x.signExponent & 0x7FFF;
    // Subnormals share the scale of exponent field 1, hence the substitution for 0. For 1.0 this
    // gives exp = 16383 - 16383 - 63 = -63 with sig = 2^63.
    return {(x.signExponent & 0x8000) != 0, (biased == 0 ? 1 : biased) - kBias - 63, x.significand};
}

// Both zeros have an all-zero significand and exponent field; only the sign bit tells them apart.
SoftExtended Zero(bool negative) { return {0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)}; }

// Rounds m × 2^exp (m > 0; sticky: something nonzero lies below m's last bit) to nearest even,
// into a subnormal when it lies below the normal range.
SoftExtended RoundPack(bool negative, u128 m, int exp, bool sticky = false) {
    // m must not be zero: lz would be 128 and the shift on the next line undefined. Callers
    // therefore return Zero themselves.
    const int lz = CountLeadingZeros(m);
    // Puts the leading bit at bit 127, so that the upper 64 bits are the significand to keep and
    // the lower 64 bits are the part to round away. Lowering exp by the same count leaves the
    // value as it was.
    m <<= lz;
    exp -= lz;
    // For m = 1 and exp = 0, lz is 127, so exp becomes -127 and the field is -127 + 127 + 16383 =
    // 16383, which is 1.0.
    int biased = exp + 127 + kBias;  // of the leading bit
    const bool subnormal = biased <= 0;
    if (subnormal) {
        // Moves the value down until bit 127 weighs 2^(1 - kBias), the scale that all subnormals
        // share. Jamming the lost bits matters: rounding first to 64 bits and then again at the
        // subnormal position could give a different result.
        m = ShiftRightJam(m, 1 - biased);
        biased = 0;
    }
    // From here the value is hi units plus lo/2^64 of a unit in the last place.
    uint64_t hi = static_cast<uint64_t>(m >> 64);
    const uint64_t lo = static_cast<uint64_t>(m) | (sticky ? 1 : 0);
    // Ties go to the even neighbour: hi = 3 with lo = kHalf becomes 4, while hi = 2 with the same
    // lo stays 2. Anything above a half goes up, anything below is dropped.
    if (lo > kHalf || (lo == kHalf && (hi & 1) != 0)) {
        ++hi;
        // hi was all ones and wrapped, so the true value is 2^64 units: the significand 2^63 with
        // the next exponent. A subnormal cannot get here, since its hi was below 2^63 before the
        // increment.
        if (hi == 0) {  // carried out of a normal significand
            hi = kHalf;
            ++biased;
        }
    }
    // The range is judged after rounding, so a value just under the limit that rounds past it
    // still faults. For a subnormal the exponent field is read off bit 63 instead.
    if (subnormal)
        biased = (hi & kHalf) != 0 ? 1 : 0;  // rounding may reach the smallest normal
    else if (biased > kMaxBiased)
        throw EFloatFault(FloatFaultKind::Overflow);
    // biased is at most 0x7FFE here, so it cannot spill into the sign bit.
    return {hi, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased)};
}

// The shared body of Add and Sub: the operands are ordered by magnitude, lined up on a common
// scale, added or subtracted as integers and rounded once. It throws the overflow fault when the
// rounded sum leaves the range.
SoftExtended AddSigned(SoftExtended a, SoftExtended b, bool negateB) {
    Unpacked ua = Unpack(a);
    Unpacked ub = Unpack(b);
    // Subtraction is addition with b's sign flipped, so the zero rules below hold for both: -0 -
    // (+0) gives -0, while +0 - (+0) gives +0.
    ub.negative ^= negateB;
    // Zeros are settled before the alignment, which relies on the larger exponent going with the
    // larger magnitude. A zero has the smallest exponent but would otherwise reach RoundPack when
    // both operands are zero.
    if (ub.sig == 0) {
        if (ua.sig == 0)
            return Zero(ua.negative && ub.negative);
        // a is already in the format, so it is handed back bit for bit with no rounding.
        return a;
    }
    if (ua.sig == 0)
        return {b.significand, static_cast<std::uint16_t>(b.signExponent ^ (negateB ? 0x8000 : 0))};
    // Puts the larger magnitude in ua, which keeps both the shift distance and ma - mb from going
    // negative. Comparing exponents first is valid because a significand without its leading bit
    // occurs only at the smallest exponent.
    if (ua.exp < ub.exp || (ua.exp == ub.exp && ua.sig < ub.sig)) {
        const Unpacked t = ua;
        ua = ub;
        ub = t;
    }
    // 62 spare bits below the larger operand: cancellation can cost at most one of them once the
    // smaller one is shifted beyond them, so the jam bit keeps the rounding exact.
    const u128 ma = u128{ua.sig} << 62;
    // Both numbers now count units of 2^(ua.exp - 62). For 8 + 1 the exponents are 3 apart, so the
    // smaller significand moves down by 3 bits and none is lost.
    const u128 mb = ShiftRightJam(u128{ub.sig} << 62, ua.exp - ub.exp);
    // Each term is below 2^126, so the sum stays below 2^127 and cannot carry out of 128 bits.
    if (ua.negative == ub.negative)
        return RoundPack(ua.negative, ma + mb, ua.exp - 62);
    const u128 m = ma - mb;
    // Exact cancellation gives +0 whatever the signs were, as rounding to nearest requires. It
    // must also be caught here because RoundPack does not accept a zero m.
    if (m == 0)
        return Zero(false);
    // The sign is that of the larger operand, since ua was chosen so that m is positive.
    return RoundPack(ua.negative, m, ua.exp - 62);
}

// ---- The logarithm and the exponential, to about 124 bits. -----------------------------------

// A wider float for the steps of Exp2OfLog2: value = m × 2^e, m normalised (bit 127 set) or 0.
// Every operation truncates, so each step is off by a few units in the 124th bit at most: far
// closer than the rounding to 64 bits can see, except in the rare near-halfway case.
struct Wide {
    // Zero is marked by m = 0 alone; the arithmetic tests m before it looks at e.
    u128 m = 0;
    // The power of two of m's lowest bit, so 1.0 is m = 2^127 with e = -127. It is a plain int, so
    // intermediate results may lie far outside the range of SoftExtended without faulting.
    int e = 0;
    bool negative = false;
};

// Brings a raw product, difference or fixed-point number into the form the other Wide operations
// expect. Normalized(3, 0, false) gives m = 3 << 126 with e = -126.
Wide Normalized(u128 m, int e, bool negative) {
    // Without this test the shift would be by 128, which is undefined. The sign is dropped as
    // well, so a zero formed here is positive.
    if (m == 0)
        return {};
    const int lz = CountLeadingZeros(m);
    return {m << lz, e - lz, negative};
}

// Exact: the 64 significant bits move to the upper half and a subnormal gains its leading bit
// through Normalized.
Wide ToWide(SoftExtended x) {
    const Unpacked u = Unpack(x);
    return Normalized(u128{u.sig} << 64, u.exp - 64, u.negative);
}

// The upper half of a 128 × 128-bit product, short by at most 3 in its last place.
u128 MulHigh(u128 a, u128 b) {
    // Schoolbook multiplication on 64-bit halves: 1 stands for the upper half, 0 for the lower.
    const auto a1 = static_cast<uint64_t>(a >> 64), a0 = static_cast<uint64_t>(a);
    const auto b1 = static_cast<uint64_t>(b >> 64), b0 = static_cast<uint64_t>(b);
    // Left out are the product a0 × b0 and the lower halves of the two cross products, each worth
    // less than one unit of the result; that is where the bound of 3 comes from. The sum cannot
    // wrap, as it does not exceed the true upper half.
    return u128{a1} * b1 + ((u128{a1} * b0) >> 64) + ((u128{a0} * b1) >> 64);
}

Wide WideMul(Wide a, Wide b) {
    // A zero has no leading bit to normalise, so it must not reach the one-step shift below.
    if (a.m == 0 || b.m == 0)
        return {};
    // Both factors lie in [2^127, 2^128), so the upper half of the product is at least 2^126. Its
    // leading bit is bit 127 or bit 126, and a single shift normalises it.
    u128 m = MulHigh(a.m, b.m);
    // The 128 makes up for the lower half of the product that MulHigh drops.
    int e = a.e + b.e + 128;
    if ((m >> 127) == 0) {
        m <<= 1;
        --e;
    }
    return {m, e, a.negative != b.negative};
}

Wide WideAdd(Wide a, Wide b) {
    // The zero tests come before the comparison of exponents: a zero carries e = 0, which could
    // pass for the larger operand.
    if (b.m == 0)
        return a;
    if (a.m == 0)
        return b;
    // Larger magnitude first, so that d and a.m - bm cannot go negative. Comparing e before m is
    // valid because both operands are normalised.
    if (a.e < b.e || (a.e == b.e && a.m < b.m)) {
        const Wide t = a;
        a = b;
        b = t;
    }
    const int d = a.e - b.e;
    // From a distance of 128 on, b lies wholly below a's last bit and the shift would be
    // undefined. Otherwise its low bits are cut off, not jammed: this type truncates.
    const u128 bm = d >= 128 ? 0 : b.m >> d;
    if (a.negative == b.negative) {
        // An unsigned sum smaller than one of its terms has wrapped past 2^128. The lost bit
        // returns as bit 127 after halving, and the exponent rises by one.
        const u128 sum = a.m + bm;
        if (sum < a.m)  // carried out
            return {(sum >> 1) | (u128{1} << 127), a.e + 1, a.negative};
        return {sum, a.e, a.negative};
    }
    // Cancellation can clear many leading bits, so the difference is normalised afresh; two equal
    // magnitudes give the zero Wide.
    return Normalized(a.m - bm, a.e, a.negative);
}

// |x| × 2^128 for |x| < 1, as a fraction in 128 bits.
u128 FixedFraction(Wide x) {
    // m × 2^e × 2^128 is m shifted right by -(e + 128). For 0.5, with m = 2^127 and e = -128, the
    // shift is 0 and the result 2^127. A magnitude below 1 has e <= -128, so the count is not
    // negative.
    const int shift = -(x.e + 128);
    // A zero must be tested before the shift, as its e = 0 would give a count of -128. The sign is
    // not part of the result; callers keep it beside the fraction.
    return x.m == 0 || shift >= 128 ? 0 : x.m >> shift;
}

// 1.0 as a fixed-point number with 127 fraction bits. The spare top bit lets a partial sum exceed
// 1 without wrapping.
constexpr u128 kOneQ127 = u128{1} << 127;

// ln 2 and 1/ln 2, to 128 bits.
constexpr Wide kLn2{(u128{0xB17217F7D1CF79ABu} << 64) | 0xC9E3B39803F2F6AFu, -128, false};
// 1/ln 2 is about 1.4427, in [1, 2), and so takes the exponent -127, while ln 2, about 0.6931,
// lies in [1/2, 1) and takes -128. Both have bit 127 set, as WideMul needs.
constexpr Wide kInvLn2{(u128{0xB8AA3B295C17F0BBu} << 64) | 0xBE87FED0691D3E88u, -127, false};

// Log2 needs the most terms when z has its fewest leading zeros, 5: (130 + 5 - 1) / 5 - 1 = 25,
// which is inside this table.
constexpr int kLogTerms = 27;
// Enough for the largest |g|, ln 2 / 2. The first term beyond the table is at most 2^-28 / 29!,
// about 2^-130.8.
constexpr int kExpTerms = 28;

// Precomputed divisions, so that the two series need nothing but multiplications and additions at
// run time.
struct SeriesTables {
    u128 oddReciprocal[kLogTerms];  // 1/(2k + 1), fraction of 2^127
    u128 factorialReciprocal[kExpTerms];  // 1/(n + 1)!, fraction of 2^127
    // Slot 0 is not filled: |g| is at most 0.347, below one half, so its fraction has at least one
    // leading zero.
    int expDegree[129];  // by the leading zeros of |g|: the last term that still counts
};

// Runs during compilation, because kTables is constexpr. The quotients are truncated, which
// matches the rounding of the Wide operations.
constexpr SeriesTables MakeTables() {
    SeriesTables t{};
    for (int k = 0; k < kLogTerms; ++k)
        t.oddReciprocal[k] = kOneQ127 / static_cast<u128>(2 * k + 1);
    // Grows to 29!, which is below 2^103, so 128 bits hold it exactly.
    u128 factorial = 1;
    int factorialLog2[kExpTerms + 2] = {};  // floor(log2((n)!)), a lower bound for the error term
    for (int n = 1; n <= kExpTerms + 1; ++n) {
        factorial *= static_cast<u128>(n);
        // Slot n - 1 holds 1/n!, so the coefficient of g^k in the series for expm1(g)/g, which is
        // 1/(k + 1)!, sits at index k.
        if (n - 1 < kExpTerms)
            t.factorialReciprocal[n - 1] = kOneQ127 / factorial;
        int log2 = 0;
        for (u128 f = factorial; f > 1; f >>= 1)
            ++log2;
        // One less than the whole part of the logarithm: 3! = 6 has log2 = 2 and stores 1.
        // Estimating the factorial too low can add a term to the series but cannot cut it short.
        factorialLog2[n] = log2 - 1;
    }
    // |g| < 2^-lz: the first term left out, g^(N+1)/(N+2)!, must stay below 2^-130.
    for (int lz = 1; lz <= 128; ++lz) {
        // For lz = 64 the tests are 64 + 0, then 128 + 1, both below 130, then 192 + 3; the loop
        // stops at n = 2, so terms 0 to 2 are summed.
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
    // s is first set up as a ratio of two exact integers, so the subtraction m - 1 costs no
    // precision even when m is very close to 1.
    u128 num, den;
    bool negative;
    // The constant is sqrt(2) in units of 2^-63, the scale of sig.
    if (sig > 0xB504F333F9DE6484u) {  // m above sqrt(2): halve it
        // An x just below 1 arrives as exponent -1 with m just below 2. Halving m turns the
        // exponent into 0, so no whole number cancels against the logarithm and a tiny result
        // keeps its precision.
        ++exponent;
        // With m halved, s = (m - 2)/(m + 2), and 2 is 2^64 on sig's scale. For m = 1.5, s =
        // -0.5/3.5 = -1/7.
        num = (u128{1} << 64) - sig;
        den = (u128{1} << 64) + sig;
        negative = true;
    } else {
        // Not zero, because the caller treats sig = 2^63 separately; a zero would make lz 128 and
        // the shift below undefined. For m = 1.25, s = 0.25/2.25 = 1/9.
        num = sig - (u128{1} << 63);
        den = sig + (u128{1} << 63);
        negative = false;
    }
    // s = num / den to 124 bits or more, in two long-division steps.
    const int lz = CountLeadingZeros(num);
    // Filling all 128 bits of the dividend gives the first quotient as many bits as it can have.
    // den lies between 2^64 and 2^65, so q1 lies between 2^62 and 2^64.
    const u128 n = num << lz;
    const u128 q1 = n / den;
    const u128 r1 = n % den;
    // The remainder is below den and hence below 2^65, so it can move up 62 bits without overflow.
    // q2 is then below 2^62 and fits exactly into the gap that the next line opens under q1.
    const u128 q2 = (r1 << 62) / den;
    // The joined quotient is num × 2^(lz + 62) / den, so its exponent is -(lz + 62).
    const Wide s = Normalized((q1 << 62) | q2, -lz - 62, negative);

    // The lost sign does not matter, since this copy is only squared; s itself keeps it for the
    // final product.
    const u128 sFixed = FixedFraction(s);
    const u128 z = MulHigh(sFixed, sFixed);  // s^2 < 2^-5
    u128 series = kOneQ127;  // sum of z^k / (2k + 1), Horner
    // For the smallest s, near 2^-64, the square truncates to 0. The series is then exactly 1, and
    // atanh(s) equals s to the precision kept.
    if (z != 0) {
        const int zlz = CountLeadingZeros(z);  // z < 2^-zlz; the term z^(N+1) must be below 2^-130
        // 130 / zlz rounded up, less one, so that (degree + 1) × zlz reaches 130. With zlz = 10
        // this is 139 / 10 - 1 = 12, and z^13 is below 2^-130.
        int degree = (130 + zlz - 1) / zlz - 1;
        if (degree > kLogTerms - 1)
            degree = kLogTerms - 1;
        // Horner's scheme starts at the smallest term, whose truncation error shrinks with each
        // later multiplication by z. All terms are positive, so nothing cancels.
        u128 acc = kTables.oddReciprocal[degree];
        for (int k = degree - 1; k >= 0; --k)
            acc = kTables.oddReciprocal[k] + MulHigh(z, acc);
        series = acc;
    }
    // s enters as a Wide and not as sFixed: a small s would have few significant bits left as a
    // fixed fraction.
    Wide ln = WideMul(s, Normalized(series, -127, false));
    ++ln.e;  // 2 atanh(s)
    // Widening before the unsigned negation gives the magnitude of a negative exponent without
    // signed overflow: -3 becomes 2^64 - (2^64 - 3) = 3.
    const uint64_t magnitude = exponent < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<std::int64_t>(exponent))
                                            : static_cast<uint64_t>(exponent);
    // The whole part is exact and the rest is ln/ln 2. With exponent 0 the first operand is the
    // zero Wide and WideAdd returns the small logarithm untouched.
    return WideAdd(Normalized(magnitude, 0, exponent < 0), WideMul(ln, kInvLn2));
}

// 2^f - 1 for |f| <= 1/2: expm1(g) with g = f ln 2, as g × (sum of g^n / (n + 1)!), so that a tiny
// f keeps its full relative precision.
Wide Exp2Minus1(SoftExtended f) {
    // For |f| <= 1/2 this is at most about 0.3466 in magnitude, as FixedFraction and the table of
    // degrees expect.
    const Wide g = WideMul(ToWide(f), kLn2);
    const u128 gFixed = FixedFraction(g);
    u128 acc = kOneQ127;
    // A g below 2^-128 has no bits left as a fraction. acc then stays 1 and the result is g
    // itself, the first term of the series.
    if (gFixed != 0) {
        const int degree = kTables.expDegree[CountLeadingZeros(gFixed)];
        acc = kTables.factorialReciprocal[degree];
        // From the highest term down, multiplying by |g| each time; the sign of g decides in the
        // loop whether the product is added or taken away.
        for (int n = degree - 1; n >= 0; --n) {
            // Every partial sum stays positive: |g| × acc is below 1/(n + 1)! here.
            const u128 term = MulHigh(gFixed, acc);
            acc = g.negative ? kTables.factorialReciprocal[n] - term : kTables.factorialReciprocal[n] + term;
        }
    }
    // Multiplying by the floating g, not by gFixed, is what preserves the relative precision of a
    // tiny result. For f = 1/2 the product is about 0.41421.
    return WideMul(g, Normalized(acc, -127, false));
}

// ---- The fast route: table-driven reductions, then short series, to about 107 bits. ------------
//
// Its results are rounded only when they lie clearly away from a rounding boundary (the margin
// dwarfs the error of either route); otherwise, and near the ends of the range, the series above
// decide, so every result is the one they give.

struct Word128 {
    // C++ has no 128-bit integer literals, so table entries are written as two 64-bit halves and
    // joined by ToU128.
    uint64_t hi, lo;
};

// One entry serves one reduction step: multiplying m by c/2^24 brings it close to 1, and log2 is
// what must be added back to the logarithm for it. Since c is a short integer, the multiplication
// in FastLog2 is exact.
struct LogStep {
    std::uint32_t c;  // a reciprocal, of 2^24
    Word128 log2;     // -log2(c / 2^24) in two's complement, of 2^124
};

// Does no sign handling: two's complement entries keep their meaning as long as sums are taken
// modulo 2^128.
constexpr u128 ToU128(Word128 w) { return (u128{w.hi} << 64) | w.lo; }

// BEGIN GENERATED TABLES
// Generated by scripts/soft-extended-tables.py.
constexpr LogStep kLogStep1[129] = {
    {16777216u, {0x0000000000000000u, 0x0000000000000000u}},
    {16647160u, {0x002dfca2df328701u, 0x41f003e85da91e93u}},
    {16519105u, {0x005b9e59bab62b12u, 0x3456e251d6677f7bu}},
    {16393005u, {0x0088e68d656fb917u, 0xe105974775f518e5u}},
    {16268816u, {0x00b5d69021d43c86u, 0x711cdb00de7b8f3au}},
    {16146494u, {0x00e26fcc0b5b3e57u, 0x29467649cf59abaau}},
    {16025997u, {0x010eb392fe79def3u, 0x13bd723863585123u}},
    {15907286u, {0x013aa304acd04f3au, 0xd33e20f611d30702u}},
    {15790321u, {0x01663f6e3b3cbb20u, 0x9f3908c93c8d18a5u}},
    {15675063u, {0x01918a19f536b14eu, 0xcc941abc5666d2bbu}},
    {15561476u, {0x01bc841cd4346d29u, 0x2c39279c067bd22au}},
    {15449523u, {0x01e72eb841d50818u, 0x20dae1db790a3973u}},
    {15339169u, {0x02118b0f71508b10u, 0xa8a00bf84d6b2f75u}},
    {15230380u, {0x023b9a3f2df3606cu, 0xd2d5d09f74e28d13u}},
    {15123124u, {0x02655d4385bc1402u, 0x0d2a6c20caf1c654u}},
    {15017368u, {0x028ed543847c4d06u, 0x2f6e20d2c4bfa0e4u}},
    {14913081u, {0x02b803445cd1e47cu, 0xae3065d06b727e7du}},
    {14810232u, {0x02e0e85c0f34c643u, 0x7ad733e34a85ed4fu}},
    {14708792u, {0x0309857ce8896333u, 0x553322fbcdcd38a9u}},
    {14608732u, {0x0331dba8df1ea804u, 0x763953dadc372740u}},
    {14510025u, {0x0359ebbc55f8934bu, 0xf070551571af4406u}},
    {14412642u, {0x0381b6d7ed8029f2u, 0xbeb19f576903734au}},
    {14316558u, {0x03a93dc025a62ec7u, 0x12e3283db5e925f3u}},
    {14221746u, {0x03d0817d4622672eu, 0x5ff4ae2ce5c4fe6cu}},
    {14128182u, {0x03f782d43da414cdu, 0x2f4a36a41b3eef81u}},
    {14035841u, {0x041e42b269e41109u, 0xf71787235f32229du}},
    {13944699u, {0x0444c1f71117fb08u, 0x29124a277e6035deu}},
    {13854733u, {0x046b017297f884eeu, 0x3debf041fd250124u}},
    {13765921u, {0x049101e5b6da30ccu, 0x6f1bf4d30885a117u}},
    {13678240u, {0x04b6c4394e14d349u, 0x8e5a141a35a987a7u}},
    {13591669u, {0x04dc4929ec395e95u, 0xe5cb8e201f78fbeeu}},
    {13506186u, {0x0501919c1f0e5cb6u, 0x1acf9363d0ec5347u}},
    {13421773u, {0x05269e0d2df50a2du, 0x5bc68276ed46475cu}},
    {13338408u, {0x054b6f77dc7f5e62u, 0x64e506b5a75171d2u}},
    {13256072u, {0x0570068b9c4cb570u, 0xa231c811ac43f437u}},
    {13174746u, {0x059464021e2ecf01u, 0x1f6461fef16c5befu}},
    {13094412u, {0x05b88881d48fdb53u, 0x3d26f4e1b0f3e50cu}},
    {13015052u, {0x05dc74bae30cbffau, 0x1a467fd4f6e06144u}},
    {12936648u, {0x0600296732d3b8cau, 0x057ff48dab11a61eu}},
    {12859184u, {0x0623a70e4adfeeb0u, 0x23aa3c20f077f931u}},
    {12782641u, {0x0646ee9b111f73b0u, 0x1dba0e88968b3c04u}},
    {12707004u, {0x066a00893ae12e39u, 0x0c88e57adab51b4bu}},
    {12632257u, {0x068cdd7b0cdca833u, 0x35547adbd6710e75u}},
    {12558384u, {0x06af861b7d1ee5c1u, 0x234b98e55c10653bu}},
    {12485370u, {0x06d1faff3f751e87u, 0x47ef52c7bd4063b6u}},
    {12413200u, {0x06f43cc321ded3bau, 0xa1300683e9fd1d17u}},
    {12341860u, {0x07164becbbab4bfdu, 0xe28ce7441782b159u}},
    {12271335u, {0x07382928b468f3bfu, 0x8ebd4f7cce8f2c2cu}},
    {12201612u, {0x0759d4ec8216d40cu, 0x771c29e03e12d45du}},
    {12132676u, {0x077b4ff457e357edu, 0x3557541fca93a94au}},
    {12064515u, {0x079c9aa4822cef76u, 0xe259c540be26a609u}},
    {11997115u, {0x07bdb5a826b1aeb6u, 0x73ca33860633f490u}},
    {11930465u, {0x07dea150d21cb481u, 0x7a98db9e82e5e9fdu}},
    {11864551u, {0x07ff5e57a9339feeu, 0x936973c64c477a45u}},
    {11799361u, {0x081fed3c0ed2a2f9u, 0x4b98e4fd5153f9fdu}},
    {11734883u, {0x08404e83e38709beu, 0xfcaf8b9c82e6db87u}},
    {11671107u, {0x08608279347704afu, 0x3238767b6613174du}},
    {11608020u, {0x088089cf493f760bu, 0x82bb52d5451b3adau}},
    {11545611u, {0x08a064fdad47bf64u, 0x7188c8a1d7f1ba10u}},
    {11483870u, {0x08c0146026504933u, 0x32b90380185a650eu}},
    {11422785u, {0x08df989b8e35f7f2u, 0xd8d51f7ed479d236u}},
    {11362347u, {0x08fef1f5400ed77bu, 0x259346de8f74fbd4u}},
    {11302546u, {0x091e20d97c489943u, 0x204db670fa6d274eu}},
    {11243370u, {0x093d25fecb3db6f6u, 0x8a19b0f5793176a8u}},
    {11184811u, {0x095c01981519b8c6u, 0xe16d549cc92641ceu}},
    {11126858u, {0x097ab444b299b3c6u, 0x4bcca748acc2004au}},
    {11069503u, {0x09993e41414726a0u, 0x317ac00fd8063b94u}},
    {11012737u, {0x09b79ff1a1a55554u, 0xe5690ff1f06e314cu}},
    {10956549u, {0x09d5da053f613f8au, 0x7c38a2ba3bce6c63u}},
    {10900932u, {0x09f3eca3bf089759u, 0x8833591862b52108u}},
    {10845877u, {0x0a11d83fa88a7248u, 0xea671c2e7df35113u}},
    {10791375u, {0x0a2f9d5076d670dfu, 0xa37ab3d61fee381eu}},
    {10737418u, {0x0a4d3c2e8e888d0eu, 0xf4bac93b8c7a0094u}},
    {10683998u, {0x0a6ab5369e37476du, 0x0dbe235903c10c00u}},
    {10631107u, {0x0a8808c9a5fb741eu, 0xfb9d089cf90a5b06u}},
    {10578737u, {0x0aa5374cfec86b0eu, 0x4dd86c3cd7eba4fdu}},
    {10526881u, {0x0ac2410597ac39e1u, 0x913324539dc00239u}},
    {10475530u, {0x0adf2685fe34fcc1u, 0x803dc35aa1903b7au}},
    {10424678u, {0x0afbe7f673b1afd5u, 0xbb94c1280f7af9c2u}},
    {10374317u, {0x0b1885cce56a51a3u, 0xbaa9ca804aa47c3du}},
    {10324441u, {0x0b350038b677cb2du, 0x8d7eb4b72c69437fu}},
    {10275041u, {0x0b5157dd6c2999dau, 0x5b286ddf549ed6c3u}},
    {10226113u, {0x0b6d8ca6716aecd9u, 0x74d9ecc7b28207feu}},
    {10177648u, {0x0b899f3f1d69a339u, 0x8150f1d2c38a4454u}},
    {10129640u, {0x0ba58fe561b1d151u, 0x3c37a49fc23edf28u}},
    {10082083u, {0x0bc15eda57abe1eau, 0xa8476915c5881424u}},
    {10034970u, {0x0bdd0c88ddcf6305u, 0xf3a70a213bf5ca3eu}},
    {9988296u, {0x0bf8991232bc0146u, 0xda3a508790ac5a89u}},
    {9942054u, {0x0c1404e7fc8f4cf6u, 0xa83116f10bdb395au}},
    {9896238u, {0x0c2f5058b592b09du, 0xaa34a7bb78c759b7u}},
    {9850842u, {0x0c4a7bb61ac31c4du, 0xdc8be20ac5cb00b5u}},
    {9805861u, {0x0c65872db26988c6u, 0x6828a822b45913a6u}},
    {9761289u, {0x0c807317434f5780u, 0x2045ceb45677a667u}},
    {9717121u, {0x0c9b3fa60adfbde4u, 0x82d57b789a04410bu}},
    {9673350u, {0x0cb5ed5ff5b5fbc5u, 0xea7106361217fee3u}},
    {9629972u, {0x0cd07c565e7bf2cau, 0x0738857dcd9d456fu}},
    {9586981u, {0x0ceaeced5812d450u, 0x8c7f33df338e6126u}},
    {9544372u, {0x0d053f63c5639741u, 0x0ce3d95e5651e0d0u}},
    {9502140u, {0x0d1f73fb386085c6u, 0x7f9a21d96600ab14u}},
    {9460280u, {0x0d398af7f6317ee1u, 0x1c75b8f53b60eaecu}},
    {9418788u, {0x0d538477dd617d47u, 0x294ae7c4bba7aa5eu}},
    {9377658u, {0x0d6d60ed673d2359u, 0x9477d76240426c02u}},
    {9336885u, {0x0d8720a50aaee625u, 0x185983f2d5ca562eu}},
    {9296466u, {0x0da0c39ab0d56382u, 0x2312fb481ec8f0bbu}},
    {9256395u, {0x0dba4a491bede383u, 0xe88c36237719f67cu}},
    {9216668u, {0x0dd3b4da87ceed33u, 0xbb004c7ae9b3009eu}},
    {9177281u, {0x0ded037b45a01efcu, 0xc6d362c32fa932ecu}},
    {9138228u, {0x0e0636ae817cdab2u, 0x6b201d3ea7e5c90au}},
    {9099507u, {0x0e1f4e50b825ef73u, 0x3b56a2ff2a2aee6du}},
    {9061112u, {0x0e384aea0a3aed82u, 0x3ed104bcda12b76eu}},
    {9023041u, {0x0e512c5a7e5038afu, 0xae5f9dc8be5e00dfu}},
    {8985287u, {0x0e69f35a506932fbu, 0x58e557d2e74311e1u}},
    {8947849u, {0x0e829fa26065db89u, 0x9efced69fed991a0u}},
    {8910721u, {0x0e9b31c4decfec43u, 0x0b2e7561d1312296u}},
    {8873899u, {0x0eb3aa00546b4056u, 0x720a5c2956f4156eu}},
    {8837381u, {0x0ecc083dd7814ebbu, 0xe6e818e58f08170au}},
    {8801162u, {0x0ee44ceb43edaf2cu, 0xd851e011b69444fau}},
    {8765239u, {0x0efc782108cd7bbfu, 0x50a5e0d67863906eu}},
    {8729608u, {0x0f148a25744d43cdu, 0x3727a602515c9fe9u}},
    {8694266u, {0x0f2c831487174a8au, 0x8e0787d800b38637u}},
    {8659208u, {0x0f4463653bd8eecdu, 0x7b3e8b5ca73d7284u}},
    {8624432u, {0x0f5c2b0ad2912143u, 0xff80a5ae4b7a60fbu}},
    {8589935u, {0x0f73da2674dfcaf4u, 0x440db1061b244603u}},
    {8555712u, {0x0f8b71356317686au, 0x7835e98cd87371b3u}},
    {8521761u, {0x0fa2f02f8ae60b79u, 0xdbe125fc21ee5836u}},
    {8488078u, {0x0fba5768f58be428u, 0x5a5b703c4c79a333u}},
    {8454660u, {0x0fd1a70a2d35900fu, 0x8c1963f401f3c929u}},
    {8421505u, {0x0fe8df0f5878b19cu, 0xd45fa1fe7c95dc4au}},
    {8388608u, {0x0000000000000000u, 0x0000000000000000u}},
};
// The second, finer step, for j from -129 to 129, so j = 0 sits at index 129. c is close to 2^24 /
// (1 + j/2^15): j = 129 gives 16777216 / 1.0039368, or 16711427. Logarithms for negative j are
// negative, in two's complement.
constexpr LogStep kLogStep2[259] = {
    {16843525u, {0xffe8b0ce282cac50u, 0xe4ea9be5ec7c7dbau}},
    {16843009u, {0xffe8df2656aac406u, 0x901e88d09d5e68b9u}},
    {16842493u, {0xffe90d7ee2358d1eu, 0x4c7f669cd0f1af14u}},
    {16841977u, {0xffe93bd7cace7d40u, 0x8f49fc8f1074db26u}},
    {16841461u, {0xffe96a3110770a1eu, 0x988a61f1ca72acc9u}},
    {16840945u, {0xffe9988ab330a972u, 0x73629c49df204dfau}},
    {16840429u, {0xffe9c6e4b2fcd0feu, 0xf6514050307899e0u}},
    {16839913u, {0xffe9f53f0fdcf68fu, 0xc37815b057730d2eu}},
    {16839398u, {0xffea2382ca5d45b1u, 0xa3b41dedadbb7514u}},
    {16838882u, {0xffea51dde13b995du, 0xdcbd4a6d0987776eu}},
    {16838366u, {0xffea803955324becu, 0x8cc8b63bf9960366u}},
    {16837850u, {0xffeaae952642d34cu, 0x82e9dc8794b20154u}},
    {16837335u, {0xffeadcda5440aff2u, 0xc3ccf88cd36064aau}},
    {16836819u, {0xffeb0b36df5b108bu, 0xe1e4a174bef57babu}},
    {16836303u, {0xffeb3993c793a73du, 0xeedb4d8b3c8250edu}},
    {16835788u, {0xffeb67da0c33724cu, 0xbefbe07bab3da581u}},
    {16835272u, {0xffeb9637ae7ea2eau, 0x075e253f7d5b73b4u}},
    {16834757u, {0xffebc47eacd7a091u, 0x4d62cc6a12328664u}},
    {16834241u, {0xffebf2dd093b40c2u, 0x15a879c7800e559bu}},
    {16833726u, {0xffec2124c15343e8u, 0x1b0e64f24676a132u}},
    {16833210u, {0xffec4f83d7d5299au, 0xe9cb280d474db3beu}},
    {16832695u, {0xffec7dcc49b2056cu, 0x1982f74c31560d94u}},
    {16832179u, {0xffecac2c1a5806d5u, 0xbbce74ed87417df8u}},
    {16831664u, {0xffecda7545ff8ec4u, 0xa6a24f844755b4f9u}},
    {16831149u, {0xffed08bece778a72u, 0x592e46074f089f88u}},
    {16830634u, {0xffed3708b3c16e1cu, 0xa54da9495cc28301u}},
    {16830118u, {0xffed6569f892eee7u, 0x3135b696840b4960u}},
    {16829603u, {0xffed93b497b324f4u, 0x5d0de207a0df4625u}},
    {16829088u, {0xffedc1ff93a9a0a5u, 0x2e5c1b32bbbeda40u}},
    {16828573u, {0xffedf04aec77d65au, 0x7abc997e949f10a0u}},
    {16828058u, {0xffee1e96a21f3a7du, 0xd85501c1eef12ec1u}},
    {16827543u, {0xffee4ce2b4a14181u, 0x9e1a9d632f8f3dcfu}},
    {16827027u, {0xffee7b4627c8a3d8u, 0x6ed84f79f3932ac9u}},
    {16826512u, {0xffeea992f43277fbu, 0x783c1e2f92cb5e0du}},
    {16825997u, {0xffeed7e01d7b4d43u, 0xa8fc2b84ba4578e4u}},
    {16825482u, {0xffef062da3a49846u, 0x62652f8a8394f7d9u}},
    {16824968u, {0xffef3464822dddc1u, 0x547e1591f5fa3ab2u}},
    {16824453u, {0xffef62b2c1ee4552u, 0xfd6fc10ce5b261e8u}},
    {16823938u, {0xffef91015e937fdau, 0x9d05f98b6792672au}},
    {16823423u, {0xffefbf50581f0210u, 0x9a943792345deacdu}},
    {16822908u, {0xffefed9fae9240b6u, 0x20b60429312bf814u}},
    {16822393u, {0xfff01bef61eeb095u, 0x1d954b8288a76403u}},
    {16821879u, {0xfff04a286c9ed602u, 0x93effcb2430d2199u}},
    {16821364u, {0xfff07878d9a3d5b4u, 0x8bc8242e3825e20bu}},
    {16820849u, {0xfff0a6c9a3966478u, 0xfeb1570b72d8366au}},
    {16820335u, {0xfff0d503c4568827u, 0xb8cbe4cea18790a0u}},
    {16819820u, {0xfff1035547fa6094u, 0x3ed829bc7cc2d64bu}},
    {16819305u, {0xfff131a72890263bu, 0x1409622fa3ec2a08u}},
    {16818791u, {0xfff15fe25f6d59f4u, 0x5a812f52a7a3ab8au}},
    {16818276u, {0xfff18e34f9bd23b5u, 0xdab9fb5a8a975c0eu}},
    {16817762u, {0xfff1bc70e9faf047u, 0x74e0ebf80ebd5c9eu}},
    {16817247u, {0xfff1eac43e0a8fa1u, 0x5992eeb2be273319u}},
    {16816733u, {0xfff21900e7aec3c7u, 0x8646baf1b1baab19u}},
    {16816218u, {0xfff24754f5840a7du, 0x8820172a50a57ee8u}},
    {16815704u, {0xfff275925894753au, 0x64dfd60dde529ea5u}},
    {16815190u, {0xfff2a3d01846178eu, 0x513676b1348eb725u}},
    {16814675u, {0xfff2d2253cb7a5f1u, 0xcd7b0cc46cd0717bu}},
    {16814161u, {0xfff30063b5de3529u, 0x96af69dcd18f290cu}},
    {16813647u, {0xfff32ea28baa5630u, 0xd918b68ed2ff188eu}},
    {16813133u, {0xfff35ce1be1d7c43u, 0x891baaf5cdb23b96u}},
    {16812619u, {0xfff38b214d391aa6u, 0x5279fb62ef0862a7u}},
    {16812104u, {0xfff3b9784202b999u, 0x52b6978c87eb92b5u}},
    {16811590u, {0xfff3e7b88aa1ca71u, 0xcb4c0a175ba2226du}},
    {16811076u, {0xfff415f92fedae55u, 0xa80ac72997050460u}},
    {16810562u, {0xfff4443a31e7d8acu, 0x793b12c8ac798e49u}},
    {16810048u, {0xfff4727b9091bce6u, 0x87dfb3360f0b932du}},
    {16809534u, {0xfff4a0bd4becce7cu, 0xd5fbd9c9604a0853u}},
    {16809020u, {0xfff4ceff63fa80f1u, 0x1ed90e871b1215f2u}},
    {16808506u, {0xfff4fd41d8bc47cdu, 0xd74d1e73dc2f6e2bu}},
    {16807992u, {0xfff52b84aa3396a6u, 0x2e000ca469ba9252u}},
    {16807478u, {0xfff559c7d861e116u, 0x0bb2060a9a1f7c6eu}},
    {16806965u, {0xfff587f45876d65bu, 0x93ba413f5070ff80u}},
    {16806451u, {0xfff5b6383fe943d2u, 0x0f3626799b9838b0u}},
    {16805937u, {0xfff5e47c8417072fu, 0x072857d401806a42u}},
    {16805423u, {0xfff612c125019431u, 0x4b14164a235c3e02u}},
    {16804910u, {0xfff640ef171ff068u, 0x7d1fbc782fd7f65fu}},
    {16804396u, {0xfff66f34715a3a11u, 0x53403895547a570eu}},
    {16803882u, {0xfff69d7a2855a817u, 0x1445f371f4576f74u}},
    {16803369u, {0xfff6cba92ffebef0u, 0xac44f448cf2326abu}},
    {16802855u, {0xfff6f9efa0529d2fu, 0x7bf5dcf72adfd464u}},
    {16802342u, {0xfff7281f60fab953u, 0x802b88b63607b0a0u}},
    {16801828u, {0xfff756668aacd4b3u, 0x7867e768430f6092u}},
    {16801315u, {0xfff784970459c049u, 0x3b2d291712081b79u}},
    {16800801u, {0xfff7b2dee76fe5f8u, 0x2b8e5f67c277a965u}},
    {16800288u, {0xfff7e1101a276b6cu, 0x946a838e01e67631u}},
    {16799774u, {0xfff80f58b6a768deu, 0x06a027b1d5714664u}},
    {16799261u, {0xfff83d8aa26f52e3u, 0x96a3f6c51c28c9dfu}},
    {16798748u, {0xfff86bbceaaa89d1u, 0xa127790cc4c05eb6u}},
    {16798234u, {0xfff89a069d3d0f5fu, 0xa8f27639e8cb1e59u}},
    {16797721u, {0xfff8c8399e915ab4u, 0x488ef0483f4d7c93u}},
    {16797208u, {0xfff8f66cfc5d49eeu, 0x0a0a9225974208ecu}},
    {16796695u, {0xfff924a0b6a24f34u, 0xf43e64d18b9a177cu}},
    {16796181u, {0xfff952ebdbfd194bu, 0xb3f668b925488f2au}},
    {16795668u, {0xfff981204f66c88eu, 0x15c8ff88f79e1efcu}},
    {16795155u, {0xfff9af551f4de542u, 0x95287c3bcfb293afu}},
    {16794642u, {0xfff9dd8a4bb3e1b3u, 0xf9cf6fdea0c2c5c9u}},
    {16794129u, {0xfffa0bbfd49a3035u, 0xbb495e8c2c52a182u}},
    {16793616u, {0xfffa39f5ba024324u, 0x01384f05ed47077cu}},
    {16793103u, {0xfffa682bfbed8ce3u, 0xa39a5d054f41f1a2u}},
    {16792590u, {0xfffa96629a5d7fe2u, 0x2b0f4e4552ecf630u}},
    {16792077u, {0xfffac49995538e95u, 0xd11e2a44bfe00cd0u}},
    {16791564u, {0xfffaf2d0ecd12b7du, 0x807ad4c104d443c7u}},
    {16791051u, {0xfffb2108a0d7c920u, 0xd54baae9e6d3dd2bu}},
    {16790539u, {0xfffb4f29a0d1c5c2u, 0xec723e0e9aced64cu}},
    {16790026u, {0xfffb7d620dc08d5fu, 0x57bd0fbd788e321au}},
    {16789513u, {0xfffbab9ad73cacc9u, 0x71ccf862d8b058b9u}},
    {16789000u, {0xfffbd9d3fd4796abu, 0x9af36b1ff765ac78u}},
    {16788488u, {0xfffc07f66e92ff43u, 0xf57e3a8e44a68f8eu}},
    {16787975u, {0xfffc36304d91a41cu, 0xc16275688d64febbu}},
    {16787462u, {0xfffc646a89236ae7u, 0xe75b14d9bd9e7ef7u}},
    {16786950u, {0xfffc928e0f6f868eu, 0xb96f7d63c841608du}},
    {16786437u, {0xfffcc0c903fdb568u, 0x91baee6941b8f452u}},
    {16785925u, {0xfffceeed42eccbe3u, 0x1fb2fabf7c59f792u}},
    {16785412u, {0xfffd1d28f07d2b61u, 0xee3756032fc2d57fu}},
    {16784900u, {0xfffd4b4de8150286u, 0x48a8f75bf607023eu}},
    {16784387u, {0xfffd798a4ead5b85u, 0xc1d2953a8738b200u}},
    {16783875u, {0xfffda7affef3b96fu, 0x495dc5629dfc5d1eu}},
    {16783362u, {0xfffdd5ed1e99d510u, 0x9676ef764d9329f9u}},
    {16782850u, {0xfffe041387948020u, 0x001b62f5eef321d9u}},
    {16782338u, {0xfffe323a4cd46abeu, 0x3c26800eedac9ca5u}},
    {16781825u, {0xfffe60788202e6a5u, 0x1d178b8b05c5c742u}},
    {16781313u, {0xfffe8e9fffffc7c3u, 0xa32a4c88f22748bdu}},
    {16780801u, {0xfffebcc7da463c30u, 0x3dd6206de401b794u}},
    {16780289u, {0xfffeeaf010d7b4feu, 0x7ae583c5f6d3a43au}},
    {16779776u, {0xffff192fb8163126u, 0x565c5ecb2b672dd2u}},
    {16779264u, {0xffff4758a7702d64u, 0xe455b8ef4a6fb676u}},
    {16778752u, {0xffff7581f319822cu, 0x3c96f5d29a6d0a0au}},
    {16778240u, {0xffffa3ab9b13a0b2u, 0x8b35d35404e667b1u}},
    {16777728u, {0xffffd1d59f5ffa36u, 0xa373225f36bfca35u}},
    {16777216u, {0x0000000000000000u, 0x0000000000000000u}},
    {16776704u, {0x00002e2abcf5235eu, 0xc3431129f10cc3b8u}},
    {16776192u, {0x00005c55d640d5abu, 0xb79dc13455d01859u}},
    {16775680u, {0x00008a814be48848u, 0x4fb1830aaf3bf201u}},
    {16775168u, {0x0000b8ad1de1ac9eu, 0xa6a51511cba2fb21u}},
    {16774656u, {0x0000e6d94c39b421u, 0x8069c7c19e5f0c4au}},
    {16774145u, {0x000114eec091aa57u, 0x2db669ef258fa0e2u}},
    {16773633u, {0x0001431ba7759d6eu, 0xb32d5ff2e2c1c120u}},
    {16773121u, {0x00017148eab8c786u, 0x363469c2a624d16fu}},
    {16772609u, {0x00019f768a5c9a33u, 0x1c471718dbcde060u}},
    {16772098u, {0x0001cd8d6f4d76e5u, 0x4e032582737a16eau}},
    {16771586u, {0x0001fbbbc788bd7du, 0xa9784d2380facbceu}},
    {16771074u, {0x000229ea7c2900e6u, 0xbc82fc5203873694u}},
    {16770563u, {0x0002580275902133u, 0x53a0e561746aff27u}},
    {16770051u, {0x00028631e2d07f22u, 0x3afbb6b3f4387b3du}},
    {16769540u, {0x0002b44a947e4a8eu, 0xd1e0ad8074b2bf51u}},
    {16769028u, {0x0002e27aba648745u, 0xce7fd13b5d7097b0u}},
    {16768517u, {0x00031094245ebf55u, 0x08cb9c1ee5515b62u}},
    {16768005u, {0x00033ec502f09f5bu, 0x86e517ba2a543beau}},
    {16767494u, {0x00036cdf253d05d5u, 0x130bb5ed84df456eu}},
    {16766982u, {0x00039b10bc804df7u, 0xae69abf3f990d073u}},
    {16766471u, {0x0003c92b9724a4e8u, 0x4a039f66d36bdb89u}},
    {16765960u, {0x0003f746cde00b74u, 0x1e76c1e7cb31b2d4u}},
    {16765448u, {0x000425797a2123f2u, 0x4e71db2c55cf1c32u}},
    {16764937u, {0x00045395693d1dd1u, 0x53953723c61a5bcau}},
    {16764426u, {0x000481b1b47477cbu, 0xcee30cb2f99549bdu}},
    {16763915u, {0x0004afce5bc8a1e0u, 0x4aa80906ed79057eu}},
    {16763403u, {0x0004de027960eb91u, 0xe23ba6915822bf56u}},
    {16762892u, {0x00050c1fd9212d40u, 0x63c18fe774c81d36u}},
    {16762381u, {0x00053a3d95028ff0u, 0xa0e46f79d7c3b9cau}},
    {16761870u, {0x0005685bad0683c3u, 0x9f9d41d99af2548fu}},
    {16761359u, {0x0005967a212e78e3u, 0x04680ca60a210992u}},
    {16760848u, {0x0005c498f17bdf81u, 0x1288c11a74fc324du}},
    {16760337u, {0x0005f2b81df027d8u, 0xac50214c30ab7a12u}},
    {16759826u, {0x000620d7a68cc22du, 0x5360a818e955ae05u}},
    {16759315u, {0x00064ef78b531ecbu, 0x28f373c563c893a4u}},
    {16758804u, {0x00067d17cc44ae06u, 0xee1d334ccf82d3a6u}},
    {16758293u, {0x0006ab386962e03eu, 0x04131660c95fca02u}},
    {16757783u, {0x0006d942468d6ea1u, 0x7c5299804c30304au}},
    {16757272u, {0x000707639bdb08d4u, 0x67b531d2641c6d2fu}},
    {16756761u, {0x000735854d599695u, 0xf0e231a0eedef10au}},
    {16756250u, {0x000763a75b0a8865u, 0xf7ef8c7ad80dc7d3u}},
    {16755740u, {0x000791b2a814ed93u, 0x09d9e0f7c52f7635u}},
    {16755229u, {0x0007bfd56e00c70au, 0x9ba7b9ae7bd98a8du}},
    {16754718u, {0x0007edf89023558bu, 0x6a2342cf4ffdd3edu}},
    {16754208u, {0x00081c04f1192732u, 0x9c9a41228bc27236u}},
    {16753697u, {0x00084a28cb7f3d74u, 0x66d27f086f1d82c7u}},
    {16753186u, {0x0008784d02205a07u, 0xc71d2b71834f6eeau}},
    {16752676u, {0x0008a65a770e835cu, 0x585f76c92ce4d466u}},
    {16752165u, {0x0008d47f65fbc865u, 0x3af3a3525720c7c9u}},
    {16751655u, {0x0009028d92dca4a1u, 0x49de8fda5b0ac933u}},
    {16751145u, {0x0009309c1ba1f10au, 0x1c8bca5bfc7070c5u}},
    {16750634u, {0x00095ec21ef51f2au, 0xf62aaa36bcb1ff53u}},
    {16750124u, {0x00098cd15fb5ba3bu, 0x30ed3369c0a3125cu}},
    {16749613u, {0x0009baf81b63716au, 0xd07d35b8b714ce52u}},
    {16749103u, {0x0009e9081425191du, 0xe0a87590c6a532eau}},
    {16748593u, {0x000a171868d25c4fu, 0x386b580e3c7ec01au}},
    {16748083u, {0x000a4529196ca9dfu, 0x40b8edde14a29de6u}},
    {16747572u, {0x000a735145b27988u, 0x34876e406015f4a0u}},
    {16747062u, {0x000aa162ae594f0fu, 0xaa0ff1e7572c7059u}},
    {16746552u, {0x000acf7472f17c82u, 0xbe8cd4c53688262fu}},
    {16746042u, {0x000afd86937c70e4u, 0x32e3e0a852960eafu}},
    {16745532u, {0x000b2b990ffb9b3fu, 0x5d8f381527868c7bu}},
    {16745022u, {0x000b59abe8706aa8u, 0x2ae1dfa33a493e59u}},
    {16744512u, {0x000b87bf1cdc4e3bu, 0x1d4c4a05fc792018u}},
    {16744002u, {0x000bb5d2ad40b51du, 0x4da0e6c1d3392566u}},
    {16743492u, {0x000be3e6999f0e7cu, 0x6b58b38d610338d4u}},
    {16742982u, {0x000c11fae1f8c98eu, 0xbcd7d05f326d488au}},
    {16742472u, {0x000c400f864f5593u, 0x1fb21627ede9c983u}},
    {16741962u, {0x000c6e2486a421d1u, 0x08efb039268ad9acu}},
    {16741452u, {0x000c9c39e2f89d98u, 0x8551b858f1d0e8dfu}},
    {16740943u, {0x000cca3879390346u, 0xd3e37cab446792dfu}},
    {16740433u, {0x000cf84e8d62fc61u, 0x5d0f6cca9f1ffdf9u}},
    {16739923u, {0x000d2664fd90f270u, 0xc12793c355cfbdfbu}},
    {16739413u, {0x000d547bc9c454e7u, 0x6a2e4bcf1171e2e9u}},
    {16738904u, {0x000d827bcf30b1d8u, 0x23b0804a897c95b6u}},
    {16738394u, {0x000db093534508e2u, 0xdddc3ff10998326au}},
    {16737884u, {0x000ddeab33631a27u, 0x31af36cf6bd0b12eu}},
    {16737375u, {0x000e0cac4c33f0bdu, 0x4cde4d6e4c15d008u}},
    {16736865u, {0x000e3ac4e43b905eu, 0x82f0c9acc605b267u}},
    {16736356u, {0x000e68c6b49c809bu, 0x5a33b82976bf6aebu}},
    {16735846u, {0x000e96e004936a4fu, 0x905cc92a139ea79cu}},
    {16735337u, {0x000ec4e28c8a2d2au, 0xc552626ffe4b0165u}},
    {16734827u, {0x000ef2fc94761cecu, 0xbc133e959cac73a2u}},
    {16734318u, {0x000f20ffd4086ba2u, 0x72b365bf0eb3215eu}},
    {16733809u, {0x000f4f036f5394d3u, 0x84b01683ca163af9u}},
    {16733299u, {0x000f7d1e8b22b1c2u, 0x7460561f9d85761du}},
    {16732790u, {0x000fab22de11fc70u, 0x9cee36238719a13au}},
    {16732281u, {0x000fd9278cbe6b7du, 0xdc1956d1a55ffc01u}},
    {16731771u, {0x00100743bc7d9be6u, 0xc58b89d880983577u}},
    {16731262u, {0x0010354922d6c2adu, 0xd3aac822c115bc6fu}},
    {16730753u, {0x0010634ee4f15804u, 0xb5a31bdc3a5f1af4u}},
    {16730244u, {0x0010915502cec9cfu, 0x7098d06247ee51a1u}},
    {16729735u, {0x0010bf5b7c7085fau, 0x965479297c0f9ebcu}},
    {16729226u, {0x0010ed6251d7fa7bu, 0x458721f308fa0a9bu}},
    {16728717u, {0x00111b698306954fu, 0x2a0e81aa01a2c203u}},
    {16728208u, {0x001149710ffdc47cu, 0x7d392fe892113100u}},
    {16727699u, {0x00117778f8bef612u, 0x060add254efb8c65u}},
    {16727190u, {0x0011a5813d4b9827u, 0x19808d88bc7533a3u}},
    {16726681u, {0x0011d389dda518dbu, 0x9ad4d66b2b7a107cu}},
    {16726172u, {0x00120192d9cce657u, 0xfbc41e7b0e23d5e0u}},
    {16725663u, {0x00122f9c31c46ecdu, 0x3cd0e08be257bb39u}},
    {16725154u, {0x00125da5e58d2074u, 0xed87f10dd2bd0d80u}},
    {16724645u, {0x00128baff5286991u, 0x2cc4c62e2dceab9fu}},
    {16724136u, {0x0012b9ba6097b86cu, 0xa8f5c2a0d2db3fdbu}},
    {16723628u, {0x0012e7adffa59c9du, 0x282bcecc7e3b182cu}},
    {16723119u, {0x001315b9229310e3u, 0x2659135252fb6d3cu}},
    {16722610u, {0x001343c4a158d543u, 0x8422b6b30f4936f7u}},
    {16722102u, {0x001371b95336fb3eu, 0x592e8f346dbbd01au}},
    {16721593u, {0x00139fc5898377e3u, 0xfb0d7affda08ec57u}},
    {16721084u, {0x0013cdd21bac8f4cu, 0x1b1f15bc3ff63b32u}},
    {16720576u, {0x0013fbc7e067ce68u, 0x74d65a57a3ba9758u}},
    {16720067u, {0x001429d52a20318au, 0x736a577aeabca835u}},
    {16719559u, {0x001457cba6114485u, 0xee90e390ee719664u}},
    {16719050u, {0x001485d9a75eaadfu, 0x8da4bda7c43676e2u}},
    {16718542u, {0x0014b3d0da8b4679u, 0xfb301cf4682b11fdu}},
    {16718034u, {0x0014e1c86940b9bcu, 0x935071e5724b7288u}},
    {16717525u, {0x00150fd77de1410au, 0xcc08a0c388aafe73u}},
    {16717017u, {0x00153dcfc3dacbd4u, 0x1ca9cdb11dc86b00u}},
    {16716508u, {0x00156bdf901ea187u, 0x3953635b6c941ae6u}},
    {16716000u, {0x001599d88d61f941u, 0xb071d5526a9fb208u}},
    {16715492u, {0x0015c7d1e6354941u, 0xa634effabac694a0u}},
    {16714984u, {0x0015f5cb9a99fe43u, 0x6b01095670943042u}},
    {16714476u, {0x001623c5aa91850bu, 0xd2a9872ebbf9e5cau}},
    {16713967u, {0x001651d741c1491eu, 0x8b8d46bbb6594068u}},
    {16713459u, {0x00167fd20910e164u, 0xdd70ff9c052b54b1u}},
    {16712951u, {0x0016adcd2bf792abu, 0x46003796819e62c9u}},
    {16712443u, {0x0016dbc8aa76c9d8u, 0xadbbe0869c5d6d6au}},
    {16711935u, {0x001709c4848ff3dcu, 0x81e75eeea83c850bu}},
    {16711427u, {0x001737c0ba447daeu, 0xb4cc6ba0ada6fe70u}},
};
// 2^(a/128) for a from -64 to 64 in units of 2^-126, looked up at a + 64. The middle entry is 1.0,
// the first about 0.7071 and the last about 1.4142.
constexpr Word128 kExp2Step[129] = {
    {0x2d413cccfe779921u, 0x165f626cdd52afa8u},
    {0x2d8024ea17b57ddau, 0xed533001e9e67fbdu},
    {0x2dbf6478ca345de4u, 0x41c597c377550696u},
    {0x2dfefbf2a329079fu, 0x0fc369e7c4277ff3u},
    {0x2e3eebd1d8bee7bau, 0x46e1e5de159ad968u},
    {0x2e7f34914b02e77au, 0xb9349cd15623055cu},
    {0x2ebfd6ac84cf917eu, 0xdd3546749164e0e3u},
    {0x2f00d29fbcba7ec3u, 0x35c05010b1657658u},
    {0x2f4228e7d6030dafu, 0xaa2047ed9b43ebdfu},
    {0x2f83da02618264f8u, 0x926688b26eac565cu},
    {0x2fc5e66d9e9cc420u, 0xba05742af2fc2e14u},
    {0x30084ea87c34236cu, 0x1bccec9346a9d4e1u},
    {0x304b1332999c2515u, 0x9f115f56694021edu},
    {0x308e348c478f599cu, 0xa5ed72f8c812a6e2u},
    {0x30d1b3368925d901u, 0xc83b21584a2e0e91u},
    {0x31158fb314cd32ccu, 0xa6179be5a9d3ac25u},
    {0x3159ca845541b6b7u, 0x4f8ab432593767ceu},
    {0x319e642d6a8917deu, 0x55439a2c38abb095u},
    {0x31e35d322aee6c57u, 0x304e8b8e5db009e0u},
    {0x3228b61723ff8b11u, 0x4c368d3ed6e1c038u},
    {0x326e6f619b8bc9e8u, 0xa0387e4a81445a60u},
    {0x32b4899790a41dd3u, 0x6906d2b41f8def90u},
    {0x32fb053fbc9c9f17u, 0x3d241f23d17afdb7u},
    {0x3341e2e1940f7374u, 0x62137188ce6f7d63u},
    {0x3389230547e12038u, 0xf88d60e3e57cb1bbu},
    {0x33d0c633c6464630u, 0x4994f1cc98dc021fu},
    {0x3418ccf6bbcac965u, 0x35b5171956693541u},
    {0x346137d8945a66b1u, 0x82e3eee1b55aa8ffu},
    {0x34aa07647c4ab916u, 0x84892395f0f7900au},
    {0x34f33c266166b0deu, 0x5bf6562b1e3530f3u},
    {0x353cd6aaf3fb7e87u, 0xd64877bfe9898b17u},
    {0x3586d77fa7e6f381u, 0xb72cd4624cbf8e7du},
    {0x35d13f32b5a75abdu, 0x0e69a2ee640b4ff8u},
    {0x361c0e531b6ccb21u, 0x08559bf8ded941ccu},
    {0x366745709e2bf5edu, 0x7fa1cf7b28f84aebu},
    {0x36b2e51bcab2731cu, 0x7102222c90e78e2eu},
    {0x36feede5f6bc8dd5u, 0x4f610356a78a6a99u},
    {0x374b6061420c9308u, 0x19678d5eb68fe52eu},
    {0x37983d209783a448u, 0xf741e8b67a119a16u},
    {0x37e584b7ae3c1108u, 0x11ae04a31c6893f4u},
    {0x383337bb0aa53844u, 0x419625412374ccf3u},
    {0x388156bfffa0f4dau, 0x29bf041e30514a6du},
    {0x38cfe25cafa29694u, 0x426ffa41e56603bbu},
    {0x391edb280dcf6a23u, 0x59789100b8885bb7u},
    {0x396e41b9df20d22au, 0x0797a3d293b6ec3bu},
    {0x39be16aabb87f388u, 0x9f12b1f58a37ca2cu},
    {0x3a0e5a940f12f71au, 0x1e45e4342b1c31f7u},
    {0x3a5f0e101b13e315u, 0xbc247313d4404b6au},
    {0x3ab031b9f7490e4bu, 0xb40b5d6cdc1b953fu},
    {0x3b01c62d93072f77u, 0x09f3a09100bf097eu},
    {0x3b53cc07b6650ae1u, 0x18034b6da992fec5u},
    {0x3ba643e60368c096u, 0xd2bbc780c6147264u},
    {0x3bf92e66f736bd72u, 0xd195873da5236e45u},
    {0x3c4c8c29eb425142u, 0x4ec3f42f5b4c8cfdu},
    {0x3ca05dcf167fec4eu, 0x7a2602a7323d1e93u},
    {0x3cf4a3f78e990696u, 0xa91650646f0ceb15u},
    {0x3d495f454921b30bu, 0x1ee7431ebb6603f1u},
    {0x3d9e905b1ccfe11bu, 0x60625f72939de8c4u},
    {0x3df437dcc2b44eeeu, 0x3fa43525b583edbbu},
    {0x3e4a566ed7752e9du, 0x0d2df86c721a98d6u},
    {0x3ea0ecb6dc8a80ceu, 0x9f096ec50c575ff3u},
    {0x3ef7fb5b397c2712u, 0x27697fce57b2b8bau},
    {0x3f4f83033d21b05du, 0x214fce964c783b81u},
    {0x3fa784571ee3e212u, 0xeb74966579e74bc2u},
    {0x4000000000000000u, 0x0000000000000000u},
    {0x4058f6a7ecccd5b6u, 0x1299ab8cdb737e90u},
    {0x40b268f9de0183b9u, 0xbdf2b293de8a6f7au},
    {0x410c57a1b9fe12f5u, 0xce3e6883691f9bb4u},
    {0x4166c34c5615d0ebu, 0x9f1523ada3290600u},
    {0x41c1aca777db771bu, 0x7100ea761ec9fb42u},
    {0x421d1461d66f2023u, 0x0d7c976509fe8ac1u},
    {0x4278fb2b1bce0d14u, 0x87818316135add2fu},
    {0x42d561b3e6243d8au, 0x62e4adc610aa60d9u},
    {0x433248adc91fdd01u, 0xedc16e24f717a2abu},
    {0x438fb0cb4f468808u, 0x1d0b93e2bda954abu},
    {0x43ed9abffb4c6bc8u, 0xc824776285099454u},
    {0x444c0740496d4293u, 0xaefc6bb64c633ab1u},
    {0x44aaf701b0c72feeu, 0x4aeb4c935a38bdcau},
    {0x450a6abaa4b77ecdu, 0x040650ec961b4061u},
    {0x456a632296394492u, 0x0355cf75584efe4bu},
    {0x45cae0f1f545eb73u, 0x7df23143ac529e48u},
    {0x462be4e23237a6eeu, 0xfdc2e68f0941725fu},
    {0x468d6fadbf2dd4f2u, 0xda63da4b4720d69bu},
    {0x46ef821011734e6au, 0xc79cad109f8d7e6bu},
    {0x47521cc5a2e6a9e0u, 0x16e00a2643c1ea63u},
    {0x47b5408bf36472e2u, 0x067fd84487479413u},
    {0x4818ee218a3358eeu, 0x3bac0a5424a743f1u},
    {0x487d2645f7725895u, 0x4bf4a4a52f6d2d88u},
    {0x48e1e9b9d588e19bu, 0x07eb6c70572d64ecu},
    {0x4947393eca98fcd6u, 0x0aadf7a7a52046a7u},
    {0x49ad159789f37495u, 0xe99cca074ec92774u},
    {0x4a137f87d58e025bu, 0x3c573c0f28259ff7u},
    {0x4a7a77d47f7b84b0u, 0x97457d6892a8ef2au},
    {0x4ae1ff436b663ff7u, 0x7a9194e3f2ae2111u},
    {0x4b4a169b900c2d00u, 0x24754db41d4e1162u},
    {0x4bb2bea4f8bd5847u, 0x283d17548e0cebd8u},
    {0x4c1bf828c6dc54b7u, 0xa356918c17217b7bu},
    {0x4c85c3f13360c4d4u, 0xe73c70c023e1b779u},
    {0x4cf022c9905bfd32u, 0x721843659a5afe57u},
    {0x4d5b157e4a7fc325u, 0x188d1d8dcebce35bu},
    {0x4dc69cdceaa72a9cu, 0x51540bd151e61f90u},
    {0x4e32b9b417619616u, 0xa72c366fb43214efu},
    {0x4e9f6cd3967fdba8u, 0x6f24a6782874cd86u},
    {0x4f0cb70c4ea39210u, 0x007c8a2d63cddd78u},
    {0x4f7a993048d088d6u, 0xd0488f84f5dcfee9u},
    {0x4fe91412b2006e82u, 0xfdc06a9060cbee30u},
    {0x50582887dcb8a7e1u, 0x0c96e3cf6d87ecd5u},
    {0x50c7d76542a25b71u, 0xc110e504333b2079u},
    {0x513821818624b40cu, 0x4dbd0277c067ef54u},
    {0x51a907b474015dc9u, 0x44bd1648a765f7d0u},
    {0x521a8ad704f3404fu, 0x068eda418bc0f0f7u},
    {0x528cabc35f4f799cu, 0xb62f3d1be5619187u},
    {0x52ff6b54d8a89c75u, 0x0e5ebfb10b88380eu},
    {0x5372ca67f774358eu, 0xcdbbc6a78331212du},
    {0x53e6c9da74b29ab4u, 0xcf62da6a81cfb958u},
    {0x545b6a8b3d990704u, 0x4bd4b2136088643au},
    {0x54d0ad5a753e077cu, 0x2a0f12761a98fd3au},
    {0x5546932976483b14u, 0xbb188090d3299c99u},
    {0x55bd1cdad49f699bu, 0xb2c011d93acf003du},
    {0x56344b525f1ff494u, 0xaf0adcd0ef3cbb25u},
    {0x56ac1f752150a563u, 0x24c054647acd1762u},
    {0x57249a29651adc07u, 0x12c6e05a61a880f6u},
    {0x579dbc56b48521bau, 0x6f93080e65d9a819u},
    {0x581786e5db7022c1u, 0xdbd64a921b8ecd3bu},
    {0x5891fac0e95612c7u, 0xc3e81bf4b690aec7u},
    {0x590d18d3330c7f1du, 0xbe1c5313b6693904u},
    {0x5988e20954889244u, 0x9f678a6e3cc528ceu},
    {0x5a05575132a5cc20u, 0x715c89ee7cc9c1b0u},
    {0x5a827999fcef3242u, 0x2cbec4d9baa55f50u},
};
// 2^(b/2^14) in units of 2^-126, looked up at b + 64. The values stay within about 0.3 percent of
// 1 and fill the gaps between neighbouring entries of kExp2Step.
constexpr Word128 kExp2FineStep[129] = {
    {0x3fd3b2d65447b229u, 0x4c06e885fbc6375fu},
    {0x3fd463ce8d32c71cu, 0x1a829f6efb622a57u},
    {0x3fd514c8b0ca7e1bu, 0xc3a6c5144ee925fdu},
    {0x3fd5c5c4bf14279fu, 0xd0e01fdeba76e29bu},
    {0x3fd676c2b815142eu, 0x87b3cde61032c410u},
    {0x3fd727c29bd2945cu, 0xe9e81fa1b58b7fe3u},
    {0x3fd7d8c46a51f8ceu, 0xb5ad730a6eb4d2e6u},
    {0x3fd889c823989236u, 0x65c70f2d71a1584cu},
    {0x3fd93acdc7abb155u, 0x31b40030c1b29793u},
    {0x3fd9ebd55690a6fbu, 0x0dd7f3c8d55961f7u},
    {0x3fda9cded04cc406u, 0xaba4161f86e09ba7u},
    {0x3fdb4dea34e55965u, 0x79bfef2c519c902du},
    {0x3fdbfef7845fb813u, 0xa432407ddcb8f51au},
    {0x3fdcb006bec1311cu, 0x1489e374d4dfc13fu},
    {0x3fdd6117e40f1598u, 0x7206a7f015f3023au},
    {0x3fde122af44eb6b1u, 0x21c2336a2613dd80u},
    {0x3fdec33fef85659du, 0x46d8e0880330ed76u},
    {0x3fdf7456d5b873a2u, 0xc2929f1944562e90u},
    {0x3fe0256fa6ed3216u, 0x348bd4898ff8b3cdu},
    {0x3fe0d68a6328f25au, 0xfade3cc368785d64u},
    {0x3fe187a70a7105e3u, 0x3249cb845011cfc3u},
    {0x3fe238c59ccabe2fu, 0xb65d8e22457aec7au},
    {0x3fe2e9e61a3b6cd0u, 0x21a08dc29a641209u},
    {0x3fe39b0882c86362u, 0xcdbab20225186afdu},
    {0x3fe44c2cd676f394u, 0xd39da40ece779818u},
    {0x3fe4fd53154c6f22u, 0x0badb2327d8304c9u},
    {0x3fe5ae7b3f4e27d5u, 0x0deab3cf61b93877u},
    {0x3fe65fa554816f87u, 0x3218edcd9d797ab3u},
    {0x3fe710d154eb9820u, 0x8fe9f77a51aa23b0u},
    {0x3fe7c1ff4091f397u, 0xff259fd80bdbf5d1u},
    {0x3fe8732f1779d3f3u, 0x17d2d3609824e084u},
    {0x3fe92460d9a88b46u, 0x3260823837ec9014u},
    {0x3fe9d59487236bb4u, 0x67ce86d23ee53162u},
    {0x3fea86ca1fefc76fu, 0x91d68d07176ad411u},
    {0x3feb3801a412f0b8u, 0x4b14f99baf83d8ddu},
    {0x3febe93b139239ddu, 0xef31d23a4fbcdd78u},
    {0x3fec9a766e72f53eu, 0x9b09a5dcdd1a9a77u},
    {0x3fed4bb3b4ba7547u, 0x2cd675a8875c2b7au},
    {0x3fedfcf2e66e0c73u, 0x44589e3ae4c83ce8u},
    {0x3feeae3403930d4du, 0x42ffc1687cbf9e33u},
    {0x3fef5f770c2eca6eu, 0x4c13b06cc24fbaddu},
    {0x3ff010bc0046967eu, 0x44dd568b7fff7ff2u},
    {0x3ff0c202dfdfc433u, 0xd4cfa423b6113708u},
    {0x3ff1734baaffa654u, 0x65b07a33ec73e34cu},
    {0x3ff2249661ab8fb4u, 0x23c1964ff99eb070u},
    {0x3ff2d5e303e8d335u, 0xfde97f083f9106e0u},
    {0x3ff3873191bcc3cbu, 0xa5dc70c26031dbdeu},
    {0x3ff438820b2cb475u, 0x90454b036a48d7b5u},
    {0x3ff4e9d4703df842u, 0xf4ee7e2b804bef82u},
    {0x3ff59b28c0f5e251u, 0xceeaf9a2fa3c1379u},
    {0x3ff64c7efd59c5ceu, 0xdcbf1a7903cb9616u},
    {0x3ff6fdd7256ef5f5u, 0xa0899a73b808f3e4u},
    {0x3ff7af31393ac610u, 0x602c7f91bbc8a706u},
    {0x3ff8608d38c28978u, 0x25760bfd5808b51fu},
    {0x3ff911eb240b9394u, 0xbe49ae711588a983u},
    {0x3ff9c34afb1b37dcu, 0xbcc8f30ddad0b122u},
    {0x3ffa74acbdf6c9d5u, 0x777c74a28de290e3u},
    {0x3ffb26106ca39d13u, 0x097cce653acf32beu},
    {0x3ffbd77607270538u, 0x529b8e1dc06b8913u},
    {0x3ffc88dd8d8655f6u, 0xf78c26c2045f8b5cu},
    {0x3ffd3a46ffc6e30fu, 0x620ce383afca1293u},
    {0x3ffdebb25dee0050u, 0xc10fdb4f75b45f33u},
    {0x3ffe9d1fa8010199u, 0x08e3e4bde4901601u},
    {0x3fff4e8ede053ad4u, 0xf35d8a75c3fa845bu},
    {0x4000000000000000u, 0x0000000000000000u},
    {0x4000b1730df6a524u, 0x7426170d231a39edu},
    {0x400162e807ee7e5bu, 0x5b2b352c60245f10u},
    {0x4002145eedecdfccu, 0x869449f42d7fe532u},
    {0x4002c5d7bff71daeu, 0x8e38c59c72a4e5cau},
    {0x400377527e128c46u, 0xd06b900a4958ebc5u},
    {0x400428cf28447fe9u, 0x7224004d53c71ce7u},
    {0x4004da4dbe924cf9u, 0x5f26d48ea8b4aa94u},
    {0x40058bce410147e8u, 0x4a2f2a71570c7978u},
    {0x40063d50af96c536u, 0xad1777e481fcf2b5u},
    {0x4006eed50a581973u, 0xc902846716e2f4d9u},
    {0x4007a05b514a993du, 0xa68462bd1e3cde1fu},
    {0x400851e384739941u, 0x15cb6b16a8e0ad04u},
    {0x4009036da3d86e39u, 0xaec935a85ab03791u},
    {0x4009b4f9af7e6cf1u, 0xd15b95b594067d30u},
    {0x400a6687a76aea42u, 0xa575950c3b191a3eu},
    {0x400b18178ba33b14u, 0x1b486ff22688e804u},
    {0x400bc9a95c2cb45cu, 0xeb6c91842a5cd722u},
    {0x400c7b3d190cab22u, 0x970a9086c8a215e2u},
    {0x400d2cd2c2487479u, 0x68042ca886ec9753u},
    {0x400dde6a57e56584u, 0x711d4c35e9f31378u},
    {0x400e9003d9e8d375u, 0x8e24fa3f18819c37u},
    {0x400f419f4858138du, 0x641e652f26fde62cu},
    {0x400ff33ca3387b1bu, 0x6169ddd50cb867ecu},
    {0x4010a4dbea8f5f7du, 0xbdedd6de44457595u},
    {0x4011567d1e621621u, 0x7b3fe4c318198215u},
    {0x401208203eb5f482u, 0x64cdbe249ca3b2f4u},
    {0x4012b9c54b90502bu, 0x10063c9c5921f6adu},
    {0x40136b6c44f67eb4u, 0xdc825dfda069d15bu},
    {0x40141d152aedd5c7u, 0xf42e46089ae11694u},
    {0x4014cebffd7bab1bu, 0x4b72408f02e1caf7u},
    {0x4015806cbca55474u, 0xa15bc40a94c46b36u},
    {0x4016321b687027a8u, 0x7fc674a533cbd9e7u},
    {0x4016e3cc00e17a9au, 0x3b8527b2c52e38b4u},
    {0x4017957e85fea33bu, 0xf48ae79cc275f513u},
    {0x40184732f7ccf78eu, 0x9613f83f847653f5u},
    {0x4018f8e95651cda1u, 0xd6cedbb9480ecb5bu},
    {0x4019aaa1a1927b94u, 0x390557aaedf87c20u},
    {0x401a5c5bd9945793u, 0x0ac57aea76d921beu},
    {0x401b0e17fe5cb7dau, 0x660aa3a73cd6d124u},
    {0x401bbfd60ff0f2b5u, 0x30e685ffebe7e341u},
    {0x401c71960e565e7du, 0x1daa330a3a1a6b37u},
    {0x401d2357f992519au, 0xab0f204c610e9b96u},
    {0x401dd51bd1aa2285u, 0x24602fa859df8181u},
    {0x401e86e196a327c2u, 0xa1a2b7b8dcb57feau},
    {0x401f38a94882b7e8u, 0x07bf8ca0253df88bu},
    {0x401fea72e74e2999u, 0x08ac09487d4393b9u},
    {0x40209c3e730ad388u, 0x239319168ea29b7du},
    {0x40214e0bebbe0c76u, 0xa4fe420d7dd4e1e3u},
    {0x4021ffdb516d2b34u, 0xa6feaf64ce50adcbu},
    {0x4022b1aca41d86a1u, 0x11563c9011f62cf6u},
    {0x4023637fe3d475a9u, 0x99a080b864c6ed7cu},
    {0x4024155510974f4au, 0xc37bdaa7b622e42fu},
    {0x4024c72c2a6b6a8fu, 0xe0b27d25e0c688f4u},
    {0x4025790531561e93u, 0x11637bc792c5956fu},
    {0x40262ae0255cc27du, 0x442bd82f06bdf5d8u},
    {0x4026dcbd0684ad86u, 0x364f8fbe8f7e7f34u},
    {0x40278e9bd4d336f4u, 0x73e2a9bcf75d0197u},
    {0x4028407c904db61du, 0x57f245ebb4775084u},
    {0x4028f25f38f98265u, 0x0cadab8ef31adee7u},
    {0x4029a443cedbf33eu, 0x8b8f58e7778e8f94u},
    {0x402a562a51fa602bu, 0x9d86131e587a5e97u},
    {0x402b0812c25a20bcu, 0xdb1df6a293288b1fu},
    {0x402bb9fd20008c91u, 0xaca987f87adbed20u},
    {0x402c6be96af2fb58u, 0x4a6ac4fb04772551u},
};
// The entry at n is (ln 2)^(n + 1) / (n + 1)! in units of 2^-127; the first is ln 2 itself. With
// the powers of ln 2 included, FastExp2Minus1 can work on g directly, without multiplying by ln 2
// first.
constexpr Word128 kExp2Series[8] = {
    {0x58b90bfbe8e7bcd5u, 0xe4f1d9cc01f97b58u},
    {0x1ebfbdff82c58ea8u, 0x6f16b06ec9735fcbu},
    {0x071ac235c1282fe2u, 0xcce9d8aeccaf4b7cu},
    {0x013b2ab6fba4e772u, 0x9ccbbe0b53eeac50u},
    {0x002bb0ffcf14ce62u, 0x20e2fed34a297d86u},
    {0x00050c244be1b1e1u, 0xdbd2c2a261ac8d08u},
    {0x00007ff2ff1622c3u, 0x1a1ac547321f639au},
    {0x00000b160111d2e4u, 0x11fec7ff3036d3beu},
};
// END GENERATED TABLES

// The series below run their high-order steps in 64 bits: an error of 2^-63 in the partial sum
// of step k is scaled by |r|^k (or |h|^k) on its way out, to below 2^-110 from kWideFrom on.
constexpr int kLogDegree = 6;  // |r| < 2^-15.9: the first term left out is below 2^-113
// Steps above this index use 64-bit products, the rest 128-bit ones. The error of the last narrow
// step, k = 3, is scaled by |r|^3 < 2^-47.7, so 2^-63 shrinks to about 2^-110.7. Raising this
// constant costs speed, lowering it costs precision.
constexpr int kLogWideFrom = 2;
// The first omitted term is at most 2^-105 × (ln 2)^8 / 8!, about 2^-124.5.
constexpr int kExpDegree = 6;  // |g| < 2^-15: the first term left out is below 2^-124
// The same division of work as in the logarithm: narrow steps while the factor |g|^n still hides
// their error, wide ones after that.
constexpr int kExpWideFrom = 2;

// Each coefficient is kept in the width its Horner step needs, so no conversion is done inside the
// loops.
struct FastTables {
    // The first entry is 1/ln 2, about 1.44, so a scale of 2^126 leaves room for it and for the
    // additions without reaching the top bit.
    u128 logCoefficient[kLogDegree + 1];  // 1/((k + 1) ln 2), of 2^126
    uint64_t logCoefficient64[kLogDegree + 1];  // the same, of 2^63
    // Coefficients here are below 1, the largest being ln 2, so 64 fraction bits fit; the
    // logarithm's reach 1.44 and have to make do with 63.
    uint64_t exp2Series64[kExpDegree + 1];  // kExp2Series, of 2^64
};

// Evaluated at compile time, like MakeTables. Changing a degree constant resizes and refills these
// tables, but kExp2Series must still hold kExpDegree + 1 entries.
constexpr FastTables MakeFastTables() {
    FastTables t{};
    // kInvLn2 is stored on a scale of 2^127; one shift brings it to 2^126.
    const u128 invLn2Q126 = kInvLn2.m >> 1;
    for (int k = 0; k <= kLogDegree; ++k) {
        t.logCoefficient[k] = invLn2Q126 / static_cast<u128>(k + 1);
        // 126 - 63 = 63 fraction bits remain, the scale FastLog2 undoes by shifting its narrow sum
        // left by 63.
        t.logCoefficient64[k] = static_cast<uint64_t>(t.logCoefficient[k] >> 63);
    }
    for (int n = 0; n <= kExpDegree; ++n)
        t.exp2Series64[n] = static_cast<uint64_t>(ToU128(kExp2Series[n]) >> 63);
    return t;
}

constexpr FastTables kFast = MakeFastTables();

// The upper half of a 64 × 64-bit product, cut off and so low by less than one unit. It treats
// both factors as fractions: one of them on a scale of 2^64 leaves the other's scale unchanged.
uint64_t MulHigh64(uint64_t a, uint64_t b) { return static_cast<uint64_t>((u128{a} * b) >> 64); }

// Two's complement without branches (their signs are coin flips, so a branch would often be
// mispredicted): the sign as a mask of all ones or zeros.
u128 SignMask(u128 twos) { return u128{0} - (twos >> 127); }
// Flipping the bits and then subtracting the mask negates when the mask is all ones and does
// nothing when it is zero. For -5 the flip gives 4, and 4 - (-1) = 5.
u128 Magnitude(u128 twos) { return (twos ^ SignMask(twos)) - SignMask(twos); }
// Rounds toward minus infinity, as an arithmetic shift does: -5 shifted by 1 is flipped to 4,
// halved to 2 and flipped back to -3.
u128 ShiftRightSigned(u128 twos, int n) { return ((twos ^ SignMask(twos)) >> n) ^ SignMask(twos); }

// Turns a signed fixed-point number into a Wide: the sign bit becomes the flag and the scale the
// exponent. Zero gives the zero Wide, through Normalized.
Wide FromFixed(u128 twos, int fractionBits) {
    return Normalized(Magnitude(twos), -fractionBits, (twos >> 127) != 0);
}

// log2(sig/2^63 × 2^exponent), sig normalised and not 2^63, to about 2^-107 of the result.
// m × c1 × c2 = 1 + r exactly, with c1, c2 from the tables and |r| < 2^-15.9; then
// log2(m) = -log2(c1) - log2(c2) + r × (sum of (-r)^k / ((k + 1) ln 2)).
Wide FastLog2(int exponent, uint64_t sig) {
    // sig >> 55 is m in steps of 1/256, from 256 to 511; adding 1 and halving rounds it to steps
    // of 1/128. For m = 1.5 that is (384 + 1) >> 1 = 192, so i = 64. The result runs from 0 to
    // 128, one index for each table entry.
    const int i = static_cast<int>(((sig >> 55) + 1) >> 1) - 128;  // m near 1 + i/128
    const LogStep& step1 = kLogStep1[i];
    // The entry's c is 2^23, a factor of one half, and its logarithm is stored as 0; raising the
    // exponent accounts for the halving. As in Log2, an x just below 1 thereby ends up with
    // exponent 0 and nothing cancels.
    if (i == 128)
        ++exponent;  // that entry halves m
    // Exact: sig is below 2^64 and c at most 2^24, so the product fits in 88 bits.
    const u128 p1 = u128{sig} * step1.c;  // m × c1 × 2^87
    constexpr u128 kOne87 = u128{1} << 87;
    constexpr u128 kHalfStep = u128{1} << 71;
    // The distance of m × c1 from 1, rounded to the nearest multiple of 2^-15: 87 - 15 = 72 bits
    // go, after half a step has been added. The difference may be negative, so it wraps in the
    // unsigned type and the signed shift restores its meaning.
    const int j = static_cast<int>(static_cast<std::int64_t>(static_cast<uint64_t>(ShiftRightSigned(p1 - kOne87 + kHalfStep, 72))));
    const LogStep& step2 = kLogStep2[j + 129];
    // Also exact, which makes r exact: the only errors left are those of the table logarithms and
    // of the series.
    const u128 p2 = p1 * step2.c;  // m × c1 × c2 × 2^111, below 2^114
    constexpr u128 kOne111 = u128{1} << 111;
    // Read before the subtraction below, whose magnitude no longer shows on which side of 1 the
    // product lies.
    const bool rNegative = p2 < kOne111;
    const u128 r = Magnitude(p2 - kOne111);  // |r| × 2^111, below 2^97

    // The partial sums stay near 1/((k + 1) ln 2): |r| × sum is far below it.
    const u128 rFixed = r << 17;  // of 2^128
    // The sign as a mask, (x ^ mask) - mask negating where it is set: no branch to mispredict.
    const uint64_t mask64 = rNegative ? 0 : ~uint64_t{0};
    const u128 mask = rNegative ? 0 : ~u128{0};
    // The upper 64 bits of |r| are enough for the narrow steps; the wide steps use all of rFixed.
    const auto r64 = static_cast<uint64_t>(rFixed >> 64);
    uint64_t acc64 = kFast.logCoefficient64[kLogDegree];
    for (int k = kLogDegree - 1; k > kLogWideFrom; --k)
        acc64 = kFast.logCoefficient64[k] + ((MulHigh64(r64, acc64) ^ mask64) - mask64);
    // Moves the sum from 63 to 126 fraction bits. The new low bits are zero, and the remaining
    // multiplications by r push that gap below the precision needed.
    u128 series = u128{acc64} << 63;
    for (int k = kLogWideFrom; k >= 0; --k)
        series = kFast.logCoefficient[k] + ((MulHigh(rFixed, series) ^ mask) - mask);

    // Either logarithm may be negative; unsigned addition modulo 2^128 gives the correct two's
    // complement sum.
    const u128 tables = ToU128(step1.log2) + ToU128(step2.log2);  // of 2^124
    if (tables == 0) {  // m within 2^-16 of 1 (or of 2): r alone must keep its relative precision
        // Multiplying as Wide values keeps the leading bits of a small r. On the fixed scale of
        // 2^124 used below, an r near 2^-60 would leave just 64 or so of them.
        const Wide tail = WideMul(Normalized(r, -111, rNegative), Normalized(series, -126, false));
        // x lies next to 1 and its logarithm is the tail alone. Any other exponent goes on to add
        // its whole number.
        if (exponent == 0)
            return tail;
        const auto e = static_cast<u128>(exponent < 0 ? -exponent : exponent);
        return WideAdd(Normalized(e, 0, exponent < 0), tail);
    }
    // r << 31 stays below 2^128 because r is below 2^97. The scales combine to 111 + 31 + 126 -
    // 128 = 140, and the last 16 bits are dropped to reach 124.
    const u128 tail = MulHigh(r << 31, series) >> 16;  // |r| × series, of 2^124
    // mask is all ones for a positive r, so its complement negates the tail exactly when r is
    // negative.
    const u128 fraction = tables + ((tail ^ ~mask) - ~mask);  // within (-0.02, 1.02)
    // With no whole part to make room for, the fraction keeps its full scale.
    if (exponent == 0)
        return FromFixed(fraction, 124);
    // exponent + fraction with as many fraction bits as the exponent leaves room for; the sum is
    // beyond 2^-8.5 in magnitude, so even at |exponent| = 1 that is 2^-114 of it.
    const int bits = std::bit_width(static_cast<unsigned>(exponent < 0 ? -exponent : exponent));
    const u128 whole = static_cast<u128>(static_cast<std::int64_t>(exponent)) << (124 - bits);
    // The fraction gives up as many low bits as the exponent needs, so both terms count units of
    // 2^-(124 - bits) before they are added.
    return FromFixed(whole + ShiftRightSigned(fraction, bits), 124 - bits);
}

// 2^f - 1 for an exact nonzero f with |f| <= 1/2, to about 2^-107 of the result:
// f = j/2^14 + g with |g| <= 2^-15, j = 128a + b, 2^(j/2^14) = 2^(a/128) × 2^(b/2^14) = T, and
// 2^f - 1 = (T - 1) + T × expm1(g ln 2).
Wide FastExp2Minus1(Wide f) {
    // Handled as magnitude and sign apart, because the multiplications below are unsigned.
    u128 gFixed;  // |g|, of 2^128
    bool negative = f.negative;  // of g
    int j = 0;
    if (f.e >= -142) {  // |f| >= 2^-15, so its bits (64 at most) all lie above 2^-127; j != 0
        // f has at most 64 significant bits at the top of m, and the shift is 1 to 15 here, so no
        // set bit is lost.
        const u128 fixed = f.m >> (-127 - f.e);  // |f| × 2^127, exact
        // |f| × 2^14 rounded to the nearest integer: 127 - 14 = 113 bits go after half a unit is
        // added. For f = 0.2 this is 3276.8, so jm = 3277.
        const u128 jm = (fixed + (u128{1} << 112)) >> 113;
        const u128 base = jm << 113;
        gFixed = Magnitude(fixed - base) << 1;  // below 2^114
        // The sign of g is that of f unless jm was rounded up. For f = 0.2 the base 3277/2^14
        // exceeds f, so g = -0.2/2^14 is negative although f is not.
        negative = f.negative != (fixed < base);
        const int sign = f.negative ? -1 : 0;
        // Gives j the sign of f without a branch: flipping the bits and subtracting -1 negates. f
        // = -1/2 has jm = 8192 and j = -8192.
        j = (static_cast<int>(jm) ^ sign) - sign;
    } else {  // tiny f: j = 0 and g = f
        gFixed = FixedFraction(f);
    }
    // expm1(g ln 2)/g = sum of (ln 2)^(n + 1) g^n / (n + 1)!; every partial sum stays positive.
    const uint64_t mask64 = negative ? ~uint64_t{0} : 0;  // as in FastLog2
    const u128 mask = negative ? ~u128{0} : 0;
    const auto g64 = static_cast<uint64_t>(gFixed >> 64);
    uint64_t acc64 = kFast.exp2Series64[kExpDegree];
    for (int n = kExpDegree - 1; n > kExpWideFrom; --n)
        acc64 = kFast.exp2Series64[n] + ((MulHigh64(g64, acc64) ^ mask64) - mask64);
    // The narrow coefficients had 64 fraction bits, so 63 more make the 127 of kExp2Series.
    u128 acc = u128{acc64} << 63;  // of 2^127
    for (int n = kExpWideFrom; n >= 0; --n)
        acc = ToU128(kExp2Series[n]) + ((MulHigh(gFixed, acc) ^ mask) - mask);
    // Both tables would give 1 here and T - 1 would vanish, so the answer is the product alone,
    // formed in floating point from f itself.
    if (j == 0)  // g × acc, keeping a tiny g's relative precision
        return WideMul(f, Normalized(acc, -127, false));
    const u128 expm1 = MulHigh(gFixed, acc);  // of 2^127, below 2^113
    // Rounds j/128 to the nearest integer, which keeps b small for negative j too: j = 100 gives a
    // = 1 and b = -28, j = -8192 gives a = -64 and b = 0.
    const int a = (j + 64) >> 7;  // -64 to 64
    const int b = j - 128 * a;  // -64 to 63
    // Each entry is doubled to a scale of 2^127, so the upper half of the product is on a scale of
    // 127 + 127 - 128 = 126. The largest entry is 1.4142, so doubling does not overflow.
    const u128 power = MulHigh(ToU128(kExp2Step[a + 64]) << 1, ToU128(kExp2FineStep[b + 64]) << 1);  // of 2^126
    // expm1 is small, so it is moved up 14 bits before the multiplication and back afterwards;
    // otherwise the truncation in MulHigh would fall on bits that still count.
    const u128 scaled = MulHigh(power << 1, expm1 << 14) >> 14;  // power × expm1, of 2^126
    // T - 1 may be negative, and so may the signed correction; both are added modulo 2^128 and
    // FromFixed reads the sign from the top bit.
    return FromFixed(power - (u128{1} << 126) + ((scaled ^ mask) - mask), 126);
}

// Far enough from a rounding boundary: the fast route's error is below about 2^21 of the 2^-127
// units of x (its worst terms: table constants rounded at 2^-125 against a result of 2^-15.6),
// the series route's a few; beyond this margin both round alike, and the margin costs the slow
// route only about one rounding in 2^23.
constexpr uint64_t kBoundaryMargin = uint64_t{1} << 40;

// x rounded, when that is sure to be what the series route gives (a normal result far from a tie).
bool RoundedClearly(Wide x, SoftExtended& out) {
    // A zero has no leading bit to round; returning false sends the caller to the series route,
    // which handles it.
    if (x.m == 0)
        return false;
    // These 64 bits are what rounding to a 64-bit significand discards.
    const auto low = static_cast<uint64_t>(x.m);
    // Rounding to nearest changes its answer at one point only, low = 2^63, so the distance from
    // there decides. A low word near 0 or near 2^64 is harmless: both sides of it round to the
    // same neighbour.
    const uint64_t fromTie = low > kHalf ? low - kHalf : kHalf - low;
    const int biased = x.e + 127 + kBias;
    // The exponent limits keep out subnormals, which round at another bit, and leave one step of
    // room at the top for the carry below. out is not touched when the answer is false, so the
    // caller must supply a value.
    if (fromTie <= kBoundaryMargin || biased < 2 || biased > kMaxBiased - 1)
        return false;
    // RoundPack's work for a normalised m away from a tie: round up when the low half's top bit
    // is set, with no branch on it.
    uint64_t hi = static_cast<uint64_t>(x.m >> 64) + (low >> 63);
    int resultBiased = biased;
    // The same carry as in RoundPack: an all-ones significand that rounds up becomes 2^63 with the
    // next exponent.
    if (hi == 0) {  // carried out of the significand
        hi = kHalf;
        ++resultBiased;
    }
    out = {hi, static_cast<std::uint16_t>((x.negative ? 0x8000 : 0) | resultBiased)};
    return true;
}

// y × log2(x) for y nonzero: the 64-bit y by the 128-bit logarithm, the upper 128 bits.
Wide FastProduct(SoftExtended y, Wide log2) {
    const Wide wy = ToWide(y);
    // y has 64 significant bits, so the lower half of its Wide form is zero and a 64 × 128-bit
    // product is enough.
    const auto ys = static_cast<uint64_t>(wy.m >> 64);
    // The upper 128 bits of the 192-bit product. What is cut off is less than one unit in the last
    // place, so this is tighter than MulHigh.
    u128 m = u128{ys} * static_cast<uint64_t>(log2.m >> 64) + ((u128{ys} * static_cast<uint64_t>(log2.m)) >> 64);
    // One 64 is for the bits dropped from the product, the other for taking y from the upper half
    // of its word.
    int e = wy.e + 64 + log2.e + 64;
    if ((m >> 127) == 0) {
        m <<= 1;
        --e;
    }
    return {m, e, wy.negative != log2.negative};
}

// The final step of the series route. RoundPack needs a nonzero m, hence the test; unlike
// RoundedClearly it also deals with ties, subnormals and overflow.
SoftExtended Rounded(Wide x) { return x.m == 0 ? Zero(x.negative) : RoundPack(x.negative, x.m, x.e); }

// t rounded to a whole number, ties to even, as frndint does at round-to-nearest.
SoftExtended RoundToWhole(SoftExtended t) {
    const int unbiased = (t.signExponent & 0x7FFF) - kBias;
    const bool negative = IsNegative(t);
    // From 2^63 on, the lowest significand bit weighs at least 1, so there is no fraction to
    // remove.
    if (t.significand == 0 || unbiased >= 63)
        return t;
    // The magnitude is below 1/2, so the result is zero with t's sign. This also keeps
    // fractionBits at 64 or less below.
    if (unbiased < -1)
        return Zero(negative);
    // value = sig / 2^(63 - unbiased); 1 to 64 bits of fraction
    const int fractionBits = 63 - unbiased;
    // Widened because the next line may shift by 64, for values in [1/2, 1), and that would be
    // undefined on a 64-bit integer.
    const u128 sig = t.significand;
    u128 whole = sig >> fractionBits;
    const u128 rest = sig & ((u128{1} << fractionBits) - 1);
    const u128 half = u128{1} << (fractionBits - 1);
    // 2.5 has whole = 2 and rest equal to half, so it stays 2; 3.5 goes to 4. 0.5 goes to 0, which
    // the last line returns with its sign.
    if (rest > half || (rest == half && (whole & 1) != 0))
        ++whole;
    return whole == 0 ? Zero(negative) : RoundPack(negative, whole, 0);
}

}  // namespace

// Computes 2^(y × log2 x) in stages, each rounded to 64 bits: t = y × log2 x, split into a whole
// part and f with |f| <= 1/2, then p = 2^f - 1, q = 1 + p, and q scaled by the whole part. For x =
// 2, y = 0.5: t = 0.5, p = 0.41421, q = 1.41421. The separate roundings are part of the result, so
// merging stages would change last bits.
SoftExtended Exp2OfLog2(SoftExtended y, SoftExtended x) {
    const Unpacked ux = Unpack(x);
    // log2(±0) is the division fault, whatever y is. (The x87 route goes on to -inf - -inf and
    // so reports the invalid operation; Power never gets here with a zero base.)
    if (ux.sig == 0)
        throw EFloatFault(FloatFaultKind::DivisionByZero);
    // Tested after the zero case, so that -0 reports the division fault and not this one.
    if (ux.negative)
        throw EFloatFault(FloatFaultKind::InvalidOperation);

    const int lz = std::countl_zero(ux.sig);
    // A subnormal x gains its leading bit here, so both logarithm routes can rely on sig >= 2^63.
    const uint64_t sig = ux.sig << lz;
    // The power of two of the leading bit: x = 10 gives sig = 10 × 2^60 and exponent 3, that is
    // 1.25 × 2^3.
    const int exponent = ux.exp - lz + 63;  // x = sig/2^63 × 2^exponent

    // t = y × log2(x), rounded once. A t beyond the range would be an infinity, and inf - inf
    // in the next step the invalid operation the x87 reports.
    SoftExtended t;
    // Any fault from forming the product, such as an overflow in RoundPack, is turned into the
    // invalid operation by the handler below.
    try {
        // Neither logarithm route accepts m = 1, so powers of two must branch off here. x = 1 has
        // exponent 0, which makes t zero and the final result 1.
        if (sig == kHalf)  // a power of two: the product is exact before its rounding
            t = Mul(y, FromInt32(exponent));
        else if (IsZero(y) || !RoundedClearly(FastProduct(y, FastLog2(exponent, sig)), t))
            t = Rounded(WideMul(ToWide(y), Log2(exponent, sig)));
    } catch (const EFloatFault&) {
        throw EFloatFault(FloatFaultKind::InvalidOperation);
    }

    // The common t, 2^-64 <= |t| < 2^15: its whole part and fraction straight from its bits.
    const int tUnbiased = (t.signExponent & 0x7FFF) - kBias;
    // The lower limit keeps the shift 64 + tUnbiased from going negative; the upper one keeps the
    // whole part at 32768 or less, so it fits an int. Everything else takes the general path
    // further down.
    if (t.significand != 0 && tUnbiased >= -64 && tUnbiased <= 14) {
        const bool tNegative = IsNegative(t);
        int scale = 0;
        bool fNegative = tNegative;
        u128 f;  // |t - whole| × 2^127, exact
        // |t| is below 1/2, so the whole part is 0 and t is its own fraction. t = sig ×
        // 2^(tUnbiased - 63), which makes the shift to 127 fraction bits 64 + tUnbiased.
        if (tUnbiased <= -2) {
            f = u128{t.significand} << (64 + tUnbiased);
        } else {
            const int fractionBits = 63 - tUnbiased;  // 49 to 64
            const u128 sig = t.significand;
            u128 whole = sig >> fractionBits;
            u128 rest = sig & ((u128{1} << fractionBits) - 1);
            const u128 half = u128{1} << (fractionBits - 1);
            // t = 2.75 has whole = 2 and rest 0.75; it is rounded to 3, the rest becomes 1 - 0.75
            // = 0.25, and f is -0.25. Without the flipped sign the result would be 2^3.25 instead
            // of 2^2.75.
            if (rest > half || (rest == half && (whole & 1) != 0)) {  // ties to even, as frndint
                ++whole;
                rest = (u128{1} << fractionBits) - rest;
                fNegative = !tNegative;
            }
            // rest has fractionBits fraction bits, and this brings it to the common scale of 127;
            // it is at most 2^126, one half.
            f = rest << (127 - fractionBits);
            scale = tNegative ? -static_cast<int>(whole) : static_cast<int>(whole);
        }
        SoftExtended q = {kHalf, static_cast<std::uint16_t>(kBias)};  // 2^0 - 1 + 1
        // A whole t skips the exponential, and the result is an exact power of two: t = 10 leaves
        // q = 1 with scale 10.
        if (f != 0) {
            SoftExtended p;
            // The fallback rebuilds the same fraction as a SoftExtended, which is the form
            // Exp2Minus1 takes. Sub is exact here.
            if (!RoundedClearly(FastExp2Minus1(Normalized(f, -127, fNegative)), p))
                p = Rounded(Exp2Minus1(Sub(t, RoundToWhole(t))));
            // 1 + p exactly, of 2^126, then rounded once: Add's result without its generality.
            const int pUnbiased = (p.signExponent & 0x7FFF) - kBias;
            // The lower limit keeps the shift below from going negative. |f| <= 1/2 puts p between
            // about -0.293 and 0.4143, so the shifted value stays under 2^125 and the sum with
            // 2^126 fits.
            if (pUnbiased >= -63) {
                const u128 pFixed = u128{p.significand} << (63 + pUnbiased);
                q = RoundPack(false, IsNegative(p) ? (u128{1} << 126) - pFixed : (u128{1} << 126) + pFixed, -126);
            } else {
                // p is now below half a unit in the last place of 1, where exact alignment would
                // need a right shift; Add does it with a jam bit.
                q = Add(p, FromUint64(1));
            }
        }
        // Scaling by a power of two just moves the exponent field: q = 1 with scale 10 has the
        // field 16383 + 10.
        const int biased = (q.signExponent & 0x7FFF) + scale;
        if (biased >= 1 && biased <= kMaxBiased)  // q is normal: the scaling is exact
            return {q.significand, static_cast<std::uint16_t>(biased)};
        // The scaled value is subnormal or too large, so RoundPack rounds it at the subnormal
        // position or throws the overflow fault. t = 16384 arrives here with the field 32767, one
        // above kMaxBiased.
        const Unpacked uq = Unpack(q);
        return RoundPack(false, uq.sig, uq.exp + scale);
    }

    // Reached by a zero t, by |t| below 2^-64 and by |t| of 2^15 or more. The steps are those of
    // the common path, done with the general operations.
    const SoftExtended whole = RoundToWhole(t);
    const SoftExtended fraction = Sub(t, whole);  // exact, |fraction| <= 1/2
    SoftExtended p = fraction;
    // A zero fraction is skipped, so p keeps the zero it was initialised with and q becomes
    // exactly 1.
    if (!IsZero(fraction) && !RoundedClearly(FastExp2Minus1(ToWide(fraction)), p))
        p = Rounded(Exp2Minus1(fraction));
    const SoftExtended q = Add(p, FromUint64(1));

    // q × 2^whole; a whole beyond 2^20 takes any q beyond either end of the range.
    const int wholeExponent = (whole.signExponent & 0x7FFF) - kBias;
    long scale = 0;
    if (!IsZero(whole)) {
        // Settled without scaling, since a number this large could overflow the int exponent. A
        // huge positive power faults, while a huge negative one quietly gives +0.
        if (wholeExponent >= 20) {
            if (!IsNegative(whole))
                throw EFloatFault(FloatFaultKind::Overflow);
            return Zero(false);
        }
        // Shifting out the bits below the units place recovers the integer: for 2^15 the exponent
        // is 15 and 2^63 >> 48 = 32768.
        scale = static_cast<long>(whole.significand >> (63 - wholeExponent));
        if (IsNegative(whole))
            scale = -scale;
    }
    const Unpacked uq = Unpack(q);
    // Takes care of what is still out of range: 2^32768 throws the overflow fault, and 2^-32768 is
    // shifted right until nothing but the sticky bit is left and rounds to zero.
    return RoundPack(false, uq.sig, uq.exp + static_cast<int>(scale));
}

// Exact for all 64-bit values, since the significand has 64 bits. Zero goes separately because
// RoundPack requires m > 0.
SoftExtended FromUint64(uint64_t value) {
    return value == 0 ? Zero(false) : RoundPack(false, value, 0);
}

SoftExtended FromInt32(std::int32_t value) {
    // The value is widened to 64 bits before the unsigned negation, so the smallest integer works
    // too: -2147483648 becomes 2147483648, where negating it as an int32 would overflow.
    const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<std::int64_t>(value))
                                         : static_cast<uint64_t>(value);
    return magnitude == 0 ? Zero(false) : RoundPack(value < 0, magnitude, 0);
}

// Takes the double apart into sign, exponent field and fraction. The conversion is exact for
// finite values: 53 bits fit into 64, and even the smallest subnormal double is a normal number in
// the wider exponent range.
SoftExtended FromDouble(double value) {
    uint64_t bits;
    // Copying the bytes is the well-defined way to read the bit pattern; a pointer cast would
    // break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF)  // not reached by finite operands; kept total for safety
        return {fraction != 0 ? 0xC000000000000000u : kHalf,
                static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7FFF)};
    // Subnormal doubles lack the implicit leading bit and count units of 2^-1074. The sign of zero
    // is preserved.
    if (biased == 0)
        return fraction == 0 ? Zero(negative) : RoundPack(negative, fraction, -1074);
    // Adds the implicit bit 52. The fraction counts units of 2^(biased - 1075): 1.0 has biased =
    // 1023 and becomes 2^52 × 2^-52.
    return RoundPack(negative, fraction | (uint64_t{1} << 52), biased - 1075);
}

// Valid for k from 0 to 27, where the result is exact: Pow10(2) is 25 × 2^2 = 100. At k = 28 the
// power of five would wrap in 64 bits, and a negative k would skip the loop and give 2^k.
SoftExtended Pow10(int k) {
    // 10^k = 5^k × 2^k, and 5^27 still fits in 64 bits.
    uint64_t five = 1;
    for (int i = 0; i < k; ++i)
        five *= 5;
    return RoundPack(false, five, k);
}

// The exact sum rounded once to nearest even; throws the overflow fault when it leaves the range.
SoftExtended Add(SoftExtended a, SoftExtended b) { return AddSigned(a, b, false); }
// Not the same as negating Sub(b, a): equal operands give +0 in either order.
SoftExtended Sub(SoftExtended a, SoftExtended b) { return AddSigned(a, b, true); }

// The sign is fixed first, so a zero product is signed too: -2 × 0 gives -0.
SoftExtended Mul(SoftExtended a, SoftExtended b) {
    const Unpacked ua = Unpack(a);
    const Unpacked ub = Unpack(b);
    const bool negative = ua.negative != ub.negative;
    if (ua.sig == 0 || ub.sig == 0)
        return Zero(negative);
    // 64 × 64 bits fit exactly into 128, so the one rounding in RoundPack is the only error.
    // Subnormal operands need no care, because RoundPack normalises the product.
    return RoundPack(negative, u128{ua.sig} * ub.sig, ua.exp + ub.exp);
}

SoftExtended Div(SoftExtended a, SoftExtended b) {
    Unpacked ua = Unpack(a);
    Unpacked ub = Unpack(b);
    const bool negative = ua.negative != ub.negative;
    // The zero divisor is tested before the zero dividend, so 0/0 reports the invalid operation
    // rather than returning zero; any other dividend gives the division fault.
    if (ub.sig == 0)
        throw EFloatFault(ua.sig == 0 ? FloatFaultKind::InvalidOperation : FloatFaultKind::DivisionByZero);
    if (ua.sig == 0)
        return Zero(negative);
    // Both significands must have bit 63 set for the quotient to fall into the range stated below;
    // this brings in subnormals, with the exponents adjusted to match.
    const int la = std::countl_zero(ua.sig);
    const int lb = std::countl_zero(ub.sig);
    ua.sig <<= la;
    ua.exp -= la;
    ub.sig <<= lb;
    ub.exp -= lb;
    // A 64-bit quotient in [2^63, 2^64), then the remainder says where the rest lies against
    // one half; the low word stands for it (with a nonzero bit whenever the rest is nonzero).
    const int shift = ua.sig >= ub.sig ? 63 : 64;
    const u128 num = u128{ua.sig} << shift;
    const auto q = static_cast<uint64_t>(num / ub.sig);
    const auto r = static_cast<uint64_t>(num % ub.sig);
    uint64_t low = 0;
    if (r != 0) {
        // Comparing r with the divisor less r tells whether the remainder is above, at or below
        // one half without forming 2r, which could overflow 64 bits.
        const uint64_t rest = ub.sig - r;
        // Three quarters, a half and a quarter stand for above, at and below the tie; RoundPack
        // needs no more than that. For 1/3 the quotient is 2^65/3, its rest two thirds, so low is
        // three quarters and the last place is rounded up.
        low = r > rest ? 0xC000000000000000u : r == rest ? kHalf : 0x4000000000000000u;
    }
    // q sits in the upper word, which accounts for the 64; the other terms undo the shift and
    // divide the powers of two.
    return RoundPack(negative, (u128{q} << 64) | low, ua.exp - ub.exp - shift - 64);
}

// True for both zeros, as the sign and exponent field are not looked at.
bool IsZero(SoftExtended x) { return x.significand == 0; }

// Reads the bare sign bit, so -0 counts as negative here; Less has its own guard against that.
bool IsNegative(SoftExtended x) { return (x.signExponent & 0x8000) != 0; }

// Orders by value, with -0 and +0 equal.
bool Less(SoftExtended a, SoftExtended b) {
    // With the exponent field above the significand, magnitudes compare as plain integers: a
    // larger exponent outweighs any significand.
    const u128 ma = (u128{static_cast<uint64_t>(a.signExponent & 0x7FFF)} << 64) | a.significand;
    const u128 mb = (u128{static_cast<uint64_t>(b.signExponent & 0x7FFF)} << 64) | b.significand;
    // A zero counts as not negative whatever its sign bit, so Less(-0, +0) is false.
    const bool na = IsNegative(a) && a.significand != 0;
    const bool nb = IsNegative(b) && b.significand != 0;
    if (na != nb)
        return na;
    // Among negatives the larger magnitude is the smaller number: for -3 and -2, mb < ma holds, so
    // -3 is less. Equal values give false either way.
    return na ? mb < ma : ma < mb;
}

bool IsWholeNumber(SoftExtended x) {
    if (x.significand == 0)
        return true;
    // The position of the leading bit relative to the units place: 0 for values in [1, 2).
    const int unbiased = (x.signExponent & 0x7FFF) - kBias;
    if (unbiased < 0)
        return false;  // subnormals included
    // The lowest significand bit already weighs 1 or more. Without this return, the shift count
    // below would go down to zero and then turn negative.
    if (unbiased >= 63)
        return true;
    // Tests the bits below the units place. For 2.5 there are 62 of them, and the one worth one
    // half is set, so the answer is false.
    return (x.significand & ((uint64_t{1} << (63 - unbiased)) - 1)) == 0;
}

// Rounds once more, from 64 to 53 bits, with ties to even: 1 + 2^-53 is a tie and gives 1.0.
// Throws the overflow fault past the largest double; values too small become subnormal or a signed
// zero.
double ToDouble(SoftExtended x) {
    const Unpacked u = Unpack(x);
    // The sign goes in before the test for zero, so -0 comes out as -0.
    uint64_t bits = u.negative ? uint64_t{1} << 63 : 0;
    if (u.sig != 0) {
        const int lz = std::countl_zero(u.sig);
        const uint64_t sig = u.sig << lz;
        const int exp = u.exp - lz;   // value = sig × 2^exp, sig normalised
        // sig's leading bit weighs 2^(exp + 63), and 1023 is the exponent bias of a double.
        int biased = exp + 63 + 1023;  // of the leading bit
        const bool subnormal = biased <= 0;
        // 53 bits kept above bit 64 of m; the rest decides the rounding.
        u128 m = u128{sig} << 53;
        if (subnormal) {
            // As in RoundPack: the subnormal position is reached before the rounding, with the
            // lost bits jammed, so the value is not rounded twice here.
            m = ShiftRightJam(m, 1 - biased);
            biased = 0;
        }
        uint64_t kept = static_cast<uint64_t>(m >> 64);
        const auto lo = static_cast<uint64_t>(m);
        // The same rule as in RoundPack, now on the lowest of 53 bits.
        if (lo > kHalf || (lo == kHalf && (kept & 1) != 0)) {
            ++kept;
            // Rounding carried into a 54th bit. The value is exactly 2^53, so halving it loses
            // nothing.
            if (kept == (uint64_t{1} << 53)) {
                kept >>= 1;
                ++biased;
            }
        }
        // A subnormal that rounds up to 2^52 has become the smallest normal double and needs the
        // exponent field 1.
        if (subnormal)
            biased = (kept >> 52) != 0 ? 1 : 0;
        else if (biased > 2046)
            throw EFloatFault(FloatFaultKind::Overflow);
        // The leading bit of a normal double is implied by its exponent field, so bit 52 is masked
        // off before the parts are joined.
        bits |= (static_cast<uint64_t>(biased) << 52) | (kept & ((uint64_t{1} << 52) - 1));
    }
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

}  // namespace tovalix::soft
