// The guideline indicators: uncorrected eGFRcys, the creatinine-cystatin C average, G, A, CGA and
// the referral criteria. The clinical rules and their sources: docs/guide-rules.md.
#include "Guideline.h"

#include "Arithmetic.h"
#include "CalculationOps.h"
#include "Formulas.h"
#include "NumberText.h"

#include <optional>

namespace tovalix {

using arith::Decimal;
using arith::Extended;
using arith::FromDouble;

namespace {

TOVALIX_CONSTEXPR_ARITHMETIC const Extended kTwo = Decimal(2, 0);

// The heat map of the KDIGO 2012 classification as the Japanese CKD guide prints it: rows G1..G5,
// columns A1..A3.
constexpr CgaRisk L = CgaRisk::Low, M = CgaRisk::ModeratelyIncreased, H = CgaRisk::High,
                  V = CgaRisk::VeryHigh;
constexpr CgaRisk kHeatMap[6][3] = {
    {L, M, H},  // G1
    {L, M, H},  // G2
    {M, H, V},  // G3a
    {H, V, V},  // G3b
    {V, V, V},  // G4
    {V, V, V},  // G5
};

}  // namespace

GfrCategory Calc_GCategory(double estimate) {
    if (estimate >= 90) return GfrCategory::G1;
    if (estimate >= 60) return GfrCategory::G2;
    if (estimate >= 45) return GfrCategory::G3a;
    if (estimate >= 30) return GfrCategory::G3b;
    if (estimate >= 15) return GfrCategory::G4;
    return GfrCategory::G5;
}

// The thresholds are the doubles that typing them gives: ReadDecimal reads "0.15" as the double
// nearest 0.15, so a typed boundary falls into the upper category.
AlbuminuriaCategory ACategoryFromUACR(double uacr) {
    if (uacr >= 300) return AlbuminuriaCategory::A3;
    if (uacr >= 30) return AlbuminuriaCategory::A2;
    return AlbuminuriaCategory::A1;
}

AlbuminuriaCategory ACategoryFromUPCR(double upcr) {
    if (upcr >= 0.50) return AlbuminuriaCategory::A3;
    if (upcr >= 0.15) return AlbuminuriaCategory::A2;
    return AlbuminuriaCategory::A1;
}

AlbuminuriaCategory ACategoryFromDipstick(UrineDipstick dipstick) {
    switch (dipstick) {
    case UrineDipstick::Negative: return AlbuminuriaCategory::A1;
    case UrineDipstick::Trace: return AlbuminuriaCategory::A2;
    default: return AlbuminuriaCategory::A3;
    }
}

std::array<UrineMeasure, 3> ACategoryMeasures(std::optional<CkdCause> cause) {
    using M = UrineMeasure;
    // Without a cause, albumin first as KDIGO prefers it; for a stated cause other than diabetes,
    // protein first (the dipstick being its semi-quantitative form) and albumin last.
    if (!cause || *cause == CkdCause::Diabetes) return {M::Albumin, M::Protein, M::Dipstick};
    return {M::Protein, M::Dipstick, M::Albumin};
}

bool IsCausesOwnMeasure(CkdCause cause, UrineMeasure measure) {
    return cause == CkdCause::Diabetes ? measure == UrineMeasure::Albumin
                                       : measure != UrineMeasure::Albumin;
}

CgaRisk Calc_CGARisk(GfrCategory g, AlbuminuriaCategory a) {
    return kHeatMap[static_cast<std::size_t>(g)][static_cast<std::size_t>(a)];
}

Referral Calc_Referral(GfrCategory g, AlbuminuriaCategory a, std::optional<bool> haematuria,
                       std::int32_t age) {
    using A = AlbuminuriaCategory;
    switch (g) {
    case GfrCategory::G1:
    case GfrCategory::G2:
        if (a == A::A1) return Referral::NotMet;
        if (a == A::A3) return Referral::Refer;
        if (!haematuria) return Referral::ReferIfHaematuria;
        return *haematuria ? Referral::Refer : Referral::LifestyleAndFollowUp;
    case GfrCategory::G3a:
        if (a != A::A1) return Referral::Refer;
        return age < 40 ? Referral::Refer : Referral::LifestyleAndFollowUp;
    default: return Referral::Refer;
    }
}

std::string_view GCategoryText(GfrCategory g) {
    switch (g) {
    case GfrCategory::G1: return "G1";
    case GfrCategory::G2: return "G2";
    case GfrCategory::G3a: return "G3a";
    case GfrCategory::G3b: return "G3b";
    case GfrCategory::G4: return "G4";
    case GfrCategory::G5: return "G5";
    }
    return {};
}

std::string_view ACategoryText(AlbuminuriaCategory a) {
    switch (a) {
    case AlbuminuriaCategory::A1: return "A1";
    case AlbuminuriaCategory::A2: return "A2";
    case AlbuminuriaCategory::A3: return "A3";
    }
    return {};
}

// The Japanese guide names the grades by their colours only; the words give the grade, and the
// colour in brackets lets the text stand for the colour.
// The green cells carry KDIGO's proviso: without other markers of kidney damage they are not CKD.
std::string_view CgaRiskText(CgaRisk risk) {
    switch (risk) {
    case CgaRisk::Low: return "低リスク（緑）（他に腎障害の所見がなければCKDではない）";
    case CgaRisk::ModeratelyIncreased: return "中等度リスク（黄）";
    case CgaRisk::High: return "高リスク（オレンジ）";
    case CgaRisk::VeryHigh: return "超高リスク（赤）";
    }
    return {};
}

// The names the guide writes before G and A.
std::string_view CauseText(CkdCause cause) {
    switch (cause) {
    case CkdCause::Diabetes: return "糖尿病";
    case CkdCause::Hypertension: return "高血圧";
    case CkdCause::Nephritis: return "腎炎";
    case CkdCause::PolycysticKidney: return "多発性嚢胞腎";
    case CkdCause::Transplant: return "移植腎";
    case CkdCause::Unknown: return "不明";
    case CkdCause::Other: return "その他";
    }
    return {};
}

std::string_view DipstickText(UrineDipstick dipstick) {
    switch (dipstick) {
    case UrineDipstick::Negative: return "（−）";
    case UrineDipstick::Trace: return "（±）";
    case UrineDipstick::Plus1: return "（1+）";
    case UrineDipstick::Plus2: return "（2+）";
    case UrineDipstick::Plus3: return "（3+）";
    case UrineDipstick::Plus4: return "（4+）";
    }
    return {};
}

std::string_view ReferralText(Referral referral) {
    switch (referral) {
    case Referral::NotMet: return "紹介基準に該当しない";
    case Referral::LifestyleAndFollowUp: return "生活指導・診療継続";
    case Referral::ReferIfHaematuria: return "血尿があれば紹介";
    case Referral::Refer: return "紹介";
    }
    return {};
}

void AppendCgaText(std::string& out, std::optional<CkdCause> cause, GfrCategory g, AlbuminuriaCategory a) {
    if (cause)
        out += CauseText(*cause);
    out += GCategoryText(g);
    out += ACategoryText(a);
}

std::string_view CgaRiskKey(CgaRisk risk) {
    switch (risk) {
    case CgaRisk::Low: return "low";
    case CgaRisk::ModeratelyIncreased: return "moderate";
    case CgaRisk::High: return "high";
    case CgaRisk::VeryHigh: return "very-high";
    }
    return {};
}

namespace {

// Every result from the inputs of `r` and `a`, into `r`.
template <typename Op>
void GuidelineResults(const TRenalAssessment& a, TGuidelineAssessment& r) {
    Op::Begin(r);
    if (a.FFleGFR4 && a.FFlBSA) {
        r.FeGFRNet4 = DeIndexedWith<Op>(a.FBSA, a.FeGFR4);
        r.FFleGFRNet4 = true;
    }
    if (a.FFleGFR3 && a.FFleGFR4) {
        r.FeGFR5 = Op::Store(Op::Div(Op::Add(FromDouble(a.FeGFR3), FromDouble(a.FeGFR4)), kTwo));
        r.FFleGFR5 = true;
        r.FGCategory5 = Calc_GCategory(r.FeGFR5);
        r.FFlGCategory5 = true;
        if (a.FFlBSA) {
            r.FeGFRNet5 = DeIndexedWith<Op>(a.FBSA, r.FeGFR5);
            r.FFleGFRNet5 = true;
        }
    }
    // The first measure given, in the cause's order.
    const GuidelineInputs& in = r.inputs;
    for (const UrineMeasure measure : ACategoryMeasures(in.cause)) {
        if (measure == UrineMeasure::Albumin && in.uacr.ok)
            r.FACategory = ACategoryFromUACR(in.uacr.value);
        else if (measure == UrineMeasure::Protein && in.upcr.ok)
            r.FACategory = ACategoryFromUPCR(in.upcr.value);
        else if (measure == UrineMeasure::Dipstick && in.dipstick)
            r.FACategory = ACategoryFromDipstick(*in.dipstick);
        else
            continue;
        r.FAMeasure = measure;
        r.FFlACategory = true;
        break;
    }
    // The G of the CGA category: the average where it exists, else creatinine, else cystatin C.
    std::optional<GfrCategory> cgaG;
    if (r.FFleGFR5) cgaG = r.FGCategory5;
    else if (a.FFleGFR3) cgaG = Calc_GCategory(a.FeGFR3);
    else if (a.FFleGFR4) cgaG = Calc_GCategory(a.FeGFR4);
    if (cgaG && r.FFlACategory) {
        r.FCGAGCategory = *cgaG;
        r.FCGARisk = Calc_CGARisk(*cgaG, r.FACategory);
        r.FFlCGA = true;
        // Every estimate needs the age, so it is known here.
        if (a.FFlAge) {
            r.FReferral = Calc_Referral(*cgaG, r.FACategory, in.haematuria, a.FAge);
            r.FFlReferral = true;
        }
    }
}

}  // namespace

void CalculateGuideline(const TRenalAssessment& a, const GuidelineInputs& inputs, TGuidelineAssessment& g) {
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    // Every result cleared first: a fault below leaves them so.
    g = TGuidelineAssessment{inputs};
    TGuidelineAssessment r = g;
#if TOVALIX_ARITHMETIC_X87
    // The flags tested once (CalculationOps.h); after a fault, again checked to name it.
    arith::deferred::BeginCalculation(r);
    GuidelineResults<ops::Deferred>(a, r);
    if (!arith::deferred::Faulted()) {
        g = r;
        return;
    }
    r = g;
#endif
    GuidelineResults<ops::Checked>(a, r);
    g = r;
}

// Kept out of line: a function that owns no strings calls the string functions directly, where
// under emscripten's C++ exceptions one that owns them (a `GuidelineTexts` it returns) goes
// through a JavaScript trampoline for each call, in case it throws, seven times a table row.
[[gnu::noinline]] void FillGuidelineTexts(const TGuidelineAssessment& g, char32_t separatorChar,
                                          GuidelineTexts& out) {
    out.Clear();
    // Each text is made only where its result is given, and copied once into its string.
    auto text = [&out](GuidelineResult result) -> std::string& {
        return out.texts[static_cast<std::size_t>(result)];
    };
    const Utf8Char separator(separatorChar);
    using R = GuidelineResult;
    if (g.FFleGFRNet4) text(R::eGFRNet4) = FormatFixedText(g.FeGFRNet4, 1, separator).View();
    if (g.FFleGFR5) text(R::eGFR5) = FormatFixedText(g.FeGFR5, 1, separator).View();
    if (g.FFleGFRNet5) text(R::eGFRNet5) = FormatFixedText(g.FeGFRNet5, 1, separator).View();
    if (g.FFlGCategory5) text(R::GCategory5) = GCategoryText(g.FGCategory5);
    if (g.FFlACategory) text(R::ACategory) = ACategoryText(g.FACategory);
    if (g.FFlCGA) {
        AppendCgaText(text(R::CGA), g.inputs.cause, g.FCGAGCategory, g.FACategory);
        text(R::CGARisk) = CgaRiskText(g.FCGARisk);
        out.riskKey = CgaRiskKey(g.FCGARisk);
    }
    if (g.FFlReferral) out.referral = ReferralText(g.FReferral);
}

ReadResult<double> ReadRatioText(std::string_view text, char32_t separator) {
    return ReadDecimal(TrimText(text), separator);
}

}  // namespace tovalix
