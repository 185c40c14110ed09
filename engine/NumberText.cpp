// Trimming, integer and decimal reading, and the fixed-point result texts.
#include "NumberText.h"

#include "Arithmetic.h"

#include <array>
#include <cassert>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tovalix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 5^24 < 2^56: with a 53-bit significand the product stays below 2^109.
constexpr int kMaxPow5 = 24;
constexpr std::array<std::uint64_t, kMaxPow5 + 1> kPow5 = [] {
    std::array<std::uint64_t, kMaxPow5 + 1> p{};
    std::uint64_t v = 1;
    for (auto& x : p) { x = v; v *= 5; }
    return p;
}();

constexpr std::array<std::uint64_t, 20> kPow10U = [] {
    std::array<std::uint64_t, 20> p{};
    std::uint64_t v = 1;
    for (auto& x : p) { x = v; v *= 10; }
    return p;
}();

}  // namespace

std::string_view TrimText(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

ReadResult<std::int32_t> ReadInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view body = text.substr(i);
    if (body.empty()) return {};

    std::size_t digitsAt = 0;
    if (body[0] == '$' || body[0] == 'x' || body[0] == 'X') digitsAt = 1;
    else if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) digitsAt = 2;

    if (digitsAt != 0) {
        const std::string_view digits = body.substr(digitsAt);
        if (digits.empty()) return {};
        std::uint32_t pattern = 0;
        int significant = 0;
        for (char c : digits) {
            const int v = HexValue(c);
            if (v < 0) return {};
            if (significant > 0 || v != 0) {
                if (++significant > 8) return {};
            }
            pattern = (pattern << 4) | static_cast<std::uint32_t>(v);
        }
        // Two's-complement pattern, negated with wrap-around: -$80000000 stays -2147483648.
        if (negative) pattern = 0u - pattern;
        return {static_cast<std::int32_t>(pattern), true};
    }

    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // |INT32_MIN|
    for (char c : body) {
        if (!IsDigit(c)) return {};
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit) return {};
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return {};
    return {static_cast<std::int32_t>(value), true};
}

namespace {

// A decimal text taken apart: value = ± mantissa × 10^power, from at most 19 significant digits
// (later ones are dropped: they cannot move the double the text is read as by more than its last
// bit). Scanning only; no arithmetic.
struct ScannedDecimal {
    bool ok = false;
    bool negative = false;
    std::uint64_t mantissa = 0;  // 0 for a zero
    std::int64_t power = 0;
    std::int64_t magnitude = 0;  // floor(log10(value)) for a non-zero value
};

ScannedDecimal ScanDecimal(std::string_view text, std::string_view separator) {
    ScannedDecimal r;
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) r.negative = text[i++] == '-';

    int kept = 0;            // significant digits in the mantissa, at most 19
    std::int64_t scale = 0;  // value = mantissa × 10^scale before the exponent
    bool anyDigitOrSeparator = false;
    bool afterSeparator = false;
    auto takeDigit = [&](char c) {
        const int d = c - '0';
        if (kept == 0 && d == 0) {  // a leading zero
            if (afterSeparator) --scale;
            return;
        }
        if (kept < 19) {
            r.mantissa = r.mantissa * 10 + static_cast<std::uint64_t>(d);
            ++kept;
            if (afterSeparator) --scale;
        } else if (!afterSeparator) {
            ++scale;
        }
    };

    while (i < n && IsDigit(text[i])) { takeDigit(text[i++]); anyDigitOrSeparator = true; }
    // At most four bytes to compare: a loop, not a library call.
    const auto separatorAt = [&](std::size_t at) {
        if (separator.empty() || n - at < separator.size()) return false;
        for (std::size_t k = 0; k < separator.size(); ++k)
            if (text[at + k] != separator[k]) return false;
        return true;
    };
    if (separatorAt(i)) {
        i += separator.size();
        anyDigitOrSeparator = true;
        afterSeparator = true;
        while (i < n && IsDigit(text[i])) takeDigit(text[i++]);
    }
    if (!anyDigitOrSeparator) return r;

    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
        while (i < n && IsDigit(text[i])) {
            if (exponent >= 500) return r;
            exponent = exponent * 10 + (text[i++] - '0');
        }
        if (exponentNegative) exponent = -exponent;
    }
    if (i != n) return r;
    r.ok = true;
    r.power = scale + exponent;
    r.magnitude = r.power + kept - 1;
    return r;
}

}  // namespace

ReadResult<double> ReadDecimal(std::string_view text, char32_t decimalSeparator) {
    return ReadDecimal(text, Utf8Char(decimalSeparator));
}

ReadResult<double> ReadDecimal(std::string_view text, const Utf8Char& separator) {
    const ScannedDecimal scanned = ScanDecimal(text, separator.View());
    if (!scanned.ok) return {};
    const double zero = scanned.negative ? -0.0 : 0.0;
    if (scanned.mantissa == 0) return {zero, true};
    if (scanned.magnitude > 308) return {};             // 10^309 and beyond: far above 1.7e308
    if (scanned.magnitude < -325) return {zero, true};  // below half the smallest subnormal double

    // Scaling at extended precision, then the range test before rounding to a double, under the
    // unit's setting whatever the caller's thread had; the limit is set up under it too.
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    static const arith::Extended kLimit = arith::FromDecimal(17, 307);  // 1.7e308
    const arith::Extended value =
        arith::FromDecimal(scanned.mantissa, static_cast<int>(scanned.power));
    if (arith::Less(kLimit, value)) return {};
    const double rounded = arith::StoreInRange(value);  // at most 1.7e308
    return {scanned.negative ? -rounded : rounded, true};
}

namespace {

std::uint64_t BitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// v / 10^k for 1 <= k <= 18. Constant divisors become multiplications: a hardware division would
// cost more than the rest of the formatting together.
std::uint64_t DividePow10(std::uint64_t v, int k) {
    switch (k) {
    case 1: return v / 10u;
    case 2: return v / 100u;
    case 3: return v / 1000u;
    case 4: return v / 10000u;
    case 5: return v / 100000u;
    case 6: return v / 1000000u;
    case 7: return v / 10000000u;
    case 8: return v / 100000000u;
    case 9: return v / 1000000000u;
    case 10: return v / 10000000000u;
    case 11: return v / 100000000000u;
    case 12: return v / 1000000000000u;
    case 13: return v / 10000000000000u;
    case 14: return v / 100000000000000u;
    case 15: return v / 1000000000000000u;
    case 16: return v / 10000000000000000u;
    case 17: return v / 100000000000000000u;
    default: return v / 1000000000000000000u;
    }
}

// The decimal digits of |value| rounded to 18 significant digits, ties to even:
// |value| ≈ digits × 10^(exp10 - 17), with 10^17 <= digits < 10^18.
struct Digits18 {
    std::uint64_t digits;
    int exp10;
};

// |x| = m × 2^e. For 1e-3 <= |x| < 1e18 the scaled value m × 5^s × 2^(e+s) fits 128 bits.
bool Digits18Fast(double x, Digits18& out) {
    const std::uint64_t bits = BitsOf(x);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e;
    if (biased == 0) { e = -1074; } else { m |= std::uint64_t{1} << 52; e = biased - 1075; }

    // floor(log10(2) × binary exponent) is within one of the decimal exponent; the loop adjusts.
    const int binaryExp = e + 63 - std::countl_zero(m);
    int exp10 = (binaryExp * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int s = 17 - exp10;
        if (s < 0 || s > kMaxPow5) return false;
        const unsigned __int128 scaled =
            static_cast<unsigned __int128>(m) * kPow5[static_cast<std::size_t>(s)];
        const int shift = e + s;
        std::uint64_t rounded;
        if (shift >= 0) {
            if (shift > 40) return false;
            const unsigned __int128 shifted = scaled << shift;
            if (shifted >> 64) return false;
            rounded = static_cast<std::uint64_t>(shifted);
        } else {
            const int right = -shift;
            if (right >= 127) return false;
            const unsigned __int128 q = scaled >> right;
            const unsigned __int128 rem = scaled - (q << right);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (right - 1);
            unsigned __int128 r = q;
            if (rem > half || (rem == half && (q & 1))) ++r;
            if (r >> 64) return false;
            rounded = static_cast<std::uint64_t>(r);
        }
        if (rounded >= kPow10U[18]) {
            if (rounded == kPow10U[18]) { out = {kPow10U[17], exp10 + 1}; return true; }
            ++exp10;
        } else if (rounded < kPow10U[17]) {
            --exp10;
        } else {
            out = {rounded, exp10};
            return true;
        }
    }
    return false;
}

// Any finite non-zero double, through the C library's exact formatting ("%.17e" rounds the exact
// value to 18 significant digits, ties to even). The locale may change the decimal point, so
// only the digits and the exponent are taken from the text.
Digits18 Digits18Exact(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(x));
    std::uint64_t digits = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (IsDigit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
    const bool negativeExponent = *p == '-';
    int exp10 = 0;
    for (++p; IsDigit(*p); ++p) exp10 = exp10 * 10 + (*p - '0');
    return {digits, negativeExponent ? -exp10 : exp10};
}

// One or two decimals for 1e-3 <= |value| < 1e15, rounding the exact value half away from zero,
// where that equals the two-step rounding. value = m × 2^e; value × 10^decimals is a multiple of
// 2^e, and so is any tie (k + 1/2) that it does not sit on exactly: in value's terms the two lie
// a whole number of units 2^e / 10^decimals apart (|rest - half| below). The 18-digit step moves
// the value by at most half a unit of its 18th digit, below 5e-18 × 2^53 × 2^e = 0.045 × 2^e,
// and a value on a tie has few enough digits to stay there. One decimal: a unit is 2^e / 10,
// more than that, so this route always decides. Two decimals (the body surface areas): a unit is
// 2^e / 100, so it decides on a tie and from 5 units away; nearer, it returns false and the
// general route decides.
bool DecimalsDirect(double value, int decimals, const Utf8Char& separator, ResultText& out) {
    const std::uint64_t bits = BitsOf(value);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const std::uint64_t scaled = m * (decimals == 1 ? 10u : 100u);  // below 2^60
    std::uint64_t q;
    if (e >= 0) {
        q = scaled << e;  // |value| < 1e15 keeps this below 2^57
    } else {
        const int shift = -e;  // at most 62 for |value| >= 1e-3
        q = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (decimals == 2 && rest != half && (rest > half ? rest - half : half - rest) < 5)
            return false;
        if (rest >= half) ++q;
    }
    const bool shownZero = q == 0;
    // Written backwards from the end of the buffer.
    char* end = out.bytes + sizeof out.bytes;
    char* p = end;
    for (int k = 0; k < decimals; ++k) {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    for (int k = separator.size - 1; k >= 0; --k) *--p = separator.bytes[k];
    std::uint64_t whole = q;
    do { *--p = static_cast<char>('0' + whole % 10); whole /= 10; } while (whole != 0);
    if (std::signbit(value) && !shownZero) *--p = '-';
    out.begin = static_cast<std::uint8_t>(p - out.bytes);
    out.end = static_cast<std::uint8_t>(sizeof out.bytes);
    return true;
}

void Append(ResultText& out, std::string_view text) {
    std::memcpy(out.bytes + out.end, text.data(), text.size());
    out.end = static_cast<std::uint8_t>(out.end + text.size());
}

void Scientific(bool negative, Digits18 d, const Utf8Char& separator, ResultText& out) {
    std::uint64_t digits = d.digits;
    int count = 18;
    while (digits % 10 == 0) { digits /= 10; --count; }
    if (negative) Append(out, "-");
    char buf[24] = {};  // zeroed: aarch64 GCC sees a path where to_chars writes nothing
    const auto r = std::to_chars(buf, buf + sizeof buf, digits);
    Append(out, {buf, 1});
    if (count > 1) {
        Append(out, separator.View());
        Append(out, {buf + 1, static_cast<std::size_t>(r.ptr - (buf + 1))});
    }
    Append(out, "E");
    const auto e = std::to_chars(buf, buf + sizeof buf, d.exp10);
    Append(out, {buf, static_cast<std::size_t>(e.ptr - buf)});
}

}  // namespace

ResultText FormatFixedText(double value, int decimals, const Utf8Char& separator) noexcept {
    assert((decimals == 1 || decimals == 2) && "FormatFixed prints one or two decimals");
    assert(std::isfinite(value) && "results are finite: storing anything else faults first");
    ResultText out;
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);

    if (!std::isfinite(value)) {
        Append(out, negative ? "-INF" : (std::isnan(value) ? "NAN" : "INF"));
        return out;
    }
    if (magnitude < 1e-3) {  // 0, -0 and values that round to zero at two decimals
        Append(out, "0");
        Append(out, separator.View());
        Append(out, std::string_view("00", static_cast<std::size_t>(decimals)));
        return out;
    }

    if (magnitude < 1e15 && DecimalsDirect(value, decimals, separator, out)) return out;

    Digits18 d;
    if (!(magnitude < 1e18 && Digits18Fast(value, d))) d = Digits18Exact(value);
    if (d.exp10 >= 18) {
        Scientific(negative, d, separator, out);
        return out;
    }

    // value ≈ digits × 10^(exp10-17); keep the digits down to 10^-decimals, ties away from zero.
    // `shown` is then the text's digits without the separator.
    char shown[48];
    char* end = shown + sizeof shown;
    char* begin = end;
    auto prepend = [&](std::uint64_t v) {
        do { *--begin = static_cast<char>('0' + v % 10); v /= 10; } while (v != 0);
    };
    const int drop = 17 - d.exp10 - decimals;
    if (drop <= 0) {
        for (int k = 0; k < -drop; ++k) *--begin = '0';
        prepend(d.digits);
    } else if (drop <= 18) {
        const std::uint64_t unit = kPow10U[static_cast<std::size_t>(drop)];
        const std::uint64_t kept = DividePow10(d.digits, drop);
        prepend(kept + (d.digits - kept * unit >= unit / 2 ? 1 : 0));
    } else {
        *--begin = '0';
    }
    const bool zero = end - begin == 1 && *begin == '0';
    while (end - begin < decimals + 1) *--begin = '0';

    // Sign, integer digits, separator, decimals.
    const auto count = [](const char* from, const char* to) {
        return static_cast<std::size_t>(to - from);
    };
    if (negative && !zero) Append(out, "-");
    Append(out, {begin, count(begin, end - decimals)});
    Append(out, separator.View());
    Append(out, {end - decimals, count(end - decimals, end)});
    return out;
}

std::string FormatFixed(double value, int decimals, char32_t decimalSeparator) {
    return std::string(FormatFixedText(value, decimals, Utf8Char(decimalSeparator)).View());
}

std::string_view StageText(std::int32_t stage) {
    static constexpr std::string_view kStages[] = {"1期", "2期", "3期", "4期", "5期"};
    return stage >= 1 && stage <= 5 ? kStages[stage - 1] : std::string_view();
}

char32_t DecimalSeparatorFromSetting(std::string_view setting) {
    // Exactly one well-formed UTF-8 character, else ".".
    const Utf8Decoded first = DecodeUtf8(setting);
    return first.length != 0 && first.length == setting.size() ? first.ch : U'.';
}

}  // namespace tovalix
