// The software backend of Arithmetic.h: SoftExtended, the 80-bit format in integer code.
//
// Faults are decided from operands and results inside each operation, so there are no flags to
// clear and no unit to set up.
#pragma once

#include "SoftExtended.h"

#include <cstdint>

#define TOVALIX_CONSTEXPR_ARITHMETIC inline

namespace tovalix::arith {

using Extended = soft::SoftExtended;

inline void BeginCalculation() {}

// The operations are SoftExtended's own (using-declarations, so that argument-dependent lookup
// finds one function, not two).
using soft::Div;
using soft::Exp2OfLog2;
using soft::FromDouble;
using soft::FromInt32;
using soft::FromUint64;
using soft::IsZero;
using soft::Less;
using soft::Mul;
using soft::Pow10;
using soft::Sub;

inline Extended Negate(Extended x) {
    x.signExponent ^= 0x8000;
    return x;
}

// Whether x is a whole number of magnitude at most 2^31 - 1, and which.
inline bool WholeInt32(Extended x, std::int32_t& n) {
    const int exponent = (x.signExponent & 0x7FFF) - 16383;
    if (x.significand == 0) { n = 0; return true; }
    if (exponent < 0 || exponent > 30) return false;
    if ((x.significand << (exponent + 1)) != 0) return false;
    const auto magnitude = static_cast<std::int32_t>(x.significand >> (63 - exponent));
    n = (x.signExponent & 0x8000) ? -magnitude : magnitude;
    return true;
}

inline double Store(Extended value) { return soft::ToDouble(value); }

// Nothing to set: the software arithmetic has no modes.
class FloatSettingScope {
public:
    FloatSettingScope() = default;
    FloatSettingScope(const FloatSettingScope&) = delete;
    FloatSettingScope& operator=(const FloatSettingScope&) = delete;
};

}  // namespace tovalix::arith
