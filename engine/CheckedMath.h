// Extended-precision operations that raise EFloatFault when the operation set a fault flag.
//
// Each calculation calls ClearFlags() once before its first operation; the flags are sticky,
// so testing them right after each operation names the first one that faulted. The empty asm
// statements pin every result before the flag test, so the optimiser cannot move the arithmetic
// across it.
#pragma once

#include "FloatFault.h"

#include <cmath>
#include <cstdint>

#if !(defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)))
#include <cfenv>
#endif

namespace tovalix::checked {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// long double arithmetic always runs on the x87 unit, so its status word holds every fault of
// ours; the SSE flags (plain double arithmetic elsewhere in the program) are not involved.
inline constexpr unsigned kFaultMask = 0x01 | 0x04 | 0x08;  // invalid, zero divide, overflow

inline void ClearFlags() { asm volatile("fnclex" ::: "memory"); }

inline unsigned FaultBits() {
    unsigned short status;
    asm volatile("fnstsw %0" : "=am"(status)::"memory");
    return status & kFaultMask;
}

inline void Pin(long double& value) { asm volatile("" : "+t"(value)::"memory"); }
inline void Pin(double& value) { asm volatile("" : "+m"(value)::"memory"); }

// y × log2(x) in one rounding, then 2^t as 2^(t - round(t)) scaled by 2^round(t): the x87's own
// route, several times faster than the library's wrappers. Faults stay in the status word.
inline long double Exp2OfProductWithLog2(long double y, long double x) {
    long double t;
    asm("fyl2x" : "=t"(t) : "0"(x), "u"(y) : "st(1)");
    long double whole;
    asm("frndint" : "=t"(whole) : "0"(t));
    long double fraction = t - whole;  // |fraction| <= 0.5, exact
    long double p;
    asm("f2xm1" : "=t"(p) : "0"(fraction));
    p += 1;
    long double r;
    asm("fscale" : "=t"(r) : "0"(p), "u"(whole));
    return r;
}

#else

inline void ClearFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
inline unsigned FaultBits() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((raised & FE_INVALID) ? 0x01u : 0u) | ((raised & FE_DIVBYZERO) ? 0x04u : 0u) |
           ((raised & FE_OVERFLOW) ? 0x08u : 0u);
}
inline void Pin(long double& value) { asm volatile("" : "+m"(value)::"memory"); }
inline void Pin(double& value) { asm volatile("" : "+m"(value)::"memory"); }

inline long double Exp2OfProductWithLog2(long double y, long double x) {
    return std::exp2(y * std::log2(x));
}

#endif

[[noreturn]] void RaiseFault(unsigned bits);

// Throws when a fault flag is up. The invalid operation wins over the others, as on the x87.
inline void Check() {
    if (const unsigned bits = FaultBits(); bits != 0) [[unlikely]]
        RaiseFault(bits);
}

inline long double Checked(long double value) {
    Pin(value);
    Check();
    return value;
}

inline long double Mul(long double a, long double b) { return Checked(a * b); }
inline long double Div(long double a, long double b) { return Checked(a / b); }
inline long double Sub(long double a, long double b) { return Checked(a - b); }
// 2^(y × log2(x)): an invalid operation for a negative x, an overflow beyond the extended range.
inline long double Exp2OfLog2(long double y, long double x) {
    return Checked(Exp2OfProductWithLog2(y, x));
}

// Rounding to a double overflows when the value lies beyond the double range.
inline double Store(long double value) {
    double stored = static_cast<double>(value);
    Pin(stored);
    Check();
    return stored;
}

}  // namespace tovalix::checked
