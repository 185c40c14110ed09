// Fuzz target: one whole Calculate over a plain view, from typed texts, a sex index and a
// decimal-separator setting, then the guideline indicators of that press; checks what the user
// would see.
//
// Input: lines separated by "\n": the sex list index, the locale's separator setting, then the
// texts of Edit_Age, Edit_Height, Edit_Weight, Edit_Cr and Edit_CysC, then uACR and uPCR.
// Missing lines are empty.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "GrammarReference.h"

#include "Actions.h"
#include "FloatFault.h"
#include "Guideline.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

using namespace tovalix;
using namespace tovalix::fuzz;

namespace {

using B = EditBox;

// The result boxes and the inputs each needs. BSA: height, weight; the rest also need sex and age.
enum Need : unsigned { kAge = 1, kSex = 2, kHeight = 4, kWeight = 8, kCr = 16, kCysC = 32 };
struct ResultBox {
    B box;
    unsigned needs;
    enum { Estimate, BodySurface, Stage } kind;
};
constexpr std::array<ResultBox, 11> kBoxes = {{
    {B::Edit_eGFR1, kSex | kCr | kAge | kWeight, ResultBox::Estimate},
    {B::Edit_Byouki1, kSex | kCr | kAge | kWeight, ResultBox::Stage},
    {B::Edit_BSA2, kHeight | kWeight, ResultBox::BodySurface},
    {B::Edit_eGFR2, kSex | kCr | kAge, ResultBox::Estimate},
    {B::Edit_eGFRNet2, kSex | kCr | kAge | kHeight | kWeight, ResultBox::Estimate},
    {B::Edit_Byouki2, kSex | kCr | kAge, ResultBox::Stage},
    {B::Edit_BSA3, kHeight | kWeight, ResultBox::BodySurface},
    {B::Edit_eGFR3, kSex | kCr | kAge, ResultBox::Estimate},
    {B::Edit_eGFRNet3, kSex | kCr | kAge | kHeight | kWeight, ResultBox::Estimate},
    {B::Edit_Byouki3, kSex | kCr | kAge, ResultBox::Stage},
    {B::Edit_eGFR4, kSex | kCysC | kAge, ResultBox::Estimate},
}};

std::string Sentinel(std::size_t i) { return "before #" + std::to_string(i); }

int StageOf(long double v) { return v >= 90 ? 1 : v >= 60 ? 2 : v >= 30 ? 3 : v >= 15 ? 4 : 5; }

std::string Describe(const Typed& t) {
    std::string s = "sex " + std::to_string(t.sexIndex) + ", separator \"" +
                    Printable(t.separatorSetting) + "\"";
    for (const std::string& input : t.inputs) s += ", \"" + Printable(input) + "\"";
    for (const std::string& ratio : t.ratios) s += ", ratio \"" + Printable(ratio) + "\"";
    return s;
}

struct Outcome {
    bool faulted = false;
    std::array<std::string, 11> texts;
    bool guidelineFaulted = false;
    GuidelineTexts guideline;
};

// The value of a one-decimal text, or ±1e18 for the scientific form.
long double ShownValue(const std::string& text, const std::string& sep) {
    // The separator may be any character, even a digit: cut the text where it must stand.
    if (HasShape(text, ResultShape::OneDecimal, sep)) {
        const std::string plain = text.substr(0, text.size() - 1 - sep.size()) + "." + text.back();
        return std::strtold(plain.c_str(), nullptr);
    }
    return text[0] == '-' ? -1e18L : 1e18L;
}

const char* GOf(long double v) {
    return v >= 90 ? "G1" : v >= 60 ? "G2" : v >= 45 ? "G3a" : v >= 30 ? "G3b" : v >= 15 ? "G4" : "G5";
}

// The heat map, written out once more by its cells.
std::string RiskOf(const std::string& cga) {
    static const std::array<std::pair<const char*, const char*>, 18> kCells = {{
        {"G1A1", "低リスク（緑）（他に腎障害の所見がなければCKDではない）"}, {"G1A2", "中等度リスク（黄）"}, {"G1A3", "高リスク（オレンジ）"},
        {"G2A1", "低リスク（緑）（他に腎障害の所見がなければCKDではない）"}, {"G2A2", "中等度リスク（黄）"}, {"G2A3", "高リスク（オレンジ）"},
        {"G3aA1", "中等度リスク（黄）"}, {"G3aA2", "高リスク（オレンジ）"}, {"G3aA3", "超高リスク（赤）"},
        {"G3bA1", "高リスク（オレンジ）"}, {"G3bA2", "超高リスク（赤）"}, {"G3bA3", "超高リスク（赤）"},
        {"G4A1", "超高リスク（赤）"}, {"G4A2", "超高リスク（赤）"}, {"G4A3", "超高リスク（赤）"},
        {"G5A1", "超高リスク（赤）"}, {"G5A2", "超高リスク（赤）"}, {"G5A3", "超高リスク（赤）"},
    }};
    for (const auto& [cell, risk] : kCells)
        if (cga == cell) return risk;
    return "?";
}

Outcome Press(const Typed& typed, char32_t separator, TRenalAssessment& assessment) {
    PlainView view;
    for (std::size_t i = 0; i < 5; ++i) view.SetText(kInputBoxes[i], typed.inputs[i]);
    view.SetSexIndex(typed.sexIndex);
    for (std::size_t i = 0; i < kBoxes.size(); ++i) view.SetText(kBoxes[i].box, Sentinel(i));
    view.ActivateControl(B::Edit_CysC);

    Outcome outcome;
    try {
        Calculate(assessment, view, separator);
    } catch (const EFloatFault&) {
        // Nothing is reset here, as the windows reset nothing: the next press must not need it.
        outcome.faulted = true;
    } catch (const std::exception& e) {
        Fail(__FILE__, __LINE__, "only EFloatFault leaves Calculate", Describe(typed) + ": " + e.what());
    } catch (...) {
        Fail(__FILE__, __LINE__, "only EFloatFault leaves Calculate", Describe(typed));
    }
    for (std::size_t i = 0; i < kBoxes.size(); ++i) outcome.texts[i] = view.Text(kBoxes[i].box);
    if (!outcome.faulted) {
        TGuidelineAssessment guideline;
        const TRenalAssessment before = assessment;
        try {
            CalculateGuideline(assessment,
                               {ReadRatioText(typed.ratios[0], separator), ReadRatioText(typed.ratios[1], separator), {}, {}, {}},
                               guideline);
            FillGuidelineTexts(guideline, separator, outcome.guideline);
        } catch (const EFloatFault& fault) {
            outcome.guidelineFaulted = true;
            // Only storing an uncorrected value can fault, and it leaves every result cleared.
            FUZZ_CHECK(fault.Kind() == FloatFaultKind::Overflow, "guideline fault kind: " + Describe(typed));
            FUZZ_CHECK(!guideline.FFleGFRNet4 && !guideline.FFleGFR5 && !guideline.FFlCGA &&
                           !guideline.FFlACategory,
                       "a guideline fault left results: " + Describe(typed));
        }
        FUZZ_CHECK(assessment == before, "the guideline indicators changed the assessment: " + Describe(typed));
    }

    for (std::size_t i = 0; i < 5; ++i)
        FUZZ_CHECK(view.Text(kInputBoxes[i]) == typed.inputs[i], "an input box was rewritten: " + Describe(typed));
    FUZZ_CHECK(view.SexIndex() == typed.sexIndex, Describe(typed));
    FUZZ_CHECK(view.ActiveControl() == (outcome.faulted ? B::Edit_CysC : B::Edit_Age),
               "focus after " + std::string(outcome.faulted ? "a fault" : "success") + ": " + Describe(typed));
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ApplyFloatSetting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Typed typed = Split(AsText(data, size));
    const char32_t separator = DecimalSeparatorFromSetting(typed.separatorSetting);
    const std::string sep = Utf8(separator);
    const std::string where = Describe(typed);

    TRenalAssessment assessment;
    const Outcome outcome = Press(typed, separator, assessment);

    // Which inputs were readable, and their values.
    const auto age = ReadInteger(TrimText(typed.inputs[0]));
    std::array<ReadResult<double>, 4> measured;
    for (std::size_t i = 0; i < 4; ++i) measured[i] = ReadDecimal(TrimText(typed.inputs[1 + i]), separator);
    const auto& [height, weight, cr, cysc] = measured;
    const bool sexGiven = typed.sexIndex == kSexMale || typed.sexIndex == kSexFemale;
    const unsigned present = (age.ok ? kAge : 0u) | (sexGiven ? kSex : 0u) | (height.ok ? kHeight : 0u) |
                             (weight.ok ? kWeight : 0u) | (cr.ok ? kCr : 0u) | (cysc.ok ? kCysC : 0u);
    FUZZ_CHECK(assessment.FFlAge == age.ok && assessment.FFlSex == sexGiven &&
                   assessment.FFlHeight == height.ok && assessment.FFlWeight == weight.ok &&
                   assessment.FFlCr == cr.ok && assessment.FFlCysC == cysc.ok,
               "input flags: " + where);

    // Faults: creatinine 0 with age, sex and weight always faults; moderate positive values never do.
    if (cr.ok && cr.value == 0 && (present & (kAge | kSex | kWeight)) == (kAge | kSex | kWeight))
        FUZZ_CHECK(outcome.faulted, "creatinine 0 did not fault: " + where);
    bool moderate = !age.ok || (age.value >= 0 && age.value <= 200);
    for (const auto& m : measured) moderate = moderate && (!m.ok || (m.value >= 1e-3 && m.value <= 1e6));
    if (moderate) FUZZ_CHECK(!outcome.faulted, "moderate values faulted: " + where);

    if (outcome.faulted) {
        for (std::size_t i = 0; i < kBoxes.size(); ++i)
            FUZZ_CHECK(outcome.texts[i] == Sentinel(i), "a fault touched a result box: " + where);
    } else {
        for (std::size_t i = 0; i < kBoxes.size(); ++i) {
            const std::string& text = outcome.texts[i];
            const bool shown = (present & kBoxes[i].needs) == kBoxes[i].needs;
            const std::string box(EditBoxName(kBoxes[i].box));
            FUZZ_CHECK(text.empty() != shown, box + " \"" + Printable(text) + "\": " + where);
            if (!shown) continue;
            const bool complete =
                kBoxes[i].kind == ResultBox::Stage
                    ? HasShape(text, ResultShape::Stage, sep)
                    : HasShape(text, kBoxes[i].kind == ResultBox::Estimate ? ResultShape::OneDecimal
                                                                           : ResultShape::TwoDecimals, sep) ||
                          HasShape(text, ResultShape::Scientific, sep);
            FUZZ_CHECK(complete, box + " half written \"" + Printable(text) + "\": " + where);
        }
        FUZZ_CHECK(outcome.texts[2] == outcome.texts[6], "the two BSA boxes differ: " + where);

        // Each stage belongs to its estimate as shown, rounded by at most half a unit either way.
        for (const auto& [estimate, stageBox] : {std::pair{0, 1}, {3, 5}, {7, 9}}) {
            const std::string& text = outcome.texts[static_cast<std::size_t>(estimate)];
            if (text.empty()) continue;
            const long double shownValue = ShownValue(text, sep);
            const int s = outcome.texts[static_cast<std::size_t>(stageBox)][0] - '0';
            FUZZ_CHECK(s >= StageOf(shownValue + 0.05L) && s <= StageOf(shownValue - 0.05L),
                       "stage " + std::to_string(s) + " for " + text + ": " + where);
        }
    }

    // The guideline indicators: each result exactly when its inputs are, in its shape, and the
    // categories consistent with the values shown and read.
    if (!outcome.faulted) {
        if (moderate) FUZZ_CHECK(!outcome.guidelineFaulted, "moderate values faulted the guideline: " + where);
        const auto& g = outcome.guideline;
        using R = GuidelineResult;
        const bool bsa = !outcome.texts[2].empty(), e3 = !outcome.texts[7].empty(), e4 = !outcome.texts[10].empty();
        const std::array<ReadResult<double>, 2> ratio = {ReadDecimal(TrimText(typed.ratios[0]), separator),
                                                         ReadDecimal(TrimText(typed.ratios[1]), separator)};
        const bool a = ratio[0].ok || ratio[1].ok;
        const bool given = !outcome.guidelineFaulted;
        const std::array<bool, 7> shown = {given && e4 && bsa, given && e3 && e4, given && e3 && e4 && bsa,
                                           given && e3 && e4, given && a, given && a && (e3 || e4),
                                           given && a && (e3 || e4)};
        for (std::size_t i = 0; i < shown.size(); ++i)
            FUZZ_CHECK(g.texts[i].empty() != shown[i],
                       std::string(kGuidelineResults[i].name) + " \"" + Printable(g.texts[i]) + "\": " + where);
        for (const R r : {R::eGFRNet4, R::eGFR5, R::eGFRNet5}) {
            const std::string& text = g.Text(r);
            FUZZ_CHECK(text.empty() || HasShape(text, ResultShape::OneDecimal, sep) ||
                           HasShape(text, ResultShape::Scientific, sep),
                       "guideline estimate half written \"" + Printable(text) + "\": " + where);
        }
        if (shown[1]) {
            const long double v = ShownValue(g.Text(R::eGFR5), sep);
            const std::string& category = g.Text(R::GCategory5);
            FUZZ_CHECK(category == GOf(v + 0.05L) || category == GOf(v - 0.05L),
                       category + " for eGFR5 " + g.Text(R::eGFR5) + ": " + where);
        }
        if (shown[4]) {
            const double v = ratio[0].ok ? ratio[0].value : ratio[1].value;
            const double a2 = ratio[0].ok ? 30 : 0.15, a3 = ratio[0].ok ? 300 : 0.5;
            FUZZ_CHECK(g.Text(R::ACategory) == (v >= a3 ? "A3" : v >= a2 ? "A2" : "A1"),
                       "A category " + g.Text(R::ACategory) + ": " + where);
        }
        if (shown[5]) {
            const std::string& cga = g.Text(R::CGA);
            const std::string expectedG = shown[1] ? g.Text(R::GCategory5) : "";
            FUZZ_CHECK(cga.ends_with(g.Text(R::ACategory)) &&
                           (expectedG.empty() || cga.starts_with(expectedG + "A")),
                       "CGA " + cga + ": " + where);
            FUZZ_CHECK(g.Text(R::CGARisk) == RiskOf(cga), "risk " + g.Text(R::CGARisk) + " for " + cga + ": " + where);
            FUZZ_CHECK(!g.riskKey.empty(), "no risk key: " + where);
        } else {
            FUZZ_CHECK(g.riskKey.empty(), "a risk key without a grade: " + where);
        }
    }

    // The same press again gives the same outcome.
    TRenalAssessment again;
    const Outcome repeated = Press(typed, separator, again);
    FUZZ_CHECK(repeated.faulted == outcome.faulted && repeated.texts == outcome.texts &&
                   repeated.guidelineFaulted == outcome.guidelineFaulted &&
                   repeated.guideline.texts == outcome.guideline.texts,
               "a second press differs: " + where);
    return 0;
}
