// One row of patients: its input cells in, its added cells out.
//
// RowAssessor is the one row function of every front end that takes a table (the CSV run, the
// table entry point of Table.h, the page's CSV): a row's added cells depend on nothing but its
// input cells, its line and the decimal separator, so rows can be assessed on any thread and in
// any order; the pipelines (BatchRunner.cpp, Table.cpp) only decide where and when.
#pragma once

#include "Columns.h"
#include "RowNotes.h"

#include "Actions.h"
#include "Course.h"
#include "Guideline.h"
#include "RenalAssessment.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::table {

// A row's input cells in the order of kInputColumns; empty where the table has no such column.
using InputCells = std::array<std::string_view, kInputColumns.size()>;

// The unit of the creatinine cells.
enum class CreatinineUnit : std::uint8_t {
    MgPerDl,           // as the window reads it
    MicromolPerLitre,  // divided by 88.4 before any equation (equations::CreatinineFromMicromolar)
};
// The unit a front end's setting names: "mg/dl", or "umol/l" ("µmol/l" and "μmol/l" too), in any
// case of the ASCII letters; nothing for any other text. The one reading of tovalix-batch's
// --cr-unit, the packages' cr_unit and the page's setting.
std::optional<CreatinineUnit> CreatinineUnitNamed(std::string_view name);

// The catalogue's inputs of a row's readings and the sex list index it selects: the table's rows
// and the page's form alike.
equations::EquationInputs EquationInputsOf(const CellReadings& readings, int sexIndex);

// What every row of a run is assessed with.
struct RowOptions {
    char32_t decimalSeparator = U'.';
    EquationSet equations;  // the catalogue's equations added (their columns, Columns.h)
    CreatinineUnit creatinineUnit = CreatinineUnit::MgPerDl;
};

// Reads a row's cells once (the engine's reading rules), notes what looks wrong, selects the
// sex, and runs Calculate and the guideline indicators on a fresh assessment, as a user typing
// the row into the window would. A row that is not calculated (an unreadable sex, a fault in
// Calculate, a row the table cannot give) has every added cell empty but `error` and `warning`;
// a fault in the guideline indicators keeps the window's results and says so in `error`. The
// texts are kept from row to row so that a row allocates nothing, but no row's cells depend on
// the row before.
class RowAssessor {
public:
    explicit RowAssessor(char32_t decimalSeparator) : RowAssessor(RowOptions{decimalSeparator, {}, CreatinineUnit::MgPerDl}) {}
    explicit RowAssessor(const RowOptions& options);

    // Assesses a row; `line` names it in messages, `leadingNote` (may be empty) starts its
    // warning cell.
    void Assess(const InputCells& cells, std::uint64_t line, std::string_view leadingNote = {});
    // A row that is not assessed: every added cell empty but `error`, which may be empty too.
    void Skip(std::string_view error = {});
    // The row's eGFRcreat alone, NaN where Assess would leave its cell empty: the same reading and
    // calculation, with no text, note or guideline indicator made (the first reading of a table
    // of visits needs nothing else). The added cells are not the row's after this.
    double CreatinineEstimate(const InputCells& cells);
    // The course of the row's visit in a table of visits (after Assess or Skip): it fills the
    // course columns, its notes end the warning cell, and a prompt referral of the course
    // (VisitCourse::promptReferral) is the Referral cell, kCourseReferralLevel as a code, whatever
    // the grid gave (a row not calculated included: the course is the patient's).
    void SetCourse(const VisitCourse& course);

    // What the rows are assessed with.
    const RowOptions& Options() const { return options_; }
    // The added cell of `column` (an entry of kAddedColumns) for the last row.
    std::string_view Text(const AddedColumn& column) const;
    // The stored value behind a Number column, NaN where the cell is empty.
    double Value(const AddedColumn& column) const;
    // The level of a category column (its index in LevelsOf), -1 where the cell is empty.
    int Code(const AddedColumn& column) const;

private:
    // The window's inputs as read, in the unit the equations take.
    InputReadings ReadInputs(const InputCells& cells) const;
    // The catalogue's equations asked for, from the row's readings; their notes end `warning_`.
    void AssessEquations(const CellReadings& readings, int sexIndex);
    // The note of equation `e`'s result, from the kept ones.
    std::string_view NoteOf(std::size_t e, const equations::EquationResult& result);

    RowOptions options_;
    Utf8Char separatorUtf8_;  // options_.decimalSeparator, encoded once
    NoteOptions noteOptions_;
    PlainView view_;
    TRenalAssessment assessment_;
    TGuidelineAssessment guideline_;
    GuidelineTexts guidelineTexts_;
    bool calculated_ = false;  // the view and the assessment hold the row's results
    VisitCourse course_;
    std::string courseDays_, courseChange_, courseFlags_;
    std::string error_;
    std::string warning_;
    std::array<equations::EquationResult, equations::kEquationCount> equationResults_{};
    std::array<std::array<std::string, 2>, equations::kEquationCount> equationTexts_{};
    // The notes of each equation (OutcomeNote) by the reason they give, made once and kept from
    // row to row: a table's rows give an equation few reasons (outside its ages, an input
    // missing, a fault), and the texts depend on nothing else.
    struct EquationNote {
        equations::Outcome outcome;
        std::uint32_t missing;
        FloatFaultKind fault;
        std::string text;
    };
    std::array<std::vector<EquationNote>, equations::kEquationCount> equationNotes_{};
};

}  // namespace tovalix::table
