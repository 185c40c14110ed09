// Body surface area, the four GFR estimates and the CKD stage, at extended precision.
#include "Formulas.h"

#include "CalculationOps.h"

#include <cstdint>

namespace tovalix {

using arith::Decimal;
using arith::Extended;
using arith::FromDouble;
using arith::FromInt32;
using arith::Mul;
using arith::Negate;

using ops::Checked;
#if TOVALIX_ARITHMETIC_X87
using ops::Deferred;
#endif

namespace {

// Each constant is the extended value nearest its decimal literal: digits × 10^power.
#define TOVALIX_CONSTANT TOVALIX_CONSTEXPR_ARITHMETIC const Extended
// Cockcroft-Gault
constexpr std::int32_t kCgAgeBase = 140;
TOVALIX_CONSTANT kCgDivisor = Decimal(72, 0);
TOVALIX_CONSTANT kCgFemale = Decimal(85, -2);
// IDMS-MDRD with the Japanese coefficient: 0.741 × 175 folded into one extended constant.
TOVALIX_CONSTANT kMdrdFactor = Mul(Decimal(741, -3), Decimal(175, 0));
TOVALIX_CONSTANT kMdrdCrExponent = Negate(Decimal(1154, -3));
TOVALIX_CONSTANT kMdrdAgeExponent = Negate(Decimal(203, -3));
TOVALIX_CONSTANT kMdrdFemale = Decimal(742, -3);
// Japanese GFR equation
TOVALIX_CONSTANT kJpnFactor = Decimal(194, 0);
TOVALIX_CONSTANT kJpnCrExponent = Negate(Decimal(1094, -3));
TOVALIX_CONSTANT kJpnAgeExponent = Negate(Decimal(287, -3));
TOVALIX_CONSTANT kJpnFemale = Decimal(739, -3);
// Cystatin C equation
TOVALIX_CONSTANT kCysFactor = Decimal(104, 0);
TOVALIX_CONSTANT kCysExponent = Negate(Decimal(1019, -3));
TOVALIX_CONSTANT kCysAgeBase = Decimal(996, -3);
TOVALIX_CONSTANT kCysFemale = Decimal(929, -3);
TOVALIX_CONSTANT kCysOffset = Decimal(8, 0);
// DuBois and DuBois
TOVALIX_CONSTANT kBsaWeightExponent = Decimal(425, -3);
TOVALIX_CONSTANT kBsaHeightExponent = Decimal(725, -3);
TOVALIX_CONSTANT kBsaFactor = Decimal(7184, -6);
// De-indexing to ml/min
TOVALIX_CONSTANT kStandardBsa = Decimal(173, -2);
TOVALIX_CONSTANT kOne = Decimal(1, 0);
#undef TOVALIX_CONSTANT

// Binary exponentiation for |n| up to 2^31 - 1.
template <typename Op>
Extended IntegerPower(Extended base, std::int32_t n) {
    std::uint32_t bits = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    Extended result = kOne;
    Extended running = base;
    while (true) {
        if (bits & 1) result = Op::Mul(result, running);
        bits >>= 1;
        if (bits == 0) break;
        running = Op::Mul(running, running);
    }
    return n < 0 ? Op::Div(kOne, result) : result;
}

template <typename Op>
Extended PowerOf(Extended base, Extended exponent) {
    if (std::int32_t n; arith::WholeInt32(exponent, n))
        return n == 0 ? kOne : IntegerPower<Op>(base, n);
    if (arith::IsZero(base)) return base;  // keeps the sign of the zero, whatever the exponent
    return Op::Exp2OfLog2(exponent, base);
}

// The powers of the age in the equations for every age up to kTabulatedAges, worked out once
// (under the calculation setting, whatever the first caller's): the same operations on the same
// unit give the same bits, and these three powers took a third of a Calculate's time.
constexpr std::int32_t kTabulatedAges = 150;
struct AgePowers {
    Extended mdrd[kTabulatedAges + 1];  // Age^-0.203
    Extended jpn[kTabulatedAges + 1];   // Age^-0.287
    Extended cys[kTabulatedAges + 1];   // 0.996^Age
};

const AgePowers& TabulatedAgePowers() {
    static const AgePowers powers = [] {
        [[maybe_unused]] const arith::FloatSettingScope floatSetting;
        AgePowers p{};
        for (std::int32_t age = 1; age <= kTabulatedAges; ++age) {
            p.mdrd[age] = Power(FromInt32(age), kMdrdAgeExponent);
            p.jpn[age] = Power(FromInt32(age), kJpnAgeExponent);
            p.cys[age] = Power(kCysAgeBase, FromInt32(age));
        }
        return p;
    }();
    return powers;
}

// The inputs each calculation needs; without them it leaves its outputs cleared.
bool HasBsaInputs(const TRenalAssessment& a) { return a.FFlHeight && a.FFlWeight; }
bool HasCreatinineInputs(const TRenalAssessment& a) { return a.FFlSex && a.FFlCr && a.FFlAge; }
bool HasCysCInputs(const TRenalAssessment& a) { return a.FFlSex && a.FFlCysC && a.FFlAge; }

// The powers of the inputs that a press's calculations need, by the calculation that uses them.
struct InputPowers {
    Extended weight, height;  // W^0.425, H^0.725 (BSA)
    Extended mdrdCr, jpnCr;   // Cr^-1.154 (eGFR2), Cr^-1.094 (eGFR3)
    Extended cysC;            // CysC^-1.019 (eGFR4)
};

// Shared shape of the two creatinine equations: factor × Cr^a × Age^b, × female factor.
struct CreatinineEquation {
    Extended factor, crExponent, ageExponent, female;
    const Extended (AgePowers::*tabulated)[kTabulatedAges + 1];  // Age^b for ages 1..150
    Extended InputPowers::*crPower;                             // Cr^a among a press's powers
};

// Each power worked out where its calculation needs it, with that calculation's operations.
template <typename Op>
struct PowersOnTheSpot {
    Extended Weight(const TRenalAssessment& a) const {
        return PowerOf<Op>(FromDouble(a.FWeight), kBsaWeightExponent);
    }
    Extended Height(const TRenalAssessment& a) const {
        return PowerOf<Op>(FromDouble(a.FHeight), kBsaHeightExponent);
    }
    Extended Cr(const TRenalAssessment& a, const CreatinineEquation& eq) const {
        return PowerOf<Op>(FromDouble(a.FCr), eq.crExponent);
    }
    Extended CysC(const TRenalAssessment& a) const {
        return PowerOf<Op>(FromDouble(a.FCysC), kCysExponent);
    }
};

template <typename Op>
Extended AgePower(const CreatinineEquation& eq, std::int32_t age) {
    if (age >= 1 && age <= kTabulatedAges)
        return (TabulatedAgePowers().*eq.tabulated)[age];
    return PowerOf<Op>(FromInt32(age), eq.ageExponent);
}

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
template <typename Op, typename Powers>
void CalcCreatinineEquation(TRenalAssessment& a, const Powers& powers,
                            const CreatinineEquation& eq, const IndexedOutputs& out) {
    a.*out.estimate = a.*out.deIndexed = 0;
    a.*out.stage = 0;
    a.*out.estimateValid = a.*out.deIndexedValid = a.*out.stageValid = false;
    if (!HasCreatinineInputs(a)) return;
    Op::Begin(a);
    Extended v = Op::Mul(powers.Cr(a, eq), eq.factor);
    v = Op::Mul(v, AgePower<Op>(eq, a.FAge));
    if (a.FSex != kSexCodeMale) v = Op::Mul(v, eq.female);
    const double estimate = Op::Store(v);
    const double deIndexed = a.FFlBSA ? DeIndexedWith<Op>(a.FBSA, estimate) : 0;
    a.*out.estimate = estimate;
    a.*out.estimateValid = true;
    a.*out.deIndexed = deIndexed;
    a.*out.deIndexedValid = a.FFlBSA;
    a.*out.stage = Calc_Byouki(estimate);  // from the indexed estimate
    a.*out.stageValid = true;
}

template <typename Op, typename Powers = PowersOnTheSpot<Op>>
void CalcBSA(TRenalAssessment& a, const Powers& powers = {}) {
    a.FBSA = 0;
    a.FFlBSA = false;
    if (!HasBsaInputs(a)) return;
    Op::Begin(a);
    const Extended v = Op::Mul(powers.Weight(a), powers.Height(a));
    a.FBSA = Op::Store(Op::Mul(v, kBsaFactor));
    a.FFlBSA = true;
}

template <typename Op>
void CalcEGFR1(TRenalAssessment& a) {
    a.FeGFR1 = 0;
    a.FFleGFR1 = false;
    a.FByouki1 = 0;
    a.FFlByouki1 = false;
    if (!(a.FFlSex && a.FFlCr && a.FFlAge && a.FFlWeight)) return;
    Op::Begin(a);
    // 32-bit two's-complement subtraction: an age below -2147483508 wraps rather than fails.
    const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(kCgAgeBase) -
                                             static_cast<std::uint32_t>(a.FAge));
    Extended v = Op::Div(Op::Mul(FromInt32(d), FromDouble(a.FWeight)),
                         Op::Mul(kCgDivisor, FromDouble(a.FCr)));
    if (a.FSex != kSexCodeMale) v = Op::Mul(v, kCgFemale);
    a.FeGFR1 = Op::Store(v);
    a.FFleGFR1 = true;
    a.FByouki1 = Calc_Byouki(a.FeGFR1);
    a.FFlByouki1 = true;
}

template <typename Op, typename Powers = PowersOnTheSpot<Op>>
void CalcEGFR2(TRenalAssessment& a, const Powers& powers = {}) {
    using T = TRenalAssessment;
    CalcCreatinineEquation<Op>(a, powers,
                               {kMdrdFactor, kMdrdCrExponent, kMdrdAgeExponent, kMdrdFemale,
                                &AgePowers::mdrd, &InputPowers::mdrdCr},
                               {&T::FeGFR2, &T::FFleGFR2, &T::FeGFRNet2, &T::FFleGFRNet2,
                                &T::FByouki2, &T::FFlByouki2});
}

template <typename Op, typename Powers = PowersOnTheSpot<Op>>
void CalcEGFR3(TRenalAssessment& a, const Powers& powers = {}) {
    using T = TRenalAssessment;
    CalcCreatinineEquation<Op>(a, powers,
                               {kJpnFactor, kJpnCrExponent, kJpnAgeExponent, kJpnFemale,
                                &AgePowers::jpn, &InputPowers::jpnCr},
                               {&T::FeGFR3, &T::FFleGFR3, &T::FeGFRNet3, &T::FFleGFRNet3,
                                &T::FByouki3, &T::FFlByouki3});
}

template <typename Op, typename Powers = PowersOnTheSpot<Op>>
void CalcEGFR4(TRenalAssessment& a, const Powers& powers = {}) {
    a.FeGFR4 = 0;
    a.FFleGFR4 = false;
    if (!HasCysCInputs(a)) return;
    Op::Begin(a);
    const Extended p = Op::Mul(powers.CysC(a), kCysFactor);
    const Extended q = a.FAge >= 1 && a.FAge <= kTabulatedAges
                           ? TabulatedAgePowers().cys[a.FAge]
                           : PowerOf<Op>(kCysAgeBase, FromInt32(a.FAge));
    Extended v = Op::Mul(p, q);
    if (a.FSex != kSexCodeMale) v = Op::Mul(v, kCysFemale);
    a.FeGFR4 = Op::Store(Op::Sub(v, kCysOffset));
    a.FFleGFR4 = true;
}

#if TOVALIX_ARITHMETIC_X87
// Every power of a press worked out together before the calculations that use them, with the
// deferred operations: the same operations on the same operands as PowersOnTheSpot<Deferred>,
// so the same bits, and no fault that the five calculations would not meet. The x87's fyl2x and
// f2xm1 are long microcoded instructions, which the unit overlaps better when all the logarithms
// come first and then all the exponentials, with nothing in between (ArithmeticX87.h). Each
// power is worked out only when its calculation will run, as that calculation decides.
struct PowersInAdvance {
    InputPowers powers;

    explicit PowersInAdvance(const TRenalAssessment& a) {
        // Every exponent is a fraction, so PowerOf takes the route of fyl2x for any non-zero base.
        static_assert(kBsaWeightExponent != static_cast<std::int64_t>(kBsaWeightExponent) &&
                      kBsaHeightExponent != static_cast<std::int64_t>(kBsaHeightExponent) &&
                      kMdrdCrExponent != static_cast<std::int64_t>(kMdrdCrExponent) &&
                      kJpnCrExponent != static_cast<std::int64_t>(kJpnCrExponent) &&
                      kCysExponent != static_cast<std::int64_t>(kCysExponent));
        const bool bsa = HasBsaInputs(a), cr = HasCreatinineInputs(a), cysC = HasCysCInputs(a);
        const Extended weight = FromDouble(a.FWeight), height = FromDouble(a.FHeight);
        const Extended crValue = FromDouble(a.FCr), cysCValue = FromDouble(a.FCysC);
        // As in PowerOf: a zero base is its own power, without a logarithm.
        const bool logWeight = bsa && !arith::IsZero(weight);
        const bool logHeight = bsa && !arith::IsZero(height);
        const bool logCr = cr && !arith::IsZero(crValue);
        const bool logCysC = cysC && !arith::IsZero(cysCValue);
        using arith::deferred::Exp2;
        using arith::deferred::Log2Product;
        Extended tWeight = 0, tHeight = 0, tMdrd = 0, tJpn = 0, tCysC = 0;
        if (logWeight) tWeight = Log2Product(kBsaWeightExponent, weight);
        if (logHeight) tHeight = Log2Product(kBsaHeightExponent, height);
        if (logCr) {
            tMdrd = Log2Product(kMdrdCrExponent, crValue);
            tJpn = Log2Product(kJpnCrExponent, crValue);
        }
        if (logCysC) tCysC = Log2Product(kCysExponent, cysCValue);
        powers.weight = logWeight ? Exp2(tWeight) : weight;
        powers.height = logHeight ? Exp2(tHeight) : height;
        powers.mdrdCr = logCr ? Exp2(tMdrd) : crValue;
        powers.jpnCr = logCr ? Exp2(tJpn) : crValue;
        powers.cysC = logCysC ? Exp2(tCysC) : cysCValue;
    }

    Extended Weight(const TRenalAssessment&) const { return powers.weight; }
    Extended Height(const TRenalAssessment&) const { return powers.height; }
    Extended Cr(const TRenalAssessment&, const CreatinineEquation& eq) const {
        return powers.*eq.crPower;
    }
    Extended CysC(const TRenalAssessment&) const { return powers.cysC; }
};
#endif

}  // namespace

Extended Power(Extended base, Extended exponent) { return PowerOf<Checked>(base, exponent); }

void Calc_BSA(TRenalAssessment& a) { CalcBSA<Checked>(a); }
void Calc_eGFR1(TRenalAssessment& a) { CalcEGFR1<Checked>(a); }
void Calc_eGFR2(TRenalAssessment& a) { CalcEGFR2<Checked>(a); }
void Calc_eGFR3(TRenalAssessment& a) { CalcEGFR3<Checked>(a); }
void Calc_eGFR4(TRenalAssessment& a) { CalcEGFR4<Checked>(a); }

void Calc_All(TRenalAssessment& a) {
#if TOVALIX_ARITHMETIC_X87
    // First all five with one test of the flags at the end, on a copy: nearly every press is
    // free of faults, and then the copy is the record the checked run would have left.
    TabulatedAgePowers();  // built here, before the flags are cleared: it tests flags itself
    TRenalAssessment trial = a;
    arith::deferred::BeginCalculation(trial);
    const PowersInAdvance powers(trial);
    CalcBSA<Deferred>(trial, powers);
    CalcEGFR1<Deferred>(trial);
    CalcEGFR2<Deferred>(trial, powers);
    CalcEGFR3<Deferred>(trial, powers);
    CalcEGFR4<Deferred>(trial, powers);
    if (!arith::deferred::Faulted()) {
        a = trial;
        return;
    }
    // A fault: again with each operation checked, which throws the first fault and leaves the
    // record as the checked calculations leave it.
#endif
    Calc_BSA(a);
    Calc_eGFR1(a);
    Calc_eGFR2(a);
    Calc_eGFR3(a);
    Calc_eGFR4(a);
}

template <typename Op>
double DeIndexedWith(double bsa, double estimate) {
    return Op::Store(Op::Mul(Op::Div(FromDouble(bsa), kStandardBsa), FromDouble(estimate)));
}
template double DeIndexedWith<Checked>(double, double);
#if TOVALIX_ARITHMETIC_X87
template double DeIndexedWith<Deferred>(double, double);
#endif

double DeIndexed(double bsa, double estimate) { return DeIndexedWith<Checked>(bsa, estimate); }

std::int32_t Calc_Byouki(double estimate) {
    if (estimate >= 90) return 1;
    if (estimate >= 60) return 2;
    if (estimate >= 30) return 3;
    if (estimate >= 15) return 4;
    return 5;
}

}  // namespace tovalix
