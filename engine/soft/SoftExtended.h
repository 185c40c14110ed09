// Extended precision without an x87 unit: the 80-bit format (64-bit significand with an explicit
// integer bit, 15-bit exponent), round to nearest even, gradual underflow, on any processor.
//
// Every operation gives bit for bit what the x87 gives at 64-bit precision control. Faults are
// decided from operands and results and thrown as EFloatFault (the x87 would raise a flag):
//   Div: 0 / 0 -> InvalidOperation; x / 0 -> DivisionByZero
//   Mul, Div, Sub, Add, Exp2OfLog2: a rounded result beyond the largest finite value -> Overflow
//   Exp2OfLog2: x < 0 -> InvalidOperation; x = 0 -> DivisionByZero
//   ToDouble: a value that rounds beyond the largest double -> Overflow
// Operands are always finite: a fault throws before an infinity or a NaN could be formed.
//
// The code, in engine/soft/:
//   SoftExtended.h           this interface
//   SoftExtendedInternals.h  the unpacked form, RoundPack, ShiftRightJam, the wide type
//   SoftExtended.cpp         the basic operations, conversions and comparisons
//   SoftExtendedExp2Log2.cpp Exp2OfLog2: the logarithm and exponential routes
//   SoftExtendedTables.h     their tables, written by scripts/soft-extended-tables.py --output
#pragma once

#include <cstdint>

namespace tovalix::soft {

struct SoftExtended {
    std::uint64_t significand = 0;   // bit 63 is the explicit integer bit (0 for zero, subnormal)
    std::uint16_t signExponent = 0;  // bit 15 the sign, bits 0..14 the exponent biased by 16383
};

constexpr bool operator==(SoftExtended a, SoftExtended b) {
    return a.significand == b.significand && a.signExponent == b.signExponent;
}

SoftExtended FromUint64(std::uint64_t value);  // exact
SoftExtended FromInt32(std::int32_t value);    // exact
SoftExtended FromDouble(double value);         // exact, subnormal doubles included
SoftExtended Pow10(int k);                     // 10^k for 0 <= k <= 27, exact

SoftExtended Add(SoftExtended a, SoftExtended b);
SoftExtended Sub(SoftExtended a, SoftExtended b);
SoftExtended Mul(SoftExtended a, SoftExtended b);
SoftExtended Div(SoftExtended a, SoftExtended b);

// 2^(y × log2(x)) by the x87's own route, each step computed to more than 64 bits and rounded
// once to nearest even: t = y × log2(x) rounded; w = t rounded to a whole number (ties to even);
// p = 2^(t - w) - 1 rounded; q = p + 1 rounded; result = q × 2^w (exact unless it overflows or
// becomes subnormal).
SoftExtended Exp2OfLog2(SoftExtended y, SoftExtended x);

inline bool IsZero(SoftExtended x) { return x.significand == 0; }
inline bool IsNegative(SoftExtended x) { return (x.signExponent & 0x8000) != 0; }  // true for -0
bool Less(SoftExtended a, SoftExtended b);  // -0 and +0 compare equal

// Whether x is a whole number of magnitude at most 2^31 - 1, and which: from the bits, so that
// both arithmetic backends (the x87's long double has this layout too) decide it alike.
inline bool WholeInt32(SoftExtended x, std::int32_t& n) {
    const int exponent = (x.signExponent & 0x7FFF) - 16383;
    if (x.significand == 0) { n = 0; return true; }            // zero
    if (exponent < 0 || exponent > 30) return false;           // 0 < |x| < 1, or |x| >= 2^31
    if ((x.significand << (exponent + 1)) != 0) return false;  // fraction bits left
    const auto magnitude = static_cast<std::int32_t>(x.significand >> (63 - exponent));
    n = (x.signExponent & 0x8000) ? -magnitude : magnitude;
    return true;
}
double ToDouble(SoftExtended x);  // round to nearest even, subnormal doubles included

}  // namespace tovalix::soft
