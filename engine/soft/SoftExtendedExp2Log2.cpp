// Exp2OfLog2, by the x87's route: the logarithm and the exponential, each computed to more than
// 64 bits and rounded once. A fast table-driven route decides whenever its result is clearly away
// from a rounding boundary; the slower series, to about 124 bits, decide the rest.
#include "SoftExtended.h"

#include "SoftExtendedInternals.h"
#include "SoftExtendedTables.h"

#include <bit>

namespace tovalix::soft {

using namespace internal;

namespace {

// ---- The series route: the logarithm and the exponential to about 124 bits. -----------------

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

// ---- The fast route: table-driven reductions, then short series, to about 107 bits. ------------
//
// Its results are rounded only when they lie clearly away from a rounding boundary (the margin
// dwarfs the error of either route); otherwise, and near the ends of the range, the series above
// decide, so every result is the one they give.

// The series below run their high-order steps in 64 bits: an error of 2^-63 in the partial sum
// of step k is scaled by |r|^k (or |h|^k) on its way out, to below 2^-110 from kWideFrom on.
constexpr int kLogDegree = 6;  // |r| < 2^-15.9: the first term left out is below 2^-113
constexpr int kLogWideFrom = 2;
constexpr int kExpDegree = 6;  // |g| < 2^-15: the first term left out is below 2^-124
constexpr int kExpWideFrom = 2;

struct FastTables {
    u128 logCoefficient[kLogDegree + 1];  // 1/((k + 1) ln 2), of 2^126
    uint64_t logCoefficient64[kLogDegree + 1];  // the same, of 2^63
    uint64_t exp2Series64[kExpDegree + 1];  // kExp2Series, of 2^64
};

constexpr FastTables MakeFastTables() {
    FastTables t{};
    const u128 invLn2Q126 = kInvLn2.m >> 1;
    for (int k = 0; k <= kLogDegree; ++k) {
        t.logCoefficient[k] = invLn2Q126 / static_cast<u128>(k + 1);
        t.logCoefficient64[k] = static_cast<uint64_t>(t.logCoefficient[k] >> 63);
    }
    for (int n = 0; n <= kExpDegree; ++n)
        t.exp2Series64[n] = static_cast<uint64_t>(ToU128(kExp2Series[n]) >> 63);
    return t;
}

constexpr FastTables kFast = MakeFastTables();

uint64_t MulHigh64(uint64_t a, uint64_t b) { return static_cast<uint64_t>((u128{a} * b) >> 64); }

// Two's complement without branches (their signs are coin flips, so a branch would often be
// mispredicted): the sign as a mask of all ones or zeros.
u128 SignMask(u128 twos) { return u128{0} - (twos >> 127); }
u128 Magnitude(u128 twos) { return (twos ^ SignMask(twos)) - SignMask(twos); }
u128 ShiftRightSigned(u128 twos, int n) { return ((twos ^ SignMask(twos)) >> n) ^ SignMask(twos); }

Wide FromFixed(u128 twos, int fractionBits) {
    return Normalized(Magnitude(twos), -fractionBits, (twos >> 127) != 0);
}

// log2(sig/2^63 × 2^exponent), sig normalised and not 2^63, to about 2^-107 of the result.
// m × c1 × c2 = 1 + r exactly, with c1, c2 from the tables and |r| < 2^-15.9; then
// log2(m) = -log2(c1) - log2(c2) + r × (sum of (-r)^k / ((k + 1) ln 2)).
Wide FastLog2(int exponent, uint64_t sig) {
    const int i = static_cast<int>(((sig >> 55) + 1) >> 1) - 128;  // m near 1 + i/128
    const LogStep& step1 = kLogStep1[i];
    if (i == 128)
        ++exponent;  // that entry halves m
    const u128 p1 = u128{sig} * step1.c;  // m × c1 × 2^87
    constexpr u128 kOne87 = u128{1} << 87;
    constexpr u128 kHalfStep = u128{1} << 71;
    const int j = static_cast<int>(static_cast<std::int64_t>(static_cast<uint64_t>(ShiftRightSigned(p1 - kOne87 + kHalfStep, 72))));
    const LogStep& step2 = kLogStep2[j + 129];
    const u128 p2 = p1 * step2.c;  // m × c1 × c2 × 2^111, below 2^114
    constexpr u128 kOne111 = u128{1} << 111;
    const bool rNegative = p2 < kOne111;
    const u128 r = Magnitude(p2 - kOne111);  // |r| × 2^111, below 2^97

    // The partial sums stay near 1/((k + 1) ln 2): |r| × sum is far below it.
    const u128 rFixed = r << 17;  // of 2^128
    // The sign as a mask, (x ^ mask) - mask negating where it is set: no branch to mispredict.
    const uint64_t mask64 = rNegative ? 0 : ~uint64_t{0};
    const u128 mask = rNegative ? 0 : ~u128{0};
    const auto r64 = static_cast<uint64_t>(rFixed >> 64);
    uint64_t acc64 = kFast.logCoefficient64[kLogDegree];
    for (int k = kLogDegree - 1; k > kLogWideFrom; --k)
        acc64 = kFast.logCoefficient64[k] + ((MulHigh64(r64, acc64) ^ mask64) - mask64);
    u128 series = u128{acc64} << 63;
    for (int k = kLogWideFrom; k >= 0; --k)
        series = kFast.logCoefficient[k] + ((MulHigh(rFixed, series) ^ mask) - mask);

    const u128 tables = ToU128(step1.log2) + ToU128(step2.log2);  // of 2^124
    if (tables == 0) {  // m within 2^-16 of 1 (or of 2): r alone must keep its relative precision
        const Wide tail = WideMul(Normalized(r, -111, rNegative), Normalized(series, -126, false));
        if (exponent == 0)
            return tail;
        const auto e = static_cast<u128>(exponent < 0 ? -exponent : exponent);
        return WideAdd(Normalized(e, 0, exponent < 0), tail);
    }
    const u128 tail = MulHigh(r << 31, series) >> 16;  // |r| × series, of 2^124
    const u128 fraction = tables + ((tail ^ ~mask) - ~mask);  // within (-0.02, 1.02)
    if (exponent == 0)
        return FromFixed(fraction, 124);
    // exponent + fraction with as many fraction bits as the exponent leaves room for; the sum is
    // beyond 2^-8.5 in magnitude, so even at |exponent| = 1 that is 2^-114 of it.
    const int bits = std::bit_width(static_cast<unsigned>(exponent < 0 ? -exponent : exponent));
    const u128 whole = static_cast<u128>(static_cast<std::int64_t>(exponent)) << (124 - bits);
    return FromFixed(whole + ShiftRightSigned(fraction, bits), 124 - bits);
}

// 2^f - 1 for an exact nonzero f with |f| <= 1/2, to about 2^-107 of the result:
// f = j/2^14 + g with |g| <= 2^-15, j = 128a + b, 2^(j/2^14) = 2^(a/128) × 2^(b/2^14) = T, and
// 2^f - 1 = (T - 1) + T × expm1(g ln 2).
Wide FastExp2Minus1(Wide f) {
    u128 gFixed;  // |g|, of 2^128
    bool negative = f.negative;  // of g
    int j = 0;
    if (f.e >= -142) {  // |f| >= 2^-15, so its bits (64 at most) all lie above 2^-127; j != 0
        const u128 fixed = f.m >> (-127 - f.e);  // |f| × 2^127, exact
        const u128 jm = (fixed + (u128{1} << 112)) >> 113;
        const u128 base = jm << 113;
        gFixed = Magnitude(fixed - base) << 1;  // below 2^114
        negative = f.negative != (fixed < base);
        const int sign = f.negative ? -1 : 0;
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
    u128 acc = u128{acc64} << 63;  // of 2^127
    for (int n = kExpWideFrom; n >= 0; --n)
        acc = ToU128(kExp2Series[n]) + ((MulHigh(gFixed, acc) ^ mask) - mask);
    if (j == 0)  // g × acc, keeping a tiny g's relative precision
        return WideMul(f, Normalized(acc, -127, false));
    const u128 expm1 = MulHigh(gFixed, acc);  // of 2^127, below 2^113
    const int a = (j + 64) >> 7;  // -64 to 64
    const int b = j - 128 * a;  // -64 to 63
    const u128 power = MulHigh(ToU128(kExp2Step[a + 64]) << 1, ToU128(kExp2FineStep[b + 64]) << 1);  // of 2^126
    const u128 scaled = MulHigh(power << 1, expm1 << 14) >> 14;  // power × expm1, of 2^126
    return FromFixed(power - (u128{1} << 126) + ((scaled ^ mask) - mask), 126);
}

// Far enough from a rounding boundary: the fast route's error is below about 2^21 of the 2^-127
// units of x (its worst terms: table constants rounded at 2^-125 against a result of 2^-15.6),
// the series route's a few; beyond this margin both round alike, and the margin costs the slow
// route only about one rounding in 2^23.
constexpr uint64_t kBoundaryMargin = uint64_t{1} << 40;

// x rounded, when that is sure to be what the series route gives (a normal result far from a tie).
bool RoundedClearly(Wide x, SoftExtended& out) {
    if (x.m == 0)
        return false;
    const auto low = static_cast<uint64_t>(x.m);
    const uint64_t fromTie = low > kHalf ? low - kHalf : kHalf - low;
    const int biased = x.e + 127 + kBias;
    if (fromTie <= kBoundaryMargin || biased < 2 || biased > kMaxBiased - 1)
        return false;
    // RoundPack's work for a normalised m away from a tie: round up when the low half's top bit
    // is set, with no branch on it.
    uint64_t hi = static_cast<uint64_t>(x.m >> 64) + (low >> 63);
    int resultBiased = biased;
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
    const auto ys = static_cast<uint64_t>(wy.m >> 64);
    u128 m = u128{ys} * static_cast<uint64_t>(log2.m >> 64) + ((u128{ys} * static_cast<uint64_t>(log2.m)) >> 64);
    int e = wy.e + 64 + log2.e + 64;
    if ((m >> 127) == 0) {
        m <<= 1;
        --e;
    }
    return {m, e, wy.negative != log2.negative};
}

}  // namespace

SoftExtended Exp2OfLog2(SoftExtended y, SoftExtended x) {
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
        else if (IsZero(y) || !RoundedClearly(FastProduct(y, FastLog2(exponent, sig)), t))
            t = Rounded(WideMul(ToWide(y), Log2(exponent, sig)));
    } catch (const EFloatFault&) {
        throw EFloatFault(FloatFaultKind::InvalidOperation);
    }

    // The common t, 2^-64 <= |t| < 2^15: its whole part and fraction straight from its bits.
    const int tUnbiased = (t.signExponent & 0x7FFF) - kBias;
    if (t.significand != 0 && tUnbiased >= -64 && tUnbiased <= 14) {
        const bool tNegative = IsNegative(t);
        int scale = 0;
        bool fNegative = tNegative;
        u128 f;  // |t - whole| × 2^127, exact
        if (tUnbiased <= -2) {
            f = u128{t.significand} << (64 + tUnbiased);
        } else {
            const int fractionBits = 63 - tUnbiased;  // 49 to 64
            const WholePart w = RoundWholeTiesEven(t.significand, fractionBits);
            fNegative = tNegative != w.up;
            f = w.distance << (127 - fractionBits);
            scale = tNegative ? -static_cast<int>(w.whole) : static_cast<int>(w.whole);
        }
        SoftExtended q = {kHalf, static_cast<std::uint16_t>(kBias)};  // 2^0 - 1 + 1
        if (f != 0) {
            SoftExtended p;
            if (!RoundedClearly(FastExp2Minus1(Normalized(f, -127, fNegative)), p))
                p = Rounded(Exp2Minus1(Sub(t, RoundToWhole(t))));
            // 1 + p exactly, of 2^126, then rounded once: Add's result without its generality.
            const int pUnbiased = (p.signExponent & 0x7FFF) - kBias;
            if (pUnbiased >= -63) {
                const u128 pFixed = u128{p.significand} << (63 + pUnbiased);
                q = RoundPack(false, IsNegative(p) ? (u128{1} << 126) - pFixed : (u128{1} << 126) + pFixed, -126);
            } else {
                q = Add(p, FromUint64(1));
            }
        }
        const int biased = (q.signExponent & 0x7FFF) + scale;
        if (biased >= 1 && biased <= kMaxBiased)  // q is normal: the scaling is exact
            return {q.significand, static_cast<std::uint16_t>(biased)};
        const Unpacked uq = Unpack(q);
        return RoundPack(false, uq.sig, uq.exp + scale);
    }

    const SoftExtended whole = RoundToWhole(t);
    const SoftExtended fraction = Sub(t, whole);  // exact, |fraction| <= 1/2
    SoftExtended p = fraction;
    if (!IsZero(fraction) && !RoundedClearly(FastExp2Minus1(ToWide(fraction)), p))
        p = Rounded(Exp2Minus1(fraction));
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

}  // namespace tovalix::soft
