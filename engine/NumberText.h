// Reading typed texts as numbers and writing results as texts.
//
// Readers are free functions that neither throw nor allocate and return the value with whether
// the text was read. Texts are UTF-8 (Utf8.h); the decimal separator is one Unicode character.
//
// Result texts, with "." as the separator (FormatFixed):
//   FormatFixed(72.25, 1)   -> "72.3"    ties at the shown decimal go away from zero
//   FormatFixed(-72.25, 1)  -> "-72.3"
//   FormatFixed(72.35, 1)   -> "72.3"    the double nearest 72.35 lies below it
//   FormatFixed(1.005, 2)   -> "1.00"    likewise
//   FormatFixed(1.625, 2)   -> "1.63"
//   FormatFixed(89.95, 1)   -> "90.0"
//   FormatFixed(-0.04, 1)   -> "0.0"     no minus sign on a text that shows zero
//   FormatFixed(1e18, 1)    -> "1E18"    from 10^18 up: up to 18 significant digits, scientific
//   FormatFixed(-2.5e20, 2) -> "-2.5E20"
// The exact value of the double is first rounded to 18 significant digits (ties to even), and
// that digit string is then rounded at the last shown decimal (ties away from zero).
//
// What FormatFixed refuses or cannot print (preconditions, asserted in debug builds):
//   FormatFixed(x, 0), FormatFixed(x, 3)  decimals other than 1 and 2: not supported
//   FormatFixed(INFINITY, 1)  -> "INF"    non-finite values are never results (storing one
//   FormatFixed(-INFINITY, 1) -> "-INF"   faults first); release builds print these markers
//   FormatFixed(NAN, 1)       -> "NAN"    rather than a number
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Utf8.h"

namespace tovalix {

template <typename T>
struct ReadResult {
    T value{};
    bool ok = false;
};

// Removes every character U+0000..U+0020 from both ends; other blanks (U+00A0, U+3000) stay.
std::string_view TrimText(std::string_view text);

// A 32-bit integer: optional sign, then decimal digits in range, or a hexadecimal pattern after
// "$", "x", "X", "0x" or "0X" (at most 8 digits after leading zeros, negated by "-").
// The text is expected trimmed; blanks make it unreadable.
ReadResult<std::int32_t> ReadInteger(std::string_view text);

// A decimal number: optional sign, digits with an optional decimal separator, optional exponent
// ("E"/"e", optional sign, digits; none means 0; a digit after the exponent reached 500 makes the
// text unreadable). The first 19 significant digits are scaled by their power of ten at extended
// precision (one rounding within 10^±27, one more per further 10^27), and the value must lie
// within ±1.7e308 before it is rounded to a double. A "-" on zero gives -0. The text is expected
// trimmed.
ReadResult<double> ReadDecimal(std::string_view text, char32_t decimalSeparator);
// The same with the separator already encoded, for a caller reading several numbers.
ReadResult<double> ReadDecimal(std::string_view text, const Utf8Char& decimalSeparator);

// The fixed-point result text with `decimals` (1 or 2) decimals; see the examples above.
std::string FormatFixed(double value, int decimals, char32_t decimalSeparator);

// The same text in a buffer of its own, for a caller that copies it anyway (a result box): no
// string is built and dropped on the way. It never throws.
struct ResultText {
    char bytes[48];  // the longest text, "-1.23456789012345678E308" with a 4-byte separator, fits
    std::uint8_t begin = 0, end = 0;  // the text is bytes[begin, end)
    std::string_view View() const { return {bytes + begin, static_cast<std::size_t>(end - begin)}; }
};
ResultText FormatFixedText(double value, int decimals, const Utf8Char& decimalSeparator) noexcept;

// A stage 1..5 (every stage Calc_Byouki gives) as the user reads it: "2期"; empty for any other
// value.
std::string_view StageText(std::int32_t stage);

// The separator from a locale setting (UTF-8): its only character, or "." when the setting is
// empty, unreadable or longer than one character.
char32_t DecimalSeparatorFromSetting(std::string_view setting);

}  // namespace tovalix
