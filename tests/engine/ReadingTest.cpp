// Trimming, integer reading of the age and decimal reading of the measurements.
#include "NumberText.h"

#include "TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tovalix {
namespace {

// Pins how typed text becomes a number: the ends are trimmed, then the rest is read whole as an
// integer or a decimal, or refused. Two table-driven suites send each row's raw text through
// TrimText and then ReadInteger or ReadDecimal, and check the ok flag before the value. The
// remaining tests call one function directly, for trimming, for rounding of long digit strings and
// for choosing the decimal separator from a setting. The tests share no state, so they can run in
// any order.
TEST(TrimText, RemovesControlCharactersAndSpacesAtBothEndsOnly) {
    EXPECT_EQ(TrimText(" \t45\r\n"), "45");
    // The explicit length 6 is needed because the text starts with a NUL, which would otherwise
    // end it at once. The literal is split after \x1f because the following 4 would be taken as
    // another hex digit.
    EXPECT_EQ(TrimText(std::string("\0\x1f" "4 5\x20", 6)), "4 5");
    EXPECT_EQ(TrimText(" \t \n"), "");
    // Because this space survives trimming, a number typed with one in front is refused, as the
    // last integer row below expects.
    EXPECT_EQ(TrimText("\u300045\u3000"), "\u300045\u3000");  // ideographic space stays
    EXPECT_EQ(TrimText("\u00a045"), "\u00a045");             // no-break space stays
}

// One row: the text as typed, before trimming, and the expected outcome. Where ok is false the
// value is only a filler 0 and is not compared.
struct IntegerCase {
    const char* text;
    bool ok;
    std::int32_t value;
};

class ReadIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ReadIntegerTest, ReadsExactlyTheIntegerGrammar) {
    const IntegerCase& c = GetParam();
    // Trimming comes first, so " 45\t" reads as 45, while the blank inside "4 5" reaches the
    // reader and makes it invalid.
    const auto r = ReadInteger(TrimText(c.text));
    EXPECT_EQ(r.ok, c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
    }
}

// Decimal digits must fit the signed 32-bit range, so 2147483648 fails. Hexadecimal digits fill a
// 32-bit pattern instead: $FFFFFFFF is -1, $80000000 is INT32_MIN, and negating that wraps back to
// INT32_MIN. A ninth significant hex digit fails, but leading zeros do not count, so
// $00000000FFFFFFFF still reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerTest,
    testing::Values(
        IntegerCase{"45", true, 45}, IntegerCase{" 45\t", true, 45}, IntegerCase{"+45", true, 45},
        IntegerCase{"-45", true, -45}, IntegerCase{"0045", true, 45},
        IntegerCase{"2147483647", true, 2147483647},
        IntegerCase{"-2147483648", true, INT32_MIN},
        IntegerCase{"00000000000000000000000000045", true, 45},
        IntegerCase{"2147483648", false, 0}, IntegerCase{"-2147483649", false, 0},
        IntegerCase{"99999999999999999999", false, 0},
        // hexadecimal forms
        IntegerCase{"$2D", true, 45}, IntegerCase{"0x2D", true, 45}, IntegerCase{"0X2d", true, 45},
        IntegerCase{"x2D", true, 45}, IntegerCase{"X2D", true, 45}, IntegerCase{"-$2D", true, -45},
        IntegerCase{"+$2D", true, 45}, IntegerCase{"$FFFFFFFF", true, -1},
        IntegerCase{"$7FFFFFFF", true, INT32_MAX}, IntegerCase{"$80000000", true, INT32_MIN},
        IntegerCase{"-$80000000", true, INT32_MIN}, IntegerCase{"$00000000FFFFFFFF", true, -1},
        IntegerCase{"$100000000", false, 0}, IntegerCase{"$", false, 0},
        IntegerCase{"0x", false, 0}, IntegerCase{"$G", false, 0}, IntegerCase{"0x-1", false, 0},
        IntegerCase{"$$1", false, 0}, IntegerCase{"00x1", false, 0},
        // not integers
        IntegerCase{"", false, 0}, IntegerCase{"  ", false, 0}, IntegerCase{"+", false, 0},
        IntegerCase{"-", false, 0}, IntegerCase{"45.0", false, 0}, IntegerCase{"45歳", false, 0},
        IntegerCase{"４５", false, 0}, IntegerCase{"4 5", false, 0}, IntegerCase{"--45", false, 0},
        IntegerCase{"+-45", false, 0}, IntegerCase{"- 45", false, 0}, IntegerCase{"4e1", false, 0},
        IntegerCase{"45a", false, 0}, IntegerCase{"\u300045", false, 0}),
    [](const testing::TestParamInfo<IntegerCase>& info) {  // e.g. Dollar2D_reads_45
        // GoogleTest needs unique names within a suite, so a row repeating both text and outcome
        // of another would clash. The untrimmed text is spelled.
        const IntegerCase& c = info.param;
        return testnames::Spell(c.text) +
               (c.ok ? "_reads_" + testnames::Spell(std::to_string(c.value)) : "_is_invalid");
    });

struct DecimalCase {
    const char* text;
    char32_t separator;
    bool ok;
    double value;
};

// Plain comparison treats -0.0 and 0.0 as equal although their sign bits differ. Copying the bytes
// avoids the undefined behaviour of reading a double through an integer pointer.
std::uint64_t BitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

class ReadDecimalTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(ReadDecimalTest, ReadsExactlyTheDecimalGrammar) {
    const DecimalCase& c = GetParam();
    const auto r = ReadDecimal(TrimText(c.text), c.separator);
    EXPECT_EQ(r.ok, c.ok) << '"' << c.text << '"';
    if (c.ok) {  // bit for bit, so -0 and +0 differ
        // No tolerance is allowed: "1.5E-3" must give the very double the compiler makes of
        // 0.0015.
        EXPECT_EQ(BitsOf(r.value), BitsOf(c.value))
            << '"' << c.text << "\" gave " << r.value;
    }
}

// A lone separator counts as zero and an exponent mark without digits is ignored, so "." is 0 and
// "1e" is 1, yet "e5" fails. The upper limit is 1.7e308, below the largest double, so 1.75e308 is
// refused. Values too small become a zero that keeps its sign. An exponent of 5000 is refused even
// for a zero mantissa, while 0e499 reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDecimalTest,
    testing::Values(
        DecimalCase{"170", U'.', true, 170}, DecimalCase{" 0.9 ", U'.', true, 0.9},
        DecimalCase{"+0.9", U'.', true, 0.9}, DecimalCase{"-0.9", U'.', true, -0.9},
        DecimalCase{"1.", U'.', true, 1}, DecimalCase{".5", U'.', true, 0.5},
        DecimalCase{".", U'.', true, 0}, DecimalCase{"-.", U'.', true, -0.0},
        DecimalCase{"-0", U'.', true, -0.0}, DecimalCase{"0", U'.', true, 0.0},
        DecimalCase{"1e", U'.', true, 1}, DecimalCase{"1E+", U'.', true, 1},
        DecimalCase{"1e2", U'.', true, 100}, DecimalCase{"1.5E-3", U'.', true, 0.0015},
        DecimalCase{"2.5e+1", U'.', true, 25}, DecimalCase{".e1", U'.', true, 0},
        DecimalCase{"0.1", U'.', true, 0.1}, DecimalCase{"72.35", U'.', true, 72.35},
        // range: tested at extended precision before rounding to a double
        DecimalCase{"1.7e308", U'.', true, 1.7e308}, DecimalCase{"-1.7e308", U'.', true, -1.7e308},
        DecimalCase{"1.7000000000000001e308", U'.', false, 0},
        DecimalCase{"1.75e308", U'.', false, 0}, DecimalCase{"1e309", U'.', false, 0},
        DecimalCase{"1e499", U'.', false, 0}, DecimalCase{"1e0499", U'.', false, 0},
        DecimalCase{"1e-400", U'.', true, 0.0}, DecimalCase{"-1e-400", U'.', true, -0.0},
        DecimalCase{"1e-499", U'.', true, 0.0}, DecimalCase{"4.9e-324", U'.', true, 4.9e-324},
        DecimalCase{"2.2250738585072014e-308", U'.', true, 2.2250738585072014e-308},
        // the 500 rule on exponent digits
        DecimalCase{"1e5000", U'.', false, 0}, DecimalCase{"1e-5000", U'.', false, 0},
        DecimalCase{"0e5000", U'.', false, 0}, DecimalCase{"0e499", U'.', true, 0},
        DecimalCase{"1e00000000000000000001", U'.', true, 10},
        // long digit strings
        DecimalCase{"12345678901234567890123", U'.', true, 1.2345678901234568e22},
        DecimalCase{"0.0000000000000000000000000000000123456789012345678901234567", U'.', true,
                    1.2345678901234568e-32},
        DecimalCase{"000000000000000000000000000000000000000000.9", U'.', true, 0.9},
        DecimalCase{"0.90000000000000000000000000000000000000000", U'.', true, 0.9},
        DecimalCase{"100000000000000000000000000000000000000000e-41", U'.', true, 1},
        // separators
        DecimalCase{"1,2", U'.', false, 0}, DecimalCase{"1,2", U',', true, 1.2},
        DecimalCase{"1.2", U',', false, 0}, DecimalCase{"1\u066b5", U'\u066b', true, 1.5},
        // not decimals
        DecimalCase{"", U'.', false, 0}, DecimalCase{"-", U'.', false, 0},
        DecimalCase{"+", U'.', false, 0}, DecimalCase{"e5", U'.', false, 0},
        DecimalCase{"1.2.3", U'.', false, 0}, DecimalCase{"1e2e3", U'.', false, 0},
        DecimalCase{"1e+-2", U'.', false, 0}, DecimalCase{"--1", U'.', false, 0},
        DecimalCase{"1 000", U'.', false, 0}, DecimalCase{"0x10", U'.', false, 0},
        DecimalCase{"INF", U'.', false, 0}, DecimalCase{"NAN", U'.', false, 0},
        DecimalCase{"１７０", U'.', false, 0}, DecimalCase{"170cm", U'.', false, 0},
        DecimalCase{"1e2.5", U'.', false, 0}),
    [](const testing::TestParamInfo<DecimalCase>& info) {  // e.g. 1Comma2_with_comma_reads_1Point2
        const DecimalCase& c = info.param;
        std::string name = testnames::Spell(c.text);
        // The suffix shows which separator applied, since "1,2" appears with both the point and
        // the comma.
        if (c.separator != U'.') name += "_with_" + testnames::Spell(Utf8(c.separator));
        return name + (c.ok ? "_reads_" + testnames::SpellNumber(c.value) : "_is_invalid");
    });

TEST(ReadDecimal, DigitsAreAccumulatedAtExtendedPrecisionThenRounded) {
    // The double nearest 0.1 + 0.2 differs from the double nearest 0.3: reading is of the text.
    EXPECT_EQ(ReadDecimal("0.3", U'.').value, 0.3);
    EXPECT_EQ(ReadDecimal("123456789.123456789", U'.').value, 123456789.123456789);

    // Here the two ways part. The first 19 significant digits, 9007199254740993000, are exact at
    // extended precision, and so is their quotient by 10^3, 2^53 + 1; rounding that once to a
    // double is a tie, which goes to the even 2^53. The dropped "01" would have tipped a correctly
    // rounded reading of the whole text up to 2^53 + 2, as the C library's reading shows.
    const char* text = "9007199254740993.00001";
    const auto r = ReadDecimal(text, U'.');
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, 9007199254740992.0);
    // Between 2^53 and 2^54 doubles lie 2 apart, so the two readings are neighbours. Replacing the
    // reader with strtod would therefore break the check above. strtod itself follows the C
    // locale's decimal point, which must be a point here.
    EXPECT_EQ(std::strtod(text, nullptr), 9007199254740994.0);
}

TEST(DecimalSeparatorFromSetting, TakesTheOnlyCharacterElseAPoint) {
    EXPECT_EQ(DecimalSeparatorFromSetting("."), U'.');
    EXPECT_EQ(DecimalSeparatorFromSetting(","), U',');
    // One character means one code point, not one byte: this separator takes two bytes in UTF-8.
    EXPECT_EQ(DecimalSeparatorFromSetting("\u066b"), U'\u066b');
    EXPECT_EQ(DecimalSeparatorFromSetting(""), U'.');
    EXPECT_EQ(DecimalSeparatorFromSetting(",,"), U'.');
    EXPECT_EQ(DecimalSeparatorFromSetting("\xff"), U'.');
    // The byte E3 opens a three-byte UTF-8 sequence and only one more follows, so the truncated
    // character falls back to the point.
    EXPECT_EQ(DecimalSeparatorFromSetting("\xe3\x80"), U'.');
}

}  // namespace
}  // namespace tovalix
