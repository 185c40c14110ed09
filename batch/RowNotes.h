// What the batch tool says about a row beyond the window's results: the notes of the `warning`
// column. They never change a result. (The G categories are the engine's: Guideline.h.)
//
// Warning limits (a note, never a change to the result or the exit code):
//   a cell that is not empty but is no number  named with its column and its text, with a hint
//                                              for full-width digits, the other decimal separator
//                                              and a fraction in the age
//   age      < 18 or > 120 years      the four equations were derived in adults (18 and over:
//                                     Matsuo 2009, Horio 2013; Cockcroft-Gault 18-92)
//   Cr       <= 0.1 or > 20 mg/dl     above 20 mostly means µmol/L typed as mg/dl (÷ 88.4)
//   height   < 100 or > 250 cm        below 3 mostly means metres
//   weight   < 20 or > 300 kg
//   Cys-C    < 0.2 or > 10 mg/l       plausibility limits, like those of height and weight (the
//                                     published cohorts do not give exact bounds for these)
//   eGFRcys  <= 0                     the equation subtracts 8: a very high Cys-C gives nothing
//                                     meaningful
//   uACR     < 0 or > 10000 mg/gCr    a ratio is never negative; 10 g of albumin per g of
//                                     creatinine is beyond the heaviest nephrotic albuminuria,
//                                     so mostly a wrong unit or column
//   uPCR     < 0 or > 30 g/gCr        likewise; above 30 mostly means mg/gCr typed as g/gCr
#pragma once

#include "Columns.h"
#include "Actions.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <array>
#include <string>
#include <string_view>

namespace tovalix::batch {

// A row's numbers as the engine read them, once, for both the calculation and the notes.
struct CellReadings {
    InputReadings inputs;          // age, height, weight, Cr, Cys-C (ReadInputTexts)
    ReadResult<double> uacr, upcr;  // ReadRatioText
};

// The notes on the input cells (in the order of kInputColumns) and their readings, appended to
// `warning` joined by "; ".
void AppendInputNotes(const std::array<std::string_view, kInputColumns.size()>& cells,
                      const CellReadings& readings, char32_t decimalSeparator,
                      std::string& warning);

// The notes on the results of a completed Calculate.
void AppendResultNotes(const TRenalAssessment& assessment, std::string& warning);

// A cell as messages quote it: valid UTF-8 (each bad byte becomes U+FFFD) and at most 32
// characters, so that a message stays readable whatever the input holds.
std::string QuotedForMessage(std::string_view cell);

}  // namespace tovalix::batch
