// Power, the five calculations, the stage thresholds and the arithmetic faults.
#include "Formulas.h"

#include "FloatFault.h"

#include "TestNames.h"

#include "Examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tovalix {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A record with the given inputs; kNone marks an input that is not given.
TRenalAssessment Inputs(std::int32_t sex, double age, double height, double weight, double cr,
                        double cysc) {
    TRenalAssessment a;
    a.FSex = sex;
    a.FFlSex = sex == 1 || sex == 2;
    if (!std::isnan(age)) { a.FAge = static_cast<std::int32_t>(age); a.FFlAge = true; }
    if (!std::isnan(height)) { a.FHeight = height; a.FFlHeight = true; }
    if (!std::isnan(weight)) { a.FWeight = weight; a.FFlWeight = true; }
    if (!std::isnan(cr)) { a.FCr = cr; a.FFlCr = true; }
    if (!std::isnan(cysc)) { a.FCysC = cysc; a.FFlCysC = true; }
    return a;
}

// The five one after another; Calc_All, Calculate's way, must leave the very same record.
void CalcAll(TRenalAssessment& a) {
    TRenalAssessment together = a;
    Calc_All(together);
    Calc_BSA(a);
    Calc_eGFR1(a);
    Calc_eGFR2(a);
    Calc_eGFR3(a);
    Calc_eGFR4(a);
    EXPECT_TRUE(together == a) << "Calc_All left another record than the five calls";
}

class FormulasTest : public testing::Test {
protected:
    void SetUp() override { ApplyFloatSetting(); }
};

// Extended values written as digits × 10^power, the same on every arithmetic backend.
arith::Extended X(std::int64_t digits, int power = 0) {
    const arith::Extended magnitude =
        arith::Decimal(static_cast<std::uint64_t>(digits < 0 ? -digits : digits), power);
    return digits < 0 ? arith::Negate(magnitude) : magnitude;
}
double D(arith::Extended x) { return arith::Store(x); }

TEST_F(FormulasTest, PowerSpecialCases) {
    EXPECT_EQ(D(Power(X(996, -3), X(0))), 1.0);
    EXPECT_EQ(D(Power(X(2), X(10))), 1024.0);
    EXPECT_EQ(D(Power(X(2), X(-2))), 0.25);
    EXPECT_EQ(D(Power(X(-2), X(3))), -8.0);  // integral exponent: no logarithm, no fault
    EXPECT_EQ(D(Power(X(0), X(-1154, -3))), 0.0);
    EXPECT_TRUE(std::signbit(D(Power(arith::Negate(X(0)), X(-1154, -3)))));
    EXPECT_EQ(D(Power(X(0), X(0))), 1.0);
    EXPECT_NEAR(D(Power(X(50), X(-287, -3))), std::pow(50.0, -0.287), 1e-15);
}

TEST_F(FormulasTest, PowerFaults) {
    EXPECT_THROW(Power(X(-1), X(5, -1)), EFloatFault);
    struct { std::int64_t exponent; FloatFaultKind kind; } cases[] = {
        // 0.996^2147483647 underflows to 0 by squaring; its reciprocal divides by zero.
        {-2147483647, FloatFaultKind::DivisionByZero},
        {-3000000, FloatFaultKind::DivisionByZero},
        // Beyond the 32-bit range the exponent goes through the logarithm and overflows.
        {-2147483648, FloatFaultKind::Overflow},
    };
    for (const auto& c : cases) {
        try {
            Power(X(996, -3), X(c.exponent));
            ADD_FAILURE() << "no fault for " << c.exponent;
        } catch (const EFloatFault& f) {
            EXPECT_EQ(f.Kind(), c.kind) << c.exponent;
        }
    }
    // 0.996^-1000000 is about 1e1741: large, but within the extended range.
    EXPECT_TRUE(arith::Less(Power(X(10), X(1740)), Power(X(996, -3), X(-1000000))));
}

struct CockcroftGaultCase {
    const char* name;
    std::int32_t sex;
    double age, weight, cr;
    double estimate;  // as computed in double: within a few units in the last place
    std::int32_t stage;
};

class CockcroftGaultTest : public testing::TestWithParam<CockcroftGaultCase> {
protected:
    void SetUp() override { ApplyFloatSetting(); }
};

TEST_P(CockcroftGaultTest, EstimateAndStage) {
    const CockcroftGaultCase& c = GetParam();
    auto a = Inputs(c.sex, c.age, kNone, c.weight, c.cr, kNone);
    Calc_eGFR1(a);
    EXPECT_TRUE(a.FFleGFR1);
    EXPECT_DOUBLE_EQ(a.FeGFR1, c.estimate);
    EXPECT_TRUE(a.FFlByouki1);
    EXPECT_EQ(a.FByouki1, c.stage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CockcroftGaultTest,
    testing::Values(
        CockcroftGaultCase{"Male", 1, 60, 60, 1.0, 80.0 * 60 / 72, 2},
        CockcroftGaultCase{"FemaleTimes0Point85", 2, 60, 60, 1.0, 80.0 * 60 / 72 * 0.85, 3},
        // Older than 140: a negative clearance, stage 5, not an error.
        CockcroftGaultCase{"Age150GoesNegative", 1, 150, 60, 1.0, -10.0 * 60 / 72, 5},
        // 140 - (-2147483647) wraps to 0x8000008B, a large negative difference, instead of failing.
        CockcroftGaultCase{"AgeDifferenceWraps", 1, -2147483647, 1, 1.0,
                           static_cast<double>(static_cast<std::int32_t>(0x8000008Bu)) / 72, 5}),
    [](const testing::TestParamInfo<CockcroftGaultCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(FormulasTest, CreatinineEquationsUseTheirOwnFemaleFactors) {
    auto male = Inputs(1, 50, kNone, kNone, 1.0, kNone);
    auto female = Inputs(2, 50, kNone, kNone, 1.0, kNone);
    Calc_eGFR2(male);
    Calc_eGFR2(female);
    Calc_eGFR3(male);
    Calc_eGFR3(female);
    EXPECT_NEAR(male.FeGFR3, 194 * std::pow(50.0, -0.287), 1e-12);
    EXPECT_NEAR(female.FeGFR3, male.FeGFR3 * 0.739, 1e-12);
    EXPECT_NEAR(male.FeGFR2, 0.741 * 175 * std::pow(50.0, -0.203), 1e-12);
    EXPECT_NEAR(female.FeGFR2, male.FeGFR2 * 0.742, 1e-12);
    EXPECT_FALSE(male.FFleGFRNet2);  // no BSA, no uncorrected value
    EXPECT_FALSE(male.FFleGFRNet3);
}

// The worked example's inputs (tests/data) as numbers.
TRenalAssessment WorkedExample(const char* name) {
    const examples::Example& e = examples::Get(name);
    return Inputs(e.Sex(), std::stod(e["age"]), std::stod(e["height"]), std::stod(e["weight"]),
                  std::stod(e["cr"]), std::stod(e["cysc"]));
}

TEST_F(FormulasTest, WorkedExampleValues) {
    auto a = WorkedExample("worked-male");
    const double age = a.FAge, cysc = a.FCysC;
    CalcAll(a);
    EXPECT_NEAR(a.FBSA, std::pow(a.FWeight, 0.425) * std::pow(a.FHeight, 0.725) * 0.007184, 1e-14);
    EXPECT_EQ(a.FeGFRNet2, D(arith::Mul(arith::Div(arith::FromDouble(a.FBSA), X(173, -2)),
                                        arith::FromDouble(a.FeGFR2))));
    EXPECT_NEAR(a.FeGFR4, 104 * std::pow(cysc, -1.019) * std::pow(0.996, age) - 8, 1e-12);
    auto f = WorkedExample("worked-female");
    CalcAll(f);
    EXPECT_NEAR(f.FeGFR4, 104 * std::pow(cysc, -1.019) * std::pow(0.996, age) * 0.929 - 8, 1e-12);
}

// The powers of the age are tabulated for ages 1 to 150: inside and beyond the table the results
// are those of the equations worked step by step.
TEST_F(FormulasTest, TabulatedAgesGiveTheStepByStepResults) {
    using arith::Mul;
    for (const std::int32_t age : {0, 1, 2, 60, 149, 150, 151, 200, 100000}) {
        SCOPED_TRACE(age);
        TRenalAssessment a = Inputs(2, age, kNone, kNone, 0.9, 0.8);
        CalcAll(a);
        const arith::Extended ageX = arith::FromInt32(age);
        const arith::Extended cr = arith::FromDouble(0.9);
        const arith::Extended mdrd = Mul(Mul(Mul(Power(cr, X(-1154, -3)), Mul(X(741, -3), X(175))),
                                             Power(ageX, X(-203, -3))),
                                         X(742, -3));
        const arith::Extended jpn =
            Mul(Mul(Mul(Power(cr, X(-1094, -3)), X(194)), Power(ageX, X(-287, -3))), X(739, -3));
        const arith::Extended cys =
            Mul(Mul(Mul(Power(arith::FromDouble(0.8), X(-1019, -3)), X(104)),
                    Power(X(996, -3), ageX)),
                X(929, -3));
        EXPECT_EQ(a.FeGFR2, D(mdrd));
        EXPECT_EQ(a.FeGFR3, D(jpn));
        EXPECT_EQ(a.FeGFR4, D(arith::Sub(cys, X(8))));
    }
}

TEST_F(FormulasTest, ZerosComputeWithoutFault) {
    auto crZero = Inputs(1, 60, kNone, kNone, 0, kNone);  // no weight: Cockcroft-Gault not run
    CalcAll(crZero);
    EXPECT_FALSE(crZero.FFleGFR1);
    EXPECT_EQ(crZero.FeGFR2, 0);
    EXPECT_EQ(crZero.FByouki2, 5);
    EXPECT_EQ(crZero.FeGFR3, 0);
    EXPECT_EQ(crZero.FByouki3, 5);

    auto ageZero = Inputs(2, 0, kNone, kNone, 1, 1);
    CalcAll(ageZero);
    EXPECT_EQ(ageZero.FeGFR2, 0);
    EXPECT_EQ(ageZero.FByouki3, 5);
    EXPECT_NEAR(ageZero.FeGFR4, 104 * 0.929 - 8, 1e-12);  // 0.996^0 = 1

    auto cysZero = Inputs(1, 60, kNone, kNone, kNone, 0);
    CalcAll(cysZero);
    EXPECT_EQ(cysZero.FeGFR4, -8);

    auto weightZero = Inputs(1, 60, 170, 0, 1, kNone);
    CalcAll(weightZero);
    EXPECT_EQ(weightZero.FBSA, 0);
    EXPECT_TRUE(weightZero.FFleGFRNet2);
    EXPECT_EQ(weightZero.FeGFRNet2, 0);
    EXPECT_EQ(weightZero.FeGFRNet3, 0);

    auto crMinusZero = Inputs(1, 60, kNone, kNone, -0.0, kNone);
    CalcAll(crMinusZero);
    EXPECT_TRUE(std::signbit(crMinusZero.FeGFR2));
    EXPECT_EQ(crMinusZero.FByouki2, 5);
}

TEST_F(FormulasTest, OnlyTheInputsEachCalculationNeeds) {
    auto bodyOnly = Inputs(0, kNone, 170, 65, kNone, kNone);
    CalcAll(bodyOnly);
    EXPECT_TRUE(bodyOnly.FFlBSA);
    EXPECT_FALSE(bodyOnly.FFleGFR1 || bodyOnly.FFleGFR2 || bodyOnly.FFleGFR3 || bodyOnly.FFleGFR4);

    auto noAge = Inputs(1, kNone, 170, 65, 0.9, 0.8);
    CalcAll(noAge);
    EXPECT_FALSE(noAge.FFleGFR1 || noAge.FFleGFR2 || noAge.FFleGFR3 || noAge.FFleGFR4);
    EXPECT_TRUE(noAge.FFlBSA);
}

struct StageCase {
    double estimate;
    std::int32_t stage;
};

class StageTest : public testing::TestWithParam<StageCase> {};

TEST_P(StageTest, ThresholdsBelongToTheLowerStage) {
    EXPECT_EQ(Calc_Byouki(GetParam().estimate), GetParam().stage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageTest,
    testing::Values(StageCase{1e300, 1}, StageCase{90, 1}, StageCase{89.999999, 2},
                    StageCase{89.96, 2}, StageCase{60, 2}, StageCase{59.999, 3}, StageCase{30, 3},
                    StageCase{29.99, 4}, StageCase{15, 4}, StageCase{14.99, 5}, StageCase{0, 5},
                    StageCase{-0.0, 5}, StageCase{-8, 5}),
    [](const testing::TestParamInfo<StageCase>& info) {  // e.g. 89Point96_is_stage2
        return testnames::SpellNumber(info.param.estimate) + "_is_stage" +
               std::to_string(info.param.stage);
    });

struct FaultCase {
    const char* name;
    std::int32_t sex;
    double age, height, weight, cr, cysc;
    FloatFaultKind kind;
    int faultingCalc;  // 0 BSA, 1..4 eGFR1..4
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, FaultStopsTheCalculationWithItsOutputsCleared) {
    ApplyFloatSetting();
    const FaultCase& c = GetParam();
    TRenalAssessment a = Inputs(c.sex, c.age, c.height, c.weight, c.cr, c.cysc);
    // Stale results from an earlier press, to see what the fault clears.
    a.FFleGFR1 = a.FFleGFR2 = a.FFleGFRNet2 = a.FFleGFR4 = a.FFlBSA = true;
    a.FeGFR1 = a.FeGFR2 = a.FeGFRNet2 = a.FeGFR4 = a.FBSA = 42;

    void (*const calcs[])(TRenalAssessment&) = {Calc_BSA, Calc_eGFR1, Calc_eGFR2, Calc_eGFR3,
                                               Calc_eGFR4};
    int faulted = -1;
    try {
        for (int i = 0; i < 5; ++i) {
            faulted = i;
            calcs[i](a);
        }
        FAIL() << "no fault";
    } catch (const EFloatFault& f) {
        EXPECT_EQ(f.Kind(), c.kind);
        EXPECT_EQ(f.what(), FloatFaultMessage(c.kind));
    }
    EXPECT_EQ(faulted, c.faultingCalc);
    const bool outputs[] = {a.FFlBSA, a.FFleGFR1, a.FFleGFR2 || a.FFleGFRNet2,
                            a.FFleGFR3 || a.FFleGFRNet3, a.FFleGFR4};
    EXPECT_FALSE(outputs[c.faultingCalc]) << "the faulting calculation's outputs stay cleared";
    if (c.faultingCalc < 4) {
        EXPECT_TRUE(a.FFleGFR4) << "later calculations do not run";
    }
}

// Calc_All may look at the faults only once, after all five: it must still name the first fault
// (not the one the unit ranks first, nor a later one) and leave the record as the five calls do.
TEST_P(FaultTest, AllAtOnceNamesTheFirstFaultAndLeavesTheSameRecord) {
    ApplyFloatSetting();
    const FaultCase& c = GetParam();
    TRenalAssessment oneByOne = Inputs(c.sex, c.age, c.height, c.weight, c.cr, c.cysc);
    oneByOne.FFleGFR4 = oneByOne.FFlBSA = true;  // stale results from an earlier press
    oneByOne.FeGFR4 = oneByOne.FBSA = 42;
    TRenalAssessment together = oneByOne;
    try {
        Calc_BSA(oneByOne);
        Calc_eGFR1(oneByOne);
        Calc_eGFR2(oneByOne);
        Calc_eGFR3(oneByOne);
        Calc_eGFR4(oneByOne);
    } catch (const EFloatFault&) {
    }
    try {
        Calc_All(together);
        FAIL() << "no fault";
    } catch (const EFloatFault& f) {
        EXPECT_EQ(f.Kind(), c.kind);
    }
    EXPECT_TRUE(together == oneByOne);
    // The flags are clear again: the next calculation runs clean.
    TRenalAssessment good = Inputs(1, 60, 170, 65, 0.9, 0.8);
    Calc_All(good);
    EXPECT_TRUE(good.FFlBSA && good.FFleGFR1 && good.FFleGFR3 && good.FFleGFR4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    testing::Values(
        FaultCase{"CrZero", 1, 60, kNone, 65, 0, kNone, FloatFaultKind::DivisionByZero, 1},
        FaultCase{"CrZeroAge140", 1, 140, kNone, 65, 0, kNone, FloatFaultKind::InvalidOperation, 1},
        FaultCase{"CrZeroWeightZero", 2, 60, kNone, 0, 0, kNone, FloatFaultKind::InvalidOperation, 1},
        FaultCase{"NegativeWeight", 1, 60, 170, -65, 1, kNone, FloatFaultKind::InvalidOperation, 0},
        FaultCase{"NegativeHeight", 1, 60, -170, 65, 1, kNone, FloatFaultKind::InvalidOperation, 0},
        FaultCase{"NegativeCr", 1, 60, kNone, kNone, -0.9, kNone, FloatFaultKind::InvalidOperation, 2},
        FaultCase{"NegativeAge", 1, -5, kNone, kNone, 0.9, kNone, FloatFaultKind::InvalidOperation, 2},
        FaultCase{"NegativeCysC", 2, 60, kNone, kNone, kNone, -1, FloatFaultKind::InvalidOperation, 4},
        FaultCase{"TinyCrOverflows", 1, 60, kNone, kNone, 1e-300, kNone, FloatFaultKind::Overflow, 2},
        FaultCase{"CgOverflowsOnStore", 1, 60, kNone, 1e308, 1e-10, kNone, FloatFaultKind::Overflow, 1},
        FaultCase{"HugeNegativeAgeCys", 1, -2147483647.0, kNone, kNone, kNone, 1,
                  FloatFaultKind::DivisionByZero, 4},
        FaultCase{"NegativeAgeCysOverflow", 2, -1000000, kNone, kNone, kNone, 1, FloatFaultKind::Overflow, 4},
        FaultCase{"BsaOverflow", 1, 1, 1e308, 1e308, 1, kNone, FloatFaultKind::Overflow, 0},
        // Two faults in one press: the overflow comes first, though the unit ranks invalid higher.
        FaultCase{"BsaOverflowThenNegativeCr", 1, 60, 1e308, 1e308, -0.9, kNone,
                  FloatFaultKind::Overflow, 0},
        FaultCase{"CrZeroThenNegativeCysC", 1, 60, kNone, 65, 0, -1, FloatFaultKind::DivisionByZero, 1},
        FaultCase{"UncorrectedOverflows", 1, 1, 1e300, 1, 1e-100, kNone, FloatFaultKind::Overflow, 2},
        // BSA 1.92e306 and Cr 1, age 1: the uncorrected IDMS-MDRD value (BSA / 1.73 × 129.675,
        // 1.44e308) still fits a double, the Japanese one (BSA / 1.73 × 194, 2.16e308) does not.
        FaultCase{"UncorrectedJapaneseOverflows", 1, 1, 1e308, 2e200, 1, kNone, FloatFaultKind::Overflow,
                  3}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(FormulasTest, FaultSetsTheResultOfTheFaultingCalculationToZero) {
    auto a = Inputs(1, 60, kNone, kNone, 1e-300, kNone);
    a.FeGFR2 = 5;
    a.FFleGFR2 = true;
    EXPECT_THROW(Calc_eGFR2(a), EFloatFault);
    EXPECT_EQ(a.FeGFR2, 0);
    EXPECT_FALSE(a.FFleGFR2);
    EXPECT_FALSE(a.FFlByouki2);
    // The next calculation after a fault runs clean.
    auto good = Inputs(1, 60, kNone, kNone, 0.9, kNone);
    Calc_eGFR2(good);
    EXPECT_TRUE(good.FFleGFR2);
}

}  // namespace
}  // namespace tovalix
