// The basic operations, conversions and comparisons: every result is formed exactly (or with a
// sticky bit standing for what lies below), then rounded once by RoundPack.
#include "SoftExtended.h"

#include "SoftExtendedInternals.h"

#include <bit>
#include <cstring>

namespace tovalix::soft {

using namespace internal;

namespace {

SoftExtended AddSigned(SoftExtended a, SoftExtended b, bool negateB) {
    Unpacked ua = Unpack(a);
    Unpacked ub = Unpack(b);
    ub.negative ^= negateB;
    if (ub.sig == 0) {
        if (ua.sig == 0)
            return Zero(ua.negative && ub.negative);
        return a;
    }
    if (ua.sig == 0)
        return {b.significand, static_cast<std::uint16_t>(b.signExponent ^ (negateB ? 0x8000 : 0))};
    if (ua.exp < ub.exp || (ua.exp == ub.exp && ua.sig < ub.sig)) {
        const Unpacked t = ua;
        ua = ub;
        ub = t;
    }
    // 62 spare bits below the larger operand: cancellation can cost at most one of them once the
    // smaller one is shifted beyond them, so the jam bit keeps the rounding exact.
    const u128 ma = u128{ua.sig} << 62;
    const u128 mb = ShiftRightJam(u128{ub.sig} << 62, ua.exp - ub.exp);
    if (ua.negative == ub.negative)
        return RoundPack(ua.negative, ma + mb, ua.exp - 62);
    const u128 m = ma - mb;
    if (m == 0)
        return Zero(false);
    return RoundPack(ua.negative, m, ua.exp - 62);
}

}  // namespace

SoftExtended FromUint64(uint64_t value) {
    return value == 0 ? Zero(false) : RoundPack(false, value, 0);
}

SoftExtended FromInt32(std::int32_t value) {
    const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<std::int64_t>(value))
                                         : static_cast<uint64_t>(value);
    return magnitude == 0 ? Zero(false) : RoundPack(value < 0, magnitude, 0);
}

SoftExtended FromDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7FF)  // not reached by finite operands; kept total for safety
        return {fraction != 0 ? 0xC000000000000000u : kHalf,
                static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7FFF)};
    if (biased == 0)
        return fraction == 0 ? Zero(negative) : RoundPack(negative, fraction, -1074);
    return RoundPack(negative, fraction | (uint64_t{1} << 52), biased - 1075);
}

SoftExtended Pow10(int k) {
    // 10^k = 5^k × 2^k, and 5^27 still fits in 64 bits.
    uint64_t five = 1;
    for (int i = 0; i < k; ++i)
        five *= 5;
    return RoundPack(false, five, k);
}

SoftExtended Add(SoftExtended a, SoftExtended b) { return AddSigned(a, b, false); }
SoftExtended Sub(SoftExtended a, SoftExtended b) { return AddSigned(a, b, true); }

SoftExtended Mul(SoftExtended a, SoftExtended b) {
    const Unpacked ua = Unpack(a);
    const Unpacked ub = Unpack(b);
    const bool negative = ua.negative != ub.negative;
    if (ua.sig == 0 || ub.sig == 0)
        return Zero(negative);
    return RoundPack(negative, u128{ua.sig} * ub.sig, ua.exp + ub.exp);
}

SoftExtended Div(SoftExtended a, SoftExtended b) {
    Unpacked ua = Unpack(a);
    Unpacked ub = Unpack(b);
    const bool negative = ua.negative != ub.negative;
    if (ub.sig == 0)
        throw EFloatFault(ua.sig == 0 ? FloatFaultKind::InvalidOperation : FloatFaultKind::DivisionByZero);
    if (ua.sig == 0)
        return Zero(negative);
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
        const uint64_t rest = ub.sig - r;
        low = r > rest ? 0xC000000000000000u : r == rest ? kHalf : 0x4000000000000000u;
    }
    return RoundPack(negative, (u128{q} << 64) | low, ua.exp - ub.exp - shift - 64);
}

bool Less(SoftExtended a, SoftExtended b) {
    const u128 ma = (u128{static_cast<uint64_t>(a.signExponent & 0x7FFF)} << 64) | a.significand;
    const u128 mb = (u128{static_cast<uint64_t>(b.signExponent & 0x7FFF)} << 64) | b.significand;
    const bool na = IsNegative(a) && a.significand != 0;
    const bool nb = IsNegative(b) && b.significand != 0;
    if (na != nb)
        return na;
    return na ? mb < ma : ma < mb;
}

double ToDouble(SoftExtended x) {
    const Unpacked u = Unpack(x);
    uint64_t bits = u.negative ? uint64_t{1} << 63 : 0;
    if (u.sig != 0) {
        const int lz = std::countl_zero(u.sig);
        const uint64_t sig = u.sig << lz;
        const int exp = u.exp - lz;   // value = sig × 2^exp, sig normalised
        int biased = exp + 63 + 1023;  // of the leading bit
        const bool subnormal = biased <= 0;
        // 53 bits kept above bit 64 of m; the rest decides the rounding.
        u128 m = u128{sig} << 53;
        if (subnormal) {
            m = ShiftRightJam(m, 1 - biased);
            biased = 0;
        }
        uint64_t kept = static_cast<uint64_t>(m >> 64);
        const auto lo = static_cast<uint64_t>(m);
        if (lo > kHalf || (lo == kHalf && (kept & 1) != 0)) {
            ++kept;
            if (kept == (uint64_t{1} << 53)) {
                kept >>= 1;
                ++biased;
            }
        }
        if (subnormal)
            biased = (kept >> 52) != 0 ? 1 : 0;
        else if (biased > 2046)
            throw EFloatFault(FloatFaultKind::Overflow);
        bits |= (static_cast<uint64_t>(biased) << 52) | (kept & ((uint64_t{1} << 52) - 1));
    }
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

}  // namespace tovalix::soft
