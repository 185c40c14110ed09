// The guideline indicators: category boundaries, the heat map, the referral grid, the worked
// example, the A category by cause, which inputs each result needs, and faults.
#include "Guideline.h"

#include "Actions.h"
#include "FloatFault.h"

#include "Examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tovalix {
namespace {

using B = EditBox;
using R = GuidelineResult;

TEST(GuidelineCategories, GFromTheUnroundedEstimate) {
    const struct {
        double estimate;
        const char* category;
    } cases[] = {
        {1e18, "G1"}, {90, "G1"}, {std::nextafter(90.0, 0.0), "G2"}, {89.99, "G2"}, {60, "G2"},
        {59.96, "G3a"},  // shown as 60.0, still G3a like the stage
        {45, "G3a"},  {44.99, "G3b"}, {30, "G3b"}, {29.99, "G4"}, {15, "G4"}, {14.99, "G5"},
        {0, "G5"},    {-0.0, "G5"},   {-3, "G5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GCategoryText(Calc_GCategory(c.estimate)), c.category) << c.estimate;
}

// The heat map as the Japanese CKD guide prints it (KDIGO 2012 adapted): rows G1..G5, columns
// A1..A3.
TEST(GuidelineCategories, RiskGradeOfEveryCellOfTheHeatMap) {
    const char* const printed[6][3] = {
        {"low", "moderate", "high"},           // G1
        {"low", "moderate", "high"},           // G2
        {"moderate", "high", "very-high"},     // G3a
        {"high", "very-high", "very-high"},    // G3b
        {"very-high", "very-high", "very-high"},  // G4
        {"very-high", "very-high", "very-high"},  // G5
    };
    for (int g = 0; g < 6; ++g)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(CgaRiskKey(Calc_CGARisk(static_cast<GfrCategory>(g),
                                              static_cast<AlbuminuriaCategory>(a))),
                      printed[g][a])
                << "G row " << g << ", A column " << a;
    EXPECT_EQ(CgaRiskText(CgaRisk::Low), "低リスク（緑）（他に腎障害の所見がなければCKDではない）");
    EXPECT_EQ(CgaRiskText(CgaRisk::ModeratelyIncreased), "中等度リスク（黄）");
    EXPECT_EQ(CgaRiskText(CgaRisk::High), "高リスク（オレンジ）");
    EXPECT_EQ(CgaRiskText(CgaRisk::VeryHigh), "超高リスク（赤）");
}

// The referral criteria as printed, rows G1..G5, columns A1..A3: "-" not met, "R" refer, "H" by
// haematuria (present: refer, absent: follow-up, unknown: refer if haematuria), "Y" by the age
// (under 40: refer, from 40: follow-up).
TEST(GuidelineCategories, ReferralOfEveryCellWithHaematuriaAndAge) {
    const char printed[6][4] = {"-HR", "-HR", "YRR", "RRR", "RRR", "RRR"};
    const std::string refer = "紹介", followUp = "生活指導・診療継続";
    for (int g = 0; g < 6; ++g)
        for (int a = 0; a < 3; ++a)
            for (const std::optional<bool> haematuria : {std::optional(true), std::optional(false),
                                                         std::optional<bool>()})
                for (const std::int32_t age : {39, 40}) {
                    std::string expected;
                    switch (printed[g][a]) {
                    case '-': expected = "紹介基準に該当しない"; break;
                    case 'R': expected = refer; break;
                    case 'H': expected = !haematuria ? "血尿があれば紹介" : *haematuria ? refer : followUp; break;
                    case 'Y': expected = age < 40 ? refer : followUp; break;
                    }
                    EXPECT_EQ(ReferralText(Calc_Referral(static_cast<GfrCategory>(g),
                                                         static_cast<AlbuminuriaCategory>(a),
                                                         haematuria, age)),
                              expected)
                        << "G row " << g << ", A column " << a << ", haematuria "
                        << (haematuria ? (*haematuria ? "present" : "absent") : "unknown") << ", age " << age;
                }
}

// A whole press: Calculate on typed texts, then the guideline indicators on two ratio texts.
class GuidelineTest : public testing::Test {
protected:
    void SetUp() override { ApplyFloatSetting(); }

    GuidelineTexts Press(const std::array<const char*, 5>& inputs, int sex, const char* uacr,
                         const char* upcr, char32_t separator = U'.') {
        for (std::size_t i = 0; i < inputs.size(); ++i) view.SetText(kInputBoxes[i], inputs[i]);
        view.SetSexIndex(sex);
        Calculate(assessment, view, separator);
        return Guideline({ReadRatioText(uacr, separator), ReadRatioText(upcr, separator), {}, {}, {}}, separator);
    }
    GuidelineTexts Press(const std::array<const char*, 5>& inputs, int sex, const GuidelineInputs& more) {
        for (std::size_t i = 0; i < inputs.size(); ++i) view.SetText(kInputBoxes[i], inputs[i]);
        view.SetSexIndex(sex);
        Calculate(assessment, view, U'.');
        return Guideline(more, U'.');
    }
    // The indicators of the completed assessment, and their texts.
    GuidelineTexts Guideline(const GuidelineInputs& inputs, char32_t separator) {
        CalculateGuideline(assessment, inputs, guideline);
        GuidelineTexts texts;
        FillGuidelineTexts(guideline, separator, texts);
        return texts;
    }
    static std::vector<std::string> All(const GuidelineTexts& t) {
        return {t.texts.begin(), t.texts.end()};
    }

    TRenalAssessment assessment;
    TGuidelineAssessment guideline;
    PlainView view;
};

constexpr std::array<const char*, 5> kWorked = {"60", "170", "65", "0.9", "0.8"};

// The worked example with and without a uACR, and the published example (tests/data).
TEST_F(GuidelineTest, Examples) {
    for (const char* name : {"worked-male-uacr45", "worked-male", "published-female-70"}) {
        SCOPED_TRACE(name);
        const examples::Example& e = examples::Get(name);
        const std::array<std::string, 5> in = e.WindowInputs();
        const std::array<const char*, 5> texts = {in[0].c_str(), in[1].c_str(), in[2].c_str(),
                                                  in[3].c_str(), in[4].c_str()};
        const GuidelineTexts t = Press(texts, e.Sex(), e["uacr"].c_str(), e["upcr"].c_str());
        EXPECT_EQ(All(t), e.GuidelineResults());
        // The window's texts are those of the window alone.
        std::vector<std::string> window;
        for (const B box : kResultBoxes) window.push_back(view.Text(box));
        EXPECT_EQ(window, e.WindowResults());

        std::array<std::string, 5> commaIn;
        for (std::size_t i = 0; i < in.size(); ++i) commaIn[i] = examples::WithComma(in[i]);
        const GuidelineTexts comma =
            Press({commaIn[0].c_str(), commaIn[1].c_str(), commaIn[2].c_str(), commaIn[3].c_str(),
                   commaIn[4].c_str()},
                  e.Sex(), examples::WithComma(e["uacr"]).c_str(), examples::WithComma(e["upcr"]).c_str(), U',');
        EXPECT_EQ(All(comma), examples::WithComma(e.GuidelineResults()));
    }
    EXPECT_EQ(Press(kWorked, kSexMale, "45", "").riskKey, "moderate");
}

// The ratios are read as the window reads its numbers, so a typed boundary is the boundary.
TEST_F(GuidelineTest, ACategoryBoundariesAndAlbuminDecides) {
    const struct {
        const char *uacr, *upcr, *category;
    } cases[] = {
        {"29.9", "", "A1"},   {"30", "", "A2"},     {"299.9", "", "A2"},  {"300", "", "A3"},
        {"0", "", "A1"},      {"-5", "", "A1"},     {" 3e2 ", "", "A3"},
        {"", "0.149", "A1"},  {"", "0.15", "A2"},   {"", "0.49", "A2"},   {"", "0.499", "A2"},
        {"", "0.50", "A3"},   {"", ".5", "A3"},
        // albumin decides when both are given; an unreadable ratio is not given
        {"10", "0.6", "A1"},  {"300", "0.01", "A3"}, {"abc", "0.6", "A3"}, {"0,5", "0.2", "A2"},
        {"", "", ""},         {"３０", "", ""},
    };
    for (const auto& c : cases) {
        const GuidelineTexts t = Press(kWorked, kSexMale, c.uacr, c.upcr);
        EXPECT_EQ(t.Text(R::ACategory), c.category) << "uACR \"" << c.uacr << "\" uPCR \"" << c.upcr << "\"";
    }
    EXPECT_EQ(Press(kWorked, kSexMale, "", "0,15", U',').Text(R::ACategory), "A2");
    EXPECT_EQ(Press(kWorked, kSexMale, "", "0,1499", U',').Text(R::ACategory), "A1");
}

// The cause decides the measure: albumin for diabetes, protein (else the dipstick) for any other
// cause, albumin then protein then the dipstick without one; another measure only where the
// cause's own is missing. The worked example is G2.
TEST_F(GuidelineTest, ACategoryByCause) {
    using C = CkdCause;
    using D = UrineDipstick;
    using M = UrineMeasure;
    const std::optional<C> none;
    const struct {
        std::optional<C> cause;
        const char *uacr, *upcr;
        std::optional<D> dipstick;
        const char* cga;  // "" where there is no A
        M measure;
    } cases[] = {
        // diabetes: albumin, whatever else is given; then protein, then the dipstick
        {C::Diabetes, "45", "0.6", D::Negative, "糖尿病G2A2", M::Albumin},
        {C::Diabetes, "10", "", {}, "糖尿病G2A1", M::Albumin},
        {C::Diabetes, "", "0.6", D::Negative, "糖尿病G2A3", M::Protein},
        {C::Diabetes, "", "", D::Trace, "糖尿病G2A2", M::Dipstick},
        {C::Diabetes, "", "", {}, "", M::Albumin},
        // any other cause: protein, then the dipstick, then albumin
        {C::Hypertension, "45", "0.6", D::Negative, "高血圧G2A3", M::Protein},
        {C::Nephritis, "400", "0.1", {}, "腎炎G2A1", M::Protein},
        {C::PolycysticKidney, "", "0.5", {}, "多発性嚢胞腎G2A3", M::Protein},
        {C::Transplant, "400", "", D::Negative, "移植腎G2A1", M::Dipstick},
        {C::Unknown, "", "", D::Trace, "不明G2A2", M::Dipstick},
        {C::Other, "", "", D::Plus1, "その他G2A3", M::Dipstick},
        {C::Other, "", "", D::Plus4, "その他G2A3", M::Dipstick},
        {C::Hypertension, "45", "", {}, "高血圧G2A2", M::Albumin},
        // no cause: albumin, then protein, then the dipstick
        {none, "10", "0.6", D::Plus2, "G2A1", M::Albumin},
        {none, "", "0.6", D::Negative, "G2A3", M::Protein},
        {none, "", "", D::Trace, "G2A2", M::Dipstick},
        {none, "", "", D::Negative, "G2A1", M::Dipstick},
        {none, "", "", {}, "", M::Albumin},
        // the boundaries read as typed: exactly 300 and 0.50 are A3
        {C::Diabetes, "300", "", {}, "糖尿病G2A3", M::Albumin},
        {C::Hypertension, "", "0.50", {}, "高血圧G2A3", M::Protein},
    };
    for (const auto& c : cases) {
        const GuidelineTexts t = Press(kWorked, kSexMale,
                                       {ReadRatioText(c.uacr, U'.'), ReadRatioText(c.upcr, U'.'),
                                        c.cause, c.dipstick, std::nullopt});
        SCOPED_TRACE(testing::Message() << "cause " << (c.cause ? CauseText(*c.cause) : "none") << " uACR \""
                                        << c.uacr << "\" uPCR \"" << c.upcr << "\" dipstick "
                                        << (c.dipstick ? DipstickText(*c.dipstick) : "none"));
        EXPECT_EQ(t.Text(R::CGA), c.cga);
        const std::string_view cga = c.cga;
        EXPECT_EQ(t.Text(R::ACategory), cga.substr(cga.size() - std::min<std::size_t>(cga.size(), 2)));
        if (!cga.empty()) {
            EXPECT_EQ(guideline.FAMeasure, c.measure);
        }
    }
}

// The referral uses the G of CGA (here the average, G2, where eGFR3 alone is G3a) and needs an A;
// the haematuria is read where given.
TEST_F(GuidelineTest, ReferralFromTheCgaCategory) {
    const auto press = [&](std::array<const char*, 5> in, const char* uacr, std::optional<bool> haematuria) {
        return Press(in, kSexFemale, {ReadRatioText(uacr, U'.'), {}, std::nullopt, std::nullopt, haematuria})
            .Text(R::Referral);
    };
    EXPECT_EQ(press(kWorked, "10", std::nullopt), "紹介基準に該当しない");            // G2 A1
    EXPECT_EQ(press({"60", "170", "65", "0.9", ""}, "10", std::nullopt), "生活指導・診療継続");  // G3a A1, 60
    EXPECT_EQ(press(kWorked, "45", std::nullopt), "血尿があれば紹介");
    EXPECT_EQ(press(kWorked, "45", true), "紹介");
    EXPECT_EQ(press(kWorked, "45", false), "生活指導・診療継続");
    EXPECT_EQ(press(kWorked, "", true), "");                          // no A
    EXPECT_EQ(press({"60", "170", "65", "", ""}, "45", true), "");    // no G
}

TEST_F(GuidelineTest, EachResultNeedsOnlyItsInputs) {
    const struct {
        const char* what;
        std::array<const char*, 5> inputs;
        int sex;
        const char* uacr;
        std::vector<std::string> shown;  // "?" = some text
    } cases[] = {
        {"all", kWorked, kSexMale, "45", {"?", "?", "?", "?", "?", "?", "?"}},
        {"no ratio", kWorked, kSexMale, "", {"?", "?", "?", "?", "", "", ""}},
        {"no BSA", {"60", "", "65", "0.9", "0.8"}, kSexMale, "45", {"", "?", "", "?", "?", "?", "?"}},
        {"no Cys-C: G from eGFR3", {"60", "170", "65", "0.9", ""}, kSexMale, "45",
         {"", "", "", "", "A2", "G2A2", "?"}},
        {"no Cr: G from eGFR4", {"60", "170", "65", "", "0.8"}, kSexMale, "45",
         {"?", "", "", "", "A2", "G1A2", "?"}},
        {"no sex: only A", kWorked, kSexEmpty, "400", {"", "", "", "", "A3", "", ""}},
        {"nothing", {"", "", "", "", ""}, kSexNone, "", {"", "", "", "", "", "", ""}},
    };
    // Texts kept from one press to the next are every one replaced.
    GuidelineTexts kept;
    for (const auto& c : cases) {
        const GuidelineTexts t = Press(c.inputs, c.sex, c.uacr, "");
        FillGuidelineTexts(guideline, U'.', kept);
        EXPECT_EQ(All(kept), All(t)) << c.what;
        EXPECT_EQ(kept.referral, t.referral) << c.what;
        EXPECT_EQ(kept.riskKey, t.riskKey) << c.what;
        for (std::size_t i = 0; i < t.texts.size(); ++i) {
            if (c.shown[i] == "?")
                EXPECT_FALSE(t.texts[i].empty()) << c.what << ": " << kGuidelineResults[i].name;
            else
                EXPECT_EQ(t.texts[i], c.shown[i]) << c.what << ": " << kGuidelineResults[i].name;
        }
        EXPECT_EQ(t.riskKey.empty(), t.Text(R::CGARisk).empty()) << c.what;
    }
}

// The average comes from the unrounded stored estimates, not from their one-decimal texts.
TEST_F(GuidelineTest, AverageOfTheStoredEstimates) {
    Press(kWorked, kSexFemale, "", "");
    const double expected = (assessment.FeGFR3 + assessment.FeGFR4) / 2;  // one rounding either way
    EXPECT_EQ(guideline.FeGFR5, expected);
    EXPECT_EQ(guideline.FGCategory5, Calc_GCategory(expected));
}

// Only storing a de-indexed value can fault: a Cys-C of 1e-300 gives an eGFRcys near 5e307, and
// a body surface of about 5.7e4 m² takes its uncorrected value past the double range.
TEST_F(GuidelineTest, OverflowIsTheEnginesFaultAndLeavesResultsCleared) {
    const GuidelineTexts ok = Press(kWorked, kSexMale, "45", "");
    ASSERT_TRUE(guideline.FFlCGA);
    for (std::size_t i = 0; i < 5; ++i) view.SetText(kInputBoxes[i], std::array{"0", "1e6", "1e6", "", "1e-300"}[i]);
    Calculate(assessment, view, U'.');
    ASSERT_TRUE(assessment.FFleGFR4 && assessment.FFlBSA);
    const TRenalAssessment before = assessment;
    try {
        Guideline({ReadRatioText("45", U'.'), {}, {}, {}, {}}, U'.');
        FAIL() << "no fault";
    } catch (const EFloatFault& fault) {
        EXPECT_EQ(fault.Kind(), FloatFaultKind::Overflow);
        EXPECT_STREQ(fault.what(), "浮動小数点数のオーバーフロー");
    }
    EXPECT_TRUE(assessment == before);
    EXPECT_FALSE(guideline.FFleGFRNet4 || guideline.FFleGFR5 || guideline.FFleGFRNet5 ||
                 guideline.FFlGCategory5 || guideline.FFlACategory || guideline.FFlCGA ||
                 guideline.FFlReferral);
    // The next press runs under the same rules.
    EXPECT_EQ(All(Press(kWorked, kSexMale, "45", "")), All(ok));
}

}  // namespace
}  // namespace tovalix
