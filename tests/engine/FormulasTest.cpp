// Power, the five calculations, the stage thresholds and the arithmetic faults.
#include "Formulas.h"

#include "FloatFault.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovalix {
namespace {

class FormulasTest : public testing::Test {
protected:
    void SetUp() override { ApplyFloatSetting(); }

    // A record with the given inputs; NaN marks an input that is not given.
    static TRenalAssessment Inputs(std::int32_t sex, double age, double height, double weight,
                                   double cr, double cysc) {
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
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    static void CalcAll(TRenalAssessment& a) {
        Calc_BSA(a);
        Calc_eGFR1(a);
        Calc_eGFR2(a);
        Calc_eGFR3(a);
        Calc_eGFR4(a);
    }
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

TEST_F(FormulasTest, CockcroftGault) {
    auto male = Inputs(1, 60, kNone, 60, 1.0, kNone);
    Calc_eGFR1(male);
    EXPECT_TRUE(male.FFleGFR1);
    EXPECT_DOUBLE_EQ(male.FeGFR1, 80.0 * 60 / 72);
    EXPECT_EQ(male.FByouki1, 2);
    EXPECT_TRUE(male.FFlByouki1);

    auto female = Inputs(2, 60, kNone, 60, 1.0, kNone);
    Calc_eGFR1(female);
    EXPECT_DOUBLE_EQ(female.FeGFR1, 80.0 * 60 / 72 * 0.85);
    EXPECT_EQ(female.FByouki1, 3);

    auto old = Inputs(1, 150, kNone, 60, 1.0, kNone);
    Calc_eGFR1(old);
    EXPECT_LT(old.FeGFR1, 0);
    EXPECT_EQ(old.FByouki1, 5);

    // 140 - (-2147483647) wraps to a large negative difference instead of failing.
    auto wrapped = Inputs(1, -2147483647, kNone, 1, 1.0, kNone);
    Calc_eGFR1(wrapped);
    EXPECT_DOUBLE_EQ(wrapped.FeGFR1, static_cast<double>(static_cast<std::int32_t>(0x8000008Bu)) / 72);
}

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

TEST_F(FormulasTest, WorkedExampleValues) {
    auto a = Inputs(1, 60, 170, 65, 0.9, 0.8);
    CalcAll(a);
    EXPECT_NEAR(a.FBSA, std::pow(65.0, 0.425) * std::pow(170.0, 0.725) * 0.007184, 1e-14);
    EXPECT_DOUBLE_EQ(a.FeGFRNet2, static_cast<double>(a.FBSA / 1.73L * a.FeGFR2));
    EXPECT_NEAR(a.FeGFR4, 104 * std::pow(0.8, -1.019) * std::pow(0.996, 60) - 8, 1e-12);
    auto f = Inputs(2, 60, 170, 65, 0.9, 0.8);
    CalcAll(f);
    EXPECT_NEAR(f.FeGFR4, 104 * std::pow(0.8, -1.019) * std::pow(0.996, 60) * 0.929 - 8, 1e-12);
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

TEST_F(FormulasTest, StageThresholdsBelongToTheLowerStage) {
    struct { double v; std::int32_t stage; } cases[] = {
        {1e300, 1}, {90, 1}, {89.999999, 2}, {89.96, 2}, {60, 2}, {59.999, 3}, {30, 3},
        {29.99, 4}, {15, 4}, {14.99, 5}, {0, 5}, {-0.0, 5}, {-8, 5}};
    for (const auto& c : cases) EXPECT_EQ(Calc_Byouki(c.v), c.stage) << c.v;
}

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
    TRenalAssessment a;
    a.FSex = c.sex;
    a.FFlSex = true;
    auto set = [](double v, double& field, bool& flag) {
        if (!std::isnan(v)) { field = v; flag = true; }
    };
    if (!std::isnan(c.age)) { a.FAge = static_cast<std::int32_t>(c.age); a.FFlAge = true; }
    set(c.height, a.FHeight, a.FFlHeight);
    set(c.weight, a.FWeight, a.FFlWeight);
    set(c.cr, a.FCr, a.FFlCr);
    set(c.cysc, a.FCysC, a.FFlCysC);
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
    const bool outputs[] = {a.FFlBSA, a.FFleGFR1, a.FFleGFR2 || a.FFleGFRNet2, a.FFleGFR3,
                            a.FFleGFR4};
    EXPECT_FALSE(outputs[c.faultingCalc]) << "the faulting calculation's outputs stay cleared";
    if (c.faultingCalc < 4) {
        EXPECT_TRUE(a.FFleGFR4) << "later calculations do not run";
    }
}

constexpr double kNo = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    testing::Values(
        FaultCase{"CrZero", 1, 60, kNo, 65, 0, kNo, FloatFaultKind::DivisionByZero, 1},
        FaultCase{"CrZeroAge140", 1, 140, kNo, 65, 0, kNo, FloatFaultKind::InvalidOperation, 1},
        FaultCase{"CrZeroWeightZero", 2, 60, kNo, 0, 0, kNo, FloatFaultKind::InvalidOperation, 1},
        FaultCase{"NegativeWeight", 1, 60, 170, -65, 1, kNo, FloatFaultKind::InvalidOperation, 0},
        FaultCase{"NegativeHeight", 1, 60, -170, 65, 1, kNo, FloatFaultKind::InvalidOperation, 0},
        FaultCase{"NegativeCr", 1, 60, kNo, kNo, -0.9, kNo, FloatFaultKind::InvalidOperation, 2},
        FaultCase{"NegativeAge", 1, -5, kNo, kNo, 0.9, kNo, FloatFaultKind::InvalidOperation, 2},
        FaultCase{"NegativeCysC", 2, 60, kNo, kNo, kNo, -1, FloatFaultKind::InvalidOperation, 4},
        FaultCase{"TinyCrOverflows", 1, 60, kNo, kNo, 1e-300, kNo, FloatFaultKind::Overflow, 2},
        FaultCase{"CgOverflowsOnStore", 1, 60, kNo, 1e308, 1e-10, kNo, FloatFaultKind::Overflow, 1},
        FaultCase{"HugeNegativeAgeCys", 1, -2147483647.0, kNo, kNo, kNo, 1,
                  FloatFaultKind::DivisionByZero, 4},
        FaultCase{"NegativeAgeCysOverflow", 2, -1000000, kNo, kNo, kNo, 1, FloatFaultKind::Overflow, 4},
        FaultCase{"BsaOverflow", 1, 1, 1e308, 1e308, 1, kNo, FloatFaultKind::Overflow, 0},
        FaultCase{"UncorrectedOverflows", 1, 1, 1e300, 1, 1e-100, kNo, FloatFaultKind::Overflow, 2}),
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
