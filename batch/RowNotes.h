// What the batch tool says about a row beyond the window's results: the notes of the `warning`
// column and the G categories of the current guidelines. Neither changes a result.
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
#pragma once

#include "RenalAssessment.h"

#include <array>
#include <string>
#include <string_view>

namespace tovalix::batch {

// The G category of an estimate: "G1" >= 90, "G2" >= 60, "G3a" >= 45, "G3b" >= 30, "G4" >= 15,
// otherwise "G5" (zero and negative estimates included).
std::string_view GCategory(double estimate);

// The notes on the six input cells (in the order of kInputColumns), appended to `warning`
// joined by "; ".
void AppendInputNotes(const std::array<std::string_view, 6>& cells, char32_t decimalSeparator,
                      std::string& warning);

// The notes on the results of a completed Calculate.
void AppendResultNotes(const TRenalAssessment& assessment, std::string& warning);

// A cell as messages quote it: valid UTF-8 (each bad byte becomes U+FFFD) and at most 32
// characters, so that a message stays readable whatever the input holds.
std::string QuotedForMessage(std::string_view cell);

}  // namespace tovalix::batch
