// The SQL functions' shared row (sql/SqlAssessor.h): the cells values stand for, the call errors,
// the kept row, the JSON object and the caller's floating-point setting. The cells themselves are
// compared with tovalix-batch by the PostgreSQL and SQLite tests.
#include "SqlAssessor.h"

#include "Row.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using tovalix::sql::CallError;
using tovalix::sql::kInputArguments;
using tovalix::sql::SqlAssessor;
using tovalix::sql::SqlCall;
using tovalix::sql::SqlValue;
using tovalix::sql::ValueKind;
using tovalix::table::AddedColumnNamed;

SqlValue Text(std::string_view text) { return {ValueKind::Text, text}; }
SqlValue Integer(std::int64_t value) { return {ValueKind::Integer, {}, value}; }
SqlValue Double(double value) { return {ValueKind::Double, {}, 0, value}; }
SqlValue Float(float value) { return {ValueKind::Float, {}, 0, 0, value}; }
SqlValue Decimal(std::string_view digits) { return {ValueKind::Decimal, digits}; }

std::size_t ArgumentOf(std::string_view name) {
    for (std::size_t i = 0; i < kInputArguments.size; ++i)
        if (kInputArguments[i].name == name)
            return i;
    ADD_FAILURE() << "no argument " << name;
    return 0;
}

// The worked example: 75, female, 155 cm, 50 kg, Cr 0.9, Cys-C 1.1.
SqlCall Example() {
    SqlCall call;
    call.inputs[ArgumentOf("age")] = Integer(75);
    call.inputs[ArgumentOf("sex")] = Text("F");
    call.inputs[ArgumentOf("height")] = Double(155);
    call.inputs[ArgumentOf("weight")] = Float(50);
    call.inputs[ArgumentOf("cr")] = Decimal("0.90");
    call.inputs[ArgumentOf("cysc")] = Text("1.1");
    return call;
}

std::string CellOf(const SqlValue& value, char32_t separator = U'.') {
    std::string cell = "stale";
    tovalix::sql::WriteCell(value, separator, cell);
    return cell;
}

TEST(SqlCells, ValuesStandForTheTextsThePackagesGive) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        SqlValue value;
        char32_t separator;
        std::string cell;
    } cases[] = {
        {SqlValue{}, U'.', ""},
        {Text(" 0.90 "), U',', " 0.90 "},  // a text is the cell as it is, whatever the separator
        {Integer(-9223372036854775807 - 1), U'.', "-9223372036854775808"},
        {Double(60), U'.', "60"},
        {Double(0.1 + 0.2), U'.', "0.30000000000000004"},
        {Double(1e-7), U'.', "1e-07"},
        {Double(-0.0), U'.', "-0"},
        {Double(0.9), U',', "0,9"},
        {Double(0.9), U'・', "0・9"},
        {Float(1.2f), U'.', "1.2"},  // the float's own shortest text, not the double's
        {Decimal("0.90"), U'.', "0.90"},
        {Decimal("0.90"), U',', "0,90"},
        {Decimal("-12"), U',', "-12"},
        // Cells no number is read from.
        {Double(std::nan("")), U'.', "NaN"},
        {Double(kInfinity), U',', "Infinity"},
        {Double(-kInfinity), U'.', "-Infinity"},
        {Float(-std::numeric_limits<float>::infinity()), U'.', "-Infinity"},
        {Decimal("NaN"), U'.', "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellOf(c.value, c.separator), c.cell) << c.cell;
}

TEST(SqlAssessor, GivesTheRowFunctionsCellsWithoutTheLinePrefix) {
    SqlAssessor assessor;
    SqlCall call = Example();
    ASSERT_EQ(assessor.Assess(call), CallError::None);
    EXPECT_EQ(assessor.Text(AddedColumnNamed("eGFR3")), "46.6");
    EXPECT_NEAR(assessor.Value(AddedColumnNamed("eGFR3")), 46.597, 0.001);
    EXPECT_EQ(assessor.Text(AddedColumnNamed("error")), "");

    // The row function given the same texts: the same cells, but `error` starts with its line.
    tovalix::table::RowAssessor row(U'.');
    tovalix::table::InputCells cells{};
    cells[tovalix::table::kAgeColumn] = "75";
    cells[tovalix::table::kSexColumn] = "X";
    row.Assess(cells, 12);
    call.inputs[ArgumentOf("sex")] = Text("X");
    ASSERT_EQ(assessor.Assess(call), CallError::None);
    const std::string_view error = assessor.Text(AddedColumnNamed("error"));
    EXPECT_EQ(std::string("12行目: ") + std::string(error), row.Text(AddedColumnNamed("error")));
    EXPECT_EQ(assessor.Text(AddedColumnNamed("eGFR3")), "");
    EXPECT_TRUE(std::isnan(assessor.Value(AddedColumnNamed("eGFR3"))));
}

TEST(SqlAssessor, UnreadableNumbersAreNotedAsTovalixBatchNotesTheirTexts) {
    SqlAssessor assessor;
    SqlCall call = Example();
    call.inputs[ArgumentOf("cr")] = Double(std::numeric_limits<double>::infinity());
    call.inputs[ArgumentOf("cysc")] = Float(std::nanf(""));
    ASSERT_EQ(assessor.Assess(call), CallError::None);
    const std::string withNumbers(assessor.Text(AddedColumnNamed("warning")));
    call.inputs[ArgumentOf("cr")] = Text("Infinity");
    call.inputs[ArgumentOf("cysc")] = Text("NaN");
    ASSERT_EQ(assessor.Assess(call), CallError::None);
    EXPECT_EQ(withNumbers, assessor.Text(AddedColumnNamed("warning")));
    EXPECT_NE(withNumbers.find("Cr「Infinity」は数値として読めません"), std::string::npos) << withNumbers;
    EXPECT_EQ(assessor.Text(AddedColumnNamed("eGFR3")), "");
}

TEST(SqlAssessor, EachCallGetsItsOwnRow) {
    // The kept row is only reused for the same values: A, B, A again gives A's cells, and a
    // separator of its own is a row of its own.
    SqlAssessor assessor;
    SqlCall a = Example();
    SqlCall b = Example();
    b.inputs[ArgumentOf("cr")] = Decimal("1.40");
    ASSERT_EQ(assessor.Assess(a), CallError::None);
    const std::string first(assessor.Text(AddedColumnNamed("eGFR3")));
    ASSERT_EQ(assessor.Assess(b), CallError::None);
    EXPECT_NE(assessor.Text(AddedColumnNamed("eGFR3")), first);
    ASSERT_EQ(assessor.Assess(a), CallError::None);
    EXPECT_EQ(assessor.Text(AddedColumnNamed("eGFR3")), first);
    a.decimalSeparator = Text(",");
    ASSERT_EQ(assessor.Assess(a), CallError::None);
    EXPECT_EQ(assessor.Text(AddedColumnNamed("eGFR3")), "46,6");
    // A huge text is not kept (its room is given back), and is assessed again each time.
    const std::string huge(200000, '9');
    SqlCall big = Example();
    big.inputs[ArgumentOf("cr")] = Text(huge);
    ASSERT_EQ(assessor.Assess(big), CallError::None);
    const std::string hugeWarning(assessor.Text(AddedColumnNamed("warning")));
    EXPECT_NE(hugeWarning.find("Cr「999"), std::string::npos) << hugeWarning;
    EXPECT_LT(hugeWarning.size(), 1000u);
    ASSERT_EQ(assessor.Assess(big), CallError::None);
    EXPECT_EQ(assessor.Text(AddedColumnNamed("warning")), hugeWarning);
    ASSERT_EQ(assessor.Assess(b), CallError::None);
    EXPECT_NE(assessor.Text(AddedColumnNamed("eGFR3")), first);
    // A failed call leaves no row behind.
    a.decimalSeparator = Text("..");
    ASSERT_EQ(assessor.Assess(a), CallError::InvalidArgument);
    EXPECT_EQ(assessor.Text(AddedColumnNamed("eGFR3")), "");
}

TEST(SqlAssessor, WrongCallsAreErrorsThatSayWhy) {
    const struct {
        void (*change)(SqlCall&);
        std::string_view message;
    } cases[] = {
        {[](SqlCall& c) { c.decimalSeparator = Text(""); }, "decimal_separator must be one character, not \"\""},
        {[](SqlCall& c) { c.decimalSeparator = Text(",,"); }, "decimal_separator must be one character, not \",,\""},
        {[](SqlCall& c) { c.decimalSeparator = Integer(1); }, "decimal_separator must be a text of one character, not an integer"},
        {[](SqlCall& c) { c.equations = Text("CKD-EPI"); }, "「CKD-EPI」は推算式の名前ではありません"},
        {[](SqlCall& c) { c.equations = Double(1); }, "equations must be a text, not a number"},
    };
    for (const auto& c : cases) {
        SqlAssessor assessor;
        SqlCall call = Example();
        c.change(call);
        EXPECT_EQ(assessor.Assess(call), CallError::InvalidArgument) << c.message;
        EXPECT_TRUE(assessor.Message().starts_with(c.message)) << assessor.Message();
    }
    // What is no error: the default selection and separator spelled out, and any one character.
    SqlAssessor assessor;
    SqlCall call = Example();
    call.equations = Text("");
    call.decimalSeparator = Text("．");
    EXPECT_EQ(assessor.Assess(call), CallError::None) << assessor.Message();
}

TEST(SqlAssessor, JsonHoldsEveryColumnWithNullForEmptyCells) {
    SqlAssessor assessor;
    SqlCall call = Example();
    call.inputs[ArgumentOf("sex")] = Text("a\"b\\c\n\x01");
    ASSERT_EQ(assessor.Assess(call), CallError::None);
    ASSERT_EQ(assessor.WriteJson(), CallError::None);
    const std::string_view json = assessor.Json();
    EXPECT_TRUE(json.starts_with("{\"eGFR1\":null,\"Byouki1\":null,\"BSA\":null,")) << json;
    EXPECT_NE(json.find("\"error\":\"性別「a\\\"b\\\\c\\n\\u0001」を読めません"), std::string_view::npos) << json;
    EXPECT_TRUE(json.ends_with(",\"warning\":null}")) << json;
    std::size_t fields = 0;
    for (const auto* column : tovalix::sql::kResultColumns) {
        std::string key = "\"";  // appended: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string
        key += column->name;
        key += "\":";
        fields += json.find(key) != std::string_view::npos;
    }
    EXPECT_EQ(fields, tovalix::sql::kResultColumns.size);
}

TEST(SqlAssessor, ColumnsAreThoseOfATableOfPatients) {
    EXPECT_EQ(tovalix::sql::ResultColumnNamed("eGFR3"), &AddedColumnNamed("eGFR3"));
    EXPECT_EQ(tovalix::sql::ResultColumnNamed("CourseDays"), nullptr);
    EXPECT_EQ(tovalix::sql::ResultColumnNamed("egfr3"), nullptr);
    EXPECT_EQ(kInputArguments[0].name, "age");
    EXPECT_EQ(kInputArguments[1].name, "sex");
}

#if defined(__x86_64__) || defined(__i386__)
// The caller's rounding (here downward, for both units) is the caller's again after a call, and
// the cells are those of the default setting.
TEST(SqlAssessor, LeavesTheCallersFloatingPointSettingAsItWas) {
    SqlAssessor reference;
    ASSERT_EQ(reference.Assess(Example()), CallError::None);
    ASSERT_EQ(reference.WriteJson(), CallError::None);
    const std::string expected(reference.Json());

    const int previous = std::fegetround();
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    std::uint16_t before = 0, after = 0;
    __asm__ volatile("fnstcw %0" : "=m"(before));
    const unsigned csrBefore = _mm_getcsr();
    SqlAssessor assessor;
    SqlCall call = Example();
    call.inputs[ArgumentOf("uacr")] = Double(45.5);
    const CallError first = assessor.Assess(call);
    const CallError second = assessor.Assess(Example());
    const CallError json = assessor.WriteJson();
    __asm__ volatile("fnstcw %0" : "=m"(after));
    const unsigned csrAfter = _mm_getcsr();
    std::fesetround(previous);

    EXPECT_EQ(first, CallError::None);
    EXPECT_EQ(second, CallError::None);
    EXPECT_EQ(json, CallError::None);
    EXPECT_EQ(before & 0x0C00, 0x0400);
    EXPECT_EQ(after, before);
    EXPECT_EQ(csrAfter, csrBefore);
    EXPECT_EQ(assessor.Json(), expected);
}
#endif

}  // namespace
