// Trimming, integer and decimal reading, and the fixed-point result texts.
#include "NumberText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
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

// Powers of ten that are exact in the 64-bit significand: 10^27 = 2^27 × 5^27 and 5^27 < 2^64.
constexpr int kMaxExactPow10 = 27;
constexpr std::array<long double, kMaxExactPow10 + 1> kPow10L = [] {
    std::array<long double, kMaxExactPow10 + 1> p{};
    long double v = 1;
    for (auto& x : p) { x = v; v *= 10; }
    return p;
}();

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

// 1.7e308 as the extended-precision literal; values beyond it are unreadable.
constexpr long double kDecimalLimit = 1.7e308L;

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

ReadResult<double> ReadDecimal(std::string_view text, char32_t decimalSeparatorChar) {
    const Utf8Char separatorBytes(decimalSeparatorChar);
    const std::string_view separator = separatorBytes.View();
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // Significant digits (leading zeros skipped) and the power of ten of the last one.
    std::uint64_t mantissa = 0;
    int kept = 0;              // digits in `mantissa`, at most 19
    bool droppedNonZero = false;  // a non-zero digit beyond the 19 kept ones
    std::int64_t scale = 0;    // value = mantissa × 10^scale (before the exponent)
    std::size_t firstSignificant = std::string_view::npos;
    bool anyDigitOrSeparator = false;
    bool afterSeparator = false;

    auto takeDigit = [&](std::size_t at) {
        const int d = text[at] - '0';
        if (kept == 0 && d == 0) {
            if (afterSeparator) --scale;
            return;
        }
        if (firstSignificant == std::string_view::npos) firstSignificant = at;
        if (kept < 19) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(d);
            ++kept;
            if (afterSeparator) --scale;
        } else {
            if (d != 0) droppedNonZero = true;
            if (!afterSeparator) ++scale;
        }
    };

    while (i < n && IsDigit(text[i])) { takeDigit(i++); anyDigitOrSeparator = true; }
    if (!separator.empty() && text.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        anyDigitOrSeparator = true;
        afterSeparator = true;
        while (i < n && IsDigit(text[i])) takeDigit(i++);
    }
    if (!anyDigitOrSeparator) return {};
    const std::size_t mantissaEnd = i;

    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
        while (i < n && IsDigit(text[i])) {
            if (exponent >= 500) return {};
            exponent = exponent * 10 + (text[i++] - '0');
        }
        if (exponentNegative) exponent = -exponent;
    }
    if (i != n) return {};

    const double zero = negative ? -0.0 : 0.0;
    if (kept == 0) return {zero, true};

    const std::int64_t power = scale + exponent;  // value = mantissa × 10^power
    const std::int64_t magnitudeExp = power + kept - 1;  // floor(log10(value))
    if (magnitudeExp > 309) return {};                    // far beyond 1.7e308
    if (magnitudeExp < -4960) return {zero, true};       // below the smallest subnormal

    long double value;
    if (!droppedNonZero && power >= -kMaxExactPow10 && power <= kMaxExactPow10) {
        // Both operands exact: one correctly rounded extended operation.
        const long double m = static_cast<long double>(mantissa);
        value = power >= 0 ? m * kPow10L[static_cast<std::size_t>(power)]
                           : m / kPow10L[static_cast<std::size_t>(-power)];
    } else {
        // Long or far-scaled texts: let the library round the full digit string once. The
        // digits beyond the kept ones shift the power of ten by their count.
        std::string normalized;
        normalized.reserve(mantissaEnd - firstSignificant + 24);
        for (std::size_t j = firstSignificant; j < mantissaEnd; ++j)
            if (IsDigit(text[j])) normalized += text[j];  // skips the separator's bytes
        normalized += 'e';
        normalized += std::to_string(power - (static_cast<std::int64_t>(normalized.size() - 1) - kept));
        const auto parsed =
            std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
        if (parsed.ec == std::errc::result_out_of_range) {
            if (magnitudeExp > 0) return {};
            value = 0;
        } else if (parsed.ec != std::errc{}) {
            return {};
        }
    }
    if (value > kDecimalLimit) return {};
    const double rounded = static_cast<double>(value);
    return {negative ? -rounded : rounded, true};
}

namespace {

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
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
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

// Any finite non-zero double, through the library's exact shortest-free formatting.
Digits18 Digits18Exact(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
    // buf: "d.ddddddddddddddddde±XX"
    std::uint64_t digits = static_cast<std::uint64_t>(buf[0] - '0');
    const char* p = buf + 2;
    for (; *p != 'e'; ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    int exp10 = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exp10);
    return {digits, exp10};
}

// One decimal for 1e-3 <= |value| < 1e15, rounding the exact value half away from zero. Here that
// equals the two-step rounding: value = m × 2^e lies at least 2^e / 20 from any tie k + 0.05 it
// does not sit on, and 2^e / 20 > 5.5e-18 × |value|, more than half a unit of the 18th digit, so
// the 18-digit step can neither reach nor cross a tie.
std::string OneDecimalDirect(double value, const Utf8Char& separator) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const std::uint64_t tenths = m * 10;  // below 2^57
    std::uint64_t q;
    if (e >= 0) {
        q = tenths << e;  // |value| < 1e15 keeps this below 2^54
    } else {
        const int shift = -e;  // at most 62 for |value| >= 1e-3
        q = tenths >> shift;
        const std::uint64_t rest = tenths & ((std::uint64_t{1} << shift) - 1);
        if (rest >= (std::uint64_t{1} << (shift - 1))) ++q;
    }
    char out[32];
    char* end = out + sizeof out;
    char* p = end;
    *--p = static_cast<char>('0' + q % 10);
    for (int k = separator.size - 1; k >= 0; --k) *--p = separator.bytes[k];
    std::uint64_t whole = q / 10;
    do { *--p = static_cast<char>('0' + whole % 10); whole /= 10; } while (whole != 0);
    if (std::signbit(value) && q != 0) *--p = '-';
    return std::string(p, end);
}

std::string Scientific(bool negative, Digits18 d, const Utf8Char& separator) {
    std::uint64_t digits = d.digits;
    int count = 18;
    while (digits % 10 == 0) { digits /= 10; --count; }
    std::string text = negative ? "-" : "";
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, digits);
    text += buf[0];
    if (count > 1) {
        text += separator.View();
        text.append(buf + 1, r.ptr);
    }
    text += 'E';
    text += std::to_string(d.exp10);
    return text;
}

}  // namespace

std::string FormatFixed(double value, int decimals, char32_t decimalSeparator) {
    const Utf8Char separator(decimalSeparator);
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);

    if (!std::isfinite(value)) return negative ? "-INF" : (std::isnan(value) ? "NAN" : "INF");
    if (magnitude < 1e-3) {  // 0, -0 and values that round to zero at two decimals
        std::string text = "0";
        text += separator.View();
        text.append(static_cast<std::size_t>(decimals), '0');
        return text;
    }

    if (decimals == 1 && magnitude < 1e15) return OneDecimalDirect(value, separator);

    Digits18 d;
    if (!(magnitude < 1e18 && Digits18Fast(value, d))) d = Digits18Exact(value);
    if (d.exp10 >= 18) return Scientific(negative, d, separator);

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

    // One allocation-free assembly: sign, integer digits, separator, decimals.
    char out[64];
    char* o = out;
    if (negative && !zero) *o++ = '-';
    for (const char* p = begin; p != end - decimals; ++p) *o++ = *p;
    for (int k = 0; k < separator.size; ++k) *o++ = separator.bytes[k];
    for (const char* p = end - decimals; p != end; ++p) *o++ = *p;
    return std::string(out, o);
}

std::string FormatStage(std::int32_t stage) {
    static const std::string kStages[] = {"1期", "2期", "3期", "4期", "5期"};
    if (stage >= 1 && stage <= 5) return kStages[stage - 1];
    return std::to_string(stage) + "期";
}

Utf8Char::Utf8Char(char32_t ch) {
    auto put = [this](unsigned v) { bytes[size++] = static_cast<char>(v); };
    if (ch < 0x80) {
        put(ch);
    } else if (ch < 0x800) {
        put(0xC0 | (ch >> 6));
        put(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        put(0xE0 | (ch >> 12));
        put(0x80 | ((ch >> 6) & 0x3F));
        put(0x80 | (ch & 0x3F));
    } else {
        put(0xF0 | (ch >> 18));
        put(0x80 | ((ch >> 12) & 0x3F));
        put(0x80 | ((ch >> 6) & 0x3F));
        put(0x80 | (ch & 0x3F));
    }
}

std::string Utf8(char32_t ch) { return std::string(Utf8Char(ch).View()); }

Utf8Decoded DecodeUtf8(std::string_view text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length;
    char32_t ch;
    if (lead < 0x80) { length = 1; ch = lead; }
    else if ((lead & 0xE0) == 0xC0) { length = 2; ch = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; ch = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; ch = lead & 0x07; }
    else return {};
    if (text.size() < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80) return {};
        ch = (ch << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < kMinForLength[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
    return {ch, length};
}

char32_t DecimalSeparatorFromSetting(std::string_view setting) {
    // Exactly one well-formed UTF-8 character, else ".".
    const Utf8Decoded first = DecodeUtf8(setting);
    return first.length != 0 && first.length == setting.size() ? first.ch : U'.';
}

}  // namespace tovalix
