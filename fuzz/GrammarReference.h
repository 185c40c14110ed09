// Deliberately plain readings of the age and decimal grammars, and the shapes of a result text, to
// hold the engine against.
//
// Built from regular expressions and the C library's strtold, sharing nothing with the engine, so
// that a slip in either shows as a disagreement. Compiled without the fuzzer's coverage
// instrumentation, so that the fuzzer explores the engine rather than the regular expressions.
// std::regex recurses per character; callers keep texts to a few thousand bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalix::fuzz {

// The age as the grammar reads it, or nothing.
std::optional<std::int32_t> ReferenceInteger(const std::string& text);

struct ReferenceDecimalReading {
    enum class Verdict { Unreadable, Readable, EitherWay } verdict = Verdict::Unreadable;
    long double value = 0;      // correctly rounded to extended precision, sign included
    bool exactPathOnly = false; // few digits and a moderate magnitude: no last-bit freedom
};

// A measurement as the grammar reads it; separatorUtf8 is the decimal separator as UTF-8.
ReferenceDecimalReading ReferenceDecimal(const std::string& text, std::string_view separatorUtf8);

enum class ResultShape {
    OneDecimal,   // -?digits, separator, one digit
    TwoDecimals,  // -?digits, separator, two digits
    Scientific,   // from 10^18: a digit, optionally separator and more digits, E and the exponent
    Stage,        // 1期 to 5期
};
bool HasShape(const std::string& text, ResultShape shape, std::string_view separatorUtf8);

}  // namespace tovalix::fuzz
