// The software extended type against the x87 itself (differentially, on x86-64) and against bit
// patterns recorded from the x87 (on every target, so builds without an x87 check the same cases).
#include "soft/SoftExtended.h"

#include "Arithmetic.h"
#include "FloatFault.h"
#include "SoftExtendedReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tovalix::soft {
namespace {

enum class Op { Add, Sub, Mul, Div, ToDouble, Exp2OfLog2 };

const char* OpName(Op op) {
    switch (op) {
    case Op::Add: return "Add";
    case Op::Sub: return "Sub";
    case Op::Mul: return "Mul";
    case Op::Div: return "Div";
    case Op::ToDouble: return "ToDouble";
    case Op::Exp2OfLog2: return "Exp2OfLog2";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // it when Op grows; this return covers a value outside the enumerators.
    return "?";
}

// What an operation gave: a fault (0 none, else 1 + FloatFaultKind) or the result's bits
// (a double's bits sit in `significand`).
struct Outcome {
    // Codes start at 1 so that the fault kind whose enumerator is 0 stays distinct from "no
    // fault".
    int fault = 0;
    SoftExtended value;
    // Compares the fault as well as the value, so two faulting outcomes are equal only if their
    // values match too. That is why each producer of a fault leaves the value empty.
    bool operator==(const Outcome&) const = default;
};

// Maps an engine fault to the same numbering as kInvalid, kDivZero and kOverflow, so those
// constants have to follow the order of FloatFaultKind's enumerators.
int FaultCode(FloatFaultKind kind) { return 1 + static_cast<int>(kind); }

// Turns the engine's way of reporting, a return value or a thrown EFloatFault, into one comparable
// Outcome. Another type of exception is not caught here and fails the running test.
Outcome RunSoft(Op op, SoftExtended a, SoftExtended b) {
    Outcome out;
    try {
        switch (op) {
        case Op::Add: out.value = Add(a, b); break;
        case Op::Sub: out.value = Sub(a, b); break;
        case Op::Mul: out.value = Mul(a, b); break;
        case Op::Div: out.value = Div(a, b); break;
        case Op::Exp2OfLog2: out.value = Exp2OfLog2(a, b); break;
        // The double's eight bytes go into the significand unchanged, and signExponent keeps its
        // initial value, which has to agree with the 0 that DoubleBits and RunX87 leave there.
        case Op::ToDouble: {
            const double d = ToDouble(a);
            std::memcpy(&out.value.significand, &d, sizeof d);
            break;
        }
        }
    } catch (const EFloatFault& fault) {
        // Replaces the whole outcome, not just the fault code, so that the value is the empty one
        // that Fault() builds and the comparison can succeed.
        out = Outcome{FaultCode(fault.Kind()), {}};
    }
    return out;
}

std::string Hex(SoftExtended x) {
    // The text needs 4 + 1 + 16 characters and a terminator, 22 in all, so 40 leaves room. One,
    // for example, prints as 3fff:8000000000000000.
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", static_cast<unsigned>(x.signExponent),
                  static_cast<unsigned long long>(x.significand));
    return text;
}

std::string Describe(Op op, SoftExtended a, SoftExtended b, const Outcome& want, const Outcome& got) {
    auto outcome = [](const Outcome& o) {
        return o.fault != 0 ? "fault " + std::to_string(o.fault - 1) : Hex(o.value);
    };
    return std::string(OpName(op)) + "(" + Hex(a) + ", " + Hex(b) + "): want " + outcome(want) +
           ", got " + outcome(got);
}

// Takes sign and exponent first, as the patterns are written, while the struct holds the
// significand first. Nothing is normalised or checked, so a caller can build subnormals, negative
// zero or a value with exponent 0 and the top bit set.
SoftExtended Bits(std::uint16_t signExponent, std::uint64_t significand) {
    return {significand, signExponent};
}

// The constant exponents of the equations, read the way the engine reads decimals.
SoftExtended Decimal(std::int32_t digits, int scale) { return Div(FromInt32(digits), Pow10(scale)); }

// ---- Recorded on the x87 (64-bit precision, round to nearest). ------------------------------

struct Golden {
    Op op;
    SoftExtended a, b;
    Outcome want;
};

// These are codes as FaultCode returns them, one above the enumerator values, with 0 left for
// success.
constexpr int kInvalid = 1, kDivZero = 2, kOverflow = 3;

// A recorded success: fault 0 and the exact bits expected.
Outcome Value(std::uint16_t signExponent, std::uint64_t significand) {
    return {0, Bits(signExponent, significand)};
}
// The empty value matters: RunSoft and RunX87 return the same empty value with a fault, and
// equality looks at both members.
Outcome Fault(int code) { return {code, {}}; }
Outcome DoubleBits(std::uint64_t bits) { return {0, Bits(0, bits)}; }

// The first two rows show how ties are pinned. The exponents 0x3fff and 0x3fbf are 64 apart, so b
// is 2^-64, exactly half a unit in the last place of a. With a's significand ending in 0 the sum
// stays put; with it ending in 1 the sum goes up to ...02, the even neighbour.
const Golden kGolden[] = {
    // Ties, signed zeros, subnormal and near-overflow results, the faults; then the equations'
    // exponents over typical and extreme bases. One Exp2OfLog2 case the x87 of the recording
    // misrounded is left out.
    {Op::Add, Bits(0x3fff, 0x8000000000000000), Bits(0x3fbf, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Add, Bits(0x3fff, 0x8000000000000001), Bits(0x3fbf, 0x8000000000000000), Value(0x3fff, 0x8000000000000002)},
    {Op::Sub, Bits(0x3fff, 0x8000000000000000), Bits(0x3fbe, 0x8000000000000001), Value(0x3ffe, 0xffffffffffffffff)},
    {Op::Sub, Bits(0x4005, 0xc8f5c28f5c28f5c3), Bits(0x4005, 0xc8f5c28f5c28f5c3), Value(0x0000, 0x0000000000000000)},
    {Op::Add, Bits(0x8000, 0x0000000000000000), Bits(0x8000, 0x0000000000000000), Value(0x8000, 0x0000000000000000)},
    {Op::Add, Bits(0x0000, 0x4000000000000000), Bits(0x0000, 0x4000000000000000), Value(0x0001, 0x8000000000000000)},
    {Op::Sub, Bits(0x0001, 0x8000000000000000), Bits(0x0000, 0x0000000000000001), Value(0x0000, 0x7fffffffffffffff)},
    {Op::Mul, Bits(0x3fff, 0xffffffff80000000), Bits(0x3fff, 0x8000000100000000), Value(0x4000, 0x80000000c0000000)},
    {Op::Mul, Bits(0x3fff, 0xc000000000000001), Bits(0x3fff, 0xc000000000000001), Value(0x4000, 0x9000000000000002)},
    {Op::Mul, Bits(0x2000, 0xc000000000000000), Bits(0x1fc0, 0xb000000000000000), Value(0x0000, 0x0000000000000001)},
    {Op::Mul, Bits(0x2000, 0x8000000000000000), Bits(0x1fbe, 0x8000000000000001), Value(0x0000, 0x0000000000000000)},
    {Op::Mul, Bits(0x2000, 0x8000000000000000), Bits(0x1fbe, 0x8000000000000000), Value(0x0000, 0x0000000000000000)},
    {Op::Mul, Bits(0x2000, 0x8000000000000000), Bits(0x1fff, 0xffffffffffffffff), Value(0x0001, 0x8000000000000000)},
    {Op::Mul, Bits(0x7ffe, 0xffffffffffffffff), Bits(0x3fff, 0x8000000000000001), Fault(kOverflow)},
    {Op::Mul, Bits(0xc000, 0x8000000000000000), Bits(0x0000, 0x0000000000000000), Value(0x8000, 0x0000000000000000)},
    {Op::Div, Bits(0x3fff, 0x8000000000000000), Bits(0x4000, 0xc000000000000000), Value(0x3ffd, 0xaaaaaaaaaaaaaaab)},
    {Op::Div, Bits(0xc000, 0x8000000000000000), Bits(0x4000, 0xc000000000000000), Value(0xbffe, 0xaaaaaaaaaaaaaaab)},
    {Op::Div, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3fff, 0x8000000000000000), Value(0xbfff, 0x93b645a1cac08312)},
    {Op::Div, Bits(0x3fff, 0xffffffffffffffff), Bits(0x3fff, 0xfffffffffffffffe), Value(0x3fff, 0x8000000000000001)},
    {Op::Div, Bits(0x0000, 0x0000000000000003), Bits(0x4000, 0x8000000000000000), Value(0x0000, 0x0000000000000002)},
    {Op::Div, Bits(0x0001, 0x8000000000000000), Bits(0x3fff, 0xc000000000000000), Value(0x0000, 0x5555555555555555)},
    {Op::Div, Bits(0x7ffe, 0x8000000000000000), Bits(0x3ffe, 0xffffffffffffffff), Value(0x7ffe, 0x8000000000000001)},
    {Op::Div, Bits(0x0000, 0x0000000000000000), Bits(0x0000, 0x0000000000000000), Fault(kInvalid)},
    {Op::Div, Bits(0x8000, 0x8000000000000000), Bits(0x0000, 0x0000000000000000), Fault(kDivZero)},
    {Op::ToDouble, Bits(0x3fff, 0x8000000000000400), Bits(0x0000, 0x0000000000000000), DoubleBits(0x3ff0000000000000)},
    {Op::ToDouble, Bits(0x3fff, 0x8000000000000c00), Bits(0x0000, 0x0000000000000000), DoubleBits(0x3ff0000000000002)},
    {Op::ToDouble, Bits(0x3fff, 0x8000000000000401), Bits(0x0000, 0x0000000000000000), DoubleBits(0x3ff0000000000001)},
    {Op::ToDouble, Bits(0x43fe, 0xfffffffffffffbff), Bits(0x0000, 0x0000000000000000), DoubleBits(0x7fefffffffffffff)},
    {Op::ToDouble, Bits(0x43fe, 0xfffffffffffffc00), Bits(0x0000, 0x0000000000000000), Fault(kOverflow)},
    {Op::ToDouble, Bits(0xbc00, 0x8000000000000000), Bits(0x0000, 0x0000000000000000), DoubleBits(0x8008000000000000)},
    {Op::ToDouble, Bits(0x3bcc, 0x8000000000000000), Bits(0x0000, 0x0000000000000000), DoubleBits(0x0000000000000000)},
    {Op::ToDouble, Bits(0x3bcc, 0x8000000000000001), Bits(0x0000, 0x0000000000000000), DoubleBits(0x0000000000000001)},
    {Op::ToDouble, Bits(0x3c00, 0xfffffffffffff800), Bits(0x0000, 0x0000000000000000), DoubleBits(0x0010000000000000)},
    {Op::ToDouble, Bits(0x0000, 0x0000000000000001), Bits(0x0000, 0x0000000000000000), DoubleBits(0x0000000000000000)},
    {Op::ToDouble, Bits(0x8000, 0x0000000000000000), Bits(0x0000, 0x0000000000000000), DoubleBits(0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3ffd, 0x9999999999999800), Value(0x4001, 0x80656b08b17ba285)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3ffe, 0xb333333333333000), Value(0x3fff, 0xc12e9c9c13e3b004)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3ffe, 0xfd13c6667bc454a3)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x4000, 0x8000000000000000), Value(0x3ffd, 0xe614d0e3e81e4915)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x4004, 0xa000000000000000), Value(0x3ff8, 0xe81529c2b6ce04d8)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x4005, 0x8200000000000000), Value(0x3ff8, 0x8487f8a1cfd52781)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x4005, 0x9100000000000000), Value(0x3ff7, 0xe9add9a415841d37)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x4006, 0xaa80000000000000), Value(0x3ff6, 0xae35715e3325b02e)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x4007, 0x9600000000000000), Value(0x3ff5, 0xb583c8c05a791012)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3c1a, 0xab70fe17c79ac800), Value(0x447d, 0x84a70091963b6039)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3bcd, 0x8000000000000000), Value(0x44d6, 0xa86debcba587af4e)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x43fe, 0xfffffffffffff800), Value(0x3b61, 0x9e0625c2bc72c388)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3c01, 0x8000000000000000), Value(0x449a, 0xa77f7c7a94bd0de2)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3fff, 0x8097e95521329955)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3ffd, 0x9999999999999800), Value(0x3fff, 0xa370413814803818)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3ffe, 0xb333333333333000), Value(0x3fff, 0x899c924c495f3c3a)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3ffe, 0xff7bc19dd214b30f)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x4000, 0x8000000000000000), Value(0x3ffe, 0xde65e349e0a4192f)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x4004, 0xa000000000000000), Value(0x3ffd, 0xf221bbe5a0162a74)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x4005, 0x8200000000000000), Value(0x3ffd, 0xdb67f1431284c2e2)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x4005, 0x9100000000000000), Value(0x3ffd, 0xd6988a7cc4542fc3)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x4006, 0xaa80000000000000), Value(0x3ffd, 0xb465b2218a0298b6)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x4007, 0x9600000000000000), Value(0x3ffd, 0xa0d8f683a5330cf0)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3c1a, 0xab70fe17c79ac800), Value(0x40c9, 0x9e2e03288048e3df)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3bcd, 0x8000000000000000), Value(0x40d9, 0x81f7843259c22635)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x43fe, 0xfffffffffffff800), Value(0x3f2f, 0x8be024159e21f711)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3c01, 0x8000000000000000), Value(0x40ce, 0xb0cd99e2ca062955)},
    {Op::Exp2OfLog2, Bits(0xbffc, 0xcfdf3b645a1cac08), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3fff, 0x801aabfc90609f27)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3ffd, 0x9999999999999800), Value(0x4000, 0xeee5703bbe6ffaf4)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3ffe, 0xb333333333333000), Value(0x3fff, 0xbd1780b70505d8d1)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3ffe, 0xfd3a7754cb3f495a)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x4000, 0x8000000000000000), Value(0x3ffd, 0xefda157d3cf218c2)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x4004, 0xa000000000000000), Value(0x3ff9, 0x90ca0c2ba43cf97c)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x4005, 0x8200000000000000), Value(0x3ff8, 0xaa40900a0a120e64)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x4005, 0x9100000000000000), Value(0x3ff8, 0x9714c3780e8241d5)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x4006, 0xaa80000000000000), Value(0x3ff6, 0xed1f74dad629e3f0)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x4007, 0x9600000000000000), Value(0x3ff5, 0xff96596d34cde5c6)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3c1a, 0xab70fe17c79ac800), Value(0x4441, 0x98f0105e1e57cbc6)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3bcd, 0x8000000000000000), Value(0x4495, 0xf84f6c7b488f34da)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x43fe, 0xfffffffffffff800), Value(0x3b9e, 0xd66045854e92a4e2)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3c01, 0x8000000000000000), Value(0x445d, 0x862d76fcfc0f112d)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x8c083126e978d4fe), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3fff, 0x808ffeebbb47d900)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3ffd, 0x9999999999999800), Value(0x3fff, 0xb4d5161291f56490)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3ffe, 0xb333333333333000), Value(0x3fff, 0x8dcc03b094b03748)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3ffe, 0xff451ce57b914fd9)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x4000, 0x8000000000000000), Value(0x3ffe, 0xd1d19b89743c7b02)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x4004, 0xa000000000000000), Value(0x3ffd, 0xb19d589b26ca2d67)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x4005, 0x8200000000000000), Value(0x3ffd, 0x9a83380ddac31cb7)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x4005, 0x9100000000000000), Value(0x3ffd, 0x95bec66564b5577c)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x4006, 0xaa80000000000000), Value(0x3ffc, 0xea4ff1e316b9c4f6)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x4007, 0x9600000000000000), Value(0x3ffc, 0xc73c38aa674e3590)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3c1a, 0xab70fe17c79ac800), Value(0x411d, 0x819b9a2ae8c2cb88)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3bcd, 0x8000000000000000), Value(0x4133, 0x96f528250abe336c)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x43fe, 0xfffffffffffff800), Value(0x3ed9, 0x8a5535c0db94668f)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3c01, 0x8000000000000000), Value(0x4124, 0x9f1f8741fce20f4e)},
    {Op::Exp2OfLog2, Bits(0xbffd, 0x92f1a9fbe76c8b44), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3fff, 0x8025b6fc5a5f4178)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3ffd, 0x9999999999999800), Value(0x4000, 0xda4509deb5525d70)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3ffe, 0xb333333333333000), Value(0x3fff, 0xb819bd1d5389291b)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3ffe, 0xfd6adcd0431ab5ef)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x4000, 0x8000000000000000), Value(0x3ffd, 0xfca690107602668b)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x4004, 0xa000000000000000), Value(0x3ff9, 0xbeeff3ea10e95909)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x4005, 0x8200000000000000), Value(0x3ff8, 0xe8d78a13286ce48e)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x4005, 0x9100000000000000), Value(0x3ff8, 0xd0527a5b4cf4cb2f)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x4006, 0xaa80000000000000), Value(0x3ff7, 0xae4f68ededec93a0)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x4007, 0x9600000000000000), Value(0x3ff6, 0xc4044f48c40ac8c1)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3bcd, 0x8000000000000000), Value(0x4445, 0xa999d47696ffc186)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x43fe, 0xfffffffffffff800), Value(0x3beb, 0xbaa00d23a3a55023)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3c01, 0x8000000000000000), Value(0x4410, 0xab0479b3dc023083)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x826e978d4fdf3b64), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3fff, 0x80861a9764739027)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3ffd, 0x9999999999999800), Value(0x3ffe, 0x9977afef4e08fc50)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3ffe, 0xb333333333333000), Value(0x3ffe, 0xdbfdeb39491e9c0b)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3fff, 0x808add9ed0bc5a13)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x4000, 0x8000000000000000), Value(0x3fff, 0xabd96a6ff99ce521)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x4004, 0xa000000000000000), Value(0x4001, 0x99787fcf5adf036b)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x4005, 0x8200000000000000), Value(0x4001, 0xbca4535b46365854)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x4005, 0x9100000000000000), Value(0x4001, 0xc59a611c8a912d7b)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x4006, 0xaa80000000000000), Value(0x4002, 0x8e1a559bb74928c0)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x4007, 0x9600000000000000), Value(0x4002, 0xb4aca29bf667a0b9)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3c1a, 0xab70fe17c79ac800), Value(0x3e57, 0xaf5be94d4b0c8ed4)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3bcd, 0x8000000000000000), Value(0x3e36, 0xbb6728fb505dbf34)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x43fe, 0xfffffffffffff800), Value(0x41b2, 0x93088c35d733a36f)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3c01, 0x8000000000000000), Value(0x3e4c, 0xc8da80e16d9ef5ab)},
    {Op::Exp2OfLog2, Bits(0x3ffd, 0xd99999999999999a), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3ffe, 0xff9075dd41d8b40a)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3ffd, 0x9999999999999800), Value(0x3ffd, 0xd5e2e16c7b950fb4)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3ffe, 0xb333333333333000), Value(0x3ffe, 0xc5aaf863d2951bf6)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3fff, 0x8000000000000000), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3fff, 0x8147ae147ae14800), Value(0x3fff, 0x80ed3e23306a9eb9)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x4000, 0x8000000000000000), Value(0x3fff, 0xd3923f803dbafba5)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x4004, 0xa000000000000000), Value(0x4002, 0xe8112a01611474d8)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x4005, 0x8200000000000000), Value(0x4003, 0xa4fce8e6a4761767)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x4005, 0x9100000000000000), Value(0x4003, 0xb294b6ca0c3af5de)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x4006, 0xaa80000000000000), Value(0x4004, 0xa5fb4fb61ff8ebfa)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x4007, 0x9600000000000000), Value(0x4004, 0xfa04d8eda3d62c48)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3c1a, 0xab70fe17c79ac800), Value(0x3d2c, 0xb29b381eb5467932)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3bcd, 0x8000000000000000), Value(0x3cf4, 0xa324cd798d803436)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x43fe, 0xfffffffffffff800), Value(0x42e5, 0xa8e5a29dca9b5f3e)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3c01, 0x8000000000000000), Value(0x3d1a, 0x84838f9f4c1d64e8)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0xb99999999999999a), Bits(0x3ffe, 0xfef9db22d0e56000), Value(0x3ffe, 0xff41d744b246f52d)},
    {Op::Exp2OfLog2, Bits(0xc000, 0x8000000000000000), Bits(0x3fff, 0xc000000000000000), Value(0x3ffd, 0xe38e38e38e38e38e)},
    {Op::Exp2OfLog2, Bits(0x3ffe, 0x8000000000000000), Bits(0x3fff, 0x8000000000000001), Value(0x3fff, 0x8000000000000000)},
    {Op::Exp2OfLog2, Bits(0x400d, 0x8000000000000000), Bits(0x4000, 0x8000000000000000), Fault(kOverflow)},
    {Op::Exp2OfLog2, Bits(0xc00d, 0x807a000000000000), Bits(0x4000, 0x8000000000000000), Value(0x0000, 0x0000000000000001)},
    {Op::Exp2OfLog2, Bits(0xc00d, 0x807c000000000000), Bits(0x4000, 0x8000000000000000), Value(0x0000, 0x0000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbffb, 0xcccccccccccccccd), Bits(0x7ffe, 0xffffffffffffffff), Value(0x3998, 0xc203001d9572e286)},
    {Op::Exp2OfLog2, Bits(0x4000, 0xc000000000000000), Bits(0x0000, 0x0000000000000001), Value(0x0000, 0x0000000000000000)},
    {Op::Exp2OfLog2, Bits(0xbfff, 0x93b645a1cac08312), Bits(0xbfff, 0x8000000000000000), Fault(kInvalid)},
};

// Needs no x87 and no control word, so it pins the software results on targets where the
// differential tests are not compiled.
TEST(SoftExtendedTest, MatchesRecordedX87Results) {
    for (const Golden& g : kGolden) {
        const Outcome got = RunSoft(g.op, g.a, g.b);
        EXPECT_EQ(got, g.want) << Describe(g.op, g.a, g.b, g.want, got);
    }
}

// WholeInt32 decides from the bits alone, for both backends (the x87's long double has this
// layout): whole numbers of magnitude up to 2^31 - 1 only.
TEST(SoftExtendedTest, WholeInt32) {
    struct Case {
        SoftExtended x;
        bool whole;
        // Compared only when `whole` is true; the zeros in the false rows are placeholders.
        std::int32_t n;
    };
    const Case cases[] = {
        {Bits(0, 0), true, 0},
        {Bits(0x8000, 0), true, 0},  // -0
        {FromInt32(1), true, 1},
        {FromInt32(-7), true, -7},
        {FromInt32(2147483647), true, 2147483647},
        {FromInt32(-2147483647), true, -2147483647},
        {FromInt32(-2147483647 - 1), false, 0},  // whole, but beyond the magnitude
        {FromUint64(2147483648u), false, 0},
        {Bits(0x7FFE, 0x8000000000000001), false, 0},  // whole, the largest range
        {Bits(0x403E, 0xFFFFFFFFFFFFFFFF), false, 0},  // 2^64 - 1
        {Bits(0x403D, 0xFFFFFFFFFFFFFFFF), false, 0},  // 2^63 - 0.5
        {Bits(0x401D, 0xFFFFFFFFFFFFFFFF), false, 0},  // 2^31 - 2^-33
        {Bits(0x4000, 0xA000000000000000), false, 0},  // 2.5
        {Bits(0x3FFE, 0x8000000000000000), false, 0},  // 1/2
        {Bits(0x0000, 0x4000000000000000), false, 0},  // subnormal
    };
    for (const Case& c : cases) {
        // A start value that no row expects, so a WholeInt32 that returned true without writing n
        // would be noticed.
        std::int32_t n = 12345;
        const bool whole = WholeInt32(c.x, n);
        EXPECT_EQ(whole, c.whole) << Hex(c.x);
        // On a false return the test makes no demand on n, neither that it is kept nor that it is
        // cleared.
        if (c.whole) {
            EXPECT_EQ(n, c.n) << Hex(c.x);
        }
    }
}

// Conversions into the format are compared by exact value because each input fits in 64
// significant bits, so there is no rounding to allow for. The second half covers the order and
// sign predicates where bit order and numeric order part: signed zeros, subnormals and negative
// values.
TEST(SoftExtendedTest, ExactConversionsAndPredicates) {
    EXPECT_EQ(FromUint64(0), Bits(0, 0));
    EXPECT_EQ(FromUint64(1), Bits(0x3FFF, 0x8000000000000000));
    // The largest 64-bit integer fills the significand: its top bit stands for 2^63, hence the
    // exponent 16383 + 63 = 0x403E.
    EXPECT_EQ(FromUint64(~0ull), Bits(0x403E, ~0ull));
    // The one int32 whose magnitude, 2^31, does not fit an int32, so a conversion that simply
    // negated its argument would overflow. It is written as a subtraction because 2147483648 is
    // not an int literal.
    EXPECT_EQ(FromInt32(-2147483647 - 1), Bits(0xC01E, 0x8000000000000000));
    // -3 is -1.5 × 2^1: the sign bit with exponent 16384 gives 0xC000, and 1.5 with its explicit
    // integer bit gives 0xC000000000000000.
    EXPECT_EQ(FromInt32(-3), Bits(0xC000, 0xC000000000000000));
    EXPECT_EQ(FromDouble(-0.0), Bits(0x8000, 0));
    // The double's 53 bits are carried over and the 11 below them are zero, so the pattern ends in
    // D000 and is the double nearest 0.1, not the extended value nearest 0.1 that Decimal(1, 1)
    // aims for.
    EXPECT_EQ(FromDouble(0.1), Bits(0x3FFB, 0xCCCCCCCCCCCCD000));
    // The smallest subnormal double, 2^-1074, is a normal number here: the exponent is 16383 -
    // 1074 = 0x3BCD and the integer bit has to be shifted up into place.
    EXPECT_EQ(FromDouble(4.9406564584124654e-324), Bits(0x3BCD, 0x8000000000000000));
    EXPECT_EQ(FromDouble(1.7976931348623157e308), Bits(0x43FE, 0xFFFFFFFFFFFFF800));
    EXPECT_EQ(Pow10(0), FromUint64(1));
    // 10^19 is the largest power of ten that fits a 64-bit integer, so it can be checked against
    // FromUint64.
    EXPECT_EQ(Pow10(19), FromUint64(10000000000000000000ull));
    // 10^27 is the last power of ten that the format holds exactly: 5^27 takes 63 bits, while 5^28
    // would need more than 64.
    EXPECT_EQ(Pow10(27), Bits(0x4058, 0xCECB8F27F4200F3A));

    const SoftExtended half = Bits(0x3FFE, 0x8000000000000000);
    // Exponent 0 with the integer bit clear: a small but nonzero value, which a zero test looking
    // at the exponent alone would get wrong.
    const SoftExtended subnormal = Bits(0x0000, 0x4000000000000000);
    EXPECT_TRUE(IsNegative(Bits(0x8000, 0)));
    EXPECT_TRUE(IsZero(Bits(0x8000, 0)));
    EXPECT_FALSE(IsZero(subnormal));
    // Negative and positive zero are equal, so neither is less than the other, although their bits
    // differ.
    EXPECT_FALSE(Less(Bits(0x8000, 0), Bits(0, 0)));
    EXPECT_FALSE(Less(Bits(0, 0), Bits(0x8000, 0)));
    // A negative subnormal lies below negative zero: with the sign set, the larger magnitude is
    // the smaller number.
    EXPECT_TRUE(Less(Bits(0x8000, 0x4000000000000000), Bits(0x8000, 0)));
    EXPECT_TRUE(Less(Bits(0, 0), subnormal));
    EXPECT_TRUE(Less(subnormal, half));
    EXPECT_TRUE(Less(FromInt32(-3), FromInt32(-2)));
    EXPECT_FALSE(Less(FromInt32(-2), FromInt32(-3)));
    // Less is strict, so a value is not less than itself.
    EXPECT_FALSE(Less(half, half));
}

// Checks which fault is raised at the borders between the kinds: 0 / 0 is invalid while nonzero /
// 0 is a division by zero, and a logarithm of zero is a division by zero while one of a negative
// number is invalid.
TEST(SoftExtendedTest, FaultsComeFromOperands) {
    // `big` is the largest finite value, with an odd significand. Its last place is worth 2^16320,
    // so adding 2^16319 (exponent 0x7FBE) is a tie that rounds up to the even neighbour, past the
    // end of the range.
    const SoftExtended zero = FromUint64(0), one = FromUint64(1), big = Bits(0x7FFE, ~0ull);
    const struct {
        Op op;
        SoftExtended a, b;
        int fault;
    } cases[] = {
        {Op::Div, zero, Bits(0x8000, 0), kInvalid},
        {Op::Div, one, Bits(0x8000, 0), kDivZero},
        {Op::Div, Bits(0, 1), zero, kDivZero},
        {Op::Div, big, Bits(0x3FFE, 0x8000000000000000), kOverflow},
        {Op::Mul, big, FromUint64(2), kOverflow},
        {Op::Add, big, Bits(0x7FBE, 0x8000000000000000), kOverflow},  // a tie rounding up
        {Op::Sub, Bits(0x8000 | 0x7FFE, ~0ull), big, kOverflow},
        {Op::ToDouble, Bits(0x43FE, 0xFFFFFFFFFFFFFC00), zero, kOverflow},  // DBL_MAX + half ulp
        {Op::Exp2OfLog2, one, FromInt32(-1), kInvalid},
        {Op::Exp2OfLog2, one, Bits(0x8000, 0x8000000000000000), kInvalid},
        {Op::Exp2OfLog2, one, zero, kDivZero},
        {Op::Exp2OfLog2, Decimal(-1154, 3), Bits(0x8000, 0), kDivZero},
        {Op::Exp2OfLog2, FromUint64(20000), FromUint64(2), kOverflow},
    };
    for (const auto& c : cases) {
        const Outcome got = RunSoft(c.op, c.a, c.b);
        // Compares the fault code alone; Fault(c.fault) is built just for the message.
        EXPECT_EQ(got.fault, c.fault) << Describe(c.op, c.a, c.b, Fault(c.fault), got);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// ---- The x87 as the reference. -------------------------------------------------------------

long double ToX87(SoftExtended x) {
    // An x86-64 long double occupies 16 bytes but uses 10: the significand in bytes 0 to 7, sign
    // and exponent in bytes 8 and 9. The bytes are copied, not converted, so subnormals and signed
    // zeros arrive unchanged.
    long double v = 0;
    std::memcpy(&v, &x.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &x.signExponent, 2);
    return v;
}

// The inverse of ToX87. It copies the ten meaningful bytes and leaves out the padding, whose
// content is not defined and must not reach a comparison.
SoftExtended FromX87(long double v) {
    SoftExtended x;
    std::memcpy(&x.significand, &v, 8);
    std::memcpy(&x.signExponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return x;
}

// Has to run before the first reference operation of a test. The control word belongs to the
// thread and is not restored afterwards; another precision setting would round the basic
// operations to fewer bits.
void SetX87Precision() {
    // With the exceptions masked, a faulting instruction does not trap: it delivers an infinity or
    // NaN and sets a sticky flag, which X87Fault reads later.
    const unsigned short control = 0x037F;  // 64-bit significand, nearest, all masked
    asm volatile("fldcw %0" ::"m"(control) : "memory");
}

// The faults from the status word: invalid first, as the engine reports them.
int X87Fault() {
    // The flags stay set until cleared, so the result covers everything since the last fnclex; a
    // caller has to clear them just before the operation under test.
    unsigned short status;
    asm volatile("fnstsw %0" : "=am"(status)::"memory");
    // The order matters when a chain of instructions sets several flags, since the first match
    // wins. The flags for a denormal operand, underflow and lost precision are not looked at:
    // these are ordinary results here, not faults.
    if (status & 0x01) return kInvalid;
    if (status & 0x04) return kDivZero;
    if (status & 0x08) return kOverflow;
    return 0;
}

// fyl2x, frndint, f2xm1, + 1, fscale: the engine's route for 2^(y × log2 x).
long double X87Exp2OfLog2(long double y, long double x) {
    long double t;
    // fyl2x takes x from the top of the register stack and y from below it, pops one and leaves y
    // × log2(x) on top. The st(1) clobber tells the compiler that y's register is gone.
    asm("fyl2x" : "=t"(t) : "0"(x), "u"(y) : "st(1)");
    long double whole;
    // Rounds to nearest, halves to even, under the control word set by SetX87Precision. The
    // remaining fraction is then within ±1/2, inside the range from -1 to 1 that f2xm1 accepts.
    asm("frndint" : "=t"(whole) : "0"(t));
    long double fraction = t - whole;
    long double p;
    // Gives 2^fraction - 1, so 1 is added back afterwards. For t = 2.5, whole is 2 and fraction
    // 0.5; p becomes about 1.41421 and the scaling by 2^2 gives about 5.65685.
    asm("f2xm1" : "=t"(p) : "0"(fraction));
    p += 1;
    long double r;
    // fscale multiplies by 2^whole and does not pop, so `whole` is a plain input with no clobber.
    // Overflow and results in the subnormal range arise in this step.
    asm("fscale" : "=t"(r) : "0"(p), "u"(whole));
    return r;
}

// The counterpart of RunSoft on the hardware. The order is fixed: load the operands, clear the
// flags, compute, force the result to exist, read the flags. Moving a step would charge the
// operation with another one's fault or miss its own.
Outcome RunX87(Op op, SoftExtended a, SoftExtended b) {
    long double x = ToX87(a), y = ToX87(b);
    // Drops flags left by earlier work; they are sticky and would otherwise be reported as this
    // operation's fault.
    asm volatile("fnclex" ::: "memory");
    asm volatile("" : "+m"(x), "+m"(y));  // the operation cannot move above the clearing
    Outcome out;
    if (op == Op::ToDouble) {
        double d = static_cast<double>(x);
        // Forces the narrowing store, where rounding and overflow to a double happen, to be
        // carried out before the status word is read.
        asm volatile("" : "+m"(d));
        std::memcpy(&out.value.significand, &d, sizeof d);
    } else {
        long double r = 0;
        switch (op) {
        case Op::Add: r = x + y; break;
        case Op::Sub: r = x - y; break;
        case Op::Mul: r = x * y; break;
        case Op::Div: r = x / y; break;
        case Op::Exp2OfLog2: r = X87Exp2OfLog2(x, y); break;
        default: break;
        }
        // Keeps the compiler from delaying or dropping the computation of r: it has to be in the
        // top register before X87Fault looks at the flags.
        asm volatile("" : "+t"(r));
        out.value = FromX87(r);
    }
    // A masked fault still leaves an infinity or NaN in the result. Replacing the outcome discards
    // it, to match RunSoft, which has no value after a throw.
    if (const int fault = X87Fault(); fault != 0)
        out = Fault(fault);
    return out;
}

#endif

// A small generator whose sequence depends on its seed alone, so a failing run can be repeated.
// Each draw advances the state, so adding or removing one in an operand generator changes all the
// cases that follow from the same generator.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included and hi must not be below lo. Between(-70, 70) takes the draw modulo
    // 141, giving 0 to 140, and adds -70. The slight unevenness of the modulo does not matter for
    // choosing test operands.
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // The upper 53 bits convert to a double exactly, and scaling by 2^-53 makes them a fraction
    // from 0 up to, but not including, 1.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53; }
    bool Coin() { return (Next() & 1) != 0; }
};

// A value with the given biased exponent (0 gives a subnormal), a random sign unless told, and a
// significand of `bits` significant bits (64 for a random full one).
SoftExtended Random(SplitMix64& rng, int biased, int bits = 64, bool negative = false) {
    // The top bit is the format's explicit integer bit, and a normal number must have it set. The
    // sign does not come from this draw: it is positive unless the caller passes `negative`.
    std::uint64_t sig = rng.Next() | 0x8000000000000000ull;
    // Keeps the top `bits` bits: for 8 the mask is ~0 shifted by 56, leaving the highest byte.
    // `bits` has to be at least 1, since a shift by 64 is undefined.
    if (bits < 64)
        sig &= ~0ull << (64 - bits);
    // A shift of 1 to 63 clears the integer bit, as a subnormal needs, yet keeps the former top
    // bit somewhere in the word, so the result is not zero. Negative exponents are accepted and
    // treated as 0.
    if (biased <= 0) {
        sig >>= rng.Between(1, 63);
        biased = 0;
    }
    // 0x7FFE is the last finite exponent; 0x7FFF would encode infinities and NaNs, which these
    // tests do not use as operands.
    biased = biased > 0x7FFE ? 0x7FFE : biased;
    return Bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), sig);
}

SoftExtended RandomSigned(SplitMix64& rng, int biased, int bits = 64) {
    return Random(rng, biased, bits, rng.Coin());
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// The biased exponent without the sign bit, 0 for zeros and subnormals.
int Exponent(SoftExtended x) { return x.signExponent & 0x7FFF; }

// Names where the operands of a basic operation are aimed; BasicOperands gives each its meaning,
// which for several depends on the operation. Uniformly random bits would seldom reach ties,
// cancellation or the ends of the range.
enum class Class { RandomBits, NearOne, CloseExponents, ShortSignificands, SubnormalResults, NearOverflow, Clinical };

const char* ClassName(Class c) {
    switch (c) {
    case Class::RandomBits: return "random bits";
    case Class::NearOne: return "near one";
    case Class::CloseExponents: return "close exponents";
    case Class::ShortSignificands: return "short significands (ties)";
    case Class::SubnormalResults: return "subnormal results";
    case Class::NearOverflow: return "near overflow";
    case Class::Clinical: return "clinical doubles";
    }
    return "?";
}

// Operands for a basic operation; the classes that aim at a result's exponent place b for the op.
void BasicOperands(SplitMix64& rng, Op op, Class c, SoftExtended& a, SoftExtended& b) {
    const int bias = 16383;
    // Reads a's exponent, so a has to be drawn before this is called.
    auto placeB = [&](int target, int bits) {  // b's exponent so that a op b lands near target
        const int ea = Exponent(a);
        int eb = target;
        // A product's exponent is about ea + eb - bias, solved here for eb. With target -10 and ea
        // 10000, eb is 6373, and 10000 + 6373 - 16383 gives -10 again.
        if (op == Op::Mul) eb = target - ea + bias;
        // A quotient's exponent is about ea - eb + bias. With target 32765 and ea 30000, eb is
        // 13618, and 30000 - 13618 + 16383 gives 32765.
        if (op == Op::Div) eb = ea - target + bias;
        if (op == Op::ToDouble) eb = 1;
        // Some targets cannot be reached from the a that was drawn. The exponent is then clamped
        // to the valid range and the pair still serves as a case, just not near the target.
        if (eb < 0 || eb > 0x7FFE) eb = std::max(0, std::min(0x7FFE, eb));
        b = RandomSigned(rng, eb, bits);
    };
    switch (c) {
    case Class::RandomBits:
        a = RandomSigned(rng, rng.Between(0, 0x7FFE));
        b = RandomSigned(rng, rng.Between(0, 0x7FFE));
        break;
    case Class::NearOne:
        // Exponents one either side of the bias give magnitudes from 0.5 up to 4.
        a = RandomSigned(rng, rng.Between(bias - 1, bias + 1));
        b = RandomSigned(rng, rng.Between(bias - 1, bias + 1));
        if (rng.Coin()) b.significand ^= rng.Next() & 0xFF;  // nearly equal magnitudes
        // When the exponents agree too, the operands differ by at most 15 units in the last place,
        // so a subtraction cancels nearly all bits and a quotient falls next to 1.
        if (rng.Coin()) a.significand = b.significand ^ (rng.Next() & 0xF);
        break;
    case Class::CloseExponents:
        // The margins keep b's exponent, up to 70 away, within the finite range. A distance of 70
        // goes past the 64 bits of the significand, so cases where b lies wholly below a's last
        // place are included.
        a = RandomSigned(rng, rng.Between(100, 0x7F00));
        b = RandomSigned(rng, Exponent(a) + rng.Between(-70, 70), rng.Between(1, 64));
        break;
    case Class::ShortSignificands: {
        // A 33-bit by 32-bit product, a sum reaching 1 to 3 bits beyond the 64th, a quotient of
        // short values, a double's ties: many land exactly halfway.
        const int ea = rng.Between(bias - 40, bias + 40);
        a = RandomSigned(rng, ea, op == Op::Mul ? 33 : rng.Between(1, 64));
        // For sums, a shift of 64 with a one-bit b is exactly half a unit in a's last place, a
        // tie; 60 to 66 covers both sides of it.
        const int shift = op == Op::Add || op == Op::Sub ? rng.Between(60, 66) : rng.Between(-40, 40);
        b = RandomSigned(rng, ea - shift, op == Op::Mul ? 32 : rng.Between(1, 8));
        // A 32-bit significand occupies bits 63 to 32, so setting bit 32 makes the factor odd.
        // Trailing zeros would shorten the product and leave nothing beyond the 64th bit to round.
        if (op == Op::Mul && rng.Coin()) b.significand |= 0x100000000ull;  // odd 32-bit factor
        // A double drops the low 11 bits, and 0x400 alone in them is exactly half of its last
        // place. The other draws fill the tail at random, on either side of the tie.
        if (op == Op::ToDouble) a.significand = (a.significand & ~0x7FFull) | (rng.Coin() ? 0x400 : rng.Next() & 0x7FF);
        break;
    }
    case Class::SubnormalResults:
        if (op == Op::ToDouble) {
            // The smallest normal double is 2^-1022 and the smallest subnormal 2^-1074, so this
            // range runs from values that round to zero up to ones that are just normal.
            a = RandomSigned(rng, rng.Between(bias - 1022 - 60, bias - 1020));
            // Clears a random number of low bits so that the discarded part has fewer set bits and
            // exact halves turn up more often.
            if (rng.Coin()) a.significand &= ~0ull << rng.Between(0, 20);
            break;
        }
        a = RandomSigned(rng, rng.Between(0, 0x7FFE));
        // In biased terms the smallest subnormal sits at -62, since 2^-16445 has exponent -16445 +
        // 16383. The targets therefore run from results that vanish, through the subnormals, to
        // the first normal exponents.
        placeB(rng.Between(-66, 3), rng.Coin() ? 64 : rng.Between(1, 20));
        // A sum is tiny only if both operands are. b was placed near the bottom already, so a is
        // drawn again down there.
        if (op == Op::Add || op == Op::Sub) a = RandomSigned(rng, rng.Between(0, 3));
        break;
    case Class::NearOverflow:
        if (op == Op::ToDouble) {
            a = RandomSigned(rng, rng.Between(bias + 1022, bias + 1024));
            // Long runs of ones make rounding to 53 bits carry all the way up. At exponent 1023
            // such a carry reaches 2^1024 and turns a finite value into an overflow.
            if (rng.Coin()) a.significand |= ~0ull << rng.Between(1, 20);
            break;
        }
        a = RandomSigned(rng, rng.Between(0x4000, 0x7FFE));
        if (rng.Coin()) a.significand |= ~0ull << rng.Between(1, 63);
        // 0x7FFE is the last finite exponent, so the targets straddle the border, and the runs of
        // ones above and below let a rounding carry decide.
        placeB(rng.Between(0x7FFC, 0x7FFF), rng.Between(1, 64));
        if (rng.Coin()) b.significand |= ~0ull << rng.Between(1, 63);
        // Sums need both operands near the top, so both are drawn again. 0x7FB0 is 78 below
        // 0x7FFE, which includes b too small to affect a, b at half a's last place and b as large
        // as a.
        if (op == Op::Add || op == Op::Sub) a = RandomSigned(rng, 0x7FFE), b = RandomSigned(rng, rng.Between(0x7FB0, 0x7FFE));
        break;
    case Class::Clinical:
        a = FromDouble(rng.Uniform(0.3, 300));
        b = FromDouble(rng.Uniform(0.3, 300));
        // A product of two doubles generally fills the low 11 bits that a widened double leaves
        // zero, so the first operand is a full 64-bit one, as in the middle of a longer
        // expression.
        if (op == Op::Mul || op == Op::Div) a = Mul(a, FromDouble(rng.Uniform(0.3, 300)));
        break;
    }
}

// For the basic operations this is multiplied by five operations and seven classes, 7 million
// comparisons, which weighs on the suite's running time.
constexpr int kCasesPerClass = 200000;

// The basic operations must match in every bit and fault; unlike the comparison of Exp2OfLog2 with
// the x87, no tolerance is given.
TEST(SoftExtendedTest, BasicOperationsMatchTheX87) {
    SetX87Precision();
    // One generator runs through the loops, so the operands of a class depend on the operations
    // and classes before it; reordering the lists changes the cases.
    SplitMix64 rng{20240611};
    for (Op op : {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::ToDouble}) {
        for (Class c : {Class::RandomBits, Class::NearOne, Class::CloseExponents, Class::ShortSignificands,
                        Class::SubnormalResults, Class::NearOverflow, Class::Clinical}) {
            int differences = 0;
            for (int i = 0; i < kCasesPerClass; ++i) {
                SoftExtended a, b;
                BasicOperands(rng, op, c, a, b);
                const Outcome want = RunX87(op, a, b);
                const Outcome got = RunSoft(op, a, b);
                // Because of the order of the two conditions, each mismatch is counted but just
                // the first three of a class are printed. The check after the loop reports the
                // total.
                if (!(got == want) && ++differences <= 3)
                    ADD_FAILURE() << ClassName(c) << ": " << Describe(op, a, b, want, got);
            }
            EXPECT_EQ(differences, 0) << OpName(op) << ", " << ClassName(c);
        }
    }
}

#endif

SoftExtended RandomDouble(SplitMix64& rng, int minExponent, int maxExponent) {
    // Assembles a positive double from its exponent field and 52 random fraction bits. Exponents
    // have to stay within -1022 to 1023: 1024 would encode an infinity or NaN, and -1023 would no
    // longer have the exponent asked for.
    std::uint64_t bits = (static_cast<std::uint64_t>(rng.Between(minExponent, maxExponent) + 1023) << 52) |
                         (rng.Next() >> 12);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return FromDouble(d);
}

// Where y and x of Exp2OfLog2 are aimed. These classes are shared by the comparisons with the x87
// and with the series route, so PowerOperands must build without x87 support.
enum class PowerClass { CallersOverDoubles, CallersClinical, NearOne, NearRangeEnds, PowersOfTwo, AnyOperands, Faults };

const char* PowerClassName(PowerClass c) {
    switch (c) {
    case PowerClass::CallersOverDoubles: return "callers' y, x across the double range";
    case PowerClass::CallersClinical: return "callers' y, clinical x";
    case PowerClass::NearOne: return "|y| <= 1.2, x near 1";
    case PowerClass::NearRangeEnds: return "results near overflow and underflow";
    case PowerClass::PowersOfTwo: return "x a power of two";
    case PowerClass::AnyOperands: return "any y, any x";
    case PowerClass::Faults: return "zero and negative x";
    }
    return "?";
}

void PowerOperands(SplitMix64& rng, PowerClass c, SoftExtended& y, SoftExtended& x) {
    // The same seven exponents appear as y in the recorded table. They are built by the software
    // division, -1154 / 10^3 for example, so y is the full 64-bit quotient and not a widened
    // double.
    static const SoftExtended kCallers[] = {Decimal(-1154, 3), Decimal(-203, 3), Decimal(-1094, 3), Decimal(-287, 3),
                                            Decimal(-1019, 3), Decimal(425, 3),  Decimal(725, 3)};
    const int bias = 16383;
    switch (c) {
    case PowerClass::CallersOverDoubles:
        // The 7 has to equal the number of entries in kCallers.
        y = kCallers[rng.Next() % 7];
        // About one draw in 21 is a subnormal double: a 52-bit integer times 2^-1074, which is
        // exact. The other draws cover the normal doubles.
        x = rng.Between(0, 20) == 0 ? FromDouble(static_cast<double>(rng.Next() >> 12) * 0x1p-1074)
                                    : RandomDouble(rng, -1022, 1023);
        break;
    case PowerClass::CallersClinical:
        y = kCallers[rng.Next() % 7];
        x = FromDouble(rng.Uniform(0.3, 300));
        break;
    case PowerClass::NearOne:
        // The exponents give |y| from 2^-20 to just under 2.
        y = RandomSigned(rng, rng.Between(bias - 20, bias));
        x = Random(rng, rng.Between(bias - 1, bias));
        // Half the time the significand is pushed to one end: just above a power of two, or just
        // below the next. With x's exponent at the bias or one lower, these are values either side
        // of 1, where the logarithm loses leading digits.
        if (rng.Coin()) x.significand = rng.Coin() ? 0x8000000000000000ull | (rng.Next() >> rng.Between(1, 63))
                                                   : ~0ull ^ (rng.Next() >> rng.Between(1, 63));
        break;
    case PowerClass::NearRangeEnds: {
        // y × log2(x) near the top, the bottom or the subnormal range of the result
        x = Random(rng, bias + rng.Between(1, 16000));
        // x can be as large as 2^16000, beyond a double, so it is first scaled by 2^(1 - e) into 2
        // to 4, where e is its exponent, and e - 1 is added back after the logarithm. For x = 2^5
        // the scaled value is 2, and 1 + 4 gives 5. x is at least 2 here, so the later division by
        // log2x is not by zero.
        const double log2x = std::log2(static_cast<double>(ToDouble(Mul(x, Bits(0x3FFF - (x.signExponent - bias) + 1, 0x8000000000000000))))) +
                             (x.signExponent - bias - 1);
        // Overflow begins at 2^16384, inside the first interval. The second runs from just above
        // the smallest normal result, 2^-16382, down past the smallest subnormal, 2^-16445, to
        // results that round to zero.
        const double target = rng.Coin() ? rng.Uniform(16383, 16385) : rng.Uniform(-16450, -16380);
        y = FromDouble(target / log2x);
        break;
    }
    case PowerClass::PowersOfTwo:
        y = RandomSigned(rng, rng.Between(bias - 70, bias + 8), rng.Between(1, 64));
        // The logarithm of a power of two is a whole number, so the product with y is the one
        // inexact step before the exponential, and short y make it exact.
        x = Bits(static_cast<std::uint16_t>(rng.Between(1, 0x7FFE)), 0x8000000000000000ull);
        // One draw in 11 is a subnormal power of two, a single bit below the integer bit, whose
        // logarithm depends on finding that bit's position.
        if (rng.Between(0, 10) == 0) x = Bits(0, 1ull << rng.Between(0, 62));
        break;
    case PowerClass::AnyOperands:
        // With |y| up to about 2^17 and x over the full range, many results overflow or vanish;
        // the rest are ordinary values.
        y = RandomSigned(rng, rng.Between(bias - 80, bias + 16));
        x = Random(rng, rng.Between(0, 0x7FFE));
        break;
    case PowerClass::Faults:
        // Zero y is mixed in because 0 × log2(0) is where the two fault causes meet.
        y = rng.Between(0, 5) == 0 ? Bits(rng.Coin() ? 0x8000 : 0, 0) : RandomSigned(rng, rng.Between(bias - 10, bias + 10));
        // Half the x are zeros of either sign. The others have a random sign, so about a quarter
        // of the class has positive x and need not fault.
        x = rng.Coin() ? Bits(rng.Coin() ? 0x8000 : 0, 0) : RandomSigned(rng, rng.Between(0, 0x7FFE));
        break;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// Distance in units of the last place between two finite values of one sign.
double UlpDistance(SoftExtended a, SoftExtended b) {
    // Values of different sign get a distance that no tolerance in use here reaches. Zeros of
    // opposite sign fall under this too.
    if (IsNegative(a) != IsNegative(b))
        return 1e300;
    auto key = [](SoftExtended x) {
        // Subnormals and normals share one scale when the integer bit is counted in the exponent.
        const int biased = x.signExponent & 0x7FFF;
        // Consecutive values get consecutive keys. The largest subnormal maps to 2^63 - 1 and the
        // smallest normal, exponent 1 with significand 2^63, to 2^63. The exponent shifted by 63
        // needs up to 78 bits, hence the 128-bit type.
        return (static_cast<unsigned __int128>(biased == 0 ? 0 : biased - 1) << 63) + x.significand;
    };
    const auto ka = key(a), kb = key(b);
    // The keys are unsigned, so the smaller is subtracted from the larger.
    return static_cast<double>(ka > kb ? ka - kb : kb - ka);
}

// y × log2(x), near enough to say how far an error in it carries.
SoftExtended whole(SoftExtended y, SoftExtended x) {
    // Computed with the host's long double logarithm, whose last-bit errors do not matter for a
    // tolerance. The caller reaches it only after both outcomes proved free of faults.
    return FromX87(ToX87(y) * std::log2(ToX87(x)));
}

#if TOVALIX_ARITHMETIC_X87
// The engine's x87 route rounds and scales without frndint and fscale where it can: it must give
// the instructions' bits and faults exactly, ties of t included, and at the ends of its range.
TEST(SoftExtendedTest, EngineExp2OfLog2IsTheInstructionRoute) {
    SetX87Precision();
    // Follows RunX87 step for step (clear, pin the operands, compute, pin the result, read the
    // flags), so a difference comes from the route itself and not from how it was measured.
    auto engine = [](SoftExtended y, SoftExtended x) {
        long double ly = ToX87(y), lx = ToX87(x);
        asm volatile("fnclex" ::: "memory");
        asm volatile("" : "+m"(ly), "+m"(lx));
        long double r = tovalix::arith::x87::Exp2OfLog2Unchecked(ly, lx);
        asm volatile("" : "+t"(r));
        Outcome out;
        out.value = FromX87(r);
        if (const int fault = X87Fault(); fault != 0) out = Fault(fault);
        return out;
    };
    // Reports each mismatch without a limit, and demands equal bits: both sides run on the same
    // processor, so its own rounding habits cancel out.
    auto check = [&](SoftExtended y, SoftExtended x, const char* what) {
        const Outcome want = RunX87(Op::Exp2OfLog2, y, x);
        const Outcome got = engine(y, x);
        EXPECT_TRUE(got == want) << what << ": " << Describe(Op::Exp2OfLog2, y, x, want, got);
    };
    // t = y exactly for x = 2: halves round to even, and t at and around the ends of the range
    // scaled by a double (|t| < 1022), on both sides.
    for (int halves = -2060; halves <= 2060; ++halves)
        check(Decimal(halves * 5, -1), FromInt32(2), "y × log2(2) on a half");
    // log2(2) is 1, so t is y itself. Under round-half-even 1021.5 and 1022.5 both go to 1022,
    // from opposite sides of the limit where scaling by a double stops.
    for (const double t : {1021.4999, 1021.5, 1021.9999, 1022.0, 1022.5, -1021.5, -1021.9999, -1022.0, -1022.5})
        check(FromDouble(t), FromInt32(2), "t near the end of the fast range");
    SplitMix64 rng{11};
    for (PowerClass c : {PowerClass::CallersOverDoubles, PowerClass::CallersClinical, PowerClass::NearOne,
                         PowerClass::NearRangeEnds, PowerClass::PowersOfTwo, PowerClass::AnyOperands, PowerClass::Faults}) {
        // Zero x stays in, unlike in the comparison with the software route: both sides here use
        // the x87 and should end with the same flags.
        for (int i = 0; i < kCasesPerClass; ++i) {
            SoftExtended y, x;
            PowerOperands(rng, c, y, x);
            check(y, x, PowerClassName(c));
        }
    }
}
#endif

// A difference in bits is tolerated within a bound that grows with |t|; a difference in faults is
// not. The exact demand on the software route is made by the recorded table and the series route.
TEST(SoftExtendedTest, Exp2OfLog2MatchesTheX87) {
    SetX87Precision();
    SplitMix64 rng{7};
    for (PowerClass c : {PowerClass::CallersOverDoubles, PowerClass::CallersClinical, PowerClass::NearOne,
                         PowerClass::NearRangeEnds, PowerClass::PowersOfTwo, PowerClass::AnyOperands, PowerClass::Faults}) {
        int differences = 0;
        for (int i = 0; i < kCasesPerClass; ++i) {
            SoftExtended y, x;
            PowerOperands(rng, c, y, x);
            // RunSoft reports the division fault for zero x, whereas X87Fault would find both
            // flags and return the invalid one. Skipped cases still count in the total printed for
            // the class.
            if (IsZero(x))
                continue;  // the contract's division fault; the x87 route ends in an invalid -inf - -inf
            const Outcome want = RunX87(Op::Exp2OfLog2, y, x);
            const Outcome got = RunSoft(Op::Exp2OfLog2, y, x);
            if (got == want)
                continue;
            // Counted for the printed line, not as a failure. The check that follows fails if
            // either side faulted, and otherwise allows 4 + 3|t| units in the last place: for t
            // near 10, up to about 34.
            ++differences;
            // The unit's fyl2x and f2xm1 miss the correct rounding now and then (by how much, and
            // where, depends on the processor's make). Such a miss shifts t or p by an ulp or two,
            // which moves the result by at most about (2 + 2|t|) ulps; anything else is ours.
            EXPECT_TRUE(got.fault == 0 && want.fault == 0 &&
                        UlpDistance(got.value, want.value) <= 4 + 3 * std::fabs(ToDouble(whole(y, x))))
                << PowerClassName(c) << ": " << Describe(Op::Exp2OfLog2, y, x, want, got);
        }
        // Printed on success as well, so the number of tolerated differences stays visible and a
        // sudden rise can be noticed.
        std::printf("Exp2OfLog2, %s: %d of %d differ from the x87\n", PowerClassName(c), differences, kCasesPerClass);
    }
}

#endif

// Operands aimed at the fast route's seams: its table edges, its own near-1 branch, the edges of
// the exponential's reduction, tiny t, plain y in ±2, and the reaches where it hands over.
enum class RouteClass { LogTableEdges, NearOneTailOnly, FractionNearSteps, TinyT, SmallY, SubnormalX, HugeY };

const char* RouteClassName(RouteClass c) {
    switch (c) {
    case RouteClass::LogTableEdges: return "x at the logarithm's table edges";
    case RouteClass::NearOneTailOnly: return "x within 2^-16 of 1";
    case RouteClass::FractionNearSteps: return "t near the exponential's table seams";
    case RouteClass::TinyT: return "tiny t";
    case RouteClass::SmallY: return "y in ±2, any x";
    case RouteClass::SubnormalX: return "subnormal x";
    case RouteClass::HugeY: return "huge y";
    }
    return "?";
}

// Like PowerOperands this fills y first and x second, but it aims at places inside the algorithm.
// When a table size or a branch limit of the fast route changes, the numbers here have to change
// with it.
void RouteOperands(SplitMix64& rng, RouteClass c, SoftExtended& y, SoftExtended& x) {
    const int bias = 16383;
    // A random amount whose bit length varies from 0 to 63, so nudges of one unit are about as
    // likely as large ones. It can be zero and stays below 2^63.
    auto small = [&] { return rng.Next() >> rng.Between(1, 63); };
    switch (c) {
    case RouteClass::LogTableEdges: {
        // the first step's edges at odd multiples of 1/256, the second's at odd multiples of 2^-16
        y = RandomSigned(rng, rng.Between(bias - 3, bias + 1));
        // An odd nine-bit number from 257 to 511 with its top bit moved to bit 63. 257, for
        // instance, becomes the significand of 1 + 1/256.
        std::uint64_t sig = (static_cast<std::uint64_t>(rng.Between(256, 511)) | 1) << 55;
        // The finer edges: the bits from 48 up are random, bit 47 is set and those below are
        // cleared. Bit 47 is worth 2^-16 relative to the integer bit, so the value is an odd
        // multiple of 2^-16.
        if (rng.Coin()) sig = 0x8000000000000000ull | (rng.Next() & ~((1ull << 48) - 1)) | (1ull << 47);
        // Steps off the edge to either side by a random distance, so both neighbouring table
        // entries are used.
        sig = rng.Coin() ? sig + small() : sig - small();
        // The nudge can carry out of the word or borrow from the top bit; setting the integer bit
        // again keeps x a normal number.
        x = Bits(static_cast<std::uint16_t>(rng.Between(bias - 300, bias + 300)), sig | 0x8000000000000000ull);
        break;
    }
    case RouteClass::NearOneTailOnly:
        y = RandomSigned(rng, rng.Between(bias - 40, bias + 2));
        // A shift of at least 17 leaves less than 2^47, which in units of 2^-63 is less than 2^-16
        // above 1. Below 1 the units are half as large, so the distance there is about 2^-17 at
        // most.
        x = rng.Coin() ? Bits(bias, 0x8000000000000000ull | (rng.Next() >> rng.Between(17, 63)))
                       : Bits(bias - 1, ~0ull ^ (rng.Next() >> rng.Between(17, 63)));
        break;
    case RouteClass::FractionNearSteps: {
        // x = 2^s, y near 1, s nudged from a multiple of 1/256 (where the coarse table's index
        // changes) or an odd multiple of 2^-15 (where the fine index rounds)
        const double s = rng.Coin() ? rng.Between(-2000, 2000) / 256.0 : (2 * rng.Between(-200000, 200000) + 1) / 32768.0;
        // The factor moves s by about 1.4 × 10^-12 at most, so t falls close to a seam on either
        // side of it.
        x = FromDouble(std::exp2(s) * (1 + rng.Uniform(-1e-12, 1e-12)));
        y = FromDouble(1 + rng.Uniform(-1e-9, 1e-9));
        // Half the cases use a whole y from 1 to 9. If s is near a multiple of 1/256, so is y × s,
        // and the seam is kept while t grows.
        if (rng.Coin()) y = FromDouble(rng.Between(1, 9));
        break;
    }
    case RouteClass::TinyT:
        // |y| stays below 2^-7 and the logarithm of x within about ±201, so t is at most about 1.6
        // and for nearly all exponents drawn far smaller, where 2^t rounds to 1 or next to it.
        y = RandomSigned(rng, rng.Between(1, bias - 8));
        x = Random(rng, rng.Between(bias - 200, bias + 200));
        if (rng.Between(0, 3) == 0) y = Bits(static_cast<std::uint16_t>(rng.Coin() ? 0x8000 : 0), small());  // subnormal y
        break;
    case RouteClass::SmallY:
        y = FromDouble(rng.Uniform(-2, 2));
        // Normal x over the whole exponent range; subnormal x has a class of its own.
        x = Random(rng, rng.Between(1, 0x7FFE));
        break;
    case RouteClass::SubnormalX:
        y = RandomSigned(rng, rng.Between(bias - 30, bias + 1));
        // The integer bit is clear since small() stays below 2^63. Now and then small() gives 0,
        // and the case then compares the two routes' fault for zero x.
        x = Bits(0, small());
        break;
    case RouteClass::HugeY:
        // From 2^10 up to the end of the range, so an ordinary logarithm sends the result far out
        // of range.
        y = RandomSigned(rng, rng.Between(bias + 10, 0x7FFE));
        x = Random(rng, rng.Between(bias - 2, bias + 1));
        // Brings x close above a power of two. Next to 1 the logarithm is tiny and can offset the
        // huge y: for y = 2^20 and x = 1 + 2^-20, t is about 1.44 and the result is an ordinary
        // number.
        if (rng.Coin()) x.significand = 0x8000000000000000ull | small();
        break;
    }
}

// Mirrors RunSoft for the reference route, translating its faults the same way, so the outcomes
// compare directly.
Outcome RunReference(SoftExtended y, SoftExtended x) {
    Outcome out;
    try {
        out.value = reference::ReferenceExp2OfLog2(y, x);
    } catch (const EFloatFault& fault) {
        out = Outcome{FaultCode(fault.Kind()), {}};
    }
    return out;
}

// The fast route must give what the series route gave, every bit and every fault.
// TOVALIX_SOFT_SWEEP=n runs n times the cases, from other seeds.
TEST(SoftExtendedTest, Exp2OfLog2MatchesTheSeriesRoute) {
    long sweep = 1;
    // Text that is not a number reads as 0, and zero or negative counts are raised to 1, so the
    // test does not pass by running no cases.
    if (const char* text = std::getenv("TOVALIX_SOFT_SWEEP"))
        sweep = std::max(1L, std::atol(text));
    constexpr int kCases = 150000;
    // The seed depends on the multiplier, so a longer sweep draws a sequence of its own instead of
    // repeating the default cases first.
    SplitMix64 rng{0x5EED0000u + static_cast<std::uint64_t>(sweep)};
    // Takes the operand generator as a parameter so that both families of classes share one loop.
    // It needs no x87, so this exact comparison runs on every target.
    auto check = [&](const char* name, auto generate) {
        long differences = 0;
        for (long i = 0; i < kCases * sweep; ++i) {
            SoftExtended y, x;
            generate(y, x);
            const Outcome want = RunReference(y, x);
            const Outcome got = RunSoft(Op::Exp2OfLog2, y, x);
            // As in the basic test, all mismatches are counted and the first three of a class
            // shown; the count is checked after the loop.
            if (!(got == want) && ++differences <= 3)
                ADD_FAILURE() << name << ": " << Describe(Op::Exp2OfLog2, y, x, want, got);
        }
        EXPECT_EQ(differences, 0) << name;
    };
    // Seven classes here and seven below, with 150000 cases each, make 2.1 million comparisons at
    // the default sweep. Both loops draw from the same generator, so their order is part of what
    // fixes the cases.
    for (PowerClass c : {PowerClass::CallersOverDoubles, PowerClass::CallersClinical, PowerClass::NearOne,
                         PowerClass::NearRangeEnds, PowerClass::PowersOfTwo, PowerClass::AnyOperands, PowerClass::Faults})
        check(PowerClassName(c), [&](SoftExtended& y, SoftExtended& x) { PowerOperands(rng, c, y, x); });
    for (RouteClass c : {RouteClass::LogTableEdges, RouteClass::NearOneTailOnly, RouteClass::FractionNearSteps,
                         RouteClass::TinyT, RouteClass::SmallY, RouteClass::SubnormalX, RouteClass::HugeY})
        check(RouteClassName(c), [&](SoftExtended& y, SoftExtended& x) { RouteOperands(rng, c, y, x); });
}

}  // namespace
}  // namespace tovalix::soft
