// The batch run in-process: result columns, row errors, faults, and when the run stops.
#include "BatchRunner.h"

#include "Actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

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
    "eGFR1,Byouki1,BSA,eGFR2,eGFRNet2,Byouki2,eGFR3,eGFRNet3,Byouki3,eGFR4,error";
constexpr std::string_view kNoResults = ",,,,,,,,,,";  // the ten result cells, empty

// Age 60, height 170, weight 65, Cr 0.9, Cys-C 0.8.
constexpr std::string_view kMaleResults = "80.2,2期,1.75,63.8,64.7,2期,67.2,68.1,2期,94.6,";
constexpr std::string_view kFemaleResults = "68.2,2期,1.75,47.3,48.0,3期,49.7,50.4,3期,87.4,";

std::string Header(std::string_view inputColumns) {
    return std::string(inputColumns) + "," + std::string(kResultHeader) + "\n";
}

std::string Row(std::string_view cells, std::string_view results, std::string_view error = "") {
    return std::string(cells) + "," + std::string(results) + std::string(error) + "\n";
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
    EXPECT_EQ(result.diagnostics, "");
}

TEST(BatchRunner, ByteOrderMarkAndCrLfDoNotReachTheOutput) {
    const RunResult result = RunOn(
        "\xEF\xBB\xBF" "age,sex,height,weight,cr,cysc\r\n"
        "60,M,170,65,0.9,0.8\r\n"
        "60,女性,170,65,0.9,0.8");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, Header("age,sex,height,weight,cr,cysc") +
                                 Row("60,M,170,65,0.9,0.8", kMaleResults) +
                                 Row("60,女性,170,65,0.9,0.8", kFemaleResults));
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
                  Row("\"ward 3, \"\"bed 7\"\"\",0.8,0.9,60,1,7", ",,,63.8,,2期,67.2,,2期,94.6,") +
                  Row("\"two\nlines\",0.8,0.9,60,2,8", ",,,47.3,,3期,49.7,,3期,87.4,"));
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
                                 Row(" 60\t,1, 0.9 ", ",,,63.8,,2期,67.2,,2期,,") +
                                 Row("60.0,1,0.9", kNoResults) + Row("６０,1,0.9", kNoResults) +
                                 Row("$3C,1,0.9", ",,,63.8,,2期,67.2,,2期,,"));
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
                      "\"80,2\",2期,\"1,75\",\"63,8\",\"64,7\",2期,\"67,2\",\"68,1\",2期,\"94,6\",") +
                  Row("60,1,170,65,0.9,0.8", ",,\"1,75\",,,,,,,,"));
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
        {"3", std::nullopt},  {"01", std::nullopt},   {"男", std::nullopt},
        {"Ｍ", std::nullopt}, {"males", std::nullopt}, {"\xE3\x80\x80" "1", std::nullopt},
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
    constexpr std::string_view kGood = ",,,63.8,,2期,67.2,,2期,,";
    EXPECT_EQ(
        result.output,
        Header("age,sex,cr") + Row("60,1,0.9", kGood) +
            Row("60,x,0.9", kNoResults,
                "3行目: 性別「x」を読めません（空、0、1、2、男性、女性、M、F、male、female のどれか）") +
            Row("60,1,", kNoResults, "4行目: 列の数が見出し行と違います（見出し 3 列、この行 2 列）") +
            Row("60,1,0.9", kNoResults,
                "5行目: 列の数が見出し行と違います（見出し 3 列、この行 4 列）") +
            Row("\"multi\nline\",1,", kNoResults,
                "6行目: 列の数が見出し行と違います（見出し 3 列、この行 2 列）") +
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
    };
    const FaultCase cases[] = {
        {"55,1,175,80,0,", "0 による浮動小数点数除算."},
        {"55,1,175,-80,1,", "不正な浮動小数点数演算命令."},
        {"55,1,,,1e-300,", "浮動小数点数のオーバーフロー."},
    };
    for (const FaultCase& c : cases) {
        const RunResult result = RunOn("age,sex,height,weight,cr,cysc\n" + std::string(c.cells) +
                                     "\n60,1,170,65,0.9,0.8\n");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, Header("age,sex,height,weight,cr,cysc") +
                                     Row(c.cells, kNoResults, c.error) +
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

TEST(BatchRunner, UnterminatedQuoteStopsAfterTheRowsBeforeIt) {
    const RunResult result = RunOn(
        "age,sex,cr\n"
        "60,1,0.9\n"
        "60,1,\"0.9\n"
        "60,1,0.9\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, Header("age,sex,cr") + Row("60,1,0.9", ",,,63.8,,2期,67.2,,2期,,"));
    EXPECT_EQ(result.diagnostics,
              "tovalix-batch: patients.csv: 3行目: 引用符で始まるセルが閉じられないまま"
              "入力が終わりました\n");
}

TEST(BatchRunner, UnusableHeaderStopsTheRun) {
    struct HeaderCase {
        std::string input;
        std::string_view message;
    };
    const HeaderCase cases[] = {
        {"age,sex,AGE\n1,1,1\n", "1行目: 見出し行に列「age」が2回あります"},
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
                    Row(plain + ",60,1,0.9," + quotedInCsv, ",,,63.8,,2期,67.2,,2期,,") +
                    Row("60,1,0.9,,", kNoResults,
                        "3行目: 列の数が見出し行と違います（見出し 5 列、この行 3 列）"));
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
        expected += Row("60,1,0.9", ",,,63.8,,2期,67.2,,2期,,");
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), "tovalix-batch: 標準入力: " + std::to_string(failing.completeRows + 2) +
                             "行目: 読み込みの途中でエラーが起きました\n");
}

TEST(BatchRunner, WriteErrorStops) {
    std::istringstream in("age,sex,cr\n60,1,0.9\n");
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(RunBatch(in, out, err, BatchSettings{}), 1);
    EXPECT_EQ(err.str(), "tovalix-batch: 出力に書き込めません\n");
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
                                     std::string(id % 2 ? kMaleResults : kFemaleResults);
        ASSERT_EQ(line, expected);
    }
    EXPECT_EQ(id, kRows);
}

}  // namespace
}  // namespace tovalix::batch
