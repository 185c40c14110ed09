// The batch run in-process: result columns, row errors, faults, and when the run stops.
#include "BatchRunner.h"
#include "Columns.h"
#include "Observed.h"
#include "RowNotes.h"

#include "Actions.h"

#include "Examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovalix::batch {
namespace {

struct RunResult {
    int exitCode;
    std::string output;
    std::string diagnostics;
};

RunResult RunOn(const std::string& input, char32_t decimalSeparator = U'.') {
    std::istringstream in(input);
    std::ostringstream out, err;
    BatchSettings settings;
    settings.decimalSeparator = decimalSeparator;
    settings.inputName = "patients.csv";
    const int exitCode = RunBatch(in, out, err, settings);
    return {exitCode, out.str(), err.str()};
}

constexpr std::string_view kResultHeader =
    "eGFR1,Byouki1,BSA,eGFR2,eGFRNet2,Byouki2,eGFR3,eGFRNet3,Byouki3,eGFR4,"
    "GCategory2,GCategory3,GCategory4,eGFRNet4,eGFR5,eGFRNet5,GCategory5,ACategory,CGA,CGARisk,Referral,"
    "error,warning";
constexpr std::string_view kNoResults = ",,,,,,,,,,,,,,,,,,,,,";  // the 21 result cells, empty

// The worked example (tests/data): age 60, height 170, weight 65, Cr 0.9, Cys-C 0.8.
// Without urine ratios, so without A, CGA and risk.
const std::string kMaleResults = examples::Get("worked-male").BatchResults();
const std::string kFemaleResults = examples::Get("worked-female").BatchResults();

// Results without urine ratios given the A category, CGA, risk grade and referral `a` instead.
std::string WithA(const std::string& results, std::string_view a) {
    return results.substr(0, results.size() - std::string_view(",,,,").size()) + std::string(a);
}

std::string Header(std::string_view inputColumns) {
    return std::string(inputColumns) + "," + std::string(kResultHeader) + "\n";
}

std::string Row(std::string_view cells, std::string_view results, std::string_view error = "",
                std::string_view warning = "") {
    return std::string(cells) + "," + std::string(results) + std::string(error) + "," +
           std::string(warning) + "\n";
}

TEST(BatchRunner, WorkedExampleMaleAndFemale) {
    const RunResult result = RunOn(
        "age,sex,height,weight,cr,cysc\n"
        "60,1,170,65,0.9,0.8\n"
        "60,2,170,65,0.9,0.8\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, Header("age,sex,height,weight,cr,cysc") +
                                 Row("60,1,170,65,0.9,0.8", kMaleResults) +
                                 Row("60,2,170,65,0.9,0.8", kFemaleResults));
    EXPECT_EQ(result.diagnostics,
              "tovalix-batch: patients.csv: utf-8、改行 LF。列: age←「age」(1列目) sex←「sex」(2列目) "
              "height←「height」(3列目) weight←「weight」(4列目) cr←「cr」(5列目) "
              "cysc←「cysc」(6列目)\n");
}

TEST(BatchRunner, ByteOrderMarkAndCrLfComeBackAsTheyCame) {
    const RunResult result = RunOn(
        "\xEF\xBB\xBF" "age,sex,height,weight,cr,cysc\r\n"
        "60,M,170,65,0.9,0.8\r\n"
        "60,女性,170,65,0.9,0.8");
    EXPECT_EQ(result.exitCode, 0);
    auto crlf = [](std::string line) { return line.insert(line.size() - 1, "\r"); };
    EXPECT_EQ(result.output, "\xEF\xBB\xBF" + crlf(Header("age,sex,height,weight,cr,cysc")) +
                                 crlf(Row("60,M,170,65,0.9,0.8", kMaleResults)) +
                                 crlf(Row("60,女性,170,65,0.9,0.8", kFemaleResults)));
    EXPECT_NE(result.diagnostics.find("utf-8 (BOM 付き)、改行 CRLF"), std::string::npos);
}

TEST(BatchRunner, ColumnsInAnyOrderMissingOnesEmptyOthersCarriedAlong) {
    // No height or weight: no BSA, no Cockcroft-Gault, no uncorrected values.
    const RunResult result = RunOn(
        "note, CysC ,CR,Age,sex,id\n"
        "\"ward 3, \"\"bed 7\"\"\",0.8,0.9,60,1,7\n"
        "\"two\nlines\",0.8,0.9,60,2,8\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              Header("note, CysC ,CR,Age,sex,id") +
                  Row("\"ward 3, \"\"bed 7\"\"\",0.8,0.9,60,1,7", ",,,63.8,,2期,67.2,,2期,94.6,G2,G2,G1,,80.9,,G2,,,,,") +
                  Row("\"two\nlines\",0.8,0.9,60,2,8", ",,,47.3,,3期,49.7,,3期,87.4,G3a,G3a,G2,,68.5,,G2,,,,,"));
}

TEST(BatchRunner, CellsAreReadAsTypedIntoTheBoxes) {
    // Blanks around numbers are trimmed; an age of 45.0 or in full-width digits is not read.
    const RunResult result = RunOn(
        "age,sex,cr\n"
        " 60\t,1, 0.9 \n"
        "60.0,1,0.9\n"
        "６０,1,0.9\n"
        "$3C,1,0.9\n");
    EXPECT_EQ(result.output, Header("age,sex,cr") +
                                 Row(" 60\t,1, 0.9 ", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,") +
                                 Row("60.0,1,0.9", kNoResults, "",
                                     "年齢「60.0」は数値として読めません（年齢は整数で入力してください）") +
                                 Row("６０,1,0.9", kNoResults, "",
                                     "年齢「６０」は数値として読めません（全角の数字です。半角で入力してください）") +
                                 Row("$3C,1,0.9", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,"));
}

TEST(BatchRunner, DecimalSeparatorComma) {
    const RunResult result = RunOn(
        "age,sex,height,weight,cr,cysc\n"
        "60,1,170,65,\"0,9\",\"0,8\"\n"
        "60,1,170,65,0.9,0.8\n",
        U',');
    EXPECT_EQ(result.output,
              Header("age,sex,height,weight,cr,cysc") +
                  Row("60,1,170,65,\"0,9\",\"0,8\"",
                      "\"80,2\",2期,\"1,75\",\"63,8\",\"64,7\",2期,\"67,2\",\"68,1\",2期,\"94,6\",G2,G2,G1,"
                      "\"95,9\",\"80,9\",\"82,0\",G2,,,,,") +
                  Row("60,1,170,65,0.9,0.8", ",,\"1,75\",,,,,,,,,,,,,,,,,,,", "",
                      "\"Cr「0.9」は数値として読めません（小数点は「,」です）; "
                      "Cys-C「0.8」は数値として読めません（小数点は「,」です）\""));
}

TEST(BatchRunner, SexCellSpellings) {
    struct SexCase {
        std::string_view cell;
        std::optional<int> index;
    };
    const SexCase cases[] = {
        {"", kSexEmpty},      {"0", kSexEmpty},       {" \t", kSexEmpty},
        {"1", kSexMale},      {"男性", kSexMale},     {"M", kSexMale},
        {"m", kSexMale},      {"male", kSexMale},     {" MaLe ", kSexMale},
        {"2", kSexFemale},    {"女性", kSexFemale},   {"F", kSexFemale},
        {"f", kSexFemale},    {"FEMALE", kSexFemale}, {"female\r", kSexFemale},
        {"3", std::nullopt},  {"01", std::nullopt},   {"男", kSexMale},
        {"女", kSexFemale},   {" 女 ", kSexFemale},   {"Ｍ", kSexMale},
        {"ｆ", kSexFemale},   {"Ｆｅｍａｌｅ", kSexFemale}, {"１", kSexMale},
        {"２", kSexFemale},   {"０", kSexEmpty},       {"ＭＡＬＥ", kSexMale},
        {"男性　", kSexMale}, {"males", std::nullopt}, {"\xE3\x80\x80" "1", kSexMale},
        {"男女", std::nullopt}, {"おとこ", std::nullopt}, {"1.0", std::nullopt},
    };
    for (const SexCase& c : cases)
        EXPECT_EQ(SexIndexFromCell(c.cell), c.index) << "cell \"" << c.cell << "\"";
}

TEST(BatchRunner, UnusableRowsSayWhyAndKeepTheTableRectangular) {
    const RunResult result = RunOn(
        "age,sex,cr\n"
        "\"60\",1,\"0.9\"\n"
        "60,x,0.9\n"
        "60,1\n"
        "60,1,0.9,extra\n"
        "\"multi\nline\",1\n"
        "\n"
        "6\"0,1,0.9\n"
        "\"60\"0,1,0.9\n"
        "60,1,0.9\n");
    EXPECT_EQ(result.exitCode, 0);
    constexpr std::string_view kGood = ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,";
    constexpr std::string_view kOneCellShort =
        "見出し行より列が 1 個少ない行です（足りない列は空として読みました）";
    EXPECT_EQ(
        result.output,
        Header("age,sex,cr") + Row("60,1,0.9", kGood) +
            Row("60,x,0.9", kNoResults,
                "3行目: 性別「x」を読めません（空、0、1、男性、男、m、male、2、女性、女、f、female "
                "のどれか。英字の大文字小文字と全角半角は問いません）") +
            // Missing trailing cells are read as empty, and the row says so; extra ones are not.
            Row("60,1,", kNoResults, "", kOneCellShort) +
            Row("60,1,0.9", kNoResults,
                "5行目: 列の数が見出し行と違います（見出し 3 列、この行 4 列）") +
            Row("\"multi\nline\",1,", kNoResults, "",
                "\"" + std::string(kOneCellShort) + "; 年齢「multi\nline」は数値として読めません\"") +
            Row(",,", kNoResults) +  // an empty line is a row of empty cells, not an error
            Row("\"6\"\"0\",1,0.9", kNoResults,
                "9行目: 引用符で囲まれていないセルの中に引用符があります") +
            Row("600,1,0.9", kNoResults, "10行目: 閉じる引用符の後に文字があります") +
            Row("60,1,0.9", kGood));
}

TEST(BatchRunner, ArithmeticFaultEmptiesTheRowAndTheNextRowGoesOn) {
    struct FaultCase {
        std::string_view cells;
        std::string_view error;
        std::string_view warning;  // warnings stay beside a fault
    };
    const FaultCase cases[] = {
        {"55,1,175,80,0,", "0 による浮動小数点数除算.", "Cr「0」が 0.1 mg/dl 以下です"},
        {"55,1,175,-80,1,", "不正な浮動小数点数演算命令.", "体重「-80」が 20 kg 未満です"},
        {"55,1,,,1e-300,", "浮動小数点数のオーバーフロー.", "Cr「1e-300」が 0.1 mg/dl 以下です"},
    };
    for (const FaultCase& c : cases) {
        const RunResult result = RunOn("age,sex,height,weight,cr,cysc\n" + std::string(c.cells) +
                                     "\n60,1,170,65,0.9,0.8\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, Header("age,sex,height,weight,cr,cysc") +
                                     Row(c.cells, kNoResults, c.error, c.warning) +
                                     Row("60,1,170,65,0.9,0.8", kMaleResults));
    }
}

TEST(BatchRunner, EmptyInputGivesNoOutputAndHeaderOnlyGivesTheHeader) {
    EXPECT_EQ(RunOn("").output, "");
    EXPECT_EQ(RunOn("").exitCode, 0);
    EXPECT_EQ(RunOn("\xEF\xBB\xBF").output, "");
    const RunResult headerOnly = RunOn("id,age");
    EXPECT_EQ(headerOnly.exitCode, 0);
    EXPECT_EQ(headerOnly.output, Header("id,age"));
}

// Only the input decoder treats a mark as a mark, once, at the very start: a second one is the
// first character of the header, which then names no input column.
TEST(BatchRunner, OnlyTheFirstByteOrderMarkIsAMark) {
    const RunResult one = RunOn("\xEF\xBB\xBF" "age\n60\n");
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_TRUE(one.output.starts_with("\xEF\xBB\xBF" "age,eGFR1,")) << one.output;
    const RunResult two = RunOn("\xEF\xBB\xBF\xEF\xBB\xBF" "age\n60\n");
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_NE(two.diagnostics.find("見出し行に入力の列が1つも見つかりません"), std::string::npos)
        << two.diagnostics;
}

TEST(BatchRunner, UnterminatedQuoteStopsAfterTheRowsBeforeIt) {
    const RunResult result = RunOn(
        "age,sex,cr\n"
        "60,1,0.9\n"
        "60,1,\"0.9\n"
        "60,1,0.9\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, Header("age,sex,cr") + Row("60,1,0.9", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,"));
    EXPECT_TRUE(result.diagnostics.ends_with(
        "\ntovalix-batch: patients.csv: 3行目: 引用符で始まるセルが閉じられないまま"
        "入力が終わりました\n"))
        << result.diagnostics;
}

TEST(BatchRunner, UnusableHeaderStopsTheRun) {
    struct HeaderCase {
        std::string input;
        std::string_view message;
    };
    const HeaderCase cases[] = {
        {"age,sex,AGE\n1,1,1\n", "1行目: 見出し行の「age」(1列目) と「AGE」(3列目) はどちらも列 age（年齢）です"},
        {"年齢,性別,Age (years)\n1,1,1\n", "見出し行の「年齢」(1列目) と「Age (years)」(3列目)"},
        {"60,1,170,65,0.9,0.8\n", "1行目: 見出し行に入力の列が1つも見つかりません。探した列名: age/年齢、"},
        {"\nage\n", "1行目: 見出し行が空です"},
        {"a\"ge,sex\n", "1行目: 見出し行の引用符の使い方が正しくありません"},
    };
    for (const HeaderCase& c : cases) {
        const RunResult result = RunOn(c.input);
        EXPECT_EQ(result.exitCode, 1) << c.input;
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.diagnostics.find(c.message), std::string::npos) << result.diagnostics;
    }
}

TEST(BatchRunner, CellsLargerThanEveryBufferPassThrough) {
    const std::string plain(1536 * 1024, 'x');
    const std::string withQuotes = "say \"hi\", " + std::string(700 * 1024, 'y');
    std::string quotedInCsv = "\"";
    for (const char c : withQuotes)
        quotedInCsv += c == '"' ? std::string("\"\"") : std::string(1, c);
    quotedInCsv += '"';

    const RunResult result =
        RunOn("note,age,sex,cr,other\n" + plain + ",60,1,0.9," + quotedInCsv + "\n60,1,0.9\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output ==
                Header("note,age,sex,cr,other") +
                    Row(plain + ",60,1,0.9," + quotedInCsv, ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,") +
                    Row("60,1,0.9,,", kNoResults,
                        "3行目: 性別「0.9」を読めません（空、0、1、男性、男、m、male、2、女性、女、f、"
                        "female のどれか。英字の大文字小文字と全角半角は問いません）",
                        "見出し行より列が 2 個少ない行です（足りない列は空として読みました）; "
                        "年齢「1」は 18 歳未満です（式は成人用です）"));
}

// Fills the first read with rows, then fails the way a device error does.
class FailingInput : public std::streambuf {
public:
    std::size_t completeRows = 0;

protected:
    std::streamsize xsgetn(char* buffer, std::streamsize count) override {
        if (served_)
            throw std::ios_base::failure("device error");
        served_ = true;
        std::string text = "age,sex,cr\n";
        while (text.size() < static_cast<std::size_t>(count))
            text += "60,1,0.9\n";
        text.resize(static_cast<std::size_t>(count));
        completeRows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
        std::copy(text.begin(), text.end(), buffer);
        return count;
    }
    int_type underflow() override { throw std::ios_base::failure("device error"); }

private:
    bool served_ = false;
};

TEST(BatchRunner, ReadErrorStopsAfterTheRowsReadBeforeIt) {
    FailingInput failing;
    std::istream in(&failing);
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(in, out, err, BatchSettings{}), 1);

    std::string expected = Header("age,sex,cr");
    for (std::size_t row = 0; row < failing.completeRows; ++row)
        expected += Row("60,1,0.9", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,");
    EXPECT_EQ(out.str(), expected);
    EXPECT_TRUE(err.str().ends_with("\ntovalix-batch: 標準入力: " +
                                    std::to_string(failing.completeRows + 2) +
                                    "行目: 読み込みの途中でエラーが起きました\n"))
        << err.str();
}

TEST(BatchRunner, WriteErrorStops) {
    std::istringstream in("age,sex,cr\n60,1,0.9\n");
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(RunBatch(in, out, err, BatchSettings{}), 1);
    EXPECT_TRUE(err.str().ends_with("\ntovalix-batch: 出力に書き込めません\n")) << err.str();
}

TEST(BatchRunner, LongInputCrossesEveryBufferInOrder) {
    // Enough rows to pass several read chunks and output buffers.
    constexpr int kRows = 30000;
    std::string input = "id,age,sex,height,weight,cr,cysc\n";
    for (int id = 1; id <= kRows; ++id)
        input += std::to_string(id) + (id % 2 ? ",60,1" : ",60,2") + ",170,65,0.9,0.8\n";
    const RunResult result = RunOn(input);
    ASSERT_EQ(result.exitCode, 0);

    std::istringstream lines(result.output);
    std::string line;
    std::getline(lines, line);
    int id = 0;
    while (std::getline(lines, line)) {
        ++id;
        const std::string expected = std::to_string(id) + (id % 2 ? ",60,1" : ",60,2") +
                                     ",170,65,0.9,0.8," +
                                     (id % 2 ? kMaleResults : kFemaleResults) + ",";
        ASSERT_EQ(line, expected);
    }
    EXPECT_EQ(id, kRows);
}

TEST(BatchRunner, HeaderNamesAreFolded) {
    struct HeaderCase {
        std::string_view cell;
        std::optional<std::size_t> input;
    };
    const HeaderCase cases[] = {
        {"age", kAgeColumn},         {" AGE ", kAgeColumn},          {"年齢", kAgeColumn},
        {"Ａｇｅ", kAgeColumn},       {"年齢（歳）", kAgeColumn},      {"性別", kSexColumn},
        {"Sex", kSexColumn},         {"身長(cm)", kHeightColumn},    {"身長 [cm]", kHeightColumn},
        {"体重（kg）", kWeightColumn}, {"Weight_kg", std::nullopt},    {"Cr", kCrColumn},
        {"Cr(mg/dl)", kCrColumn},    {"ＣＲ", kCrColumn},             {"クレアチニン", kCrColumn},
        {"血清クレアチニン", kCrColumn}, {"血清 クレアチニン（mg/dL）", kCrColumn},
        {"CysC", kCysCColumn},       {"Cys-C", kCysCColumn},         {"cys_c", kCysCColumn},
        {"ＣｙｓーＣ", std::nullopt},   {"Ｃｙｓ－Ｃ", kCysCColumn},      {"シスタチンC", kCysCColumn},
        {"シスタチンＣ(mg/L)", kCysCColumn}, {"【Cr】", std::nullopt},    {"(cr)", std::nullopt},
        {"id", kIdColumn},           {"", std::nullopt},             {"creatinine", std::nullopt},
        {"患者ＩＤ", kIdColumn},      {"採血日", kDateColumn},          {"Date", kDateColumn},
        {"uACR", kUacrColumn},       {"尿アルブミン/Cr比(mg/gCr)", kUacrColumn},
        {"尿アルブミン／Ｃｒ比", kUacrColumn}, {"尿中アルブミン/Cr比", kUacrColumn},
        {"U-PCR", kUpcrColumn},      {"尿蛋白/Cr比（g/gCr）", kUpcrColumn},
        {"尿蛋白/クレアチニン比", kUpcrColumn}, {"ACR", std::nullopt},
        {"原疾患", kCauseColumn},     {"Cause", kCauseColumn},        {"原因", kCauseColumn},
        {"尿蛋白定性", kDipstickColumn}, {"尿蛋白", kDipstickColumn},   {"Dipstick", kDipstickColumn},
        {"血尿", kHematuriaColumn},   {"Hematuria", kHematuriaColumn}, {"haematuria", std::nullopt},
    };
    for (const HeaderCase& c : cases)
        EXPECT_EQ(InputColumnOfHeader(c.cell), c.input) << "header \"" << c.cell << "\"";
}

TEST(BatchRunner, MappingLineNamesTheCellsAndWhatIsMissing) {
    const RunResult result = RunOn("ID,年齢,性別,Cr(mg/dl)\n1,60,男,0.9\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.diagnostics,
              "tovalix-batch: patients.csv: utf-8、改行 LF。列: age←「年齢」(2列目) sex←「性別」(3列目) "
              "cr←「Cr(mg/dl)」(4列目) id←「ID」(1列目)。見つからない列: height, weight, cysc"
              "（これを使う結果は空になります）\n");
    EXPECT_EQ(result.output, Header("ID,年齢,性別,Cr(mg/dl)") +
                                 Row("1,60,男,0.9", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,"));
}

TEST(BatchRunner, GCategoriesFromTheUnroundedEstimate) {
    // The boundaries themselves are the engine's (GuidelineTest).
    // Through a run: a stage 3 of the classic scale is G3a or G3b, and an empty estimate empty.
    const RunResult result = RunOn("age,sex,cr,cysc\n70,2,1.0,\n70,1,1.5,10\n");
    EXPECT_EQ(result.output,
              Header("age,sex,cr,cysc") + Row("70,2,1.0,", ",,,40.6,,3期,42.4,,3期,,G3b,G3b,,,,,,,,,,") +
                  Row("70,1,1.5,10", ",,,34.3,,3期,36.8,,3期,-0.5,G3b,G3b,G5,,18.1,,G4,,,,,", "",
                      "eGFRcys が 0 以下です（Cys-C が高すぎます）"));
}

// The guideline columns from the urine ratios: A from albumin when it is given, else protein; G
// from the average, else from creatinine; the grade of the heat map.
TEST(BatchRunner, GuidelineColumnsFromTheUrineRatios) {
    const RunResult result = RunOn(
        "age,sex,height,weight,cr,cysc,尿アルブミン/Cr比(mg/gCr),UPCR(g/gCr)\n"
        "60,1,170,65,0.9,0.8,45,\n"
        "60,1,170,65,0.9,0.8,,0.5\n"
        "60,1,170,65,0.9,0.8,10,0.6\n"
        "60,2,170,65,0.9,0.8,300,\n"
        "60,1,,,0.9,,,0.2\n"
        "60,1,,,,0.8,,0.2\n"
        "60,,170,65,0.9,0.8,45,\n");
    EXPECT_EQ(result.exitCode, 0);
    const std::string_view header = "age,sex,height,weight,cr,cysc,尿アルブミン/Cr比(mg/gCr),UPCR(g/gCr)";
    EXPECT_EQ(result.output,
              Header(header) +
                  Row("60,1,170,65,0.9,0.8,45,", examples::Get("worked-male-uacr45").BatchResults()) +
                  Row("60,1,170,65,0.9,0.8,,0.5", WithA(kMaleResults, "A3,G2A3,高リスク（オレンジ）,紹介,")) +
                  Row("60,1,170,65,0.9,0.8,10,0.6", WithA(kMaleResults, "A1,G2A1,低リスク（緑）（他に腎障害の所見がなければCKDではない）,紹介基準に該当しない,")) +
                  Row("60,2,170,65,0.9,0.8,300,", WithA(kFemaleResults, "A3,G2A3,高リスク（オレンジ）,紹介,")) +
                  Row("60,1,,,0.9,,,0.2", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,A2,G2A2,中等度リスク（黄）,血尿があれば紹介,") +
                  Row("60,1,,,,0.8,,0.2", ",,,,,,,,,94.6,,,G1,,,,,A2,G1A2,中等度リスク（黄）,血尿があれば紹介,") +
                  Row("60,,170,65,0.9,0.8,45,", ",,1.75,,,,,,,,,,,,,,,A2,,,,"));
    EXPECT_NE(result.diagnostics.find("uacr←「尿アルブミン/Cr比(mg/gCr)」(7列目) upcr←「UPCR(g/gCr)」(8列目)"),
              std::string::npos) << result.diagnostics;
}

// A fault in the guideline indicators alone keeps the window's results, which are complete;
// only the eight guideline cells stay empty and `error` names the fault.
TEST(BatchRunner, GuidelineFaultKeepsTheWindowsResults) {
    // Cys-C 1e-300 gives an eGFRcys near 5e307; a body surface of 5.7e4 m² takes its uncorrected
    // value past the double range.
    const RunResult result = RunOn("age,sex,height,weight,cysc,uacr\n0,1,1e6,1e6,1e-300,45\n60,1,170,65,0.8,45\n");
    EXPECT_EQ(result.exitCode, 0);
    const std::string rows = result.output.substr(result.output.find('\n') + 1);
    EXPECT_TRUE(rows.starts_with("0,1,1e6,1e6,1e-300,45,,,57064.54,,,,,,,5.2123") &&
                rows.find("E307,,,G1,,,,,,,,,ガイドライン指標: 浮動小数点数のオーバーフロー.,") != std::string::npos)
        << rows;
    EXPECT_NE(rows.find("\n60,1,170,65,0.8,45,,,1.75,,,,,,,94.6,,,G1,95.9,,,,A2,G1A2,中等度リスク（黄）,血尿があれば紹介,,\n"),
              std::string::npos) << rows;
}

TEST(BatchRunner, WarningsNameTheCellAndTheLimit) {
    struct WarningCase {
        std::string_view cells;  // age,sex,height,weight,cr,cysc[,uacr,upcr]
        std::string_view warning;
    };
    const WarningCase cases[] = {
        {"60,1,170,65,0.9,0.8", ""},
        {"７５,1,170,65,0.9,0.8", "年齢「７５」は数値として読めません（全角の数字です。半角で入力してください）"},
        {"60,1,170,65,\"1,2\",0.8", "Cr「1,2」は数値として読めません（小数点は「.」です）"},
        {"60,1,170,65,abc,0.8", "Cr「abc」は数値として読めません"},
        {"17,1,170,65,0.9,0.8", "年齢「17」は 18 歳未満です（式は成人用です）"},
        {"18,1,170,65,0.9,0.8", ""},
        {"120,1,170,65,0.9,0.8", ""},
        {"200,1,170,65,0.9,0.8", "年齢「200」は 120 歳を超えています"},
        {"60,1,170,65,88,0.8",
         "Cr「88」が 20 mg/dl を超えています（μmol/L で入力していませんか。mg/dl は μmol/L ÷ 88.4）"},
        {"60,1,170,65,20,0.8", ""},
        {"60,1,170,65,0.1,0.8", "Cr「0.1」が 0.1 mg/dl 以下です"},
        {"60,1,1.7,65,0.9,0.8", "身長「1.7」が 100 cm 未満です（メートルで入力していませんか）"},
        {"60,1,100,65,0.9,0.8", ""},
        {"60,1,251,65,0.9,0.8", "身長「251」が 250 cm を超えています"},
        {"60,1,170,19.9,0.9,0.8", "体重「19.9」が 20 kg 未満です"},
        {"60,1,170,301,0.9,0.8", "体重「301」が 300 kg を超えています"},
        {"60,1,170,65,0.9,0.19", "Cys-C「0.19」が 0.2 mg/l 未満です"},
        {"60,1,170,65,0.9,10", "eGFRcys が 0 以下です（Cys-C が高すぎます）"},
        {"60,1,170,65,0.9,10.1", "Cys-C「10.1」が 10 mg/l を超えています; eGFRcys が 0 以下です（Cys-C が高すぎます）"},
        {"200,1,1.7,65,88,0.8",
         "年齢「200」は 120 歳を超えています; 身長「1.7」が 100 cm 未満です（メートルで入力していませんか）; "
         "Cr「88」が 20 mg/dl を超えています（μmol/L で入力していませんか。mg/dl は μmol/L ÷ 88.4）"},
        // the urine ratios: uACR, uPCR after the six
        {"60,1,170,65,0.9,0.8,0,0", ""},
        {"60,1,170,65,0.9,0.8,10000,30", ""},
        {"60,1,170,65,0.9,0.8,-1,", "尿アルブミン/Cr比「-1」が 0 未満です"},
        {"60,1,170,65,0.9,0.8,10001,", "尿アルブミン/Cr比「10001」が 10000 mg/gCr を超えています"},
        {"60,1,170,65,0.9,0.8,,-0.1", "尿蛋白/Cr比「-0.1」が 0 未満です"},
        {"60,1,170,65,0.9,0.8,,150",
         "尿蛋白/Cr比「150」が 30 g/gCr を超えています（mg/gCr で入力していませんか。g/gCr は mg/gCr ÷ 1000）"},
        {"60,1,170,65,0.9,0.8,abc,\"0,5\"",
         "尿アルブミン/Cr比「abc」は数値として読めません; 尿蛋白/Cr比「0,5」は数値として読めません（小数点は「.」です）"},
    };
    // The six cells alone leave the ratios empty.
    auto fieldSeparators = [](std::string_view cells) {
        bool quoted = false;
        std::size_t commas = 0;
        for (const char ch : cells) {
            if (ch == '"') quoted = !quoted;
            else if (ch == ',' && !quoted) ++commas;
        }
        return commas;
    };
    for (const WarningCase& c : cases) {
        const std::string input = "age,sex,height,weight,cr,cysc,uacr,upcr\n" + std::string(c.cells) +
                                  std::string(7 - fieldSeparators(c.cells), ',') + "\n";
        const RunResult result = RunOn(input);
        std::string row = result.output.substr(result.output.find('\n') + 1);
        row.pop_back();
        std::string expected(c.warning);
        if (expected.find(',') != std::string::npos)
            expected = "\"" + expected + "\"";
        EXPECT_TRUE(row.ends_with("," + expected)) << row << "\n  expected: " << expected;
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(BatchRunner, Cp932InputComesBackInCp932WithItsLineEnds) {
    // 年齢,性別,身長,体重,Cr,Cys-C / 60,男性,... / 60,女,... in code page 932, CRLF.
    const std::string cp932 =
        "\x94\x4E\x97\xEE,\x90\xAB\x95\xCA,\x90\x67\x92\xB7,\x91\xCC\x8F\x64,Cr,Cys-C\r\n"
        "60,\x92\x6A\x90\xAB,170,65,0.9,0.8\r\n"
        "60,\x8F\x97,170,65,0.9,0.8\r\n";
    const RunResult result = RunOn(cp932);
    EXPECT_EQ(result.exitCode, 0) << result.diagnostics;
    // The results' one character beyond ASCII, 期, is 0x8AFA in code page 932.
    const auto inCp932 = [](std::string text) {
        for (std::size_t at; (at = text.find("期")) != std::string::npos;)
            text.replace(at, std::string_view("期").size(), "\x8A\xFA");
        return text;
    };
    EXPECT_EQ(result.output,
              "\x94\x4E\x97\xEE,\x90\xAB\x95\xCA,\x90\x67\x92\xB7,\x91\xCC\x8F\x64,Cr,Cys-C," +
                  std::string(kResultHeader) + "\r\n" +
                  "60,\x92\x6A\x90\xAB,170,65,0.9,0.8," + inCp932(kMaleResults) + ",\r\n" +
                  "60,\x8F\x97,170,65,0.9,0.8," + inCp932(kFemaleResults) + ",\r\n");
    EXPECT_NE(result.diagnostics.find("cp932、改行 CRLF"), std::string::npos) << result.diagnostics;
}

RunResult RunWith(const std::string& input, const BatchSettings& settings) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int exitCode = RunBatch(in, out, err, settings);
    return {exitCode, out.str(), err.str()};
}

TEST(BatchRunner, OutputEncodingAndLineEndsCanBeChosen) {
    const std::string input = "age,sex,cr\n60,男,0.9\n60,x\xEF\xBD\xB1\xF0\x9F\x98\x80,0.9\n";
    BatchSettings settings;
    settings.outputEncoding = OutputEncodingChoice::Cp932;
    settings.lineEnd = LineEndChoice::CrLf;
    const RunResult cp932 = RunWith(input, settings);
    EXPECT_EQ(cp932.exitCode, 0);
    // The half-width ｱ is in code page 932 (one byte); the emoji is not and becomes "?", in the
    // copied cell and in the message that quotes it.
    EXPECT_NE(cp932.output.find("60,\x92\x6A,0.9,,,,63.8,,2\x8A\xFA,67.2,,2\x8A\xFA,,G2,G2,,,,,,,,,,,\r\n"),
              std::string::npos);
    EXPECT_NE(cp932.output.find("60,x\xB1?,0.9,"), std::string::npos);
    EXPECT_NE(cp932.output.find("\x81\x75x\xB1?\x81\x76"), std::string::npos);  // 「xｱ?」

    settings.outputEncoding = OutputEncodingChoice::Utf8WithByteOrderMark;
    settings.lineEnd = LineEndChoice::SameAsInput;
    const RunResult bom = RunWith(input, settings);
    EXPECT_TRUE(bom.output.starts_with("\xEF\xBB\xBF" "age,sex,cr,")) << bom.output;
    EXPECT_EQ(bom.output.find('\r'), std::string::npos);

    settings.outputEncoding = OutputEncodingChoice::Utf8;
    settings.lineEnd = LineEndChoice::Lf;
    const RunResult plain = RunWith("\xEF\xBB\xBF" "age,sex,cr\r\n60,1,0.9\r\n", settings);
    EXPECT_EQ(plain.output, Header("age,sex,cr") + Row("60,1,0.9", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,"));
}

TEST(BatchRunner, LoneCarriageReturnsComeBackAsTheyCame) {
    const RunResult result = RunOn("age,sex,cr\r60,1,0.9\r");
    EXPECT_EQ(result.output, "age,sex,cr," + std::string(kResultHeader) +
                                 "\r60,1,0.9,,,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,,\r");
}

TEST(BatchRunner, BytesOfNoKnownEncodingStopTheRunNamingTheLine) {
    // Neither UTF-8 nor code page 932 (0xFF is neither): nothing is written.
    const RunResult neither = RunOn("age,sex,cr\n60,1,0.9\n60,\xFF,0.9\n");
    EXPECT_EQ(neither.exitCode, 1);
    EXPECT_EQ(neither.output, "");
    EXPECT_EQ(neither.diagnostics,
              "tovalix-batch: patients.csv: 3行目: UTF-8 としても cp932 (Shift_JIS) としても読めないバイト "
              "0xFF があります（--encoding で文字コードを指定できます）\n");

    // Forced UTF-8 on code page 932: the rows before the bad line are written.
    BatchSettings settings;
    settings.inputName = "patients.csv";
    settings.inputEncoding = InputEncodingChoice::Utf8;
    const RunResult forced = RunWith("age,sex,cr\n60,1,0.9\n60,\x92\x6A,0.9\n", settings);
    EXPECT_EQ(forced.exitCode, 1);
    EXPECT_EQ(forced.output, Header("age,sex,cr") + Row("60,1,0.9", ",,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,"));
    EXPECT_NE(forced.diagnostics.find("3行目: utf-8 として読めないバイト 0x92 があります\n"),
              std::string::npos) << forced.diagnostics;
}

TEST(BatchRunner, TemplateIsTheInputHeaders) {
    std::ostringstream out, err;
    BatchSettings settings;
    EXPECT_EQ(WriteTemplate(out, err, settings), 0);
    EXPECT_EQ(out.str(), "\xEF\xBB\xBF年齢,性別,身長(cm),体重(kg),Cr(mg/dl),Cys-C(mg/l),"
                         "尿アルブミン/Cr比(mg/gCr),尿蛋白/Cr比(g/gCr),原疾患,尿蛋白定性,血尿,糖尿病,高血圧\r\n");
    // Read back, every header is found: the worked example with a uACR of 45.
    const RunResult back = RunOn(out.str() + "60,男,170,65,0.9,0.8,45,,,,,,\r\n");
    EXPECT_NE(back.output.find(examples::Get("worked-male-uacr45").BatchResults() + ",\r\n"),
              std::string::npos)
        << back.output;
    EXPECT_EQ(back.diagnostics.find("見つからない"), std::string::npos);
}

TEST(BatchRunner, ThreadedAndSingleThreadedOutputsAreTheSame) {
    std::string input = "\xEF\xBB\xBF" "id,年齢,性別,身長,体重,Cr,Cys-C\r\n";
    const char* const sexes[] = {"1", "女", "M", "ｆ", "x", ""};
    for (int id = 1; id <= 20000; ++id)
        input += std::to_string(id) + "," + std::to_string(10 + id % 100) + "," + sexes[id % 6] +
                 "," + std::to_string(90 + id % 170) + "," + std::to_string(id % 130) + ",0." +
                 std::to_string(id % 10) + "," + std::to_string(id % 12) + "\r\n";
    input += "20001,60,1,170,65,0,\r\n";  // a fault near the end
    BatchSettings settings;
    std::vector<std::size_t> progress;
    settings.onProgress = [&](std::size_t rows) { progress.push_back(rows); };
    const RunResult threaded = RunWith(input, settings);
    settings.useWorkerThread = false;
    const std::vector<std::size_t> threadedProgress = std::exchange(progress, {});
    const RunResult single = RunWith(input, settings);
    EXPECT_EQ(threaded.exitCode, 0);
    EXPECT_TRUE(threaded.output == single.output);
    EXPECT_EQ(threaded.diagnostics, single.diagnostics);
    // Progress: rising, every few thousand rows, ending at the number of rows.
    EXPECT_EQ(progress, threadedProgress);
    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress.back(), 20001u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Any number of workers claims the rows in its own order; the output keeps the input's.
    settings.useWorkerThread = true;
    for (const unsigned workers : {1u, 3u}) {
        settings.workerThreads = workers;
        const RunResult many = RunWith(input, settings);
        EXPECT_TRUE(many.output == single.output) << workers << " workers";
    }
}

// What the observer is told is what is written: every row after the header in order with the line
// its record starts on (a quoted cell over two lines pushes the next row's line on), its cells
// and the values behind them, with any number of workers; and the output's format and columns.
TEST(BatchRunner, TheObserverIsToldEveryRowAsWrittenInOrder) {
    std::string input = "\xEF\xBB\xBF" "note,年齢,性別,身長,体重,Cr,Cys-C\r\n\"two\r\nlines\",60,1,170,65,0.9,0.8\r\n";
    const char* const sexes[] = {"1", "女", "x", ""};
    constexpr int kRows = 9000;  // more than a batch
    for (int id = 1; id <= kRows; ++id)
        input += std::to_string(id) + "," + std::to_string(10 + id % 100) + "," + sexes[id % 4] +
                 ",170,65,0." + std::to_string(1 + id % 9) + "," + (id % 3 ? "" : "0.8") + "\r\n";
    input += "fault,60,1,170,65,0,\r\n";
    BatchSettings settings;
    Observed single;
    settings.observer = &single;
    settings.useWorkerThread = false;
    const RunResult written = RunWith(input, settings);
    ASSERT_EQ(written.exitCode, 0) << written.diagnostics;

    EXPECT_EQ(single.started, 1);
    EXPECT_EQ(single.format.encoding, TextEncoding::Utf8);
    EXPECT_TRUE(single.format.byteOrderMark);
    EXPECT_EQ(single.format.lineEnd, LineEnd::CrLf);
    EXPECT_EQ(single.columns.columnOfInput[kAgeColumn], 1u);
    EXPECT_EQ(single.columns.columnOfInput[kCysCColumn], 6u);
    EXPECT_EQ(single.columns.columnOfInput[kUacrColumn], kNoColumn);

    const std::vector<std::vector<std::string>> cells = CsvCells(written.output);
    ASSERT_EQ(single.rows.size(), kRows + 2u);
    ASSERT_EQ(cells.size(), single.rows.size() + 1);
    std::size_t errors = 0, warnings = 0;
    for (std::size_t i = 0; i < single.rows.size(); ++i) {
        const Observed::Told& row = single.rows[i];
        EXPECT_EQ(row.line, i == 0 ? 2u : i + 3) << i;
        std::vector<std::string> added;
        for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
            const AddedColumn& column = kAddedColumns[c];
            if (Added(column, false)) {
                added.push_back(row.texts[c]);
            } else {
                EXPECT_EQ(row.texts[c], "");
            }
            if (column.kind == AddedKind::Number) {
                EXPECT_EQ(std::isnan(row.values[c]), row.texts[c].empty()) << column.name << " row " << i;
            }
        }
        const std::vector<std::string>& writtenRow = cells[i + 1];
        ASSERT_GE(writtenRow.size(), added.size());
        EXPECT_EQ(added, std::vector<std::string>(writtenRow.end() - static_cast<std::ptrdiff_t>(added.size()),
                                                  writtenRow.end())) << "row " << i;
        constexpr std::size_t eGFR3 = AddedColumnIndex("eGFR3");
        if (!row.texts[eGFR3].empty()) {
            EXPECT_EQ(FormatFixed(row.values[eGFR3], 1, U'.'), row.texts[eGFR3]) << "row " << i;
        }
        const std::string& error = row.texts[AddedColumnIndex("error")];
        if (error.find("行目: ") != std::string::npos) {
            EXPECT_EQ(error.rfind(LinePrefix(row.line), 0), 0u) << error;
        }
        errors += !error.empty();
        warnings += !row.texts[AddedColumnIndex("warning")].empty();
    }
    EXPECT_GT(errors, kRows / 5u);
    EXPECT_GT(warnings, kRows / 10u);

    for (const unsigned workers : {1u, 3u}) {
        Observed many;
        settings.observer = &many;
        settings.useWorkerThread = true;
        settings.workerThreads = workers;
        EXPECT_TRUE(RunWith(input, settings).output == written.output);
        ASSERT_EQ(many.rows.size(), single.rows.size());
        for (std::size_t i = 0; i < many.rows.size(); ++i) {
            EXPECT_EQ(many.rows[i].line, single.rows[i].line);
            EXPECT_EQ(many.rows[i].texts, single.rows[i].texts) << workers << " workers, row " << i;
        }
    }

    // A run that stops is told the rows it wrote.
    Observed stopped;
    settings.observer = &stopped;
    const RunResult partly = RunWith("age,sex,cr\n60,1,0.9\n60,x,0.9\n70,2,\"1.0\n", settings);
    EXPECT_EQ(partly.exitCode, 1);
    ASSERT_EQ(stopped.rows.size(), 2u);
    EXPECT_EQ(stopped.rows[1].line, 3u);
    EXPECT_EQ(CsvCells(partly.output).size(), 3u);
}

// --help lists the bounds from the texts of the table the notes check against: each text must be
// the number it stands for, and each note must state it.
TEST(WarningLimits, TextsAreTheNumbersTheNotesCheck) {
    for (const Limit& limit : kLimits) {
        const ReadResult<double> low = ReadDecimal(limit.lowText, U'.');
        ASSERT_TRUE(low.ok) << limit.lowText;
        EXPECT_EQ(low.value, limit.low) << limit.lowText;
        EXPECT_NE(limit.lowNote.find(std::string(" ") + std::string(limit.lowText) + " "),
                  std::string_view::npos) << limit.lowNote;
        if (limit.highText.empty())
            continue;
        const ReadResult<double> high = ReadDecimal(limit.highText, U'.');
        ASSERT_TRUE(high.ok) << limit.highText;
        EXPECT_EQ(high.value, limit.high) << limit.highText;
        EXPECT_NE(limit.highNote.find(std::string(" ") + std::string(limit.highText) + " "),
                  std::string_view::npos) << limit.highNote;
    }
    EXPECT_EQ(LimitsText().substr(0, std::string_view("年齢 18未満・120超、").size()),
              "年齢 18未満・120超、");
}

// Were it missing, the message would name the converter this build really uses.
TEST(BatchMessages, NoCp932NamesThisBuildsConverter) {
#if defined(_WIN32)
    EXPECT_EQ(NoCp932Message(false), "この環境の文字コード変換 (MultiByteToWideChar) は cp932 を読めません");
    EXPECT_EQ(NoCp932Message(true), "この環境の文字コード変換 (WideCharToMultiByte) は cp932 で書き出せません");
#else
    EXPECT_EQ(NoCp932Message(false), "この環境の文字コード変換 (iconv) は cp932 を読めません");
    EXPECT_EQ(NoCp932Message(true), "この環境の文字コード変換 (iconv) は cp932 で書き出せません");
#endif
}

}  // namespace
}  // namespace tovalix::batch
