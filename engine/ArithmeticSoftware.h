// The software backend of Arithmetic.h: SoftExtended, the 80-bit format in integer code.
//
// Faults are decided from operands and results inside each operation, so there are no flags to
// clear and no unit to set up.
#pragma once

#include "soft/SoftExtended.h"

#include <cstdint>

#define TOVALIX_CONSTEXPR_ARITHMETIC inline

namespace tovalix::arith {

using Extended = soft::SoftExtended;

inline void BeginCalculation() {}

// The operations are SoftExtended's own (using-declarations, so that argument-dependent lookup
// finds one function, not two).
using soft::Add;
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
using soft::WholeInt32;

inline Extended Negate(Extended x) {
    x.signExponent ^= 0x8000;
    return x;
}

inline double Store(Extended value) { return soft::ToDouble(value); }

// Nothing to skip here: the software operations decide faults from their operands anyway.
inline Extended MulInRange(Extended a, Extended b) { return soft::Mul(a, b); }
inline Extended DivInRange(Extended a, Extended b) { return soft::Div(a, b); }
inline Extended AddInRange(Extended a, Extended b) { return soft::Add(a, b); }
inline Extended SubInRange(Extended a, Extended b) { return soft::Sub(a, b); }
inline double StoreInRange(Extended value) { return soft::ToDouble(value); }

// Nothing to set: the software arithmetic has no modes.
class FloatSettingScope {
public:
    FloatSettingScope() = default;
    FloatSettingScope(const FloatSettingScope&) = delete;
    FloatSettingScope& operator=(const FloatSettingScope&) = delete;
};

}  // namespace tovalix::arith
