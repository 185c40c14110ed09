// The catalogue of estimation equations beside the window's four: the international adult
// equations, the children's equations and the kidney failure risk equation, each entry the one
// place of its name, result columns, Japanese label, inputs, validated ages, group, formula text
// and sources. The coefficients live in Equations.cpp, each beside its citation; docs/equations.md
// is generated from this catalogue (tests/docs/EquationsDoc.cpp).
//
//   kEquations                 every equation, in the order of the result columns
//   FindEquation(name)         an entry by its name (exact spelling), or nullptr
//   ResolveEquations(text)     "adult,JSPNcr" -> the selection in catalogue order, or an error
//   Compute(eq, inputs)        the result: values, or why there are none; never throws
//   ComputeAll(set, inputs, r) Compute of several equations of one person at once
//   OutcomeNote(eq, result)    the reason note of an empty result ("" for a value or NotApplicable)
//   PlausibilityNote(eq, r)    a warning beside a value whose inputs lie outside the source's data
//   ResultTexts(eq, r, sep)    "%.1f" texts of the values (FormatFixed), empty where there are none
//   CitationText(source)       a source in one line, as every front end cites it
//   CreatinineFromMicromolar   µmol/L -> mg/dL
//
// Arithmetic: the engine's seam (Arithmetic.h), extended precision with checked operations, each
// result rounded once to a double when stored, so the x87 and the software backend give the same
// bits. Thresholds (the spline knots Cr/κ, CysC/0.8, Cr/Q and the KFRE's eGFR < 60) are decided on
// unrounded values. Compute sets the calculations' floating-point setting for its own duration
// and leaves the caller's as it was.
#pragma once

#include "FloatFault.h"
#include "Utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::equations {

// The inputs an equation needs, as a mask.
enum InputBit : std::uint32_t {
    kAge = 1u << 0,
    kSex = 1u << 1,
    kHeight = 1u << 2,
    kCr = 1u << 3,
    kCysC = 1u << 4,
    // The kidney failure risk equation: the urine albumin ratio, or where only the protein ratio
    // is given, the protein ratio with diabetes and hypertension (Sumida's conversion).
    kUrine = 1u << 5,
    kDiabetes = 1u << 6,
    kHypertension = 1u << 7,
};

enum class Group : std::uint8_t { Adult, Child, Kfre };
std::string_view GroupName(Group group);  // "adult", "child", "kfre"

inline constexpr std::int32_t kNoUpperAge = 2147483647;

struct Source {
    std::string_view authors;      // "Levey AS, Stevens LA, Schmid CH, et al."
    std::string_view title;
    std::string_view journal;      // "Ann Intern Med"
    std::int32_t year;
    std::string_view volumePages;  // "150(9):604–612"
    std::string_view doi;          // "10.7326/…"
};

struct Equation {
    std::string_view name;                   // "CKDEPI2009"
    std::array<std::string_view, 2> columns;  // "eGFR_CKDEPI2009", and for KFRE "KFRE5y"
    std::size_t columnCount;
    std::string_view label;                  // the Japanese label
    std::uint32_t inputs;                    // InputBit mask
    std::int32_t minAge, maxAge;             // validated ages in whole years, inclusive
    Group group;
    std::string_view unit;                   // of the values: "mL/min/1.73 m²" or "%"
    std::string_view formula;                // one line, for the docs and the page
    std::array<Source, 3> sources;
    std::size_t sourceCount;
    std::string_view verification;           // how the coefficients were checked, for the docs
};

// The order of kEquations, for code that names one.
enum class EquationId : std::uint8_t {
    CKDEPI2009, CKDEPI2009JP, CKDEPI2021, MDRD175, EKFC, CKDEPI2012cys, EKFCcys,
    CKDEPI2012crcys, CKDEPI2021crcys, JSPNcr, JSPNcys, Schwartz, CKiDcr, CKiDcys, CKiDcrcys, KFRE,
};
inline constexpr std::size_t kEquationCount = 16;

// The sources, cited by the entries below.
namespace source {
inline constexpr Source kLevey2009{
    "Levey AS, Stevens LA, Schmid CH, et al.", "A new equation to estimate glomerular filtration rate",
    "Ann Intern Med", 2009, "150(9):604–612", "10.7326/0003-4819-150-9-200905050-00006"};
inline constexpr Source kHorio2010{
    "Horio M, Imai E, Yasuda Y, Watanabe T, Matsuo S.",
    "Modification of the CKD Epidemiology Collaboration (CKD-EPI) equation for Japanese: accuracy and use for population estimates",
    "Am J Kidney Dis", 2010, "56(1):32–38", "10.1053/j.ajkd.2010.02.344"};
inline constexpr Source kInker2021{
    "Inker LA, Eneanya ND, Coresh J, et al.", "New creatinine- and cystatin C-based equations to estimate GFR without race",
    "N Engl J Med", 2021, "385(19):1737–1749", "10.1056/NEJMoa2102953"};
inline constexpr Source kLevey2007{
    "Levey AS, Coresh J, Greene T, et al.",
    "Expressing the Modification of Diet in Renal Disease Study equation for estimating glomerular filtration rate with standardized serum creatinine values",
    "Clin Chem", 2007, "53(4):766–772", "10.1373/clinchem.2006.077180"};
inline constexpr Source kPottel2021{
    "Pottel H, Björk J, Courbebaisse M, et al.",
    "Development and validation of a modified full age spectrum creatinine-based equation to estimate glomerular filtration rate: a cross-sectional analysis of pooled data",
    "Ann Intern Med", 2021, "174(2):183–191", "10.7326/M20-4366"};
inline constexpr Source kInker2012{
    "Inker LA, Schmid CH, Tighiouart H, et al.", "Estimating glomerular filtration rate from serum creatinine and cystatin C",
    "N Engl J Med", 2012, "367(1):20–29", "10.1056/NEJMoa1114248"};
inline constexpr Source kPottel2023{
    "Pottel H, Björk J, Rule AD, et al.", "Cystatin C-based equation to estimate GFR without the inclusion of race and sex",
    "N Engl J Med", 2023, "388:333–343", "10.1056/NEJMoa2203769"};
inline constexpr Source kUemura2014cr{
    "Uemura O, Nagai T, Ishikura K, et al.",
    "Creatinine-based equation to estimate the glomerular filtration rate in Japanese children and adolescents with chronic kidney disease",
    "Clin Exp Nephrol", 2014, "18(4):626–633", "10.1007/s10157-013-0856-y"};
inline constexpr Source kUemura2011{
    "Uemura O, Honda M, Matsuyama T, et al.",
    "Age, gender, and body length effects on reference serum creatinine levels determined by an enzymatic method in Japanese children: a multicenter study",
    "Clin Exp Nephrol", 2011, "15(5):694–699", "10.1007/s10157-011-0452-y"};
inline constexpr Source kUemura2017{
    "Uemura O, et al.",
    "Letter to the editor on a creatinine-based eGFR for children younger than 2 years, restating the reference creatinine polynomials",
    "Clin Exp Nephrol", 2017, "letter", "10.1007/s10157-017-1460-3"};
inline constexpr Source kUemura2014cys{
    "Uemura O, Nagai T, Ishikura K, et al.", "Cystatin C-based equation for estimating glomerular filtration rate in Japanese children and adolescents",
    "Clin Exp Nephrol", 2014, "18(5):718–725", "10.1007/s10157-013-0910-9"};
inline constexpr Source kSchwartz2009{
    "Schwartz GJ, Muñoz A, Schneider MF, et al.", "New equations to estimate GFR in children with CKD",
    "J Am Soc Nephrol", 2009, "20(3):629–637", "10.1681/ASN.2008030287"};
inline constexpr Source kPierce2021{
    "Pierce CB, Muñoz A, Ng DK, Warady BA, Furth SL, Schwartz GJ.",
    "Age- and sex-dependent clinical equations to estimate glomerular filtration rates in children and young adults with chronic kidney disease",
    "Kidney Int", 2021, "99(4):948–956", "10.1016/j.kint.2020.10.047"};
inline constexpr Source kTangri2011{
    "Tangri N, Stevens LA, Griffith J, et al.", "A predictive model for progression of chronic kidney disease to kidney failure",
    "JAMA", 2011, "305(15):1553–1559", "10.1001/jama.2011.451"};
inline constexpr Source kTangri2016{
    "Tangri N, Grams ME, Levey AS, et al.",
    "Multinational assessment of accuracy of equations for predicting risk of kidney failure: a meta-analysis",
    "JAMA", 2016, "315(2):164–174", "10.1001/jama.2015.18202"};
inline constexpr Source kSumida2020{
    "Sumida K, Nadkarni GN, Grams ME, et al.",
    "Conversion of urine protein-creatinine ratio or urine dipstick protein to urine albumin-creatinine ratio for use in chronic kidney disease screening and prognosis: an individual participant-based meta-analysis",
    "Ann Intern Med", 2020, "173(6):426–435", "10.7326/M20-0529"};
}  // namespace source

inline constexpr const char kAdultUnit[] = "mL/min/1.73 m²";

inline constexpr std::array<Equation, kEquationCount> kEquations = {{
    {"CKDEPI2009", {"eGFR_CKDEPI2009", ""}, 1, "CKD-EPI式（2009年、クレアチニン）", kAge | kSex | kCr,
     18, kNoUpperAge, Group::Adult, kAdultUnit,
     "141 × min(Cr/κ, 1)^α × max(Cr/κ, 1)^−1.209 × 0.993^age × 1.018 if female; κ 0.7 F / 0.9 M, α −0.329 F / −0.411 M; no race term",
     {source::kLevey2009}, 1,
     "Coefficients as the developers' single-equation form gives them (NKF and NIDDK pages; the paper's abstract page). The paper's table writes the female branches with 144 = 141 × 1.018 rounded; the single equation (143.5) is used here, so women's results are 0.3 % below a calculator that uses 144."},
    {"CKDEPI2009JP", {"eGFR_CKDEPI2009JP", ""}, 1, "CKD-EPI式（2009年）日本人係数0.813", kAge | kSex | kCr,
     18, kNoUpperAge, Group::Adult, kAdultUnit,
     "CKDEPI2009 × 0.813", {source::kLevey2009, source::kHorio2010}, 2,
     "The Japanese coefficient 0.813 could not be checked against the paper itself: it is taken from secondary sources (citations of Horio 2010 in Japanese comparisons of the equations). The paper's DOI is as commonly cited, not checked."},
    {"CKDEPI2021", {"eGFR_CKDEPI2021", ""}, 1, "CKD-EPI式（2021年、人種項なし）", kAge | kSex | kCr,
     18, kNoUpperAge, Group::Adult, kAdultUnit,
     "142 × min(Cr/κ, 1)^α × max(Cr/κ, 1)^−1.200 × 0.9938^age × 1.012 if female; κ 0.7 F / 0.9 M, α −0.241 F / −0.302 M",
     {source::kInker2021}, 1,
     "Checked against the NKF's page of the equation (kidney.org) and calculator pages citing the paper."},
    {"MDRD175", {"eGFR_MDRD175", ""}, 1, "IDMS-MDRD式（175、日本人係数なし）", kAge | kSex | kCr,
     18, kNoUpperAge, Group::Adult, kAdultUnit,
     "175 × Cr^−1.154 × age^−0.203 × 0.742 if female; no Japanese coefficient, no race term",
     {source::kLevey2007}, 1,
     "The same coefficients as the window's eGFR2 without its Japanese factor 0.741; checked against a public implementation (the nephro R package's MDRD4 with the IDMS factor 175), not against the paper."},
    {"EKFC", {"eGFR_EKFC", ""}, 1, "EKFC式（クレアチニン）", kAge | kSex | kCr,
     2, kNoUpperAge, Group::Adult, kAdultUnit,
     "107.3 × (Cr/Q)^α × 0.990^(age − 40) if age > 40; α −0.322 if Cr/Q < 1, else −1.132; Q 0.90 mg/dL M, 0.70 F above 25; ages 2–25: ln Q(µmol/L) = 3.200 + 0.259·age − 0.543·ln age − 0.00763·age² + 0.0000790·age³ (M), 3.080 + 0.177·age − 0.223·ln age − 0.00596·age² + 0.0000686·age³ (F), Q ÷ 88.4 for mg/dL",
     {source::kPottel2021}, 1,
     "The adult Q is 80 µmol/L for men and 62 µmol/L for women, written 0.90 and 0.70 mg/dL (so in the same authors' earlier full-age-spectrum paper and in calculators citing this one). Inputs here are in mg/dL, so the mg/dL values are used; implementations working in µmol/L (80/88.4 = 0.905, 62/88.4 = 0.701) give results up to 0.6 % higher. The age 2–25 polynomials checked against a public implementation of the paper (kidney.epi, R); the paper's own table could not be read."},
    {"CKDEPI2012cys", {"eGFR_CKDEPI2012cys", ""}, 1, "CKD-EPI式（2012年、シスタチンC）", kAge | kSex | kCysC,
     18, kNoUpperAge, Group::Adult, kAdultUnit,
     "133 × min(CysC/0.8, 1)^−0.499 × max(CysC/0.8, 1)^−1.328 × 0.996^age × 0.932 if female",
     {source::kInker2012}, 1,
     "Checked against the NKF's page of the equation. (Some calculators print 0.9962^age for a 2021 cystatin equation: the 2021 paper kept the 2012 cystatin C equation, whose age term is 0.996.)"},
    {"EKFCcys", {"eGFR_EKFCcys", ""}, 1, "EKFC式（シスタチンC）", kAge | kCysC,
     18, kNoUpperAge, Group::Adult, kAdultUnit,
     "107.3 × (CysC/Q)^α × 0.990^(age − 40) if age > 40; α −0.322 if CysC/Q < 1, else −1.132; Q 0.83 mg/L below 50, 0.83 + 0.005 × (age − 50) from 50; no sex term",
     {source::kPottel2023}, 1,
     "Checked against a public implementation of the paper (kidney.epi, R), which applies it from 2 years; 18 years and over is this catalogue's choice for an adult equation, as the paper's age range could not be read here. The paper's DOI is as commonly cited, not checked."},
    {"CKDEPI2012crcys", {"eGFR_CKDEPI2012crcys", ""}, 1, "CKD-EPI式（2012年、クレアチニン＋シスタチンC）",
     kAge | kSex | kCr | kCysC, 18, kNoUpperAge, Group::Adult, kAdultUnit,
     "135 × min(Cr/κ, 1)^α × max(Cr/κ, 1)^−0.601 × min(CysC/0.8, 1)^−0.375 × max(CysC/0.8, 1)^−0.711 × 0.995^age × 0.969 if female; κ 0.7 F / 0.9 M, α −0.248 F / −0.207 M; no race term",
     {source::kInker2012}, 1,
     "Checked against a published table of the equation's branches (130 = 135 × 0.969 rounded for women, there)."},
    {"CKDEPI2021crcys", {"eGFR_CKDEPI2021crcys", ""}, 1, "CKD-EPI式（2021年、クレアチニン＋シスタチンC）",
     kAge | kSex | kCr | kCysC, 18, kNoUpperAge, Group::Adult, kAdultUnit,
     "135 × min(Cr/κ, 1)^α × max(Cr/κ, 1)^−0.544 × min(CysC/0.8, 1)^−0.323 × max(CysC/0.8, 1)^−0.778 × 0.9961^age × 0.963 if female; κ 0.7 F / 0.9 M, α −0.219 F / −0.144 M",
     {source::kInker2021}, 1,
     "Checked against calculator pages that restate the 2021 paper's equation, not against the paper."},
    {"JSPNcr", {"eGFR_JSPNcr", ""}, 1, "日本小児腎臓病学会 小児クレアチニン式", kAge | kSex | kHeight | kCr,
     2, 18, Group::Child, kAdultUnit,
     "110.2 × refCr / Cr + 2.93, height Ht in metres: boys refCr = −1.259Ht⁵ + 7.815Ht⁴ − 18.57Ht³ + 21.39Ht² − 11.71Ht + 2.628, girls refCr = −4.536Ht⁵ + 27.16Ht⁴ − 63.47Ht³ + 72.43Ht² − 40.06Ht + 8.778",
     {source::kUemura2014cr, source::kUemura2011, source::kUemura2017}, 3,
     "The equation, its ages (2–18 years) and both polynomials checked against the authors' own restatement (Uemura 2017 letter, and their 2021 validation of the under-2 form). A height where a polynomial no longer rises with height (girls above 173 cm or below 73 cm, boys above 205 cm or below 65 cm) is computed as given, with a note: the height range of the reference children could not be read from the 2011 paper."},
    {"JSPNcys", {"eGFR_JSPNcys", ""}, 1, "日本小児腎臓病学会 小児シスタチンC式", kAge | kCysC,
     1, 18, Group::Child, kAdultUnit,
     "104.1 / CysC − 7.80; no sex term",
     {source::kUemura2014cys}, 1,
     "Checked against the paper's abstract (derived in children from 1 month to 18 years; whole years from 1 are taken here)."},
    {"Schwartz", {"eGFR_Schwartz", ""}, 1, "Schwartz式（bedside、2009年）", kAge | kHeight | kCr,
     1, 17, Group::Child, kAdultUnit,
     "0.413 × height(cm) / Cr; no sex term",
     {source::kSchwartz2009}, 1,
     "The widely cited bedside coefficient 0.413; not checked against the paper here. It was derived in children with CKD of the CKiD cohort; 1–17 years is this catalogue's range for it."},
    {"CKiDcr", {"eGFR_CKiDcr", ""}, 1, "CKiD U25式（クレアチニン）", kAge | kSex | kHeight | kCr,
     1, 25, Group::Child, kAdultUnit,
     "K × height(m) / Cr; K male 39.0 × 1.008^(age − 12) below 12, 39.0 × 1.045^(age − 12) for 12–17, 50.8 from 18; female 36.1 × 1.008^(age − 12), 36.1 × 1.023^(age − 12), 41.4",
     {source::kPierce2021}, 1,
     "Checked against the CKiD study's own code (R, SAS and Stata, with six worked cases, tested here). The age is continuous there; whole years here. Heights outside the 60–200 cm that the study's code accepts get a note."},
    {"CKiDcys", {"eGFR_CKiDcys", ""}, 1, "CKiD U25式（シスタチンC）", kAge | kSex | kCysC,
     1, 25, Group::Child, kAdultUnit,
     "K / CysC; K male 87.2 × 1.011^(age − 15) below 15, 87.2 × 0.960^(age − 15) for 15–17, 77.1 from 18; female 79.9 × 1.004^(age − 12) below 12, 79.9 × 0.974^(age − 12) for 12–17, 68.3 from 18",
     {source::kPierce2021}, 1,
     "Checked against the CKiD study's own code, as CKiDcr."},
    {"CKiDcrcys", {"eGFR_CKiDcrcys", ""}, 1, "CKiD U25式（クレアチニン＋シスタチンC平均）",
     kAge | kSex | kHeight | kCr | kCysC, 1, 25, Group::Child, kAdultUnit,
     "(CKiDcr + CKiDcys) / 2", {source::kPierce2021}, 1,
     "The average the CKiD study's code gives (eGFRU25ave)."},
    {"KFRE", {"KFRE2y", "KFRE5y"}, 2, "腎不全リスク（KFRE 4変数、北米以外の較正）",
     kAge | kSex | kCr | kUrine | kDiabetes | kHypertension, 18, kNoUpperAge, Group::Kfre, "%",
     "100 × (1 − S^exp(LP)), LP = −0.2201 × (age/10 − 7.036) + 0.2467 × (male − 0.5642) − 0.5567 × (eGFR/5 − 7.222) + 0.4510 × (ln ACR − 5.137), S 0.9832 at 2 years, 0.9365 at 5; eGFR is CKDEPI2021 (unrounded), only below 60; ACR mg/gCr is uacr, or from upcr (PCR = 1000 × upcr mg/gCr) by Sumida's adjusted conversion: ln ACR = 5.2659 + 0.2934 × ln min(PCR/50, 1) + 1.5643 × ln max(min(PCR/500, 1), 0.1) + 1.1109 × ln max(PCR/500, 1) − 0.0773 if female + 0.0797 if diabetes + 0.1265 if hypertension",
     {source::kTangri2011, source::kTangri2016, source::kSumida2020}, 3,
     "The four-variable coefficients and centring values checked against a public implementation citing Tangri 2016 (kfre, Python); the non-North American baselines 0.9832 and 0.9365 could not be checked against the paper here. Sumida's conversion checked against the same implementation, not against the paper. The 2011 and 2016 papers used CKD-EPI 2009; the race-free 2021 equation is used here, as KDIGO 2024 recommends for estimating GFR."},
}};

const Equation& Get(EquationId id);
EquationId IdOf(const Equation& eq);
const Equation* FindEquation(std::string_view name);

// The inputs of one person. An input is read only when its flag is set (for the sex: 1 male,
// 2 female; any other code is not given; for diabetes and hypertension: 0 or 1, -1 not known).
struct EquationInputs {
    bool ageOk = false;
    std::int32_t age = 0;       // whole years
    std::int32_t sex = 0;       // 0 not given, 1 male, 2 female
    bool heightOk = false;
    double height = 0;          // cm
    bool crOk = false;
    double cr = 0;              // mg/dL (CreatinineFromMicromolar for µmol/L)
    bool cysOk = false;
    double cys = 0;             // mg/L
    bool uacrOk = false;
    double uacr = 0;            // mg/gCr
    bool upcrOk = false;
    double upcr = 0;            // g/gCr
    std::int8_t diabetes = -1;
    std::int8_t hypertension = -1;
};

enum class Outcome : std::uint8_t {
    Value,          // values[0..count)
    OutsideAges,    // the age lies outside the ages the source validated the equation for
    MissingInput,   // `missing` names the first input that is needed and not given
    NotApplicable,  // KFRE at an eGFR of 60 or more: empty, with no note
    Fault,          // an arithmetic fault (`fault`), e.g. a zero creatinine
};

// Which input a MissingInput result lacks: one InputBit.
struct EquationResult {
    Outcome outcome = Outcome::MissingInput;
    std::size_t count = 0;
    std::array<double, 2> values{};
    std::uint32_t missing = 0;
    FloatFaultKind fault = FloatFaultKind::InvalidOperation;
    bool heightOutsideReference = false;  // PlausibilityNote has a text
};

EquationResult Compute(const Equation& eq, const EquationInputs& inputs) noexcept;
// Compute of every equation whose bit is set in `equations` (bit i: kEquations[i]) into
// results[i], the others left as they are: the same results, in one calculation that works out
// what the equations share once (CKDEPI2009 in CKDEPI2009JP, CKDEPI2021 in the KFRE, CKiDcr and
// CKiDcys in CKiDcrcys) and, on the x87, tests the faults once at its end (after a fault each is
// computed again by Compute, which names the first). A table's row calls this.
void ComputeAll(std::uint32_t equations, const EquationInputs& inputs,
                std::array<EquationResult, kEquationCount>& results) noexcept;

// The notes, in Japanese, for every front end:
//   OutsideAges    "小児の推算式は2歳から18歳まで（JSPNcr）", "成人の推算式は18歳以上（CKDEPI2021）"
//   MissingInput   "性別の入力がありません（CKDEPI2021）"; for KFRE with only the protein ratio,
//                  "尿蛋白からアルブミンへの換算に糖尿病の有無が必要です（KFRE）"
//   Fault          "計算できません: 0 による浮動小数点数除算（MDRD175）"
// and "" for a value and for NotApplicable.
std::string OutcomeNote(const Equation& eq, const EquationResult& result);
// A warning that never withholds the value: a height outside the range the equation's reference
// data cover, e.g. "身長が基準クレアチニン式の範囲（男児65 cmから205 cm、女児73 cmから173 cm）の外です（JSPNcr）"; "" when none.
std::string PlausibilityNote(const Equation& eq, const EquationResult& result);

// The texts of the columns (columnCount of them): "%.1f" with the separator, or "" when empty.
std::array<std::string, 2> ResultTexts(const Equation& eq, const EquationResult& result,
                                       char32_t decimalSeparator);
// The same into `texts`, whose strings keep their room from one call to the next (a table's rows).
void ResultTexts(const Equation& eq, const EquationResult& result, const Utf8Char& decimalSeparator,
                 std::array<std::string, 2>& texts);

// A selection of equations: every name and group of a comma-separated, case-insensitive list
// (blanks around a name are ignored), in catalogue order and each once. Groups: "adult" (the
// first nine), "child" (JSPNcr … CKiDcrcys), "kfre", "all". An unknown or empty name gives
// ok = false and an error text naming it and listing the valid names.
struct Selection {
    bool ok = false;
    std::vector<const Equation*> equations;
    std::string error;
};
Selection ResolveEquations(std::string_view list);

// The ages an equation is for, as its notes write them: "18歳以上", "2歳から18歳まで".
std::string AgesText(const Equation& eq);

// A source as the docs, the packages and the page cite it: "Levey AS, Stevens LA, Schmid CH, et al.
// A new equation to estimate glomerular filtration rate. Ann Intern Med 2009;150(9):604–612.
// doi:10.7326/0003-4819-150-9-200905050-00006".
std::string CitationText(const Source& source);

// Serum creatinine in µmol/L as mg/dL: value / 88.4, at extended precision, rounded once.
// A value that is not finite comes back unchanged.
double CreatinineFromMicromolar(double micromolPerLitre) noexcept;

}  // namespace tovalix::equations
