// Fuzz target: the result texts of any double, with one and two decimals, against a text built
// from the C library's 18-significant-digit rendering.
//
// Input: eight bytes of a double's bit pattern, then optionally a byte choosing the decimal
// separator, then optionally nine bytes that place a decimal tie (digits ending in 5) near which
// the formatter's rounding is tried from both sides.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "NumberText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace tovalix;
using namespace tovalix::fuzz;

namespace {

// The expected text, from the digit string: 18 significant digits (ties to even, as printf
// rounds), then rounded at the last shown decimal with ties away from zero.
std::string ExpectedText(double value, int decimals, const std::string& separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    std::string digits(1, buf[0]);
    digits.append(buf + 2, 17);
    const int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
    const bool negative = std::signbit(value);

    if (value != 0 && exp10 >= 18) {
        std::string rest = digits.substr(1);
        rest.erase(rest.find_last_not_of('0') + 1);
        std::string text = negative ? "-" : "";
        text += digits[0];
        if (!rest.empty()) text.append(separator).append(rest);
        return text.append("E").append(std::to_string(exp10));
    }

    std::string whole, fraction;
    if (value == 0) {
        whole = "0";
    } else if (exp10 >= 0) {
        whole = digits.substr(0, static_cast<std::size_t>(exp10) + 1);
        fraction = digits.substr(static_cast<std::size_t>(exp10) + 1);
    } else {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
    }
    fraction.resize(std::max<std::size_t>(fraction.size(), static_cast<std::size_t>(decimals) + 1), '0');
    const bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = whole + fraction.substr(0, static_cast<std::size_t>(decimals));
    if (roundUp) {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    const std::size_t wholeLength = kept.size() - static_cast<std::size_t>(decimals);
    std::string shownWhole = kept.substr(0, wholeLength);
    shownWhole.erase(0, std::min(shownWhole.find_first_not_of('0'), shownWhole.size() - 1));
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    std::string text = negative && !zero ? "-" : "";
    return text.append(shownWhole).append(separator).append(kept, wholeLength);
}

void CheckText(double value, int decimals, char32_t separator) {
    const std::string sep = Utf8(separator);
    const std::string text = FormatFixed(value, decimals, separator);
    char shown[40];
    std::snprintf(shown, sizeof shown, "%a (%.17g)", value, value);
    const std::string where = std::string(shown) + " with " + std::to_string(decimals) +
                              " decimals gave \"" + Printable(text) + "\"";
    if (!std::isfinite(value)) return;  // no calculation stores one

    const std::string expected = ExpectedText(value, decimals, sep);
    FUZZ_CHECK(text == expected, where + ", expected \"" + Printable(expected) + "\"");

    // Independently of the digit string: the text read back lies within half a unit of its last
    // decimal of the value, give or take the 18-digit step.
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15) {
        const std::size_t at = text.size() - static_cast<std::size_t>(decimals) - sep.size();
        std::string plain = text.substr(0, at);
        plain.append(".").append(text, at + sep.size());
        const long double back = std::strtold(plain.c_str(), nullptr);
        const long double unit = decimals == 1 ? 0.1L : 0.01L;
        const long double step18 = magnitude == 0 ? 0 : std::pow(10.0L, std::floor(std::log10((long double)magnitude)) - 17);
        FUZZ_CHECK(std::fabs(back - value) <= unit / 2 + step18 + magnitude * 0x1p-60L, where);
        if (back == 0) FUZZ_CHECK(text[0] != '-', where);
    }
}

void CheckBoth(double value, char32_t separator) {
    CheckText(value, 1, separator);
    CheckText(value, 2, separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return -1;
    double value;
    std::memcpy(&value, data, sizeof value);
    const char32_t separator = size > 8 ? SeparatorFromByte(data[8]) : U'.';
    CheckBoth(value, separator);

    if (size >= 18) {
        // digits·5 × 10^-(places): a tie for the rounding at `places` - 1 decimals.
        std::uint64_t digits;
        std::memcpy(&digits, data + 9, sizeof digits);
        const int places = data[17] % 20 + 1;
        const std::string decimal = std::to_string(digits % 100000000000000000ULL) + "5e-" + std::to_string(places);
        const double tie = std::strtod(decimal.c_str(), nullptr);
        for (const double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, INFINITY), -tie})
            CheckBoth(v, separator);
    }
    return 0;
}
