// A table of visits through the run: in any row order, from a file read again or a pipe, and the
// rows' estimates as the course reads them. The course's own rules: tests/engine/CourseTest.cpp.
#include "RowFormatter.h"
#include "BatchRunner.h"
#include "Course.h"
#include "Observed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tovalix;
using namespace tovalix::batch;

std::string RunCsv(const std::string& csv, std::string* summary = nullptr) {
    std::istringstream in(csv);
    std::ostringstream out, err, summaryOut;
    BatchSettings settings;
    settings.today = DayNumber(2025, 1, 1);
    EXPECT_EQ(RunBatch(in, out, err, settings, summary ? &summaryOut : nullptr), 0) << err.str();
    if (summary)
        *summary = summaryOut.str();
    return out.str();
}

TEST(Course, AVisitTableGivesEveryRowInInputOrderWhateverItsOrder) {
    // Creatinine rising for one patient, a single visit for another, and rows the course leaves
    // out with a note; the same rows shuffled give the same rows, each in its place.
    const std::vector<std::string> rows = {
        "P1,2024/1/10,60,1,0.9", "P1,2024/3/1,60,1,1.4",  "P1,2024/6/1,60,1,1.5",
        "P2,R6.2.1,70,2,1.0",    "P1,2024/9/1,60,1,1.6",  ",2024/1/1,60,1,1",
        "P3,2024/13/1,60,1,1",   "P3,2027/1/1,60,1,1",    "P1,2024/9/1,60,1,1.6",
    };
    const std::string header = "患者ID,検査日,年齢,性別,Cr\n";
    std::string sorted = header, shuffled = header;
    for (const std::string& row : rows)
        sorted += row + "\n";
    std::vector<std::size_t> order = {8, 3, 0, 6, 2, 5, 1, 7, 4};
    for (const std::size_t i : order)
        shuffled += rows[i] + "\n";
    std::string summary;
    const std::string out = RunCsv(sorted, &summary);
    const std::string outShuffled = RunCsv(shuffled);
    std::vector<std::string> lines, shuffledLines;
    for (std::istringstream s(out); std::getline(s, lines.emplace_back());) {}
    for (std::istringstream s(outShuffled); std::getline(s, shuffledLines.emplace_back());) {}
    ASSERT_EQ(lines.size(), rows.size() + 2);  // the header, the rows, and an empty last piece
    EXPECT_NE(lines[0].find(",CGARisk,Referral,CourseDays,CourseChange,CourseFlags,error,warning"), std::string::npos);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(shuffledLines[i + 1], lines[order[i] + 1]) << "row " << order[i];
    EXPECT_NE(lines[1].find(",0,0.0,,,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[4].find(",0,0.0,,,"), std::string::npos) << lines[4];  // a single visit
    EXPECT_NE(lines[2].find(",51,-38.3,3か月以内に30%以上低下; 前回から20%超の変化; 確実な低下,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[6].find("患者IDが空のため経過に含めません"), std::string::npos) << lines[6];
    EXPECT_NE(lines[7].find("日付を読めないため"), std::string::npos) << lines[7];
    EXPECT_NE(lines[8].find("今日から1年より後です"), std::string::npos) << lines[8];
    EXPECT_NE(lines[9].find("同じ患者の同じ日の検査がほかにもあります"), std::string::npos) << lines[9];
    EXPECT_EQ(summary,
              "id,visits,first_date,last_date,span_days,eGFR3_first,eGFR3_last,change,slope,"
              "GCategory_first,GCategory_last,flags\n"
              "P1,5,2024-01-10,2024-09-01,235,67.2,35.8,-46.7,-37.1,G2,G3b,"
              "3か月以内に30%以上低下; 前回から20%超の変化; 確実な低下; 30%低下（確認済み）; "
              "40%低下（確認済み）\n"  // a slope of -37.1 over 235 days: no rapid decline judged
              "P2,1,2024-02-01,2024-02-01,0,42.4,42.4,0.0,,G3b,G3b,\n"
              "P3,1,2027-01-01,2027-01-01,0,59.9,59.9,0.0,,G3a,G3a,\n");
}

TEST(Course, AFallWithinThreeMonthsOverridesTheReferralGridFromThatVisitOn) {
    // G1 A1 (eGFR 100, UPCR 0.1), then 68 sixty days later: the grid says 紹介基準に該当しない on
    // every row, the course says prompt referral from the fall on, recovered or not; a single row
    // keeps the grid's answer. The rows shuffled.
    const std::string out = RunCsv("id,date,age,sex,cr,upcr\n"
                                   "P1,2024/9/1,60,1,0.626,0.1\n"
                                   "P1,2024/3/1,60,1,0.891,0.1\n"
                                   "P2,2024/3/1,60,1,0.891,0.1\n"
                                   "P1,2024/1/1,60,1,0.626,0.1\n");
    const std::string grid = ",G2A1,低リスク（緑）（他に腎障害の所見がなければCKDではない）,紹介基準に該当しない,";
    const std::string course = std::string(",") + std::string(kCourseReferralText) + ",";
    std::vector<std::string> lines;
    for (std::istringstream s(out); std::getline(s, lines.emplace_back());) {}
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_NE(lines[1].find(course + "244,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(course + "60,-32.0,3か月以内に30%以上低下"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(grid + "0,0.0,,"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(",G1A1,"), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find(",紹介基準に該当しない,0,0.0,,"), std::string::npos) << lines[4];

    // As a value: the course's level comes after the grid's four, which keep their codes.
    const AddedColumn& referral = AddedColumnNamed("Referral");
    const std::vector<std::string> levels = LevelsOf(AddedKind::Referral);
    ASSERT_EQ(levels.size(), kReferrals.size() + 1);
    EXPECT_EQ(levels.at(static_cast<std::size_t>(kCourseReferralLevel)), kCourseReferralText);
    RowAssessor row('.');
    InputCells cells{};
    cells[kAgeColumn] = "60";
    cells[kSexColumn] = "1";
    cells[kCrColumn] = "0.891";
    cells[kUpcrColumn] = "0.1";
    row.Assess(cells, 2);
    EXPECT_EQ(levels.at(static_cast<std::size_t>(row.Code(referral))), ReferralText(Referral::NotMet));
    VisitCourse fell;
    fell.days = 60;
    fell.promptReferral = true;
    row.SetCourse(fell);
    EXPECT_EQ(row.Code(referral), kCourseReferralLevel);
    EXPECT_EQ(row.Text(referral), kCourseReferralText);
}

TEST(Course, AVisitsEstimateIsItsRowsWhateverTheInputs) {
    // The first reading of a table of visits calculates eGFRcreat alone where no estimate can
    // fault: it must be the row's eGFR3 cell, or nothing where the row has none (a fault in any
    // estimate included), at the edges of that range and far beyond them.
    const std::vector<std::string> ages = {"", "0", "1", "60", "150", "151", "-5", "2147483647", "x"};
    const std::vector<std::string> sexes = {"1", "2", ""};
    const std::string huge(400, '9');
    const std::vector<std::string> numbers = {"",      "0",      "0.001", "0.0009", "1.2", "10000",
                                              "10001", "-1",     huge,    "0." + std::string(400, '0') + "1"};
    const std::vector<std::string> sizes = {"", "0", "170", "10001", huge};
    const AddedColumn& egfr3 = AddedColumnNamed("eGFR3");
    RowAssessor full('.'), light('.');
    std::size_t rows = 0, estimates = 0;
    for (const std::string& age : ages)
        for (const std::string& sex : sexes)
            for (const std::string& cr : numbers)
                for (const std::string& height : sizes)
                    for (const std::string& weight : sizes)
                        for (const std::string& cysC : {std::string(), std::string("1.0"), huge}) {
                            InputCells cells{};
                            cells[kAgeColumn] = age;
                            cells[kSexColumn] = sex;
                            cells[kCrColumn] = cr;
                            cells[kHeightColumn] = height;
                            cells[kWeightColumn] = weight;
                            cells[kCysCColumn] = cysC;
                            full.Assess(cells, 2);
                            const double expected = full.Value(egfr3), got = light.CreatinineEstimate(cells);
                            ++rows;
                            estimates += !std::isnan(expected);
                            if (std::isnan(expected) ? !std::isnan(got) : got != expected)
                                ADD_FAILURE() << age << "," << sex << "," << cr.substr(0, 12) << ","
                                              << height.substr(0, 12) << "," << weight.substr(0, 12) << ","
                                              << cysC.substr(0, 12) << ": " << got << " against " << expected;
                        }
    EXPECT_GT(estimates, rows / 10);  // the table is not all faults and gaps
}

// A table from a file, which can be read again, or from a pipe, which cannot. `changed`, when
// given, is what the file holds from its `changedAt`-th reading again on.
class Source final : public ByteSource {
public:
    Source(std::string_view bytes, bool file, std::optional<std::string_view> changed = std::nullopt,
           int changedAt = 1)
        : first_(bytes), bytes_(bytes), file_(file), changed_(changed), changedAt_(changedAt) {}
    std::size_t Read(char* buffer, std::size_t size) override { return bytes_.Read(buffer, size); }
    bool Failed() const override { return false; }
    bool CanRewind() const override { return file_; }
    bool Rewind() override {
        bytes_ = MemorySource(++rewinds_ >= changedAt_ ? changed_.value_or(first_) : first_);
        return file_;
    }

private:
    std::string_view first_;
    MemorySource bytes_;
    bool file_;
    std::optional<std::string_view> changed_;
    int changedAt_;
    int rewinds_ = 0;
};

struct Outcome {
    int code;
    std::string out, summary, messages;
};

Outcome RunSource(ByteSource& in, BatchObserver* observer = nullptr) {
    StringSink out, err, summary;
    BatchSettings settings;
    settings.observer = observer;
    settings.today = DayNumber(2025, 1, 1);
    settings.courseSummary = &summary;
    const int code = RunBatch(in, out, err, settings);
    return {code, out.text, summary.text, err.text};
}

TEST(Course, AFileIsReadPatientByPatientWhenItsPatientsComeTogetherAndGivesWhatAPipeGives) {
    // Each patient's rows together (dates in any order within), rows without an id between
    // them; then the same with one patient's rows apart, and a table that stops at an
    // unterminated quote: a file (read again, patient by patient where it can) and a pipe (held
    // whole) give the same bytes and the same exit code.
    const std::string header = "id,date,age,sex,cr\n";
    const std::string grouped = header +
                                "P2,2024/3/1,70,2,1.0\nP2,2024/1/1,70,2,0.8\n,2024/1/1,60,1,1\n\n"
                                "P1,2024/1/10,60,1,0.9\nP1,2024/3/1,60,1,1.4\nP1,2024/3/1,60,1,1.5\n"
                                "P3,x,60,1,1\nP3,2024/6/1,60,1,1.2\n";
    const std::string apart = grouped + "P2,2024/6/1,70,2,1.3\n";
    const std::string stopped = grouped + "P4,2024/6/1,70,2,\"1.3\n";
    for (const std::string& table : {grouped, apart, stopped}) {
        Source file(table, true), pipe(table, false);
        const Outcome fromFile = RunSource(file), fromPipe = RunSource(pipe);
        EXPECT_EQ(fromFile.code, table == stopped ? 1 : 0) << fromFile.messages;
        EXPECT_EQ(fromFile.code, fromPipe.code);
        EXPECT_EQ(fromFile.out, fromPipe.out) << table;
        EXPECT_EQ(fromFile.summary, fromPipe.summary) << table;
        EXPECT_EQ(fromFile.messages, fromPipe.messages);
        EXPECT_EQ(std::count(fromFile.out.begin(), fromFile.out.end(), '\n'),
                  std::count(table.begin(), table.end(), '\n') - (table == stopped ? 1 : 0));
    }
    const Outcome run = [&] { Source file(grouped, true); return RunSource(file); }();
    EXPECT_NE(run.out.find("P2,2024/3/1,70,2,1.0,"), std::string::npos);
    EXPECT_NE(run.summary.find("\nP2,2,2024-01-01,2024-03-01,60,"), std::string::npos) << run.summary;
    EXPECT_NE(run.summary.find("\nP3,1,2024-06-01,"), std::string::npos) << run.summary;
}

// Read patient by patient or every visit first, the observer is told each row with its course
// cells and values as written, and each patient as the summary writes it.
TEST(Course, TheObserverIsToldTheRowsAndPatientsAsWritten) {
    const std::string table = "id,date,age,sex,cr\nP2,2024/3/1,70,2,1.0\nP2,2024/1/1,70,2,0.8\n,2024/1/1,60,1,1\n"
                              "P1,2024/1/10,60,1,0.9\nP1,2024/3/1,60,1,1.4\nP3,x,60,1,1\n";
    for (const std::string& rows : {table, table + "P2,2024/6/1,70,2,1.3\n"}) {
        std::vector<Observed> seen(2);
        for (const bool file : {true, false}) {
            Source source(rows, file);
            Observed& observed = seen[file];
            const Outcome run = RunSource(source, &observed);
            ASSERT_EQ(run.code, 0) << run.messages;
            EXPECT_EQ(observed.summary, run.summary.substr(run.summary.find('\n') + 1));
            const std::vector<std::vector<std::string>> cells = CsvCells(run.out);
            ASSERT_EQ(observed.rows.size() + 1, cells.size());
            for (std::size_t i = 0; i < observed.rows.size(); ++i) {
                const Observed::Told& row = observed.rows[i];
                EXPECT_EQ(row.line, i + 2);
                // The observer is told every column; the table has those of a table of visits.
                std::vector<std::string> written;
                for (std::size_t c = 0; c < kAddedColumns.size(); ++c)
                    if (Added(kAddedColumns[c], true))
                        written.push_back(row.texts[c]);
                EXPECT_EQ(written, std::vector<std::string>(cells[i + 1].end() - std::ssize(written),
                                                            cells[i + 1].end()));
                constexpr std::size_t d = AddedColumnIndex("CourseDays");
                EXPECT_EQ(row.texts[d], std::isnan(row.values[d]) ? "" : std::to_string(static_cast<int>(row.values[d])));
            }
        }
        EXPECT_EQ(seen[0].summary, seen[1].summary);
        EXPECT_EQ(seen[0].rows.size(), seen[1].rows.size());
    }
}

TEST(Course, AFileThatChangesBetweenItsReadingsEndsTheRunSayingSo) {
    const std::string table = "id,date,age,sex,cr\nP1,2024/1/1,60,1,0.9\nP1,2024/3/1,60,1,1.0\nP2,2024/3/1,60,1,1.0\n";
    const std::string shorter = table.substr(0, table.find("P1,2024/3/1"));
    // Read patient by patient, and (a patient's rows apart) for every visit first.
    for (const std::string& rows : {table, table + "P1,2024/5/1,60,1,1.1\n"}) {
        Source file(rows, true, shorter, rows == table ? 1 : 2);
        const Outcome run = RunSource(file);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.messages.find("読み直した入力が最初に読んだときと違います"), std::string::npos) << run.messages;
        EXPECT_NE(run.out.find("P1,2024/1/1,60,1,0.9,"), std::string::npos) << run.out;
    }
}

TEST(Course, ASummaryNeedsATableOfVisits) {
    std::istringstream in("age,sex,cr\n60,1,0.9\n");
    std::ostringstream out, err, summary;
    EXPECT_EQ(RunBatch(in, out, err, BatchSettings{}, &summary), 1);
    EXPECT_NE(err.str().find("--course-summary"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("60,1,0.9,"), std::string::npos);  // the rows are written all the same
}

}  // namespace
