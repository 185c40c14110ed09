// The catalogue of equations: published worked examples, the ages and knots where a formula
// changes, missing inputs, the KFRE's threshold and urine measures, faults, notes and the name
// resolver. The equations over thousands of generated people are checked against an independent
// reference in tests/equations.
#include "Equations.h"

#include "FloatFault.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tovalix::equations {
namespace {

using E = EquationId;

struct Person {
    std::int32_t age;
    std::int32_t sex;  // 0 none, 1 male, 2 female
    double height, cr, cys;  // NaN: not given
    double uacr = NAN, upcr = NAN;
    std::int8_t diabetes = -1, hypertension = -1;
};

EquationInputs Inputs(const Person& p) {
    EquationInputs in;
    in.ageOk = true;
    in.age = p.age;
    in.sex = p.sex;
    in.heightOk = !std::isnan(p.height);
    in.height = in.heightOk ? p.height : 0;
    in.crOk = !std::isnan(p.cr);
    in.cr = in.crOk ? p.cr : 0;
    in.cysOk = !std::isnan(p.cys);
    in.cys = in.cysOk ? p.cys : 0;
    in.uacrOk = !std::isnan(p.uacr);
    in.uacr = in.uacrOk ? p.uacr : 0;
    in.upcrOk = !std::isnan(p.upcr);
    in.upcr = in.upcrOk ? p.upcr : 0;
    in.diabetes = p.diabetes;
    in.hypertension = p.hypertension;
    return in;
}

// The shown texts of one equation for one person, joined by "/" (KFRE), or the outcome's note.
std::string Shown(E id, const Person& p) {
    const Equation& eq = Get(id);
    const EquationResult r = Compute(eq, Inputs(p));
    if (r.outcome != Outcome::Value) return OutcomeNote(eq, r);
    const auto texts = ResultTexts(eq, r, U'.');
    return eq.columnCount == 2 ? texts[0] + "/" + texts[1] : texts[0];
}

TEST(Equations, CatalogueOrderAndNames) {
    for (std::size_t i = 0; i < kEquations.size(); ++i) {
        const Equation& eq = kEquations[i];
        EXPECT_EQ(static_cast<std::size_t>(IdOf(eq)), i);
        EXPECT_EQ(FindEquation(eq.name), &eq);
        EXPECT_EQ(eq.columns[0], eq.group == Group::Kfre ? "KFRE2y" : "eGFR_" + std::string(eq.name));
        EXPECT_LE(eq.minAge, eq.maxAge);
        EXPECT_GE(eq.sourceCount, 1u);
    }
    EXPECT_EQ(Get(E::KFRE).columns[1], "KFRE5y");
    EXPECT_EQ(FindEquation("ckdepi2021"), nullptr);  // exact spelling; ResolveEquations ignores case
}

// Worked examples printed by the equations' authors or their organisations, and values at the
// ages and knots where a formula changes (from equations_reference.py at 50 digits where no
// published example exists).
TEST(Equations, WorkedExamplesAndBoundaries) {
    constexpr double N = NAN;
    struct Case { E id; Person person; const char* shown; const char* why; };
    const Case cases[] = {
        {E::CKDEPI2021, {50, 2, N, 1.0, N}, "68.6", "CKD-EPI 2021, woman of 50, Cr 1.0 (NKF's example)"},
        {E::CKDEPI2009, {50, 2, N, 1.0, N}, "65.6", "single-equation form, 141 × 1.018 (not 144)"},
        {E::CKDEPI2009JP, {50, 2, N, 1.0, N}, "53.4", "× 0.813"},
        {E::CKDEPI2021, {40, 2, N, 0.7, N}, "112.1", "Cr/κ = 1: both branches give 1"},
        {E::CKDEPI2021, {17, 2, N, 0.7, N}, "成人の推算式は18歳以上（CKDEPI2021）", "age 17"},
        {E::MDRD175, {60, 1, N, 1.0, N}, "76.2", ""},
        {E::CKDEPI2012cys, {50, 2, N, N, 1.0}, "75.4", ""},
        {E::CKDEPI2012crcys, {50, 1, N, 1.0, 1.0}, "84.2", ""},
        {E::CKDEPI2021crcys, {50, 1, N, 1.0, 1.0}, "88.1", ""},
        // EKFC: Q from the age polynomial up to 25, 0.90 from 26; the age term only above 40.
        {E::EKFC, {25, 1, N, 1.0, N}, "97.0", "Q of the polynomial at 25"},
        {E::EKFC, {26, 1, N, 1.0, N}, "95.2", "Q 0.90 from 26"},
        {E::EKFC, {40, 1, N, 1.0, N}, "95.2", "no age term at 40"},
        {E::EKFC, {41, 1, N, 1.0, N}, "94.3", "× 0.990 at 41"},
        {E::EKFC, {10, 1, N, 0.5, N}, "109.6", "a boy of 10"},
        {E::EKFC, {1, 1, N, 0.5, N}, "この推算式は2歳以上（EKFC）", "age 1"},
        {E::EKFCcys, {49, 0, N, N, 1.2}, "64.6", "Q 0.83, no sex needed"},
        {E::EKFCcys, {50, 0, N, N, 1.2}, "63.9", "Q 0.83 + 0 at 50"},
        {E::EKFCcys, {51, 0, N, N, 1.2}, "63.7", "Q 0.835 at 51"},
        // Children.
        {E::JSPNcr, {1, 1, 80, 0.3, N}, "小児の推算式は2歳から18歳まで（JSPNcr）", "age 1"},
        {E::JSPNcr, {10, 1, 140, 0.5, N}, "102.8", ""},
        {E::JSPNcr, {18, 2, 175, 0.6, N}, "115.3", "a tall girl: computed, with a note (below)"},
        {E::JSPNcr, {19, 2, 160, 0.6, N}, "小児の推算式は2歳から18歳まで（JSPNcr）", "age 19"},
        {E::JSPNcys, {0, 0, N, N, 1.0}, "小児の推算式は1歳から18歳まで（JSPNcys）", "age 0"},
        {E::JSPNcys, {1, 0, N, N, 1.0}, "96.3", "no sex needed"},
        {E::Schwartz, {17, 0, 120, 0.5, N}, "99.1", "no sex needed"},
        {E::Schwartz, {18, 0, 120, 0.5, N}, "小児の推算式は1歳から17歳まで（Schwartz）", "age 18"},
        // The CKiD study's own six cases (its R code's comments), the K bands at 11, 15 and 20.
        {E::CKiDcr, {11, 1, 120, 0.9, 1.3}, "51.6", ""},
        {E::CKiDcys, {11, 1, 120, 0.9, 1.3}, "64.2", ""},
        {E::CKiDcrcys, {11, 1, 120, 0.9, 1.3}, "57.9", ""},
        {E::CKiDcr, {11, 2, 120, 0.9, 1.3}, "47.8", ""},
        {E::CKiDcys, {11, 2, 120, 0.9, 1.3}, "61.2", ""},
        {E::CKiDcrcys, {11, 2, 120, 0.9, 1.3}, "54.5", ""},
        {E::CKiDcr, {15, 1, 160, 1.9, 1.6}, "37.5", ""},
        {E::CKiDcys, {15, 1, 160, 1.9, 1.6}, "54.5", ""},
        {E::CKiDcrcys, {15, 1, 160, 1.9, 1.6}, "46.0", ""},
        {E::CKiDcr, {15, 2, 160, 1.9, 1.6}, "32.5", ""},
        {E::CKiDcys, {15, 2, 160, 1.9, 1.6}, "46.1", ""},
        {E::CKiDcrcys, {15, 2, 160, 1.9, 1.6}, "39.3", ""},
        {E::CKiDcr, {20, 1, 181, 2.1, 1.8}, "43.8", ""},
        {E::CKiDcys, {20, 1, 181, 2.1, 1.8}, "42.8", ""},
        {E::CKiDcrcys, {20, 1, 181, 2.1, 1.8}, "43.3", ""},
        {E::CKiDcr, {20, 2, 181, 2.1, 1.8}, "35.7", ""},
        {E::CKiDcys, {20, 2, 181, 2.1, 1.8}, "37.9", ""},
        {E::CKiDcrcys, {20, 2, 181, 2.1, 1.8}, "36.8", ""},
        {E::CKiDcr, {26, 2, 181, 2.1, 1.8}, "小児の推算式は1歳から25歳まで（CKiDcr）", "age 26"},
        // Missing inputs, in the order age, sex, height, creatinine, cystatin C.
        {E::CKDEPI2021, {50, 0, N, 1.0, N}, "性別の入力がありません（CKDEPI2021）", ""},
        {E::CKiDcrcys, {10, 1, N, 1.0, N}, "身長の入力がありません（CKiDcrcys）", ""},
        {E::CKDEPI2021crcys, {50, 1, N, 1.0, N}, "シスタチンCの入力がありません（CKDEPI2021crcys）", ""},
        {E::KFRE, {17, 1, N, 2.5, N, 300}, "KFREは18歳以上（KFRE）", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Get(c.id).name) + ", age " + std::to_string(c.person.age) + ": " + c.why);
        EXPECT_EQ(Shown(c.id, c.person), c.shown);
    }
    EquationInputs noAge;
    noAge.crOk = true;
    noAge.cr = 1;
    noAge.sex = 1;
    EXPECT_EQ(OutcomeNote(Get(E::CKDEPI2021), Compute(Get(E::CKDEPI2021), noAge)),
              "年齢の入力がありません（CKDEPI2021）");
}

// The KFRE from the unrounded CKD-EPI 2021: a man of 60 with Cr 1.35199 has 59.99997, shown as
// "60.0", and gets risks; Cr 1.35198 gives 60.00003 and no risk and no note. The risks as
// equations_reference.py gives them.
TEST(Equations, KidneyFailureRisk) {
    constexpr double N = NAN;
    const Equation& kfre = Get(E::KFRE);
    EXPECT_EQ(Shown(E::CKDEPI2021, {60, 1, N, 1.35199, N}), "60.0");
    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.35199, N, 300}), "0.2/0.8");
    const EquationResult at60 = Compute(kfre, Inputs({60, 1, N, 1.35198, N, 300}));
    EXPECT_EQ(at60.outcome, Outcome::NotApplicable);
    EXPECT_EQ(OutcomeNote(kfre, at60), "");
    EXPECT_EQ(ResultTexts(kfre, at60, U'.')[0], "");

    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.353, N, 300}), "0.2/0.8");
    EXPECT_EQ(Shown(E::KFRE, {70, 2, N, 2.5, N, 1000}), "17.7/52.9");
    // The measured albumin ratio wins over the protein ratio; without it, Sumida's conversion
    // (1.0 g/gCr, a man with diabetes and hypertension: ACR 513.9 mg/gCr).
    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.353, N, 300, 1.0, -1, -1}), "0.2/0.8");
    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.353, N, N, 1.0, 1, 1}), "0.3/1.1");
    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.353, N, N, 1.0, -1, 1}),
              "尿蛋白からアルブミンへの換算に糖尿病の有無が必要です（KFRE）");
    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.353, N, N, 1.0, 0, -1}),
              "尿蛋白からアルブミンへの換算に高血圧の有無が必要です（KFRE）");
    EXPECT_EQ(Shown(E::KFRE, {60, 1, N, 1.353, N}),
              "尿アルブミン/クレアチニン比（または尿蛋白/クレアチニン比）の入力がありません（KFRE）");
    EXPECT_EQ(Shown(E::KFRE, {60, 0, N, 1.353, N, 300}), "性別の入力がありません（KFRE）");
}

TEST(Equations, FaultsBecomeOutcomesAndNotes) {
    constexpr double N = NAN;
    struct Case { E id; Person person; FloatFaultKind fault; };
    const Case cases[] = {
        {E::MDRD175, {60, 1, N, 0.0, N}, FloatFaultKind::DivisionByZero},      // 0^−1.154
        {E::CKDEPI2021, {60, 1, N, -1.0, N}, FloatFaultKind::InvalidOperation},  // a negative base
        {E::JSPNcys, {5, 0, N, N, 0.0}, FloatFaultKind::DivisionByZero},
        {E::MDRD175, {60, 1, N, 1e-300, N}, FloatFaultKind::Overflow},          // beyond a double
        {E::KFRE, {60, 1, N, 2.0, N, 0.0}, FloatFaultKind::DivisionByZero},     // ln 0
        {E::Schwartz, {5, 0, 100, std::numeric_limits<double>::infinity(), N}, FloatFaultKind::InvalidOperation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Get(c.id).name);
        const EquationResult r = Compute(Get(c.id), Inputs(c.person));
        EXPECT_EQ(r.outcome, Outcome::Fault);
        EXPECT_EQ(r.fault, c.fault);
        EXPECT_EQ(OutcomeNote(Get(c.id), r),
                  "計算できません: " + std::string(FloatFaultMessage(c.fault)) + "（" + std::string(Get(c.id).name) + "）");
    }
    // The next calculation is not disturbed by the fault before it.
    EXPECT_EQ(Shown(E::CKDEPI2021, {50, 2, N, 1.0, N}), "68.6");
}

TEST(Equations, PlausibilityNotesNeverWithholdAValue) {
    constexpr double N = NAN;
    const auto note = [](E id, const Person& p) { return PlausibilityNote(Get(id), Compute(Get(id), Inputs(p))); };
    // The girls' reference creatinine polynomial falls above 1.733 m; the boys' rises to 2.05 m.
    EXPECT_EQ(note(E::JSPNcr, {18, 2, 175, 0.6, N}),
              "身長が基準クレアチニン式の範囲（男児65 cmから205 cm、女児73 cmから173 cm）の外です（JSPNcr）");
    EXPECT_EQ(note(E::JSPNcr, {18, 2, 173, 0.6, N}), "");
    EXPECT_EQ(note(E::JSPNcr, {18, 1, 175, 0.6, N}), "");
    EXPECT_EQ(note(E::CKiDcr, {20, 1, 205, 1.0, N}), "身長がCKiD U25式の範囲（60 cmから200 cm）の外です（CKiDcr）");
    EXPECT_EQ(note(E::CKiDcys, {20, 1, 205, 1.0, 1.0}), "");  // no height in it
    EXPECT_EQ(Compute(Get(E::CKiDcr), Inputs({20, 1, 205, 1.0, N})).outcome, Outcome::Value);
}

TEST(Equations, TextsTakeTheSeparator) {
    const Equation& eq = Get(E::CKDEPI2021);
    EXPECT_EQ(ResultTexts(eq, Compute(eq, Inputs({50, 2, NAN, 1.0, NAN})), U',')[0], "68,6");
}

TEST(Equations, CreatinineFromMicromolar) {
    EXPECT_EQ(CreatinineFromMicromolar(88.4), 1.0);
    EXPECT_EQ(CreatinineFromMicromolar(0.0), 0.0);
    EXPECT_DOUBLE_EQ(CreatinineFromMicromolar(61.88), 0.7);
    EXPECT_TRUE(std::isnan(CreatinineFromMicromolar(NAN)));
    // 61.88 µmol/L is the κ of women: the 2021 equation's knot, as 0.7 mg/dL.
    EXPECT_EQ(Shown(E::CKDEPI2021, {40, 2, NAN, CreatinineFromMicromolar(61.88), NAN}), "112.1");
}

TEST(Equations, ResolveEquations) {
    const auto names = [](std::string_view list) {
        const Selection s = ResolveEquations(list);
        std::string joined = s.ok ? "" : "error";
        for (const Equation* eq : s.equations) {
            if (!joined.empty()) joined += ',';
            joined += eq->name;
        }
        return joined;
    };
    EXPECT_EQ(names("adult,JSPNcr"),
              "CKDEPI2009,CKDEPI2009JP,CKDEPI2021,MDRD175,EKFC,CKDEPI2012cys,EKFCcys,CKDEPI2012crcys,"
              "CKDEPI2021crcys,JSPNcr");
    EXPECT_EQ(names(" KFRE , child "), "JSPNcr,JSPNcys,Schwartz,CKiDcr,CKiDcys,CKiDcrcys,KFRE");
    EXPECT_EQ(names("ckdepi2021,CKDEPI2009,ckdEPI2021"), "CKDEPI2009,CKDEPI2021");
    EXPECT_EQ(ResolveEquations("ALL").equations.size(), kEquationCount);

    const Selection unknown = ResolveEquations("adult,CKDEPI2022");
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.equations.empty());
    EXPECT_EQ(unknown.error.rfind("「CKDEPI2022」は推算式の名前ではありません。使える名前: adult, child, kfre, all, CKDEPI2009, ", 0), 0u)
        << unknown.error;
    EXPECT_NE(unknown.error.find("CKiDcrcys, KFRE"), std::string::npos);
    for (const std::string_view empty : {"", "adult,,child", "adult, "}) {
        const Selection s = ResolveEquations(empty);
        EXPECT_FALSE(s.ok) << empty;
        EXPECT_EQ(s.error.rfind("推算式の名前が空です。使える名前: ", 0), 0u) << empty;
    }
}

#if TOVALIX_ARITHMETIC_X87
TEST(Equations, TheCallersFloatingPointSettingStays) {
    const auto controlWord = [] {
        unsigned short word;
        asm volatile("fnstcw %0" : "=m"(word)::"memory");
        return word;
    };
    const auto setControlWord = [](unsigned short word) { asm volatile("fldcw %0" ::"m"(word) : "memory"); };
    const unsigned short before = controlWord();
    setControlWord(0x027F);  // 53-bit precision, another program's setting
    const EquationResult r = Compute(Get(E::CKDEPI2021), Inputs({50, 2, NAN, 1.0, NAN}));
    const EquationResult fault = Compute(Get(E::MDRD175), Inputs({60, 1, NAN, 0.0, NAN}));
    const unsigned short after = controlWord();
    setControlWord(before);
    EXPECT_EQ(after, 0x027F);
    EXPECT_EQ(ResultTexts(Get(E::CKDEPI2021), r, U'.')[0], "68.6");  // computed at 64 bits all the same
    EXPECT_EQ(fault.outcome, Outcome::Fault);
}
#endif

}  // namespace
}  // namespace tovalix::equations
