// What the batch tool says about a row beyond the window's results: the notes of the `warning`
// column. They never change a result. (The G categories are the engine's: Guideline.h.)
//
// Warning limits: the range checks of kLimits below, which --help lists too. The reasons for them:
//   age      the four equations were derived in adults (18 and over: Matsuo 2009, Horio 2013;
//            Cockcroft-Gault 18-92)
//   Cr       above 20 mostly means µmol/L typed as mg/dl (÷ 88.4)
//   height   below 3 mostly means metres
//   Cys-C    plausibility limits, like those of height and weight (the published cohorts do not
//            give exact bounds for these)
//   eGFRcys  the equation subtracts 8: a very high Cys-C gives nothing meaningful
//   uACR     a ratio is never negative; 10 g of albumin per g of creatinine is beyond the
//            heaviest nephrotic albuminuria, so mostly a wrong unit or column
//   uPCR     likewise; above 30 mostly means mg/gCr typed as g/gCr
// A cell that is not empty but is no number gets a note too, named with its column and its text,
// with a hint for full-width digits, the other decimal separator and a fraction in the age; so does
// a cause, dipstick or haematuria cell that is none of its spellings (Columns.h), which is then
// not given. Where a cause is given and the A category had to be graded on another measure than
// the cause's own, a note says on which.
#pragma once

#include "Columns.h"
#include "Actions.h"
#include "Guideline.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <array>
#include <string>
#include <string_view>

namespace tovalix::table {

// The range check of one readable value: a note when it lies below `low` (or at it, with
// lowInclusive) or above `high`. The texts are how --help writes the bounds; a test checks that
// they read as the numbers.
inline constexpr std::size_t kEgfrCysLimit = kInputColumns.size();  // the result eGFRcys
struct Limit {
    std::size_t input;  // the kInputColumns entry, or kEgfrCysLimit
    double low;
    std::string_view lowText;
    bool lowInclusive;
    double high;
    std::string_view highText;  // empty: no upper bound
    std::string_view lowNote;   // after the named cell ("年齢「15」"); for eGFRcys the whole note
    std::string_view highNote;
};
inline constexpr Limit kLimits[] = {
    {kAgeColumn, 18, "18", false, 120, "120", "は 18 歳未満です（式は成人用です）",
     "は 120 歳を超えています"},
    {kCrColumn, 0.1, "0.1", true, 20, "20", "が 0.1 mg/dl 以下です",
     "が 20 mg/dl を超えています（μmol/L で入力していませんか。mg/dl は μmol/L ÷ 88.4）"},
    {kHeightColumn, 100, "100", false, 250, "250",
     "が 100 cm 未満です（メートルで入力していませんか）", "が 250 cm を超えています"},
    {kWeightColumn, 20, "20", false, 300, "300", "が 20 kg 未満です", "が 300 kg を超えています"},
    {kCysCColumn, 0.2, "0.2", false, 10, "10", "が 0.2 mg/l 未満です", "が 10 mg/l を超えています"},
    {kEgfrCysLimit, 0, "0", true, 0, "", "eGFRcys が 0 以下です（Cys-C が高すぎます）", ""},
    {kUacrColumn, 0, "0", false, 10000, "10000", "が 0 未満です", "が 10000 mg/gCr を超えています"},
    {kUpcrColumn, 0, "0", false, 30, "30", "が 0 未満です",
     "が 30 g/gCr を超えています（mg/gCr で入力していませんか。g/gCr は mg/gCr ÷ 1000）"},
};

// The bounds as --help lists them: "年齢 18未満・120超、Cr 0.1以下・20超、…".
std::string LimitsText();

// A row's numbers as the engine read them, once, for both the calculation and the notes.
struct CellReadings {
    InputReadings inputs;          // age, height, weight, Cr, Cys-C (ReadInputTexts)
    ReadResult<double> uacr, upcr;  // ReadRatioText
    SpelledValue<CkdCause> cause;
    SpelledValue<UrineDipstick> dipstick;
    SpelledValue<bool> haematuria;
    SpelledValue<bool> diabetes, hypertension;  // read only where an equation needs them
};

// What a run asks of its rows beyond the window's results, as the notes must know it.
struct NoteOptions {
    bool crInMicromoles = false;        // Cr was given in µmol/L: no note that it looks like it
    bool childEquations = false;        // the children's equations are asked for
    bool diabetesAndHypertension = false;  // their cells are read (the kidney failure risk)
};
// The age note of a child when the children's equations are asked for: where to look instead.
inline constexpr std::string_view kChildEquationsHint = "（小児は eGFR_JSPNcr などの小児の推算式の列を見てください）";

// The notes on the input cells (in the order of kInputColumns) and their readings, appended to
// `warning` joined by "; ".
void AppendInputNotes(const std::array<std::string_view, kInputColumns.size()>& cells,
                      const CellReadings& readings, char32_t decimalSeparator,
                      std::string& warning, const NoteOptions& options = {});

// The notes of the catalogue's equations of one row (why a cell is empty, a height outside the
// reference data), each text once, appended to `warning`.
void AppendEquationNote(std::string_view note, std::string& warning);

// The notes on the results of a completed Calculate.
void AppendResultNotes(const TRenalAssessment& assessment, std::string& warning);

// The note on the guideline indicators: the A category graded on another measure than the
// cause's own.
void AppendGuidelineNotes(const TGuidelineAssessment& guideline, std::string& warning);

// A cell as messages quote it: valid UTF-8 (each bad byte becomes U+FFFD) and at most 32
// characters, so that a message stays readable whatever the input holds.
std::string QuotedForMessage(std::string_view cell);

}  // namespace tovalix::table
