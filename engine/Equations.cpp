// The catalogue's equations at extended precision, through the engine's arithmetic seam.
//
// Only the seam's four basic operations are used, which round identically on both backends.
// Powers with a whole exponent are binary exponentiation (Power, Formulas.h); other powers are
// 2^(y × log2 x), where log2 x and 2^t each come from a series (Log2 and Exp2 below). The x87's
// own 2^t instruction is not used: for some arguments it differs from the software backend in
// the last bit. Every coefficient is a named constant beside its source.
#include "Equations.h"

#include "Arithmetic.h"
#include "CalculationOps.h"
#include "Formulas.h"
#include "NumberText.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>

namespace tovalix::equations {

using arith::Decimal;
using arith::Extended;
using arith::FromDouble;
using arith::FromInt32;
using arith::FromUint64;
using arith::Negate;

namespace {

#define TOVALIX_CONSTANT TOVALIX_CONSTEXPR_ARITHMETIC const Extended

// digits × 2^-shift, exact (shift <= 63): constants given by their bits.
TOVALIX_CONSTEXPR_ARITHMETIC Extended Scaled(std::uint64_t digits, int shift) {
    return arith::Div(FromUint64(digits), FromUint64(std::uint64_t{1} << shift));
}

// ---- Exact helpers and the logarithm ---------------------------------------------------------
TOVALIX_CONSTANT kOne = Decimal(1, 0);
TOVALIX_CONSTANT kTwo = Decimal(2, 0);
TOVALIX_CONSTANT kHalf = Scaled(1, 1);
TOVALIX_CONSTANT kTwoTo32 = Decimal(4294967296, 0);
TOVALIX_CONSTANT kTwoToMinus32 = Scaled(1, 32);
// Range reduction to [√½, √2): any threshold near √2 serves, the series converges on either side.
TOVALIX_CONSTANT kSqrt2 = Decimal(14142135623730950488u, -19);
TOVALIX_CONSTANT kHalfSqrt2 = Decimal(7071067811865475244u, -19);
// log2(e) and ln(2), each the extended value nearest it (the x87's own fldl2e and fldln2 bits).
TOVALIX_CONSTANT kLog2E = Scaled(0xB8AA3B295C17F0BCu, 63);
TOVALIX_CONSTANT kLn2 = arith::Div(Scaled(0xB17217F7D1CF79ACu, 63), Decimal(2, 0));
TOVALIX_CONSTANT kHundred = Decimal(100, 0);
TOVALIX_CONSTANT kTen = Decimal(10, 0);
TOVALIX_CONSTANT kFive = Decimal(5, 0);

// 1/(2j + 1) for the atanh series of the logarithm.
constexpr int kSeriesTerms = 14;  // z^14/29 < 2^-70 for z = s² <= 0.0295
struct OddReciprocals {
    Extended values[kSeriesTerms];
};
const OddReciprocals& Reciprocals() {
    static const OddReciprocals table = [] {
        OddReciprocals t{};
        arith::BeginCalculation();  // 1/(2j + 1) cannot fault: no flag of before
        for (int j = 0; j < kSeriesTerms; ++j) t.values[j] = ops::Checked::Div(kOne, FromInt32(2 * j + 1));
        return t;
    }();
    return table;
}

[[noreturn]] void Fault(FloatFaultKind kind) { throw EFloatFault(kind); }

// x = m × 2^k with m in [√½, √2) (exact scalings), and ln m = 2·atanh(s), s = (m − 1)/(m + 1),
// for a positive x. Returns ln m; k through `k`. Nothing here can fault (every scaling is by a
// power of two within range, |s| < 0.172, z < 0.0295, the series' sum lies in [1, 1.011]), so no
// operation tests a flag. The scaling near 1 is the power of two the value's double gives; the
// steps after it make m and k those of the definition, whatever that double's rounding.
Extended SeriesLn(Extended x, std::int32_t& k) {
    k = 0;
    // An infinite x (the deferred run's, after an overflow that run has already flagged) would
    // never come down: a finite one does within 512 steps.
    for (int step = 0; !arith::Less(x, kTwoTo32); ++step) {
        if (step == 512) Fault(FloatFaultKind::Overflow);
        x = arith::MulInRange(x, kTwoToMinus32);
        k += 32;
    }
    while (arith::Less(x, kTwoToMinus32)) { x = arith::MulInRange(x, kTwoTo32); k -= 32; }
    int exponent = 0;
    std::frexp(arith::StoreInRange(x), &exponent);  // x in [2^-32, 2^32): a normal double
    x = arith::MulInRange(x, FromDouble(std::ldexp(1.0, -exponent)));
    k += exponent;
    while (!arith::Less(x, kSqrt2)) { x = arith::MulInRange(x, kHalf); ++k; }
    while (arith::Less(x, kHalfSqrt2)) { x = arith::MulInRange(x, kTwo); --k; }
    const Extended s = arith::DivInRange(arith::SubInRange(x, kOne), arith::AddInRange(x, kOne));
    const Extended z = arith::MulInRange(s, s);
    const OddReciprocals& r = Reciprocals();
    Extended p = r.values[kSeriesTerms - 1];
    for (int j = kSeriesTerms - 2; j >= 0; --j) p = arith::AddInRange(arith::MulInRange(p, z), r.values[j]);
    return arith::MulInRange(arith::MulInRange(kTwo, s), p);
}

// The logarithms of one row's equations share their arguments (Cr/κ in six of them, CysC/0.8 in
// three): the last few are kept, on each thread, and an argument met again is answered from
// them. SeriesLn is a function of its argument alone, so the answer is the same bits.
struct LnMemo {
    static constexpr int kEntries = 8;
    Extended x[kEntries];
    Extended lnm[kEntries];
    std::int32_t k[kEntries];
    int used = 0;
    int next = 0;
};
thread_local LnMemo lnMemo;

// SeriesLn of x. A zero divides by zero, and a negative x (or one that is no number) is invalid,
// as the x87's logarithm instruction has it.
Extended ReducedLn(Extended x, std::int32_t& k) {
    if (arith::IsZero(x)) Fault(FloatFaultKind::DivisionByZero);
    if (!arith::Less(FromInt32(0), x)) Fault(FloatFaultKind::InvalidOperation);
    LnMemo& memo = lnMemo;
    for (int i = 0; i < memo.used; ++i) {
        if (!arith::Less(memo.x[i], x) && !arith::Less(x, memo.x[i])) {
            k = memo.k[i];
            return memo.lnm[i];
        }
    }
    const Extended lnm = SeriesLn(x, k);
    memo.x[memo.next] = x;
    memo.lnm[memo.next] = lnm;
    memo.k[memo.next] = k;
    memo.next = (memo.next + 1) % LnMemo::kEntries;
    if (memo.used < LnMemo::kEntries) ++memo.used;
    return lnm;
}

// k × ln 2 + ln m and k + ln m × log2 e cannot fault either (|k| < 2^15, |ln m| < 0.35).
Extended Ln(Extended x) {
    std::int32_t k;
    const Extended lnm = ReducedLn(x, k);
    return arith::AddInRange(arith::MulInRange(FromInt32(k), kLn2), lnm);
}

Extended Log2(Extended x) {
    std::int32_t k;
    const Extended lnm = ReducedLn(x, k);
    return arith::AddInRange(FromInt32(k), arith::MulInRange(lnm, kLog2E));
}

// 2^t = 2^n × e^(f·ln 2), n the whole number nearest t and |f| <= 1/2: an exact power of two,
// and the exponential's series (Horner's form, the coefficients 1/k! worked out once) for
// |f·ln 2| <= 0.35. Below 2^-16000 (far below any double) the value is 0; above 2^16000 it
// overflows, as it would when stored. The x87's own
// 2^t instruction is not used: for some arguments it differs from the software backend in the
// last bit.
constexpr int kExpTerms = 17;  // 0.35^18 / 18! < 2^-100
TOVALIX_CONSTANT kExp2Range = Decimal(16000, 0);
// 1/k! for the series, each worked out once by the basic operations.
struct ExpCoefficients {
    Extended values[kExpTerms + 1];
};
const ExpCoefficients& ExpSeries() {
    static const ExpCoefficients table = [] {
        ExpCoefficients t{};
        t.values[0] = kOne;
        for (int k = 1; k <= kExpTerms; ++k) t.values[k] = ops::Checked::Div(t.values[k - 1], FromInt32(k));
        return t;
    }();
    return table;
}
template <typename Op>
Extended Exp2(Extended t) {
    if (arith::Less(t, Negate(kExp2Range))) return FromInt32(0);
    if (arith::Less(kExp2Range, t)) {
        const Extended huge = Power(kTwo, kExp2Range);
        return Op::Mul(huge, huge);  // the overflow, raised as the operations raise it
    }
    const auto n = static_cast<std::int32_t>(std::round(Op::Store(t)));
    const Extended x = Op::Mul(Op::Sub(t, FromInt32(n)), kLn2);
    const ExpCoefficients& c = ExpSeries();
    Extended sum = c.values[kExpTerms];
    for (int k = kExpTerms - 1; k >= 0; --k) sum = Op::Add(Op::Mul(sum, x), c.values[k]);
    return Op::Mul(sum, Power(kTwo, FromInt32(n)));
}
template <typename Op>
Extended Exp(Extended x) { return Exp2<Op>(Op::Mul(x, kLog2E)); }

// base^exponent: a whole exponent by binary exponentiation, any other as 2^(exponent × log2 base)
// (a zero base with a negative exponent divides by zero).
template <typename Op>
Extended Pow(Extended base, Extended exponent) {
    if (std::int32_t n; arith::WholeInt32(exponent, n)) return Power(base, exponent);
    return Exp2<Op>(Op::Mul(exponent, Log2(base)));
}
Extended PowInt(Extended base, std::int32_t n) { return Power(base, FromInt32(n)); }

// ratio^below if ratio < 1, else ratio^above: min(ratio, 1)^below × max(ratio, 1)^above, whose
// other factor is 1^x = 1. The knot is decided on the unrounded ratio.
template <typename Op>
Extended Spline(Extended ratio, Extended below, Extended above) {
    return Pow<Op>(ratio, arith::Less(ratio, kOne) ? below : above);
}

// ---- Coefficients ----------------------------------------------------------------------------

// CKD-EPI creatinine 2009, single-equation form without the race term. Levey AS, et al. Ann Intern
// Med 2009;150(9):604–612. doi:10.7326/0003-4819-150-9-200905050-00006
TOVALIX_CONSTANT k2009Factor = Decimal(141, 0);
TOVALIX_CONSTANT k2009AlphaFemale = Negate(Decimal(329, -3));
TOVALIX_CONSTANT k2009AlphaMale = Negate(Decimal(411, -3));
TOVALIX_CONSTANT k2009Above = Negate(Decimal(1209, -3));
TOVALIX_CONSTANT k2009AgeBase = Decimal(993, -3);
TOVALIX_CONSTANT k2009Female = Decimal(1018, -3);
// κ of the CKD-EPI creatinine equations (2009, 2012 and 2021 alike), mg/dL.
TOVALIX_CONSTANT kKappaFemale = Decimal(7, -1);
TOVALIX_CONSTANT kKappaMale = Decimal(9, -1);
// The Japanese coefficient of CKD-EPI 2009. Horio M, et al. Am J Kidney Dis 2010;56(1):32–38.
// doi:10.1053/j.ajkd.2010.02.344. Not checked against the paper: from secondary sources.
TOVALIX_CONSTANT k2009Japanese = Decimal(813, -3);

// CKD-EPI creatinine 2021. Inker LA, et al. N Engl J Med 2021;385(19):1737–1749.
// doi:10.1056/NEJMoa2102953
TOVALIX_CONSTANT k2021Factor = Decimal(142, 0);
TOVALIX_CONSTANT k2021AlphaFemale = Negate(Decimal(241, -3));
TOVALIX_CONSTANT k2021AlphaMale = Negate(Decimal(302, -3));
TOVALIX_CONSTANT k2021Above = Negate(Decimal(1200, -3));
TOVALIX_CONSTANT k2021AgeBase = Decimal(9938, -4);
TOVALIX_CONSTANT k2021Female = Decimal(1012, -3);

// IDMS-traceable MDRD Study equation. Levey AS, et al. Clin Chem 2007;53(4):766–772.
// doi:10.1373/clinchem.2006.077180
TOVALIX_CONSTANT kMdrdFactor = Decimal(175, 0);
TOVALIX_CONSTANT kMdrdCrExponent = Negate(Decimal(1154, -3));
TOVALIX_CONSTANT kMdrdAgeExponent = Negate(Decimal(203, -3));
TOVALIX_CONSTANT kMdrdFemale = Decimal(742, -3);

// EKFC, creatinine. Pottel H, et al. Ann Intern Med 2021;174(2):183–191. doi:10.7326/M20-4366
// Q in mg/dL above 25 years (the paper: 80 µmol/L = 0.90 mg/dL men, 62 µmol/L = 0.70 mg/dL women;
// the mg/dL figures are taken, as the inputs are mg/dL). From 2 to 25 years ln Q (µmol/L) is a
// polynomial in the age, converted with kMicromolPerMg.
TOVALIX_CONSTANT kEkfcFactor = Decimal(1073, -1);
TOVALIX_CONSTANT kEkfcBelow = Negate(Decimal(322, -3));
TOVALIX_CONSTANT kEkfcAbove = Negate(Decimal(1132, -3));
TOVALIX_CONSTANT kEkfcAgeBase = Decimal(990, -3);
constexpr std::int32_t kEkfcAgeKnee = 40;  // the age term applies above 40
constexpr std::int32_t kEkfcChildQUpTo = 25;
TOVALIX_CONSTANT kEkfcQMale = Decimal(90, -2);
TOVALIX_CONSTANT kEkfcQFemale = Decimal(70, -2);
struct QPolynomial { Extended c0, age, lnAge, age2, age3; };  // c0 + a·age − b·ln age − c·age² + d·age³
TOVALIX_CONSTEXPR_ARITHMETIC const QPolynomial kEkfcQBoys{
    Decimal(3200, -3), Decimal(259, -3), Decimal(543, -3), Decimal(763, -5), Decimal(790, -7)};
TOVALIX_CONSTEXPR_ARITHMETIC const QPolynomial kEkfcQGirls{
    Decimal(3080, -3), Decimal(177, -3), Decimal(223, -3), Decimal(596, -5), Decimal(686, -7)};
// 1 mg/dL of creatinine = 88.4 µmol/L: the conventional factor, 10 / 0.11312 with the molar mass
// of creatinine 113.12 g/mol, rounded as laboratories and the equations' papers use it.
TOVALIX_CONSTANT kMicromolPerMg = Decimal(884, -1);

// CKD-EPI cystatin C 2012. Inker LA, et al. N Engl J Med 2012;367(1):20–29.
// doi:10.1056/NEJMoa1114248
TOVALIX_CONSTANT kCysKnot = Decimal(8, -1);  // mg/L, the cystatin C κ of 2012 and 2021
TOVALIX_CONSTANT k2012CysFactor = Decimal(133, 0);
TOVALIX_CONSTANT k2012CysBelow = Negate(Decimal(499, -3));
TOVALIX_CONSTANT k2012CysAbove = Negate(Decimal(1328, -3));
TOVALIX_CONSTANT k2012CysAgeBase = Decimal(996, -3);
TOVALIX_CONSTANT k2012CysFemale = Decimal(932, -3);

// EKFC, cystatin C. Pottel H, et al. N Engl J Med 2023;388:333–343. doi:10.1056/NEJMoa2203769
// The same shape as EKFC with Q 0.83 mg/L below 50 years, 0.83 + 0.005 × (age − 50) from 50.
TOVALIX_CONSTANT kEkfcCysQ = Decimal(83, -2);
TOVALIX_CONSTANT kEkfcCysQSlope = Decimal(5, -3);
constexpr std::int32_t kEkfcCysQKnee = 50;

// CKD-EPI creatinine–cystatin C 2012, without the race term (Inker 2012, as above).
TOVALIX_CONSTANT k2012CrCysFactor = Decimal(135, 0);
TOVALIX_CONSTANT k2012CrCysAlphaFemale = Negate(Decimal(248, -3));
TOVALIX_CONSTANT k2012CrCysAlphaMale = Negate(Decimal(207, -3));
TOVALIX_CONSTANT k2012CrCysCrAbove = Negate(Decimal(601, -3));
TOVALIX_CONSTANT k2012CrCysCysBelow = Negate(Decimal(375, -3));
TOVALIX_CONSTANT k2012CrCysCysAbove = Negate(Decimal(711, -3));
TOVALIX_CONSTANT k2012CrCysAgeBase = Decimal(995, -3);
TOVALIX_CONSTANT k2012CrCysFemale = Decimal(969, -3);

// CKD-EPI creatinine–cystatin C 2021 (Inker 2021, as above).
TOVALIX_CONSTANT k2021CrCysFactor = Decimal(135, 0);
TOVALIX_CONSTANT k2021CrCysAlphaFemale = Negate(Decimal(219, -3));
TOVALIX_CONSTANT k2021CrCysAlphaMale = Negate(Decimal(144, -3));
TOVALIX_CONSTANT k2021CrCysCrAbove = Negate(Decimal(544, -3));
TOVALIX_CONSTANT k2021CrCysCysBelow = Negate(Decimal(323, -3));
TOVALIX_CONSTANT k2021CrCysCysAbove = Negate(Decimal(778, -3));
TOVALIX_CONSTANT k2021CrCysAgeBase = Decimal(9961, -4);
TOVALIX_CONSTANT k2021CrCysFemale = Decimal(963, -3);

// Japanese Society for Pediatric Nephrology, creatinine: 110.2 × refCr / Cr + 2.93. Uemura O, et
// al. Clin Exp Nephrol 2014;18(4):626–633, doi:10.1007/s10157-013-0856-y; the reference
// creatinine polynomials in the height (m): Uemura O, et al. Clin Exp Nephrol 2011;15(5):694–699,
// doi:10.1007/s10157-011-0452-y, as restated by the authors (doi:10.1007/s10157-017-1460-3).
TOVALIX_CONSTANT kJspnCrFactor = Decimal(1102, -1);
TOVALIX_CONSTANT kJspnCrOffset = Decimal(293, -2);
// c5·Ht⁵ + c4·Ht⁴ + c3·Ht³ + c2·Ht² + c1·Ht + c0, highest first (evaluated by Horner's rule).
struct Quintic { Extended c[6]; };
TOVALIX_CONSTEXPR_ARITHMETIC const Quintic kRefCrBoys{{
    Negate(Decimal(1259, -3)), Decimal(7815, -3), Negate(Decimal(1857, -2)), Decimal(2139, -2),
    Negate(Decimal(1171, -2)), Decimal(2628, -3)}};
TOVALIX_CONSTEXPR_ARITHMETIC const Quintic kRefCrGirls{{
    Negate(Decimal(4536, -3)), Decimal(2716, -2), Negate(Decimal(6347, -2)), Decimal(7243, -2),
    Negate(Decimal(4006, -2)), Decimal(8778, -3)}};
// Where each polynomial rises with the height (cm): outside, the result gets a plausibility note.
// Its turning points: boys 0.644 m and 2.051 m, girls 0.723 m and 1.733 m.
constexpr double kRefCrBoysFrom = 65, kRefCrBoysTo = 205, kRefCrGirlsFrom = 73, kRefCrGirlsTo = 173;
TOVALIX_CONSTANT kCmPerMetre = Decimal(100, 0);

// Japanese Society for Pediatric Nephrology, cystatin C: 104.1 / CysC − 7.80. Uemura O, et al.
// Clin Exp Nephrol 2014;18(5):718–725. doi:10.1007/s10157-013-0910-9
TOVALIX_CONSTANT kJspnCysFactor = Decimal(1041, -1);
TOVALIX_CONSTANT kJspnCysOffset = Decimal(780, -2);

// Bedside Schwartz: 0.413 × height (cm) / Cr. Schwartz GJ, et al. J Am Soc Nephrol
// 2009;20(3):629–637. doi:10.1681/ASN.2008030287
TOVALIX_CONSTANT kSchwartzFactor = Decimal(413, -3);

// CKiD U25. Pierce CB, et al. Kidney Int 2021;99(4):948–956. doi:10.1016/j.kint.2020.10.047
// K = base × growth^(age − pivot) in the age band, a constant from 18; as the study's own code.
struct KBand { std::int32_t below; Extended base, growth; std::int32_t pivot; };  // ages < below
struct KCurve { KBand young, teen; Extended adult; };  // young below young.below, teen below 18
TOVALIX_CONSTEXPR_ARITHMETIC const KCurve kCkidCrMale{
    {12, Decimal(390, -1), Decimal(1008, -3), 12}, {18, Decimal(390, -1), Decimal(1045, -3), 12}, Decimal(508, -1)};
TOVALIX_CONSTEXPR_ARITHMETIC const KCurve kCkidCrFemale{
    {12, Decimal(361, -1), Decimal(1008, -3), 12}, {18, Decimal(361, -1), Decimal(1023, -3), 12}, Decimal(414, -1)};
TOVALIX_CONSTEXPR_ARITHMETIC const KCurve kCkidCysMale{
    {15, Decimal(872, -1), Decimal(1011, -3), 15}, {18, Decimal(872, -1), Decimal(960, -3), 15}, Decimal(771, -1)};
TOVALIX_CONSTEXPR_ARITHMETIC const KCurve kCkidCysFemale{
    {12, Decimal(799, -1), Decimal(1004, -3), 12}, {18, Decimal(799, -1), Decimal(974, -3), 12}, Decimal(683, -1)};
constexpr std::int32_t kCkidAdultFrom = 18;
// The heights (cm) the study's code accepts ("value between 0.6 and 2 m").
constexpr double kCkidHeightFrom = 60, kCkidHeightTo = 200;

// Kidney failure risk equation, 4 variables, non-North American baselines. Tangri N, et al. JAMA
// 2011;305(15):1553–1559, doi:10.1001/jama.2011.451; Tangri N, et al. JAMA 2016;315(2):164–174,
// doi:10.1001/jama.2015.18202 (the baselines 0.9832 and 0.9365 not checked against the paper).
TOVALIX_CONSTANT kKfreAge = Negate(Decimal(2201, -4));
TOVALIX_CONSTANT kKfreAgeMean = Decimal(7036, -3);
TOVALIX_CONSTANT kKfreMale = Decimal(2467, -4);
TOVALIX_CONSTANT kKfreMaleMean = Decimal(5642, -4);
TOVALIX_CONSTANT kKfreEgfr = Negate(Decimal(5567, -4));
TOVALIX_CONSTANT kKfreEgfrMean = Decimal(7222, -3);
TOVALIX_CONSTANT kKfreLnAcr = Decimal(4510, -4);
TOVALIX_CONSTANT kKfreLnAcrMean = Decimal(5137, -3);
TOVALIX_CONSTANT kKfreBaseline2y = Decimal(9832, -4);
TOVALIX_CONSTANT kKfreBaseline5y = Decimal(9365, -4);
constexpr double kKfreEgfrBelow = 60;  // KFRE is for CKD G3–G5

// Sumida's adjusted conversion of the urine protein/creatinine ratio (mg/gCr) to the albumin
// ratio. Sumida K, et al. Ann Intern Med 2020;173(6):426–435. doi:10.7326/M20-0529 (checked
// against a public implementation, not the paper).
TOVALIX_CONSTANT kSumidaIntercept = Decimal(52659, -4);
TOVALIX_CONSTANT kSumidaLow = Decimal(2934, -4);      // × ln min(PCR/50, 1)
TOVALIX_CONSTANT kSumidaMiddle = Decimal(15643, -4);  // × ln max(min(PCR/500, 1), 0.1)
TOVALIX_CONSTANT kSumidaHigh = Decimal(11109, -4);    // × ln max(PCR/500, 1)
TOVALIX_CONSTANT kSumidaFemale = Negate(Decimal(773, -4));
TOVALIX_CONSTANT kSumidaDiabetes = Decimal(797, -4);
TOVALIX_CONSTANT kSumidaHypertension = Decimal(1265, -4);
TOVALIX_CONSTANT kSumidaKnotLow = Decimal(50, 0);
TOVALIX_CONSTANT kSumidaKnotHigh = Decimal(500, 0);
TOVALIX_CONSTANT kSumidaFloor = Decimal(1, -1);
TOVALIX_CONSTANT kMgPerGram = Decimal(1000, 0);
#undef TOVALIX_CONSTANT

// ---- The equations ---------------------------------------------------------------------------

bool Female(const EquationInputs& in) { return in.sex == 2; }

// The adult equations' age terms base^age for every age up to kTabulatedAges, worked out once by
// the same operations (Power): the same bits, without the multiplications of each row.
constexpr std::int32_t kTabulatedAges = 150;
struct AgePowers {
    Extended base;
    Extended powers[kTabulatedAges + 1];
};
struct AgePowerTables {
    AgePowers tables[6];
    Extended mdrd[kTabulatedAges + 1];  // age^-0.203, from 1
};
const AgePowerTables& AgeTables() {
    static const AgePowerTables all = [] {
        AgePowerTables t{};
        const Extended bases[] = {k2009AgeBase, k2021AgeBase, kEkfcAgeBase, k2012CysAgeBase,
                                  k2012CrCysAgeBase, k2021CrCysAgeBase};
        arith::BeginCalculation();  // powers of bases below 1 cannot fault: no flag of before
        for (std::size_t i = 0; i < std::size(bases); ++i) {
            t.tables[i].base = bases[i];
            for (std::int32_t age = 0; age <= kTabulatedAges; ++age)
                t.tables[i].powers[age] = PowInt(bases[i], age);
        }
        for (std::int32_t age = 1; age <= kTabulatedAges; ++age)
            t.mdrd[age] = Pow<ops::Checked>(FromInt32(age), kMdrdAgeExponent);
        return t;
    }();
    return all;
}

Extended AgeTerm(Extended base, std::int32_t age) {
    if (age >= 0 && age <= kTabulatedAges)
        for (const AgePowers& table : AgeTables().tables)
            if (!arith::Less(table.base, base) && !arith::Less(base, table.base)) return table.powers[age];
    return PowInt(base, age);
}

// What the equations of one person have in common, worked out once for all of them: CKDEPI2009
// in CKDEPI2009JP, CKDEPI2021 in the KFRE, CKiDcr and CKiDcys in CKiDcrcys. Each is the same
// value whichever equation needs it first.
struct Shared {
    std::optional<Extended> ckd2009, ckd2021, ckidCr, ckidCys;
};
template <typename Calculation>
Extended Once(std::optional<Extended>& kept, Calculation calculation) {
    if (!kept) kept = calculation();
    return *kept;
}

struct CreatinineSpline { Extended factor, alphaFemale, alphaMale, above, ageBase, female; };

template <typename Op>
Extended CkdEpiCreatinine(const CreatinineSpline& c, const EquationInputs& in) {
    const bool female = Female(in);
    const Extended ratio = Op::Div(FromDouble(in.cr), female ? kKappaFemale : kKappaMale);
    Extended v = Op::Mul(c.factor, Spline<Op>(ratio, female ? c.alphaFemale : c.alphaMale, c.above));
    v = Op::Mul(v, AgeTerm(c.ageBase, in.age));
    return female ? Op::Mul(v, c.female) : v;
}

TOVALIX_CONSTEXPR_ARITHMETIC const CreatinineSpline k2009{
    k2009Factor, k2009AlphaFemale, k2009AlphaMale, k2009Above, k2009AgeBase, k2009Female};
TOVALIX_CONSTEXPR_ARITHMETIC const CreatinineSpline k2021{
    k2021Factor, k2021AlphaFemale, k2021AlphaMale, k2021Above, k2021AgeBase, k2021Female};

struct CrCys { Extended factor, alphaFemale, alphaMale, crAbove, cysBelow, cysAbove, ageBase, female; };
TOVALIX_CONSTEXPR_ARITHMETIC const CrCys k2012CrCys{
    k2012CrCysFactor, k2012CrCysAlphaFemale, k2012CrCysAlphaMale, k2012CrCysCrAbove,
    k2012CrCysCysBelow, k2012CrCysCysAbove, k2012CrCysAgeBase, k2012CrCysFemale};
TOVALIX_CONSTEXPR_ARITHMETIC const CrCys k2021CrCys{
    k2021CrCysFactor, k2021CrCysAlphaFemale, k2021CrCysAlphaMale, k2021CrCysCrAbove,
    k2021CrCysCysBelow, k2021CrCysCysAbove, k2021CrCysAgeBase, k2021CrCysFemale};

template <typename Op>
Extended CkdEpiCrCys(const CrCys& c, const EquationInputs& in) {
    const bool female = Female(in);
    const Extended crRatio = Op::Div(FromDouble(in.cr), female ? kKappaFemale : kKappaMale);
    const Extended cysRatio = Op::Div(FromDouble(in.cys), kCysKnot);
    Extended v = Op::Mul(c.factor, Spline<Op>(crRatio, female ? c.alphaFemale : c.alphaMale, c.crAbove));
    v = Op::Mul(v, Spline<Op>(cysRatio, c.cysBelow, c.cysAbove));
    v = Op::Mul(v, AgeTerm(c.ageBase, in.age));
    return female ? Op::Mul(v, c.female) : v;
}

template <typename Op>
Extended Mdrd175(const EquationInputs& in) {
    Extended v = Op::Mul(kMdrdFactor, Pow<Op>(FromDouble(in.cr), kMdrdCrExponent));
    v = Op::Mul(v, in.age >= 1 && in.age <= kTabulatedAges ? AgeTables().mdrd[in.age]
                                                           : Pow<Op>(FromInt32(in.age), kMdrdAgeExponent));
    return Female(in) ? Op::Mul(v, kMdrdFemale) : v;
}

// 107.3 × (marker/Q)^α × 0.990^(age − 40) above 40.
template <typename Op>
Extended EkfcShape(Extended marker, Extended q, std::int32_t age) {
    Extended v = Op::Mul(kEkfcFactor, Spline<Op>(Op::Div(marker, q), kEkfcBelow, kEkfcAbove));
    if (age > kEkfcAgeKnee) v = Op::Mul(v, AgeTerm(kEkfcAgeBase, age - kEkfcAgeKnee));
    return v;
}

template <typename Op>
Extended EkfcQ(const EquationInputs& in) {
    const bool female = Female(in);
    if (in.age > kEkfcChildQUpTo) return female ? kEkfcQFemale : kEkfcQMale;
    const QPolynomial& p = female ? kEkfcQGirls : kEkfcQBoys;
    const Extended a = FromInt32(in.age);
    const Extended a2 = Op::Mul(a, a);
    Extended lnQ = Op::Add(p.c0, Op::Mul(p.age, a));
    lnQ = Op::Sub(lnQ, Op::Mul(p.lnAge, Ln(a)));
    lnQ = Op::Sub(lnQ, Op::Mul(p.age2, a2));
    lnQ = Op::Add(lnQ, Op::Mul(p.age3, Op::Mul(a2, a)));
    return Op::Div(Exp<Op>(lnQ), kMicromolPerMg);
}

template <typename Op>
Extended Ekfc(const EquationInputs& in) { return EkfcShape<Op>(FromDouble(in.cr), EkfcQ<Op>(in), in.age); }

template <typename Op>
Extended EkfcCys(const EquationInputs& in) {
    const Extended q = in.age < kEkfcCysQKnee
                           ? kEkfcCysQ
                           : Op::Add(kEkfcCysQ, Op::Mul(kEkfcCysQSlope, FromInt32(in.age - kEkfcCysQKnee)));
    return EkfcShape<Op>(FromDouble(in.cys), q, in.age);
}

template <typename Op>
Extended CkdEpi2012Cys(const EquationInputs& in) {
    const Extended ratio = Op::Div(FromDouble(in.cys), kCysKnot);
    Extended v = Op::Mul(k2012CysFactor, Spline<Op>(ratio, k2012CysBelow, k2012CysAbove));
    v = Op::Mul(v, AgeTerm(k2012CysAgeBase, in.age));
    return Female(in) ? Op::Mul(v, k2012CysFemale) : v;
}

template <typename Op>
Extended JspnCr(const EquationInputs& in) {
    const Quintic& q = Female(in) ? kRefCrGirls : kRefCrBoys;
    const Extended ht = Op::Div(FromDouble(in.height), kCmPerMetre);
    Extended refCr = q.c[0];
    for (int i = 1; i < 6; ++i) refCr = Op::Add(Op::Mul(refCr, ht), q.c[i]);
    return Op::Add(Op::Div(Op::Mul(kJspnCrFactor, refCr), FromDouble(in.cr)), kJspnCrOffset);
}

template <typename Op>
Extended JspnCys(const EquationInputs& in) {
    return Op::Sub(Op::Div(kJspnCysFactor, FromDouble(in.cys)), kJspnCysOffset);
}

template <typename Op>
Extended Schwartz(const EquationInputs& in) {
    return Op::Div(Op::Mul(kSchwartzFactor, FromDouble(in.height)), FromDouble(in.cr));
}

template <typename Op>
Extended CkidK(const KCurve& k, std::int32_t age) {
    if (age >= kCkidAdultFrom) return k.adult;
    const KBand& band = age < k.young.below ? k.young : k.teen;
    return Op::Mul(band.base, PowInt(band.growth, age - band.pivot));
}

template <typename Op>
Extended CkidCr(const EquationInputs& in) {
    const Extended k = CkidK<Op>(Female(in) ? kCkidCrFemale : kCkidCrMale, in.age);
    return Op::Div(Op::Mul(k, Op::Div(FromDouble(in.height), kCmPerMetre)), FromDouble(in.cr));
}

template <typename Op>
Extended CkidCys(const EquationInputs& in) {
    return Op::Div(CkidK<Op>(Female(in) ? kCkidCysFemale : kCkidCysMale, in.age), FromDouble(in.cys));
}

// ln of the albumin ratio from the protein ratio (g/gCr), Sumida's adjusted equation.
template <typename Op>
Extended SumidaLnAcr(const EquationInputs& in) {
    const Extended pcr = Op::Mul(FromDouble(in.upcr), kMgPerGram);
    const Extended low = Op::Div(pcr, kSumidaKnotLow);
    const Extended high = Op::Div(pcr, kSumidaKnotHigh);
    Extended v = kSumidaIntercept;
    if (arith::Less(low, kOne)) v = Op::Add(v, Op::Mul(kSumidaLow, Ln(low)));  // ln 1 = 0 otherwise
    const Extended middle = arith::Less(high, kOne) ? high : kOne;
    if (arith::Less(middle, kOne))
        v = Op::Add(v, Op::Mul(kSumidaMiddle, Ln(arith::Less(middle, kSumidaFloor) ? kSumidaFloor : middle)));
    if (arith::Less(kOne, high)) v = Op::Add(v, Op::Mul(kSumidaHigh, Ln(high)));
    if (Female(in)) v = Op::Add(v, kSumidaFemale);
    if (in.diabetes == 1) v = Op::Add(v, kSumidaDiabetes);
    if (in.hypertension == 1) v = Op::Add(v, kSumidaHypertension);
    return v;
}

// 100 × (1 − baseline^exp(LP)).
template <typename Op>
Extended KfreRisk(Extended expLp, Extended baseline) {
    return Op::Mul(kHundred, Op::Sub(kOne, Pow<Op>(baseline, expLp)));
}

EquationResult Missing(std::uint32_t input) {
    EquationResult r;
    r.outcome = Outcome::MissingInput;
    r.missing = input;
    return r;
}

template <typename Op>
EquationResult Values(std::initializer_list<Extended> values) {
    EquationResult r;
    r.outcome = Outcome::Value;
    for (const Extended v : values) r.values[r.count++] = Op::Store(v);
    return r;
}

bool SexGiven(const EquationInputs& in) { return in.sex == 1 || in.sex == 2; }

// The first input the equation needs that is not given (the urine measures of the KFRE apart).
std::uint32_t FirstMissing(const Equation& eq, const EquationInputs& in) {
    const std::uint32_t needs = eq.inputs;
    if ((needs & kSex) && !SexGiven(in)) return kSex;
    if ((needs & kHeight) && !in.heightOk) return kHeight;
    if ((needs & kCr) && !in.crOk) return kCr;
    if ((needs & kCysC) && !in.cysOk) return kCysC;
    return 0;
}

// Whether a value the equation reads is not a finite number (an API caller's; typed numbers
// always are): such an input is an invalid operand.
bool NonFiniteInput(const Equation& eq, const EquationInputs& in) {
    const auto bad = [](bool used, double v) { return used && !std::isfinite(v); };
    return bad(eq.inputs & kHeight, in.height) || bad(eq.inputs & kCr, in.cr) ||
           bad(eq.inputs & kCysC, in.cys) || bad((eq.inputs & kUrine) && in.uacrOk, in.uacr) ||
           bad((eq.inputs & kUrine) && !in.uacrOk && in.upcrOk, in.upcr);
}

template <typename Op>
EquationResult Kfre(const EquationInputs& in, Shared& shared) {
    const double egfr = Op::Store(Once(shared.ckd2021, [&] { return CkdEpiCreatinine<Op>(k2021, in); }));
    if (!(egfr < kKfreEgfrBelow)) {
        EquationResult r;
        r.outcome = Outcome::NotApplicable;
        return r;
    }
    Extended lnAcr;
    if (in.uacrOk) {
        lnAcr = Ln(FromDouble(in.uacr));
    } else if (in.upcrOk) {
        if (in.diabetes != 0 && in.diabetes != 1) return Missing(kDiabetes);
        if (in.hypertension != 0 && in.hypertension != 1) return Missing(kHypertension);
        lnAcr = SumidaLnAcr<Op>(in);
    } else {
        return Missing(kUrine);
    }
    const Extended male = in.sex == 1 ? kOne : FromInt32(0);
    Extended lp = Op::Mul(kKfreAge, Op::Sub(Op::Div(FromInt32(in.age), kTen), kKfreAgeMean));
    lp = Op::Add(lp, Op::Mul(kKfreMale, Op::Sub(male, kKfreMaleMean)));
    lp = Op::Add(lp, Op::Mul(kKfreEgfr, Op::Sub(Op::Div(FromDouble(egfr), kFive), kKfreEgfrMean)));
    lp = Op::Add(lp, Op::Mul(kKfreLnAcr, Op::Sub(lnAcr, kKfreLnAcrMean)));
    const Extended expLp = Exp<Op>(lp);
    return Values<Op>({KfreRisk<Op>(expLp, kKfreBaseline2y), KfreRisk<Op>(expLp, kKfreBaseline5y)});
}

bool HeightOutsideReference(EquationId id, const EquationInputs& in) {
    switch (id) {
    case EquationId::JSPNcr:
        return Female(in) ? in.height < kRefCrGirlsFrom || in.height > kRefCrGirlsTo
                          : in.height < kRefCrBoysFrom || in.height > kRefCrBoysTo;
    case EquationId::CKiDcr:
    case EquationId::CKiDcrcys:
        return in.height < kCkidHeightFrom || in.height > kCkidHeightTo;
    default: return false;
    }
}

template <typename Op>
EquationResult Calculate(const Equation& eq, const EquationInputs& in, Shared& shared) {
    if (!in.ageOk) return Missing(kAge);
    if (in.age < eq.minAge || in.age > eq.maxAge) {
        EquationResult r;
        r.outcome = Outcome::OutsideAges;
        return r;
    }
    if (const std::uint32_t missing = FirstMissing(eq, in)) return Missing(missing);
    if (NonFiniteInput(eq, in)) Fault(FloatFaultKind::InvalidOperation);
    Op::Begin(in);
    using E = EquationId;
    const E id = IdOf(eq);
    const auto ckd2009 = [&] { return Once(shared.ckd2009, [&] { return CkdEpiCreatinine<Op>(k2009, in); }); };
    const auto ckd2021 = [&] { return Once(shared.ckd2021, [&] { return CkdEpiCreatinine<Op>(k2021, in); }); };
    const auto ckidCr = [&] { return Once(shared.ckidCr, [&] { return CkidCr<Op>(in); }); };
    const auto ckidCys = [&] { return Once(shared.ckidCys, [&] { return CkidCys<Op>(in); }); };
    EquationResult r;
    switch (id) {
    case E::CKDEPI2009: r = Values<Op>({ckd2009()}); break;
    case E::CKDEPI2009JP: r = Values<Op>({Op::Mul(ckd2009(), k2009Japanese)}); break;
    case E::CKDEPI2021: r = Values<Op>({ckd2021()}); break;
    case E::MDRD175: r = Values<Op>({Mdrd175<Op>(in)}); break;
    case E::EKFC: r = Values<Op>({Ekfc<Op>(in)}); break;
    case E::CKDEPI2012cys: r = Values<Op>({CkdEpi2012Cys<Op>(in)}); break;
    case E::EKFCcys: r = Values<Op>({EkfcCys<Op>(in)}); break;
    case E::CKDEPI2012crcys: r = Values<Op>({CkdEpiCrCys<Op>(k2012CrCys, in)}); break;
    case E::CKDEPI2021crcys: r = Values<Op>({CkdEpiCrCys<Op>(k2021CrCys, in)}); break;
    case E::JSPNcr: r = Values<Op>({JspnCr<Op>(in)}); break;
    case E::JSPNcys: r = Values<Op>({JspnCys<Op>(in)}); break;
    case E::Schwartz: r = Values<Op>({Schwartz<Op>(in)}); break;
    case E::CKiDcr: r = Values<Op>({ckidCr()}); break;
    case E::CKiDcys: r = Values<Op>({ckidCys()}); break;
    case E::CKiDcrcys: r = Values<Op>({Op::Div(Op::Add(ckidCr(), ckidCys()), kTwo)}); break;
    case E::KFRE: r = Kfre<Op>(in, shared); break;
    }
    r.heightOutsideReference = r.outcome == Outcome::Value && HeightOutsideReference(id, in);
    return r;
}


std::string_view InputName(std::uint32_t input) {
    switch (input) {
    case kAge: return "年齢";
    case kSex: return "性別";
    case kHeight: return "身長";
    case kCr: return "血清クレアチニン";
    case kCysC: return "シスタチンC";
    case kUrine: return "尿アルブミン/クレアチニン比（または尿蛋白/クレアチニン比）";
    case kDiabetes: return "糖尿病の有無";
    case kHypertension: return "高血圧の有無";
    default: return "入力";
    }
}

std::string Named(std::string text, const Equation& eq) {
    text += "（";
    text += eq.name;
    text += "）";
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string ValidNames() {
    std::string names = "adult, child, kfre, all";
    for (const Equation& eq : kEquations) {
        names += ", ";
        names += eq.name;
    }
    return names;
}

}  // namespace

// Ranges are written "から … まで", never with a tilde: the notes go into code page 932 files, and
// no tilde is written alike by every converter (the wave dash U+301C by glibc and musl alone,
// the full-width tilde U+FF5E by all but musl).
std::string AgesText(const Equation& eq) {
    std::string text = std::to_string(eq.minAge);
    if (eq.maxAge == kNoUpperAge) return text + "歳以上";
    return text + "歳から" + std::to_string(eq.maxAge) + "歳まで";
}

std::string_view GroupName(Group group) {
    switch (group) {
    case Group::Adult: return "adult";
    case Group::Child: return "child";
    case Group::Kfre: return "kfre";
    }
    return {};
}

const Equation& Get(EquationId id) { return kEquations[static_cast<std::size_t>(id)]; }

EquationId IdOf(const Equation& eq) { return static_cast<EquationId>(&eq - kEquations.data()); }

const Equation* FindEquation(std::string_view name) {
    for (const Equation& eq : kEquations)
        if (eq.name == name) return &eq;
    return nullptr;
}

EquationResult Compute(const Equation& eq, const EquationInputs& in) noexcept {
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    try {
        Reciprocals();  // built under the calculation setting, before any flag is tested
        AgeTables();
        Shared shared;
        return Calculate<ops::Checked>(eq, in, shared);
    } catch (const EFloatFault& fault) {
        EquationResult r;
        r.outcome = Outcome::Fault;
        r.fault = fault.Kind();
        return r;
    }
}

void ComputeAll(std::uint32_t equations, const EquationInputs& in,
                std::array<EquationResult, kEquationCount>& results) noexcept {
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
#if TOVALIX_ARITHMETIC_X87
    // First every equation with one test of the flags at the end: nearly every row is free of
    // faults, and then these are the results the checked calculations give. A fault (or a throw
    // of the logarithm's own tests): each again by Compute, which names the first.
    bool faulted = true;
    try {
        Reciprocals();
        AgeTables();
        Shared shared;
        EquationInputs trial = in;
        arith::deferred::BeginCalculation(trial);
        for (std::size_t i = 0; i < kEquationCount; ++i)
            if (equations >> i & 1u) results[i] = Calculate<ops::Deferred>(kEquations[i], trial, shared);
        faulted = arith::deferred::Faulted();
    } catch (const EFloatFault&) {
    }
    if (!faulted) return;
    for (std::size_t i = 0; i < kEquationCount; ++i)
        if (equations >> i & 1u) results[i] = Compute(kEquations[i], in);
#else
    // The software arithmetic tests nothing after the fact: one checked calculation, shared.
    Reciprocals();
    AgeTables();
    Shared shared;
    for (std::size_t i = 0; i < kEquationCount; ++i) {
        if (!(equations >> i & 1u)) continue;
        try {
            results[i] = Calculate<ops::Checked>(kEquations[i], in, shared);
        } catch (const EFloatFault& fault) {
            results[i] = EquationResult{};
            results[i].outcome = Outcome::Fault;
            results[i].fault = fault.Kind();
        }
    }
#endif
}

std::string OutcomeNote(const Equation& eq, const EquationResult& r) {
    switch (r.outcome) {
    case Outcome::Value:
    case Outcome::NotApplicable: return {};
    case Outcome::OutsideAges: {
        std::string subject = eq.group == Group::Child  ? "小児の推算式は"
                              : eq.group == Group::Kfre ? "KFREは"
                              : eq.minAge == 18         ? "成人の推算式は"
                                                        : "この推算式は";
        return Named(subject + AgesText(eq), eq);
    }
    case Outcome::MissingInput:
        if (r.missing == kDiabetes || r.missing == kHypertension)
            return Named("尿蛋白からアルブミンへの換算に" + std::string(InputName(r.missing)) + "が必要です", eq);
        return Named(std::string(InputName(r.missing)) + "の入力がありません", eq);
    case Outcome::Fault:
        return Named("計算できません: " + std::string(FloatFaultMessage(r.fault)), eq);
    }
    return {};
}

std::string PlausibilityNote(const Equation& eq, const EquationResult& r) {
    if (!r.heightOutsideReference) return {};
    if (IdOf(eq) == EquationId::JSPNcr)
        return Named("身長が基準クレアチニン式の範囲（男児65 cmから205 cm、女児73 cmから173 cm）の外です", eq);
    return Named("身長がCKiD U25式の範囲（60 cmから200 cm）の外です", eq);
}

std::array<std::string, 2> ResultTexts(const Equation& eq, const EquationResult& r,
                                       char32_t separator) {
    std::array<std::string, 2> texts;
    ResultTexts(eq, r, Utf8Char(separator), texts);
    return texts;
}

void ResultTexts(const Equation& eq, const EquationResult& r, const Utf8Char& separator,
                 std::array<std::string, 2>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (r.outcome == Outcome::Value && i < r.count && i < eq.columnCount)
            texts[i].assign(FormatFixedText(r.values[i], 1, separator).View());
        else
            texts[i].clear();
    }
}

Selection ResolveEquations(std::string_view list) {
    Selection s;
    bool chosen[kEquationCount] = {};
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string_view item =
            TrimBlanks(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        bool known = false;
        for (std::size_t i = 0; i < kEquationCount; ++i) {
            const Equation& eq = kEquations[i];
            const bool match = EqualsIgnoringCase(item, eq.name) || EqualsIgnoringCase(item, "all") ||
                               EqualsIgnoringCase(item, GroupName(eq.group));
            if (match) chosen[i] = known = true;
        }
        // A group name with no equation of its own would be unknown: every group has some.
        if (!known) {
            s.error = item.empty() ? "推算式の名前が空です" : "「" + std::string(item) + "」は推算式の名前ではありません";
            s.error += "。使える名前: " + ValidNames();
            return s;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    for (std::size_t i = 0; i < kEquationCount; ++i)
        if (chosen[i]) s.equations.push_back(&kEquations[i]);
    s.ok = true;
    return s;
}

std::string CitationText(const Source& source) {
    std::string text(source.authors);
    for (const std::string_view part : {std::string_view(" "), source.title, std::string_view(". "),
                                        source.journal, std::string_view(" ")})
        text += part;
    text += std::to_string(source.year);
    for (const std::string_view part : {std::string_view(";"), source.volumePages, std::string_view(". doi:"),
                                        source.doi})
        text += part;
    return text;
}

double CreatinineFromMicromolar(double micromolPerLitre) noexcept {
    if (!std::isfinite(micromolPerLitre)) return micromolPerLitre;
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    return arith::StoreInRange(arith::DivInRange(FromDouble(micromolPerLitre), kMicromolPerMg));
}

}  // namespace tovalix::equations
