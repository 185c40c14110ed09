// Body surface area, the four GFR estimates and the CKD stage, at extended precision.
#include "Formulas.h"

#include "CheckedMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tovalix {

using checked::Div;
using checked::Mul;
using checked::Store;
using checked::Sub;

namespace {

// Cockcroft-Gault
constexpr std::int32_t kCgAgeBase = 140;
constexpr long double kCgDivisor = 72;
constexpr long double kCgFemale = 0.85L;
// IDMS-MDRD with the Japanese coefficient: 0.741 × 175 folded into one extended constant.
constexpr long double kMdrdFactor = 0.741L * 175.0L;
constexpr long double kMdrdCrExponent = -1.154L;
constexpr long double kMdrdAgeExponent = -0.203L;
constexpr long double kMdrdFemale = 0.742L;
// Japanese GFR equation
constexpr long double kJpnFactor = 194;
constexpr long double kJpnCrExponent = -1.094L;
constexpr long double kJpnAgeExponent = -0.287L;
constexpr long double kJpnFemale = 0.739L;
// Cystatin C equation
constexpr long double kCysFactor = 104;
constexpr long double kCysExponent = -1.019L;
constexpr long double kCysAgeBase = 0.996L;
constexpr long double kCysFemale = 0.929L;
constexpr long double kCysOffset = 8;
// DuBois and DuBois
constexpr long double kBsaWeightExponent = 0.425L;
constexpr long double kBsaHeightExponent = 0.725L;
constexpr long double kBsaFactor = 0.007184L;
// De-indexing to ml/min
constexpr long double kStandardBsa = 1.73L;

constexpr std::int32_t kMale = 1;

// Binary exponentiation for |n| up to 2^31 (the 32-bit minimum included).
long double IntegerPower(long double base, std::int64_t n) {
    std::uint64_t bits = static_cast<std::uint64_t>(n < 0 ? -n : n);
    long double result = 1;
    long double running = base;
    while (true) {
        if (bits & 1) result = Mul(result, running);
        bits >>= 1;
        if (bits == 0) break;
        running = Mul(running, running);
    }
    return n < 0 ? Div(1, result) : result;
}

// The de-indexed value BSA / 1.73 × estimate, from the stored doubles.
double DeIndexed(double bsa, double estimate) {
    return Store(Mul(Div(bsa, kStandardBsa), estimate));
}

// Shared shape of the two creatinine equations: factor × Cr^a × Age^b, × female factor.
struct CreatinineEquation {
    long double factor, crExponent, ageExponent, female;
};

// Where one creatinine equation's results go in the record.
struct IndexedOutputs {
    double TRenalAssessment::*estimate;
    bool TRenalAssessment::*estimateValid;
    double TRenalAssessment::*deIndexed;
    bool TRenalAssessment::*deIndexedValid;
    std::int32_t TRenalAssessment::*stage;
    bool TRenalAssessment::*stageValid;
};

// factor × Cr^a × Age^b (× the female factor), its value de-indexed by the BSA and its stage.
// The outputs are written only once everything is computed, so a fault leaves them cleared.
void CalcCreatinineEquation(TRenalAssessment& a, const CreatinineEquation& eq,
                            const IndexedOutputs& out) {
    a.*out.estimate = a.*out.deIndexed = 0;
    a.*out.stage = 0;
    a.*out.estimateValid = a.*out.deIndexedValid = a.*out.stageValid = false;
    if (!(a.FFlSex && a.FFlCr && a.FFlAge)) return;
    checked::ClearFlags();
    long double v = Mul(Power(a.FCr, eq.crExponent), eq.factor);
    v = Mul(v, Power(a.FAge, eq.ageExponent));
    if (a.FSex != kMale) v = Mul(v, eq.female);
    const double estimate = Store(v);
    const double deIndexed = a.FFlBSA ? DeIndexed(a.FBSA, estimate) : 0;
    a.*out.estimate = estimate;
    a.*out.estimateValid = true;
    a.*out.deIndexed = deIndexed;
    a.*out.deIndexedValid = a.FFlBSA;
    a.*out.stage = Calc_Byouki(estimate);  // from the indexed estimate
    a.*out.stageValid = true;
}

// Whether x is a whole number, from its bits: cheaper than rounding on the x87.
bool IsWholeNumber(long double x) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof bytes);
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signAndExponent, bytes + 8, 2);
    const int exponent = (signAndExponent & 0x7FFF) - 16383;
    if (significand == 0) return true;  // zero
    if (exponent < 0) return false;     // 0 < |x| < 1
    if (exponent >= 63) return true;    // no fraction bits left (or not finite: never here)
    return (significand << (exponent + 1)) == 0;
}

}  // namespace

long double Power(long double base, long double exponent) {
    if (std::fabs(exponent) <= 2147483647.0L && IsWholeNumber(exponent)) {
        const auto n = static_cast<std::int64_t>(exponent);
        return n == 0 ? 1.0L : IntegerPower(base, n);
    }
    if (base == 0) return base;  // keeps the sign of the zero, whatever the exponent
    return checked::Exp2OfLog2(exponent, base);
}

void Calc_BSA(TRenalAssessment& a) {
    a.FBSA = 0;
    a.FFlBSA = false;
    if (!(a.FFlHeight && a.FFlWeight)) return;
    checked::ClearFlags();
    long double v = Mul(Power(a.FWeight, kBsaWeightExponent), Power(a.FHeight, kBsaHeightExponent));
    a.FBSA = Store(Mul(v, kBsaFactor));
    a.FFlBSA = true;
}

void Calc_eGFR1(TRenalAssessment& a) {
    a.FeGFR1 = 0;
    a.FFleGFR1 = false;
    a.FByouki1 = 0;
    a.FFlByouki1 = false;
    if (!(a.FFlSex && a.FFlCr && a.FFlAge && a.FFlWeight)) return;
    checked::ClearFlags();
    // 32-bit two's-complement subtraction: an age below -2147483508 wraps rather than fails.
    const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(kCgAgeBase) -
                                             static_cast<std::uint32_t>(a.FAge));
    long double v = Div(Mul(d, a.FWeight), Mul(kCgDivisor, a.FCr));
    if (a.FSex != kMale) v = Mul(v, kCgFemale);
    a.FeGFR1 = Store(v);
    a.FFleGFR1 = true;
    a.FByouki1 = Calc_Byouki(a.FeGFR1);
    a.FFlByouki1 = true;
}

void Calc_eGFR2(TRenalAssessment& a) {
    using T = TRenalAssessment;
    CalcCreatinineEquation(a, {kMdrdFactor, kMdrdCrExponent, kMdrdAgeExponent, kMdrdFemale},
                           {&T::FeGFR2, &T::FFleGFR2, &T::FeGFRNet2, &T::FFleGFRNet2,
                            &T::FByouki2, &T::FFlByouki2});
}

void Calc_eGFR3(TRenalAssessment& a) {
    using T = TRenalAssessment;
    CalcCreatinineEquation(a, {kJpnFactor, kJpnCrExponent, kJpnAgeExponent, kJpnFemale},
                           {&T::FeGFR3, &T::FFleGFR3, &T::FeGFRNet3, &T::FFleGFRNet3,
                            &T::FByouki3, &T::FFlByouki3});
}

void Calc_eGFR4(TRenalAssessment& a) {
    a.FeGFR4 = 0;
    a.FFleGFR4 = false;
    if (!(a.FFlSex && a.FFlCysC && a.FFlAge)) return;
    checked::ClearFlags();
    const long double p = Mul(Power(a.FCysC, kCysExponent), kCysFactor);
    const long double q = Power(kCysAgeBase, a.FAge);
    long double v = Mul(p, q);
    if (a.FSex != kMale) v = Mul(v, kCysFemale);
    a.FeGFR4 = Store(Sub(v, kCysOffset));
    a.FFleGFR4 = true;
}

std::int32_t Calc_Byouki(double estimate) {
    if (estimate >= 90) return 1;
    if (estimate >= 60) return 2;
    if (estimate >= 30) return 3;
    if (estimate >= 15) return 4;
    return 5;
}

}  // namespace tovalix
