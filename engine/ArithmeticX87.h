// The x87 backend of Arithmetic.h: long double on the x87 unit.
//
// Faults are read from the unit's status word; no exception is unmasked and no signal is ever
// raised. BeginCalculation clears the sticky flags, so testing them right after each operation
// names the first one that faulted. The empty asm statements pin every result before the flag
// test, so the optimiser cannot move the arithmetic across it. The deferred operations leave the
// test to one look at the end of a calculation, which is all a calculation without a fault needs.
#pragma once

#include "soft/SoftExtended.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if !(defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)))
#error "The x87 arithmetic backend needs an x86 processor and GCC or Clang; use TOVALIX_ARITHMETIC=software"
#endif

static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 backend needs long double to be the 80-bit extended format");

// The equation constants are folded by the compiler, exactly as the unit would compute them.
#define TOVALIX_CONSTEXPR_ARITHMETIC constexpr

namespace tovalix::arith {

using Extended = long double;

namespace x87 {

// long double arithmetic always runs on the x87 unit, so its status word holds every fault of
// ours; the SSE flags (plain double arithmetic elsewhere in the program) are not involved.
inline constexpr unsigned kInvalid = 0x01, kZeroDivide = 0x04, kOverflow = 0x08;

// The control word of every calculation: 64-bit significand (precision control 11), round to
// nearest, every exception masked (faults are read from the flags).
inline constexpr unsigned short kControlWord = 0x037F;

inline unsigned FaultBits() {
    unsigned short status;
    asm volatile("fnstsw %0" : "=am"(status)::"memory");
    return status & (kInvalid | kZeroDivide | kOverflow);
}

[[noreturn]] void RaiseFault(unsigned bits);

inline void Pin(long double& value) { asm volatile("" : "+t"(value)::"memory"); }
inline void Pin(double& value) { asm volatile("" : "+m"(value)::"memory"); }

// Throws when a fault flag is up. The invalid operation wins over the others, as on the x87.
inline long double Checked(long double value) {
    Pin(value);
    if (const unsigned bits = FaultBits(); bits != 0) [[unlikely]]
        RaiseFault(bits);
    return value;
}

}  // namespace x87

inline void BeginCalculation() { asm volatile("fnclex" ::: "memory"); }

constexpr Extended FromInt32(std::int32_t v) { return v; }
constexpr Extended FromUint64(std::uint64_t v) { return static_cast<long double>(v); }
constexpr Extended FromDouble(double v) { return v; }

inline constexpr long double kPow10Table[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr Extended Pow10(int k) { return kPow10Table[k]; }

constexpr Extended Negate(Extended x) { return -x; }

constexpr Extended Mul(Extended a, Extended b) {
    if (std::is_constant_evaluated()) return a * b;
    return x87::Checked(a * b);
}
constexpr Extended Div(Extended a, Extended b) {
    if (std::is_constant_evaluated()) return a / b;
    return x87::Checked(a / b);
}
inline Extended Sub(Extended a, Extended b) { return x87::Checked(a - b); }
inline Extended Add(Extended a, Extended b) { return x87::Checked(a + b); }

// Operations that cannot fault: no status word to wait for.
inline Extended MulInRange(Extended a, Extended b) { return a * b; }
inline Extended DivInRange(Extended a, Extended b) { return a / b; }
inline Extended AddInRange(Extended a, Extended b) { return a + b; }
inline Extended SubInRange(Extended a, Extended b) { return a - b; }

namespace x87 {

// y × log2(x) in one rounding, then 2^t as 2^(t - round(t)) scaled by 2^round(t): the unit's own
// route, several times faster than the library's wrappers. Its faults stay in the flags.
//
// Where 2^round(t) is a normal double (every power of the equations), round(t) and the scaling
// are done without frndint and fscale, two long microcoded instructions: adding and subtracting
// 1.5 × 2^63 rounds |t| < 2^62 to the nearest integer, ties to even, as frndint does under the
// calculation setting, and multiplying by an exact 2^n gives fscale's result, the exact product.
// Elsewhere (huge, tiny or invalid values) the instructions themselves, faults and all.
inline long double Exp2OfLog2Unchecked(long double y, long double x) {
    long double t;
    asm("fyl2x" : "=t"(t) : "0"(x), "u"(y) : "st(1)");
    if (t > -1022 && t < 1022) [[likely]] {
        constexpr long double kRoundingShift = 0x1.8p63L;
        const long double whole = (t + kRoundingShift) - kRoundingShift;
        std::int64_t n;
        asm("fistpll %0" : "=m"(n) : "t"(whole) : "st");  // exact: whole is an integer
        long double p;
        asm("f2xm1" : "=t"(p) : "0"(t - whole));  // |t - whole| <= 0.5, exact
        const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + n) << 52);
        return (p + 1) * scale;
    }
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

}  // namespace x87

inline Extended Exp2OfLog2(Extended y, Extended x) {
    return x87::Checked(x87::Exp2OfLog2Unchecked(y, x));
}

inline bool IsZero(Extended x) { return x == 0; }
inline bool Less(Extended a, Extended b) { return a < b; }

// Whether x is a whole number of magnitude at most 2^31 - 1, and which: the software type has
// the 80-bit layout, so its bit test serves, and is cheaper than rounding on the unit.
inline bool WholeInt32(Extended x, std::int32_t& n) {
    soft::SoftExtended bits;
    std::memcpy(&bits.significand, &x, 8);
    std::memcpy(&bits.signExponent, reinterpret_cast<const unsigned char*>(&x) + 8, 2);
    return soft::WholeInt32(bits, n);
}

// Rounding to a double overflows when the value lies beyond the double range.
inline double Store(Extended value) {
    double stored = static_cast<double>(value);
    x87::Pin(stored);
    if (const unsigned bits = x87::FaultBits(); bits != 0) [[unlikely]]
        x87::RaiseFault(bits);
    return stored;
}

// A value within the double range: no fault to test for.
inline double StoreInRange(Extended value) { return static_cast<double>(value); }

// The same operations for a calculation that tests the flags once, at its end (Faulted), rather
// than after each operation: the flags are sticky, so that one test sees every fault, though not
// which came first. A caller that finds one runs the checked operations again to name it.
namespace deferred {

// Clears the flags for such a calculation. The record it reads passes through here, so that no
// operation on it is moved before the clearing.
template <typename Record>
inline void BeginCalculation(Record& record) {
    asm volatile("fnclex" : "+m"(record)::"memory");
}

inline Extended Mul(Extended a, Extended b) { return a * b; }
inline Extended Div(Extended a, Extended b) { return a / b; }
inline Extended Sub(Extended a, Extended b) { return a - b; }
inline Extended Add(Extended a, Extended b) { return a + b; }
inline Extended Exp2OfLog2(Extended y, Extended x) { return x87::Exp2OfLog2Unchecked(y, x); }

// Every result of such a calculation is stored, and the pin makes each store happen before the
// test of the flags: everything the test must see is done by then.
inline double Store(Extended value) {
    double stored = static_cast<double>(value);
    x87::Pin(stored);
    return stored;
}

inline bool Faulted() { return x87::FaultBits() != 0; }

}  // namespace deferred

// The setting every calculation relies on (x87::kControlWord), for the scope's lifetime; the
// caller's setting returns. Loading a control word stalls the unit, so a scope inside another
// (a reading inside Calculate) loads nothing.
class FloatSettingScope {
public:
    FloatSettingScope() {
        asm volatile("fnstcw %0" : "=m"(saved_)::"memory");
        if (saved_ != x87::kControlWord) [[unlikely]] {
            asm volatile("fldcw %0" ::"m"(x87::kControlWord) : "memory");
        }
    }
    ~FloatSettingScope() {
        if (saved_ != x87::kControlWord) [[unlikely]] {
            asm volatile("fldcw %0" ::"m"(saved_) : "memory");
        }
    }
    FloatSettingScope(const FloatSettingScope&) = delete;
    FloatSettingScope& operator=(const FloatSettingScope&) = delete;

private:
    unsigned short saved_ = 0;
};

}  // namespace tovalix::arith
