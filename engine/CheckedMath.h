// Extended-precision operations that raise EFloatFault when the operation set a fault flag.
//
// Each calculation calls FaultFlags::Clear() once before its first operation; the flags are sticky,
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

// Extended arithmetic runs on the x87 unit; double comparisons and conversions may use SSE.
// Both status registers are read, so a fault is seen wherever the compiler put the operation.
inline constexpr unsigned kX87Invalid = 0x01, kX87ZeroDivide = 0x04, kX87Overflow = 0x08;
inline constexpr unsigned kSseInvalid = 0x01, kSseZeroDivide = 0x04, kSseOverflow = 0x08;

inline void ClearFlags() {
    unsigned mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr)::"memory");
    mxcsr &= ~0x3Fu;
    asm volatile("fnclex\n\tldmxcsr %0" ::"m"(mxcsr) : "memory");
}

inline unsigned FaultBits() {
    unsigned short x87;
    unsigned mxcsr;
    asm volatile("fnstsw %0\n\tstmxcsr %1" : "=am"(x87), "=m"(mxcsr)::"memory");
    return (x87 | mxcsr) & (kX87Invalid | kX87ZeroDivide | kX87Overflow);
}

inline void Pin(long double& value) { asm volatile("" : "+t"(value)::"memory"); }
inline void Pin(double& value) { asm volatile("" : "+m"(value)::"memory"); }

#else

inline void ClearFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
inline unsigned FaultBits() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((raised & FE_INVALID) ? 0x01u : 0u) | ((raised & FE_DIVBYZERO) ? 0x04u : 0u) |
           ((raised & FE_OVERFLOW) ? 0x08u : 0u);
}
inline void Pin(long double& value) { asm volatile("" : "+m"(value)::"memory"); }
inline void Pin(double& value) { asm volatile("" : "+m"(value)::"memory"); }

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
inline long double Log2(long double a) { return Checked(std::log2(a)); }
inline long double Exp2(long double a) { return Checked(std::exp2(a)); }

// Rounding to a double overflows when the value lies beyond the double range.
inline double Store(long double value) {
    double stored = static_cast<double>(value);
    Pin(stored);
    Check();
    return stored;
}

}  // namespace tovalix::checked
