// The engine's arithmetic: the extended value type and its checked operations.
//
// Formulas, number reading and the actions use only this vocabulary. One of two backends is
// chosen when the engine is built (CMake cache variable TOVALIX_ARITHMETIC):
//   x87       long double on the x87 unit; faults read from its status word after each operation,
//             or once at the end of a calculation (deferred)
//   software  SoftExtended: the same 80-bit format and rounding in integer code, on any processor
// Both give the same bits for every operation, and the same fault.
//
//   Extended                    the 80-bit extended value (64-bit significand, round to nearest)
//   FromInt32/FromUint64/FromDouble   exact conversions
//   Pow10(k)                    10^k for 0 <= k <= 27, exact
//   Negate                      exact
//   Mul, Div, Sub, Add          checked: throw EFloatFault on invalid, zero divide or overflow
//   Exp2OfLog2(y, x)            2^(y × log2(x)), checked (a negative x is an invalid operation)
//   IsZero, Less, WholeInt32    tests that cannot fault
//   Store                       rounding to a double, checked for overflow
//   MulInRange, DivInRange, AddInRange, SubInRange, StoreInRange
//                               the same where the caller knows they cannot fault:
//                               no flag is tested, so independent ones overlap on the unit
//   BeginCalculation            call before the first checked operation of a calculation
//   deferred::                  x87 only: Mul, Div, Sub, Add, Exp2OfLog2, Store untested, faults
//                               left in the flags for one Faulted() at the end of a calculation
//   FloatSettingScope           the unit's setting for a calculation, restored afterwards
//   Decimal, FromDecimal        digits × 10^power (equation constants, reading typed numbers)
#pragma once

#include "FloatFault.h"

#include <cstdint>

#if TOVALIX_ARITHMETIC_X87
#include "ArithmeticX87.h"
#else
#include "ArithmeticSoftware.h"
#endif

namespace tovalix::arith {

inline constexpr int kMaxExactPow10 = 27;  // 10^27 = 2^27 × 5^27 and 5^27 < 2^64

// digits × 10^power for |power| <= 27: both operands are exact, so this is one correctly rounded
// operation, the value a compiler gives the literal. Used for the equation constants.
TOVALIX_CONSTEXPR_ARITHMETIC Extended Decimal(std::uint64_t digits, int power) {
    return power >= 0 ? Mul(FromUint64(digits), Pow10(power))
                      : Div(FromUint64(digits), Pow10(-power));
}

// digits × 10^power for a typed number, |power| up to about 350: one rounding within ±27, one
// more for each further step of 10^27. Cannot fault in that range (at most 10^19 × 10^350 and at
// least 10^-370: no overflow, no invalid operand), so no flag is tested.
inline Extended FromDecimal(std::uint64_t digits, int power) {
    Extended value = FromUint64(digits);
    for (; power > kMaxExactPow10; power -= kMaxExactPow10)
        value = MulInRange(value, Pow10(kMaxExactPow10));
    for (; power < -kMaxExactPow10; power += kMaxExactPow10)
        value = DivInRange(value, Pow10(kMaxExactPow10));
    return power >= 0 ? MulInRange(value, Pow10(power)) : DivInRange(value, Pow10(-power));
}

}  // namespace tovalix::arith
