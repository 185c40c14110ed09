// The guideline indicators beside the window's assessment: the uncorrected eGFRcys, the average of
// the Japanese creatinine and cystatin C estimates, the G and A categories of CKD with the cause,
// the risk grade of the G × A heat map and the referral criteria. The window's results and texts
// are not touched.
//
// Path: a completed Calculate's TRenalAssessment (its stored, unrounded doubles) and the
// GuidelineInputs (the two urine ratios as ReadRatioText reads them and, where known, the cause,
// the dipstick and haematuria) --CalculateGuideline--> TGuidelineAssessment
// --FillGuidelineTexts--> eight result texts.
//
//   eGFRNet4    (BSA / 1.73) × eGFR4                      ml/min          eGFR4 and BSA
//   eGFR5       (eGFR3 + eGFR4) / 2                       ml/min/1.73 m²  eGFR3 and eGFR4
//   eGFRNet5    (BSA / 1.73) × eGFR5                      ml/min          eGFR5 and BSA
//   GCategory5  G category of eGFR5                                       eGFR5
//   ACategory   by the cause (below)                                      a urine measure
//   CGA         the cause's name, then G of eGFR5, else eGFR3, else       a G and an A
//               eGFR4, then A: "糖尿病G3aA2", "G3aA2" without a cause
//   CGARisk     the heat map's grade of that G and A                      a G and an A
//   Referral    the referral criteria's cell of that G and A, with        a G and an A
//               haematuria and the age (Calc_Referral)
//
// The A category follows the cause: diabetes is graded on the urine albumin ratio; any other
// stated cause on the urine protein ratio, else the dipstick. Without a cause: albumin, else
// protein, else the dipstick. Where the cause's own measure is missing, the first other one given
// is used and FAMeasure says which (ACategoryMeasures).
//
// Arithmetic as in the formulas: extended precision, checked operations, each result stored as a
// double; the de-indexed values are formed exactly as eGFRNet2 and eGFRNet3. A fault (only an
// overflow when storing a de-indexed value is possible) throws EFloatFault and leaves every
// guideline result cleared.
#pragma once

#include "NumberText.h"
#include "RenalAssessment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovalix {

// GFR categories, best first.
enum class GfrCategory : std::uint8_t { G1, G2, G3a, G3b, G4, G5 };
// Albuminuria / proteinuria categories.
enum class AlbuminuriaCategory : std::uint8_t { A1, A2, A3 };
// The heat map's grades: green, yellow, orange, red.
enum class CgaRisk : std::uint8_t { Low, ModeratelyIncreased, High, VeryHigh };
// The cause of the kidney disease, the C of CGA, in the order the Japanese guide lists them.
enum class CkdCause : std::uint8_t {
    Diabetes, Hypertension, Nephritis, PolycysticKidney, Transplant, Unknown, Other
};
inline constexpr std::array kCkdCauses = {CkdCause::Diabetes, CkdCause::Hypertension,
                                          CkdCause::Nephritis, CkdCause::PolycysticKidney,
                                          CkdCause::Transplant, CkdCause::Unknown, CkdCause::Other};
// The urine protein test strip: (−), (±), (1+) … (4+).
enum class UrineDipstick : std::uint8_t { Negative, Trace, Plus1, Plus2, Plus3, Plus4 };
inline constexpr std::array kUrineDipsticks = {UrineDipstick::Negative, UrineDipstick::Trace,
                                               UrineDipstick::Plus1,    UrineDipstick::Plus2,
                                               UrineDipstick::Plus3,    UrineDipstick::Plus4};
// What an A category was graded on.
enum class UrineMeasure : std::uint8_t { Albumin, Protein, Dipstick };
// The referral criteria's answers, least urgent first.
enum class Referral : std::uint8_t { NotMet, LifestyleAndFollowUp, ReferIfHaematuria, Refer };
inline constexpr std::array kReferrals = {Referral::NotMet, Referral::LifestyleAndFollowUp,
                                          Referral::ReferIfHaematuria, Referral::Refer};
inline constexpr std::array kGfrCategories = {GfrCategory::G1, GfrCategory::G2, GfrCategory::G3a,
                                              GfrCategory::G3b, GfrCategory::G4, GfrCategory::G5};
inline constexpr std::array kAlbuminuriaCategories = {AlbuminuriaCategory::A1, AlbuminuriaCategory::A2,
                                                      AlbuminuriaCategory::A3};
inline constexpr std::array kCgaRisks = {CgaRisk::Low, CgaRisk::ModeratelyIncreased, CgaRisk::High,
                                         CgaRisk::VeryHigh};
// Each list holds its values in their order, so a value's number is its place in its list.
static_assert([] {
    const auto inOrder = [](const auto& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (static_cast<std::size_t>(values[i]) != i) return false;
        return true;
    };
    return inOrder(kCkdCauses) && inOrder(kUrineDipsticks) && inOrder(kReferrals) &&
           inOrder(kGfrCategories) && inOrder(kAlbuminuriaCategories) && inOrder(kCgaRisks);
}());

// The CGA categories as ordered levels, the one numbering of them: the cells G1A1 … G5A3 (G, then
// A) without a cause, then those of each cause in the order of kCkdCauses.
inline constexpr std::size_t kCgaLevels =
    (1 + kCkdCauses.size()) * kGfrCategories.size() * kAlbuminuriaCategories.size();
constexpr std::size_t CgaLevel(std::optional<CkdCause> cause, GfrCategory g, AlbuminuriaCategory a) {
    const std::size_t causeLevel = cause ? static_cast<std::size_t>(*cause) + 1 : 0;
    return (causeLevel * kGfrCategories.size() + static_cast<std::size_t>(g)) * kAlbuminuriaCategories.size() +
           static_cast<std::size_t>(a);
}

// The G category of an estimate in ml/min/1.73 m² (the unrounded double): G1 >= 90, G2 >= 60,
// G3a >= 45, G3b >= 30, G4 >= 15, otherwise G5 (zero and negative estimates included). A value on
// a threshold belongs to the better category, as with the stages.
GfrCategory Calc_GCategory(double estimate);
// From the urine albumin/creatinine ratio, mg/gCr: A1 < 30 <= A2 < 300 <= A3.
AlbuminuriaCategory ACategoryFromUACR(double uacr);
// From the urine protein/creatinine ratio, g/gCr: A1 < 0.15 <= A2 < 0.50 <= A3.
AlbuminuriaCategory ACategoryFromUPCR(double upcr);
// From the dipstick, as the referral criteria pair them with the protein ratio: (−) A1, (±) A2,
// (1+) and above A3.
AlbuminuriaCategory ACategoryFromDipstick(UrineDipstick dipstick);
// The measures an A category is taken from for a cause (none: no cause given), in order of
// preference; the first is the cause's own, and for a stated cause the dipstick stands with the
// protein ratio as the guide's own measure (IsCausesOwnMeasure).
std::array<UrineMeasure, 3> ACategoryMeasures(std::optional<CkdCause> cause);
bool IsCausesOwnMeasure(CkdCause cause, UrineMeasure measure);
// The grade of one cell of the heat map.
CgaRisk Calc_CGARisk(GfrCategory g, AlbuminuriaCategory a);
// The referral criteria's answer for one cell: G1–G2 with A1 not met, with A2 refer when there is
// haematuria, lifestyle guidance and follow-up when there is none, "refer if haematuria" when it is
// not known, with A3 refer; G3a with A1 refer under 40 years of age, follow-up from 40, with A2
// or A3 refer; G3b to G5 refer.
Referral Calc_Referral(GfrCategory g, AlbuminuriaCategory a, std::optional<bool> haematuria,
                       std::int32_t age);

std::string_view GCategoryText(GfrCategory g);          // "G3a"
std::string_view ACategoryText(AlbuminuriaCategory a);  // "A2"
std::string_view CgaRiskText(CgaRisk risk);             // "中等度リスク（黄）"
std::string_view CauseText(CkdCause cause);             // "糖尿病"
std::string_view DipstickText(UrineDipstick dipstick);  // "（±）"
std::string_view ReferralText(Referral referral);       // "血尿があれば紹介"
// A stable key for the grade, for styling: "low", "moderate", "high", "very-high".
std::string_view CgaRiskKey(CgaRisk risk);
// The CGA category's text appended to `out`: the cause's name, then G and A: "糖尿病G3aA2",
// "G3aA2" without a cause.
void AppendCgaText(std::string& out, std::optional<CkdCause> cause, GfrCategory g, AlbuminuriaCategory a);

// A ratio text as the guideline indicators read it, as Calculate reads the other numbers:
// trimmed, ReadDecimal with the separator; an unreadable or empty text is not given.
ReadResult<double> ReadRatioText(std::string_view text, char32_t decimalSeparator);

// Every input of the guideline indicators beyond the assessment; an empty optional (or a ratio
// not read) is not given.
struct GuidelineInputs {
    ReadResult<double> uacr, upcr;  // mg/gCr and g/gCr, ReadRatioText
    std::optional<CkdCause> cause;
    std::optional<UrineDipstick> dipstick;
    std::optional<bool> haematuria;
};
// The haematuria answers in the order the lists give them: present, absent.
inline constexpr std::array kHaematuriaAnswers = {true, false};

// The results of the guideline indicators and the inputs they were calculated from; a value is
// read only when its flag is true.
struct TGuidelineAssessment {
    GuidelineInputs inputs;
    bool FFleGFRNet4 = false;
    bool FFleGFR5 = false;
    bool FFleGFRNet5 = false;
    bool FFlGCategory5 = false;
    bool FFlACategory = false;
    bool FFlCGA = false;  // FCGAGCategory and FCGARisk
    bool FFlReferral = false;
    double FeGFRNet4 = 0;  // ml/min
    double FeGFR5 = 0;     // ml/min/1.73 m²
    double FeGFRNet5 = 0;  // ml/min
    GfrCategory FGCategory5 = GfrCategory::G1;
    AlbuminuriaCategory FACategory = AlbuminuriaCategory::A1;
    UrineMeasure FAMeasure = UrineMeasure::Albumin;  // what FACategory was graded on
    GfrCategory FCGAGCategory = GfrCategory::G1;  // the G part of the CGA category
    CgaRisk FCGARisk = CgaRisk::Low;
    Referral FReferral = Referral::NotMet;

    void Reset() { *this = TGuidelineAssessment{}; }
};

// One Calculate press's guideline indicators: call right after Calculate has completed on `a`.
// Computes every result of `g` from `inputs` (which `g` keeps) and from `a`, under the
// calculations' floating-point setting. Clears the results first; throws EFloatFault as Calculate
// does (the message texts are FloatFaultMessage's), with the results left cleared. `a` is never
// changed.
void CalculateGuideline(const TRenalAssessment& a, const GuidelineInputs& inputs, TGuidelineAssessment& g);

// The eight results, in the order of the batch tool's columns and the page's boxes.
enum class GuidelineResult { eGFRNet4, eGFR5, eGFRNet5, GCategory5, ACategory, CGA, CGARisk, Referral };
struct GuidelineResultEntry {
    GuidelineResult result;
    std::string_view name;  // the batch column; the page's box is "Edit_" + name
};
inline constexpr std::array<GuidelineResultEntry, 8> kGuidelineResults = {{
    {GuidelineResult::eGFRNet4, "eGFRNet4"},
    {GuidelineResult::eGFR5, "eGFR5"},
    {GuidelineResult::eGFRNet5, "eGFRNet5"},
    {GuidelineResult::GCategory5, "GCategory5"},
    {GuidelineResult::ACategory, "ACategory"},
    {GuidelineResult::CGA, "CGA"},
    {GuidelineResult::CGARisk, "CGARisk"},
    {GuidelineResult::Referral, "Referral"},
}};
static_assert([] {
    for (std::size_t i = 0; i < kGuidelineResults.size(); ++i)
        if (static_cast<std::size_t>(kGuidelineResults[i].result) != i) return false;
    return true;
}());

// The result texts: estimates with one decimal as the window writes them, categories as
// "G3a", "A2", "糖尿病G3aA2", the grade and the referral in words; empty when the result is not
// given. The seven indicators come in `texts`, as the page has always read them; the referral,
// which reads further inputs, comes apart.
struct GuidelineTexts {
    std::array<std::string, kGuidelineResults.size() - 1> texts;  // eGFRNet4 … CGARisk
    std::string referral;
    std::string_view riskKey;  // CgaRiskKey of the grade, empty when there is none

    const std::string& Text(GuidelineResult r) const {
        return r == GuidelineResult::Referral ? referral : texts[static_cast<std::size_t>(r)];
    }
    // Every text empty, their memory kept.
    void Clear() {
        for (std::string& text : texts)
            text.clear();
        referral.clear();
        riskKey = {};
    }
};

// The texts of the results of `g` into `texts`, every text replaced; a caller that keeps them
// from one press to the next makes and drops no strings.
void FillGuidelineTexts(const TGuidelineAssessment& g, char32_t decimalSeparator, GuidelineTexts& texts);

}  // namespace tovalix
