// Fault messages, the error-box text rule and the floating-point setting.
#include "FloatFault.h"

#include "Arithmetic.h"

#if TOVALIX_ARITHMETIC_X87
#include <cfenv>
#endif

namespace tovalix {

std::string_view FloatFaultMessage(FloatFaultKind kind) {
    switch (kind) {
    case FloatFaultKind::InvalidOperation: return "不正な浮動小数点数演算命令";
    case FloatFaultKind::DivisionByZero: return "0 による浮動小数点数除算";
    case FloatFaultKind::Overflow: return "浮動小数点数のオーバーフロー";
    }
    return {};
}

EFloatFault::EFloatFault(FloatFaultKind kind)
    : std::runtime_error(std::string(FloatFaultMessage(kind))), kind_(kind) {}

std::string WithFinalPeriod(std::string_view message) {
    std::string text(message);
    // Any byte of a multi-byte UTF-8 sequence is >= 0x80, so the last byte decides as the last
    // character would.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ApplyFloatSetting() {
#if TOVALIX_ARITHMETIC_X87
    std::fesetround(FE_TONEAREST);
    asm volatile("fnclex\n\tfldcw %0" ::"m"(arith::x87::kControlWord) : "memory");
#endif
}

std::string_view ArithmeticBackend() { return TOVALIX_ARITHMETIC_X87 ? "x87" : "software"; }

#if TOVALIX_ARITHMETIC_X87
namespace arith::x87 {

void RaiseFault(unsigned bits) {
    BeginCalculation();  // the next calculation starts with clear flags
    if (bits & kInvalid)
        throw EFloatFault(FloatFaultKind::InvalidOperation);
    if (bits & kZeroDivide)
        throw EFloatFault(FloatFaultKind::DivisionByZero);
    throw EFloatFault(FloatFaultKind::Overflow);
}

}  // namespace arith::x87
#endif

}  // namespace tovalix
