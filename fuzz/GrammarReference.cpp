// The plain grammar readings and result shapes the fuzz targets compare the engine with.
#include "GrammarReference.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace tovalix::fuzz {

// An optional sign is followed by decimal digits (group 2) or by hex digits behind $, x, X, 0x or
// 0X (group 3). Decimal values are range checked, while hex is taken as a 32-bit pattern, so
// 2147483648 gives nothing but $80000000 gives the lowest int32.
std::optional<std::int32_t> ReferenceInteger(const std::string& text) {
    static const std::regex grammar(R"(^([+-]?)(?:([0-9]+)|(?:\$|x|X|0x|0X)([0-9A-Fa-f]+))$)");
    std::smatch m;
    if (!std::regex_match(text, m, grammar)) return std::nullopt;
    const bool negative = m[1].str() == "-";
    if (m[2].matched) {
        std::string digits = m[2].str();
        // Zeros alone are erased to nothing, because find_first_not_of then returns npos, and the
        // empty string counts as 0 below. Stripping first lets 00000000042 pass the length check,
        // which in turn keeps stoll from throwing on a huge number.
        digits.erase(0, digits.find_first_not_of('0'));
        if (digits.size() > 10) return std::nullopt;
        const std::int64_t magnitude = digits.empty() ? 0 : std::stoll(digits);
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    std::string digits = m[3].str();
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t pattern = digits.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    // Two's complement negation on an unsigned value, where wrapping is well defined: -$1 becomes
    // FFFFFFFF and returns -1, and -$FFFFFFFF becomes 1.
    if (negative) pattern = ~pattern + 1;
    return static_cast<std::int32_t>(pattern);
}

namespace {

// Without the backslash a "." separator would match any character. The bytes of a longer UTF-8
// separator pass through unchanged.
std::string RegexLiteral(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

ReferenceDecimalReading ReferenceDecimal(const std::string& text, std::string_view separatorUtf8) {
    // One expression per separator, built on first use.
    thread_local std::string builtFor;
    thread_local std::regex grammar;
    if (builtFor != separatorUtf8 || builtFor.empty()) {
        grammar = std::regex("^([+-]?)([0-9]*)(?:(" + RegexLiteral(separatorUtf8) +
                             ")([0-9]*))?(?:[eE]([+-]?)([0-9]*))?$");
        // Set only after the expression is built, so the key does not get ahead of the grammar if
        // the constructor throws.
        builtFor = separatorUtf8;
    }
    ReferenceDecimalReading r;
    std::smatch m;
    if (!std::regex_match(text, m, grammar)) return r;
    const std::string whole = m[2].str(), fraction = m[4].str(), exponentDigits = m[6].str();
    // A lone separator passes and reads as 0, while "+" and "e5" stop here.
    if (whole.empty() && !m[3].matched) return r;  // neither a digit nor the separator

    // Exponent digits: one more digit once the value has reached 500 spoils the text.
    int exponent = 0;
    for (const char c : exponentDigits) {
        // Tested before the digit is added, so 4999 is still accepted, but 5000 is not: its fourth
        // digit finds 500 already there. Leading zeros cost nothing.
        if (exponent >= 500) return r;
        exponent = exponent * 10 + (c - '0');
    }

    // With a comma as separator, ",5e" becomes "0.5e0". strtold takes its decimal point from the C
    // locale, so the dot relies on the process keeping the default "C" locale.
    const std::string normalised = m[1].str() + (whole.empty() ? "0" : whole) + "." + fraction +
                                   "e" + m[5].str() + std::to_string(exponent);
    const long double value = std::strtold(normalised.c_str(), nullptr);

    constexpr long double kLimit = 1.7e308L;
    constexpr long double kNear = 0x1p-60L;  // a few extended units either side of the limit
    const long double magnitude = std::fabs(value);
    // An overflow in strtold gives infinity, which also leaves here as unreadable.
    if (magnitude > kLimit * (1 + kNear)) return r;
    r.verdict = magnitude < kLimit * (1 - kNear) ? ReferenceDecimalReading::Verdict::Readable
                                                 : ReferenceDecimalReading::Verdict::EitherWay;
    r.value = value;

    const std::string digits = whole + fraction;
    const std::size_t first = digits.find_first_not_of('0');
    // Counts from the first to the last nonzero digit: 0012.500 gives the digits 0012500,
    // positions 2 to 4, so 3.
    const std::size_t significant =
        first == std::string::npos ? 0 : digits.find_last_not_of('0') - first + 1;
    r.exactPathOnly = significant <= 19 && (magnitude == 0 || (magnitude >= 1e-8L && magnitude <= 1e27L));
    return r;
}

bool HasShape(const std::string& text, ResultShape shape, std::string_view separatorUtf8) {
    thread_local std::string builtFor;
    thread_local std::regex oneDecimal, twoDecimals, scientific;
    static const std::regex stage("^[1-5]期$");
    if (builtFor.empty() || builtFor != separatorUtf8) {
        const std::string s = RegexLiteral(separatorUtf8);
        oneDecimal = std::regex("^-?[0-9]+" + s + "[0-9]$");
        twoDecimals = std::regex("^-?[0-9]+" + s + "[0-9]{2}$");
        // Up to 18 significant digits without trailing zeros; the exponent is at least 18.
        scientific = std::regex("^-?[1-9](" + s + "[0-9]{0,16}[1-9])?E[1-9][0-9]+$");
        builtFor = separatorUtf8;
    }
    switch (shape) {
    case ResultShape::OneDecimal: return std::regex_match(text, oneDecimal);
    case ResultShape::TwoDecimals: return std::regex_match(text, twoDecimals);
    // 1.5E20 fits, 1.50E20 does not because of its trailing zero.
    case ResultShape::Scientific: return std::regex_match(text, scientific);
    case ResultShape::Stage: return std::regex_match(text, stage);
    }
    return false;
}

}  // namespace tovalix::fuzz
