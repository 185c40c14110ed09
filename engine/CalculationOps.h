// The two ways a calculation's checked operations are done, for the formula templates of
// Formulas.cpp and Guideline.cpp.
//
//   Checked   each operation tested for a fault as it is done: the first fault throws EFloatFault
//             and is the one named. Every backend.
//   Deferred  (x87 only) the same operations untested, their faults left in the unit's sticky
//             flags for one arith::deferred::Faulted() after the whole calculation, which the
//             caller starts with arith::deferred::BeginCalculation. Testing the status word after
//             each operation holds the unit up each time, and only a faulting calculation needs
//             it: on a fault the caller runs the Checked form again to name the first one.
#pragma once

#include "Arithmetic.h"

namespace tovalix::ops {

struct Checked {
    template <typename Record>
    static void Begin(Record&) { arith::BeginCalculation(); }
    static arith::Extended Mul(arith::Extended a, arith::Extended b) { return arith::Mul(a, b); }
    static arith::Extended Div(arith::Extended a, arith::Extended b) { return arith::Div(a, b); }
    static arith::Extended Add(arith::Extended a, arith::Extended b) { return arith::Add(a, b); }
    static arith::Extended Sub(arith::Extended a, arith::Extended b) { return arith::Sub(a, b); }
    static arith::Extended Exp2OfLog2(arith::Extended y, arith::Extended x) {
        return arith::Exp2OfLog2(y, x);
    }
    static double Store(arith::Extended v) { return arith::Store(v); }
};

#if TOVALIX_ARITHMETIC_X87
struct Deferred {
    template <typename Record>
    static void Begin(Record&) {}  // the caller clears the flags once for the whole calculation
    static arith::Extended Mul(arith::Extended a, arith::Extended b) {
        return arith::deferred::Mul(a, b);
    }
    static arith::Extended Div(arith::Extended a, arith::Extended b) {
        return arith::deferred::Div(a, b);
    }
    static arith::Extended Add(arith::Extended a, arith::Extended b) {
        return arith::deferred::Add(a, b);
    }
    static arith::Extended Sub(arith::Extended a, arith::Extended b) {
        return arith::deferred::Sub(a, b);
    }
    static arith::Extended Exp2OfLog2(arith::Extended y, arith::Extended x) {
        return arith::deferred::Exp2OfLog2(y, x);
    }
    static double Store(arith::Extended v) { return arith::deferred::Store(v); }
};
#endif

}  // namespace tovalix::ops
