// Result texts: fixed-point with the two-step rounding, the minus rule, scientific form, stages.
#include "NumberText.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace tovalix {
namespace {

// The literal is rounded to the nearest double before formatting, so text belongs to that stored
// double and not to the decimals typed in the case.
struct FormatCase {
    double value;
    int decimals;
    const char* text;
};

class FormatFixedTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixedTest, WritesTheExpectedText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.decimals, U'.'), c.text) << c.value;
}

// 72.25 and 1.625 are exact in binary and so are true ties, which go away from zero. 0.95 and
// 9.995 are stored slightly low and round down, and 123456789012345678 is stored as
// 123456789012345680.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    testing::Values(
        FormatCase{72.25, 1, "72.3"}, FormatCase{-72.25, 1, "-72.3"},
        FormatCase{72.35, 1, "72.3"},  // the double lies below 72.35
        FormatCase{1.625, 2, "1.63"}, FormatCase{1.005, 2, "1.00"}, FormatCase{89.95, 1, "90.0"},
        FormatCase{59.96, 1, "60.0"}, FormatCase{0.5, 1, "0.5"}, FormatCase{0.05, 1, "0.1"},
        FormatCase{0.04, 1, "0.0"}, FormatCase{-0.04, 1, "0.0"}, FormatCase{-0.05, 1, "-0.1"},
        FormatCase{-0.0, 1, "0.0"}, FormatCase{0.0, 2, "0.00"}, FormatCase{-0.004, 2, "0.00"},
        FormatCase{-0.005, 2, "-0.01"}, FormatCase{1e-300, 1, "0.0"}, FormatCase{4.9e-324, 2, "0.00"},
        FormatCase{-8, 1, "-8.0"}, FormatCase{66.66666666666667, 1, "66.7"}, FormatCase{100, 2, "100.00"},
        FormatCase{0.95, 1, "0.9"}, FormatCase{9.995, 2, "9.99"}, FormatCase{999.995, 2, "1000.00"},
        FormatCase{1e17, 1, "100000000000000000.0"},
        FormatCase{999999999999999872.0, 1, "999999999999999872.0"},
        FormatCase{123456789012345678.0, 2, "123456789012345680.00"},
        // scientific from 10^18 up
        FormatCase{1e18, 1, "1E18"}, FormatCase{2.5e18, 1, "2.5E18"}, FormatCase{-2.5e20, 2, "-2.5E20"},
        FormatCase{1.7e308, 1, "1.69999999999999994E308"}, FormatCase{1e100, 1, "1.00000000000000002E100"},
        FormatCase{1152921504606846976.0, 1, "1.15292150460684698E18"}),
    [](const testing::TestParamInfo<FormatCase>& info) {  // e.g. 72Point25_1dp_gives_72Point3
        // GoogleTest wants unique names made of letters, digits and underscores, so the number and
        // the text are spelled out before they go into the name.
        const FormatCase& c = info.param;
        return testnames::SpellNumber(c.value) + "_" + std::to_string(c.decimals) + "dp_gives_" +
               testnames::Spell(c.text, std::string::npos);
    });

TEST(FormatFixed, UsesTheGivenSeparator) {
    EXPECT_EQ(FormatFixed(72.25, 1, U','), "72,3");
    EXPECT_EQ(FormatFixed(-2.5e20, 1, U','), "-2,5E20");
    EXPECT_EQ(FormatFixed(1.75, 2, U'\u066b'), "1\u066b75");
}

TEST(StageText, DigitThenKiForTheFiveStagesOnly) {
    // Stages 1 and 5 are the ends of the range; 0 and 6, just outside it, must give an empty text.
    EXPECT_EQ(StageText(1), "1期");
    EXPECT_EQ(StageText(5), "5期");
    EXPECT_EQ(StageText(0), "");
    EXPECT_EQ(StageText(6), "");
}

// The slow reference: the exact decimal expansion from the C library, rounded as text.
std::string Reference(double value, int decimals) {
    // The largest double has 309 digits before the point; with the point, 1100 decimals and the
    // terminator that makes 1411 characters. The smallest subnormal, 2^-1074, ends at decimal
    // 1074, so 1100 decimals cut nothing off.
    char exact[1600];
    std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));  // exact for every double
    std::string digits;
    int pointAt = -1;
    for (const char* p = exact; *p; ++p) {
        if (*p == '.') pointAt = static_cast<int>(digits.size());
        else digits += *p;
    }
    // digits × 10^-(digits.size() - pointAt); drop leading zeros, tracking the point.
    std::size_t first = digits.find_first_not_of('0');
    // Zero has no nonzero digit, so sig becomes empty here and is filled in after step 1.
    if (first == std::string::npos) first = digits.size();
    // The value equals 0.sig × 10^intDigits: 72.25 gives 2, and 0.05 (digits 005..., point after
    // the first) gives 1 - 2 = -1.
    int intDigits = pointAt - static_cast<int>(first);  // digits before the point, may be <= 0
    std::string sig = digits.substr(first);
    // Step 1: 18 significant digits, ties to even.
    if (sig.size() > 18) {
        // Digit 19 decides. A 5 counts as above half if anything nonzero follows it, and as a tie
        // only if nothing does.
        const bool above = sig[18] > '5' || (sig[18] == '5' && sig.find_first_not_of('0', 19) != std::string::npos);
        const bool tie = sig[18] == '5' && !above;
        sig.resize(18);
        if (above || (tie && (sig[17] - '0') % 2 == 1)) {
            int k = 17;
            while (k >= 0 && sig[k] == '9') sig[k--] = '0';
            // Eighteen nines rounded up become 1 and seventeen zeros; the point moves one place
            // right to match.
            if (k < 0) { sig.insert(sig.begin(), '1'); sig.pop_back(); ++intDigits; }
            else ++sig[k];
        }
    }
    if (sig.empty()) {
        sig.push_back('0');  // sig = "0" sets off a false -Wrestrict in GCC 12
        intDigits = 1;
    }
    // signbit also sees the sign of -0.0, which a comparison with zero would miss; the minus is
    // dropped later if the shown digits are all zero.
    const bool negative = std::signbit(value);
    // Tested after step 1, so a carry there can move a value into scientific form. This form
    // ignores decimals: -2.5e20 with two decimals stays -2.5E20.
    if (intDigits > 18) {
        std::string m = sig;
        while (m.size() > 1 && m.back() == '0') m.pop_back();
        std::string t = negative ? "-" : "";
        t += m[0];
        // Appended piece by piece: "." + m.substr(1) sets off a false -Wrestrict in GCC 12.
        if (m.size() > 1) t.append(1, '.').append(m, 1);
        return t + "E" + std::to_string(intDigits - 1);
    }
    // Step 2: at the shown decimal, ties away from zero, on the digit string.
    std::string fixed;  // all digits from 10^(intDigits-1) down to 10^-decimals
    // Zeros are put in front so that fixed starts at the tenths: 0.05 has intDigits -1 and becomes
    // "05...".
    if (intDigits <= 0) fixed = std::string(static_cast<std::size_t>(-intDigits), '0') + sig;
    else fixed = sig;
    // keep counts the digits shown and is also the index of the first one dropped, which is why
    // the padding below goes to keep + 1.
    const std::size_t keep = static_cast<std::size_t>(std::max(intDigits, 0) + decimals);
    const std::size_t intCount = static_cast<std::size_t>(std::max(intDigits, 0));
    while (fixed.size() < keep + 1) fixed += '0';
    const bool up = fixed[keep] >= '5';
    fixed.resize(keep);
    // The extra leading zero takes the carry and stops the loop below: 999.995 with two decimals
    // goes from "099999" to "100000", giving 1000.00.
    fixed.insert(fixed.begin(), '0');
    if (up) {
        std::size_t k = fixed.size() - 1;
        while (fixed[k] == '9') fixed[k--] = '0';
        ++fixed[k];
    }
    std::string intPart = fixed.substr(0, intCount + 1);
    const std::string frac = fixed.substr(intCount + 1);
    // Strips leading zeros but leaves at least one digit, since an all-zero part finds npos and
    // erases only size - 1 characters.
    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size() - 1));
    // Judged on the rounded digits, so -0.04 with one decimal loses its minus while -0.05 becomes
    // -0.1.
    const bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + intPart + "." + frac;
}

// A longer sweep: TOVALIX_LONG_SWEEP=<factor> in the environment.
int SweepFactor() {
    const char* factor = std::getenv("TOVALIX_LONG_SWEEP");
    // atoi gives 0 for text that is not a number, and the lower bound of 1 then keeps the normal
    // sweep from shrinking to nothing.
    return factor ? std::max(1, std::atoi(factor)) : 1;
}

TEST(FormatFixed, MatchesTheExactReferenceOnRandomDoubles) {
    std::mt19937_64 rng(20261215);
    // Drawing the exponent evenly spreads the values from 10^-4, which shows as zero, to 10^20,
    // past the switch to scientific form at 10^18.
    std::uniform_real_distribution<double> logMagnitude(-4, 20);
    for (int i = 0; i < 40000 * SweepFactor(); ++i) {
        double v = std::pow(10.0, logMagnitude(rng));
        if (rng() & 1) v = -v;
        for (int decimals : {1, 2})
            ASSERT_EQ(FormatFixed(v, decimals, U'.'), Reference(v, decimals))
                << std::hexfloat << v << " decimals " << decimals;
    }
}

TEST(FormatFixed, MatchesTheExactReferenceNearTies) {
    // Values next to k/20 and k/200 (one- and two-decimal ties) and their neighbours in bits.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 40000 * SweepFactor(); ++i) {
        const int decimals = 1 + static_cast<int>(rng() % 2);
        const double step = decimals == 1 ? 0.05 : 0.005;
        const double scale = std::pow(10.0, static_cast<double>(rng() % 17));
        // Scales above 10^6 count as 1, so the values stay below 2000000 × 0.05 × 10^6 = 10^11,
        // well inside the fixed-point form.
        const double tie = static_cast<double>(rng() % 2000000) * step * (scale > 1e6 ? 1 : scale);
        double v = tie;
        // From -2 to 2 representable doubles away; 0 tests the product itself.
        const int nudge = static_cast<int>(rng() % 5) - 2;
        for (int k = 0; k < std::abs(nudge); ++k) v = std::nextafter(v, nudge > 0 ? INFINITY : -INFINITY);
        ASSERT_EQ(FormatFixed(v, decimals, U'.'), Reference(v, decimals))
            << std::hexfloat << v << " decimals " << decimals;
    }
}

double DoubleFromBits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TEST(FormatFixed, MatchesTheExactReferenceOnRandomBitPatterns) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000 * SweepFactor(); ++i) {
        // Random bits spread evenly over the binary exponents, so most values are either far above
        // 10^18 or so small that they show as zero.
        const double v = DoubleFromBits(rng());
        // Infinities and NaN have no decimal digits for Reference to round.
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(FormatFixed(v, 1, U'.'), Reference(v, 1)) << std::hexfloat << v;
    }
}

}  // namespace
}  // namespace tovalix
