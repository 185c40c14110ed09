// TRenalAssessment: the inputs, validity flags and results of one assessment.
#pragma once

#include <cstdint>

namespace tovalix {

// The sex code held in FSex.
inline constexpr std::int32_t kSexCodeNotGiven = 0, kSexCodeMale = 1, kSexCodeFemale = 2;

// One flat record of plain values; a value is read only when its flag is true.
// The field order is part of the design: inputs first, then results.
struct TRenalAssessment {
    bool FFlAge = false;
    bool FFlSex = false;
    bool FFlHeight = false;
    bool FFlWeight = false;
    bool FFlCr = false;
    bool FFlCysC = false;
    std::int32_t FAge = 0;
    std::int32_t FSex = 0;  // 0 = not given, 1 = male, 2 = female
    double FHeight = 0;     // cm
    double FWeight = 0;     // kg
    double FCr = 0;         // mg/dl
    double FCysC = 0;       // mg/l
    bool FFleGFR1 = false;
    bool FFlByouki1 = false;
    bool FFleGFR2 = false;
    bool FFleGFRNet2 = false;
    bool FFlByouki2 = false;
    bool FFleGFR3 = false;
    bool FFleGFRNet3 = false;
    bool FFlByouki3 = false;
    bool FFleGFR4 = false;
    bool FFlBSA = false;
    double FeGFR1 = 0;           // ml/min, Cockcroft-Gault
    std::int32_t FByouki1 = 0;   // stage 1..5 of FeGFR1
    double FeGFR2 = 0;           // ml/min/1.73 m², IDMS-MDRD (Japanese coefficient)
    double FeGFRNet2 = 0;        // ml/min, FeGFR2 de-indexed by FBSA
    std::int32_t FByouki2 = 0;
    double FeGFR3 = 0;           // ml/min/1.73 m², Japanese GFR equation
    double FeGFRNet3 = 0;        // ml/min
    std::int32_t FByouki3 = 0;
    double FeGFR4 = 0;           // ml/min/1.73 m², cystatin C
    double FBSA = 0;             // m², DuBois and DuBois

    // Back to the state of a freshly constructed record: every flag false, every number 0.
    void Reset() { *this = TRenalAssessment{}; }

    // Field by field; doubles compare by bit pattern so that -0 and +0 differ.
    friend bool operator==(const TRenalAssessment& a, const TRenalAssessment& b);
};

}  // namespace tovalix
