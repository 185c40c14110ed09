// The estimation formulas and the stage classification, as operations on an assessment.
//
// Each calculation clears its outputs, returns when an input it needs is missing, and otherwise
// computes at extended precision, rounds each result to a double when it is stored and sets the
// result's flag. An arithmetic fault throws EFloatFault and leaves that calculation's outputs
// cleared. Calculate calls them in the order BSA, eGFR1, eGFR2, eGFR3, eGFR4.
#pragma once

#include "Arithmetic.h"
#include "RenalAssessment.h"

#include <cstdint>

namespace tovalix {

// base^exponent: integral exponents by binary exponentiation; a zero base with any other exponent
// gives that zero; otherwise 2^(exponent × log2(base)), an invalid operation for a negative base.
arith::Extended Power(arith::Extended base, arith::Extended exponent);

void Calc_BSA(TRenalAssessment& a);    // body surface area, DuBois and DuBois
void Calc_eGFR1(TRenalAssessment& a);  // Cockcroft-Gault
void Calc_eGFR2(TRenalAssessment& a);  // IDMS-MDRD with the Japanese coefficient
void Calc_eGFR3(TRenalAssessment& a);  // Japanese GFR equation
void Calc_eGFR4(TRenalAssessment& a);  // cystatin C

// All five in order, as Calculate runs them: the same results, the same first fault and the same
// record afterwards as the five calls one after another, in less time.
void Calc_All(TRenalAssessment& a);

// The de-indexed value (BSA / 1.73) × estimate in ml/min, from the stored doubles; checked.
double DeIndexed(double bsa, double estimate);
// The same with the operations of ops::Checked or ops::Deferred (CalculationOps.h).
template <typename Op>
double DeIndexedWith(double bsa, double estimate);

// CKD stage 1..5 of an estimate; a value on a threshold belongs to the lower-numbered stage.
std::int32_t Calc_Byouki(double estimate);

}  // namespace tovalix
