// The page's way into the engine: the five typed texts, the sex index, the two urine ratios, the
// entries chosen in the cause, dipstick and haematuria lists and the decimal separator setting in;
// every result text by the name of the page's box that shows it, the notes on each input, and the
// fault's message with what it stopped, out. And the catalogue's other equations for the section
// 「参考：その他の推算式」: the catalogue's texts once, and the equations that apply to the patient
// typed, with their values.
#include "Actions.h"
#include "Arithmetic.h"
#include "Equations.h"
#include "FloatFault.h"
#include "Formulas.h"
#include "Guideline.h"
#include "NumberText.h"
#include "RenalAssessment.h"
#include "Row.h"
#include "RowNotes.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tovalix::EditBox;
using tovalix::TRenalAssessment;
namespace table = tovalix::table;

// One reply, kept until the next call: fields separated by U+001F, each a name and a text
// separated by U+001E (no result text or note contains either). The page reads the fields by
// name, so their order and number are this file's alone:
//   fault            the fault's message, when Calculate faulted (no result field then: the
//                    boxes keep their texts)
//   faultResult      the box of the result that could not be calculated
//   faultInputs      the boxes of the inputs that result uses, separated by spaces
//   Edit_eGFR1 ...   the window's eleven result texts
//   Edit_eGFRNet4 .. the eight guideline texts ("Edit_" and the engine's name of each)
//   GCategory3       the G category of section 3's estimate
//   riskKey          the risk grade's key, for its colour
//   note:BOX         the notes the batch tool's warning cell would give the input in BOX (the
//                    cause list's: the A category graded on another measure than the cause's)
//   why:RESULT       after a completed press, why the result RESULT (a name above) is empty: the
//                    inputs it needs that were not given (WhyEmpty), or the arithmetic fault
// and, after Clear, every box's text, sexIndex and the entry of each guideline list (0, none).
std::string reply;

void AddField(std::string_view name, std::string_view text) {
    if (!reply.empty())
        reply += '\x1f';
    reply.append(name).append("\x1e").append(text);
}

// The page's input boxes of the batch tool's input columns (the sex is a list: no notes).
struct InputBox {
    std::size_t column;
    std::string_view box;
};
constexpr std::array<InputBox, 7> kInputBoxes = {{
    {table::kAgeColumn, "Edit_Age"},
    {table::kHeightColumn, "Edit_Height"},
    {table::kWeightColumn, "Edit_Weight"},
    {table::kCrColumn, "Edit_Cr"},
    {table::kCysCColumn, "Edit_CysC"},
    {table::kUacrColumn, "Edit_UACR"},
    {table::kUpcrColumn, "Edit_UPCR"},
}};

// The window's calculations in Calculate's order, each with the box of its main result.
struct Calculation {
    void (*run)(TRenalAssessment&);
    EditBox box;
};
constexpr std::array<Calculation, 5> kCalculations = {{
    {tovalix::Calc_BSA, EditBox::Edit_BSA2},
    {tovalix::Calc_eGFR1, EditBox::Edit_eGFR1},
    {tovalix::Calc_eGFR2, EditBox::Edit_eGFR2},
    {tovalix::Calc_eGFR3, EditBox::Edit_eGFR3},
    {tovalix::Calc_eGFR4, EditBox::Edit_eGFR4},
}};

// The inputs a record can lack, with the page's box of each.
struct InputFlag {
    bool TRenalAssessment::*flag;
    std::string_view box;
};
constexpr std::array<InputFlag, 6> kInputFlags = {{
    {&TRenalAssessment::FFlAge, "Edit_Age"},
    {&TRenalAssessment::FFlSex, "ComboBox_Sex"},
    {&TRenalAssessment::FFlHeight, "Edit_Height"},
    {&TRenalAssessment::FFlWeight, "Edit_Weight"},
    {&TRenalAssessment::FFlCr, "Edit_Cr"},
    {&TRenalAssessment::FFlCysC, "Edit_CysC"},
}};

// The page's guideline lists: entry 0 is empty (not given), then the engine's values in the order
// of its own lists (web/guideline.json lists the same entries; ctest -R column_facts holds them
// against the engine's).
constexpr std::array<std::string_view, 3> kGuidelineLists = {"ComboBox_Cause", "ComboBox_Dipstick",
                                                            "ComboBox_Hematuria"};

template <typename Value, std::size_t N>
std::optional<Value> ListEntry(const std::array<Value, N>& values, int index) {
    if (index < 1 || static_cast<std::size_t>(index) > N)
        return std::nullopt;
    return values[static_cast<std::size_t>(index) - 1];
}

template <typename Step>
bool Faults(Step step) {
    try {
        step();
        return false;
    } catch (const tovalix::EFloatFault&) {
        return true;
    }
}

// The inputs a faulting step uses: those without which it no longer faults (it then returns
// without that result). `step` runs on a copy of `before`.
template <typename Step>
std::string InputsOfFault(const TRenalAssessment& before, Step step) {
    std::string boxes;
    for (const InputFlag& input : kInputFlags) {
        if (!(before.*input.flag))
            continue;
        TRenalAssessment without = before;
        without.*input.flag = false;
        if (!Faults([&] { step(without); })) {
            if (!boxes.empty())
                boxes += ' ';
            boxes += input.box;
        }
    }
    return boxes;
}

// Which of the window's calculations faulted, from the inputs as Calculate took them: the
// calculations again one by one, as the checked run does.
void AddFaultOfCalculate(TRenalAssessment record) {
    [[maybe_unused]] const tovalix::arith::FloatSettingScope floatSetting;
    for (const Calculation& calculation : kCalculations) {
        const TRenalAssessment before = record;
        if (!Faults([&] { calculation.run(record); }))
            continue;
        AddField("faultResult", tovalix::EditBoxName(calculation.box));
        AddField("faultInputs", InputsOfFault(before, [&](TRenalAssessment& a) {
                     calculation.run(a);
                 }));
        return;
    }
}

// Which guideline result faulted: only storing a de-indexed value can, eGFRNet4 first.
void AddFaultOfGuideline(const TRenalAssessment& completed) {
    [[maybe_unused]] const tovalix::arith::FloatSettingScope floatSetting;
    const bool net4 = completed.FFlBSA && completed.FFleGFR4 &&
                      Faults([&] { tovalix::DeIndexed(completed.FBSA, completed.FeGFR4); });
    AddField("faultResult", net4 ? "Edit_eGFRNet4" : "Edit_eGFRNet5");
    AddField("faultInputs", InputsOfFault(completed, [](TRenalAssessment& a) {
                 tovalix::Calc_All(a);
                 tovalix::TGuidelineAssessment g;
                 tovalix::CalculateGuideline(a, {}, g);
             }));
}

// The inputs a result may lack, each with a value to try it with and how a reason names it.
using tovalix::TGuidelineAssessment;
struct MissingInput {
    std::string_view label;
    bool (*given)(const TRenalAssessment&, const TGuidelineAssessment&);
    void (*give)(TRenalAssessment&, TGuidelineAssessment&);
};
using A = TRenalAssessment;
using G = TGuidelineAssessment;
constexpr std::array<MissingInput, 7> kMissingInputs = {{
    {"年齢", [](const A& a, const G&) { return a.FFlAge; }, [](A& a, G&) { a.FFlAge = true; a.FAge = 60; }},
    {"性別", [](const A& a, const G&) { return a.FFlSex; },
     [](A& a, G&) { a.FFlSex = true; a.FSex = tovalix::kSexCodeMale; }},
    {"身長", [](const A& a, const G&) { return a.FFlHeight; }, [](A& a, G&) { a.FFlHeight = true; a.FHeight = 170; }},
    {"体重", [](const A& a, const G&) { return a.FFlWeight; }, [](A& a, G&) { a.FFlWeight = true; a.FWeight = 65; }},
    {"Cr", [](const A& a, const G&) { return a.FFlCr; }, [](A& a, G&) { a.FFlCr = true; a.FCr = 1; }},
    {"Cys-C", [](const A& a, const G&) { return a.FFlCysC; }, [](A& a, G&) { a.FFlCysC = true; a.FCysC = 1; }},
    {"尿検査（尿アルブミン/Cr比、尿蛋白/Cr比か尿蛋白定性）",
     [](const A&, const G& g) { return g.inputs.uacr.ok || g.inputs.upcr.ok || g.inputs.dipstick.has_value(); },
     [](A&, G& g) { g.inputs.upcr = {0.1, true}; }},
}};

// The results a reason may be given for: the reply's name and whether it is shown.
struct ShownResult {
    std::string_view name;
    bool (*shown)(const A&, const G&);
    bool guideline;
};
constexpr std::array<ShownResult, 20> kShownResults = {{
    {"Edit_eGFR1", [](const A& a, const G&) { return a.FFleGFR1; }, false},
    {"Edit_Byouki1", [](const A& a, const G&) { return a.FFlByouki1; }, false},
    {"Edit_BSA2", [](const A& a, const G&) { return a.FFlBSA; }, false},
    {"Edit_BSA3", [](const A& a, const G&) { return a.FFlBSA; }, false},
    {"Edit_eGFR2", [](const A& a, const G&) { return a.FFleGFR2; }, false},
    {"Edit_eGFRNet2", [](const A& a, const G&) { return a.FFleGFRNet2; }, false},
    {"Edit_Byouki2", [](const A& a, const G&) { return a.FFlByouki2; }, false},
    {"Edit_eGFR3", [](const A& a, const G&) { return a.FFleGFR3; }, false},
    {"Edit_eGFRNet3", [](const A& a, const G&) { return a.FFleGFRNet3; }, false},
    {"Edit_Byouki3", [](const A& a, const G&) { return a.FFlByouki3; }, false},
    {"Edit_eGFR4", [](const A& a, const G&) { return a.FFleGFR4; }, false},
    {"GCategory3", [](const A& a, const G&) { return a.FFleGFR3; }, false},
    {"Edit_eGFRNet4", [](const A&, const G& g) { return g.FFleGFRNet4; }, true},
    {"Edit_eGFR5", [](const A&, const G& g) { return g.FFleGFR5; }, true},
    {"Edit_eGFRNet5", [](const A&, const G& g) { return g.FFleGFRNet5; }, true},
    {"Edit_GCategory5", [](const A&, const G& g) { return g.FFlGCategory5; }, true},
    {"Edit_ACategory", [](const A&, const G& g) { return g.FFlACategory; }, true},
    {"Edit_CGA", [](const A&, const G& g) { return g.FFlCGA; }, true},
    {"Edit_CGARisk", [](const A&, const G& g) { return g.FFlCGA; }, true},
    {"Edit_Referral", [](const A&, const G& g) { return g.FFlReferral; }, true},
}};

inline constexpr std::string_view kFaultReason = "演算エラーのため計算できませんでした";

// Why `result` is empty after a completed press: the missing inputs without which it stays
// empty, found by the calculations themselves (every missing input given a plain value, then
// all but one), so that no rule of which result needs what is written twice. Empty when giving
// them would not show it either.
std::string WhyEmpty(const A& a, const G& g, const ShownResult& result) {
    std::array<const MissingInput*, kMissingInputs.size()> missing{};
    std::size_t count = 0;
    for (const MissingInput& input : kMissingInputs)
        if (!input.given(a, g))
            missing[count++] = &input;
    const auto shownWithout = [&](const MissingInput* left) {
        A tried = a;
        G triedGuideline = g;
        for (std::size_t i = 0; i < count; ++i)
            if (missing[i] != left)
                missing[i]->give(tried, triedGuideline);
        return !Faults([&] {
                   tovalix::Calc_All(tried);
                   const tovalix::GuidelineInputs inputs = triedGuideline.inputs;
                   tovalix::CalculateGuideline(tried, inputs, triedGuideline);
               }) &&
               result.shown(tried, triedGuideline);
    };
    if (count == 0 || !shownWithout(nullptr))
        return {};
    std::string labels;
    for (std::size_t i = 0; i < count; ++i) {
        if (shownWithout(missing[i]))
            continue;
        if (!labels.empty())
            labels += "・";
        labels += missing[i]->label;
    }
    if (labels.empty())
        return {};
    // "Cys-C が必要です", "尿検査（…）が必要です"
    return labels + (static_cast<unsigned char>(labels.back()) < 0x80 ? " が必要です" : "が必要です");
}

// The reasons of the empty results after a completed press (`guidelineFaulted`: the guideline's
// results are empty for a fault).
void AddReasons(const A& a, const G& g, bool guidelineFaulted) {
    [[maybe_unused]] const tovalix::arith::FloatSettingScope floatSetting;
    for (const ShownResult& result : kShownResults) {
        if (result.shown(a, g))
            continue;
        const std::string why = guidelineFaulted && result.guideline ? std::string(kFaultReason) : WhyEmpty(a, g, result);
        if (!why.empty())
            AddField(std::string("why:").append(result.name), why);
    }
}

// The notes of each input, as the batch tool's warning cell gives them for that cell alone.
void AddNotes(const std::array<std::string_view, table::kInputColumns.size()>& cells,
              const table::CellReadings& readings, char32_t separator,
              const TRenalAssessment* completed) {
    for (const InputBox& input : kInputBoxes) {
        std::array<std::string_view, table::kInputColumns.size()> one{};
        one[input.column] = cells[input.column];
        std::string notes;
        table::AppendInputNotes(one, readings, separator, notes);
        // The one note on a result is on Cys-C, which makes it.
        if (completed && input.column == table::kCysCColumn)
            table::AppendResultNotes(*completed, notes);
        if (!notes.empty())
            AddField(std::string("note:").append(input.box), notes);
    }
}

// ---- The catalogue's other equations ---------------------------------------------------------
namespace equations = tovalix::equations;

// The diabetes and hypertension lists of the section: 0 not given, 1 あり, 2 なし (as the
// haematuria list).
table::SpelledValue<bool> YesNoEntry(int index) {
    table::SpelledValue<bool> value;
    if (const std::optional<bool> entry = ListEntry(tovalix::kHaematuriaAnswers, index)) {
        value.given = value.known = true;
        value.value = *entry;
    }
    return value;
}

// Whether an equation is listed for the patient: its ages hold the patient's; the kidney failure
// risk only with a value (urine ratio given, eGFR below 60).
bool Listed(const equations::Equation& eq, std::int32_t age, const equations::EquationResult& result) {
    if (age < eq.minAge || age > eq.maxAge)
        return false;
    return eq.group != equations::Group::Kfre || result.outcome == equations::Outcome::Value;
}

// What the section shows of a result: the value with its unit, the KFRE's two years.
std::string ValueText(const equations::Equation& eq, const equations::EquationResult& result, char32_t separator) {
    const std::array<std::string, 2> texts = equations::ResultTexts(eq, result, separator);
    if (texts[0].empty())
        return {};
    if (eq.columnCount == 2)
        return "2年 " + texts[0] + std::string(eq.unit) + "・5年 " + texts[1] + std::string(eq.unit);
    return texts[0] + " " + std::string(eq.unit);
}

}  // namespace

extern "C" {

// The separator the engine derives from a locale's decimal-separator text, as UTF-8.
EMSCRIPTEN_KEEPALIVE const char* tovalix_separator(const char* setting) {
    reply = tovalix::Utf8(tovalix::DecimalSeparatorFromSetting(setting));
    return reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_calculate(const char* age, const char* height,
                                                   const char* weight, const char* cr,
                                                   const char* cysc, int sexIndex,
                                                   const char* uacr, const char* upcr,
                                                   int causeIndex, int dipstickIndex,
                                                   int haematuriaIndex,
                                                   const char* separatorSetting) {
    const char32_t separator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    std::array<std::string_view, table::kInputColumns.size()> cells{};
    cells[table::kAgeColumn] = age;
    cells[table::kHeightColumn] = height;
    cells[table::kWeightColumn] = weight;
    cells[table::kCrColumn] = cr;
    cells[table::kCysCColumn] = cysc;
    cells[table::kUacrColumn] = uacr;
    cells[table::kUpcrColumn] = upcr;
    // Read once, for the calculation and the notes alike, as the batch tool reads a row.
    // The lists' entries are no typed text: they have no notes, and reach the engine below.
    const table::CellReadings readings{
        tovalix::ReadInputTexts(age, height, weight, cr, cysc, separator),
        tovalix::ReadRatioText(uacr, separator), tovalix::ReadRatioText(upcr, separator), {}, {}, {}, {}, {}};
    reply.clear();

    tovalix::PlainView view;
    // The window owns one assessment for its lifetime, but Calculate overwrites every field it
    // reads, so a fresh one per press gives the same texts.
    TRenalAssessment assessment;
    try {
        tovalix::Calculate(assessment, readings.inputs, sexIndex, view, separator);
    } catch (const tovalix::EFloatFault& fault) {
        AddField("fault", tovalix::WithFinalPeriod(tovalix::FloatFaultMessage(fault.Kind())));
        AddFaultOfCalculate(assessment);
        AddNotes(cells, readings, separator, nullptr);
        return reply.c_str();
    }
    tovalix::GuidelineTexts guideline;
    tovalix::TGuidelineAssessment g;
    bool guidelineDone = false;
    try {
        const tovalix::GuidelineInputs inputs{
            readings.uacr, readings.upcr, ListEntry(tovalix::kCkdCauses, causeIndex),
            ListEntry(tovalix::kUrineDipsticks, dipstickIndex),
            ListEntry(tovalix::kHaematuriaAnswers, haematuriaIndex)};
        tovalix::CalculateGuideline(assessment, inputs, g);
        tovalix::FillGuidelineTexts(g, separator, guideline);
        guidelineDone = true;
    } catch (const tovalix::EFloatFault& e) {
        // The window's eleven results stand; the guideline's stay empty.
        AddField("guidelineFault", tovalix::WithFinalPeriod(tovalix::FloatFaultMessage(e.Kind())));
        AddFaultOfGuideline(assessment);
    }
    for (EditBox box : tovalix::kResultBoxes)
        AddField(tovalix::EditBoxName(box), view.TextRef(box));
    for (const tovalix::GuidelineResultEntry& entry : tovalix::kGuidelineResults)
        AddField(std::string("Edit_").append(entry.name), guideline.Text(entry.result));
    AddField("GCategory3", assessment.FFleGFR3 ? tovalix::GCategoryText(tovalix::Calc_GCategory(
                                                     assessment.FeGFR3))
                                               : std::string_view());
    AddField("riskKey", guideline.riskKey);
    AddReasons(assessment, g, !guidelineDone);
    AddNotes(cells, readings, separator, &assessment);
    std::string causeNote;
    if (guidelineDone)
        table::AppendGuidelineNotes(g, causeNote);
    if (!causeNote.empty())
        AddField(std::string("note:").append(kGuidelineLists[0]), causeNote);
    return reply.c_str();
}

// The catalogue, once: its texts for the section, fields
//   names         every equation's name, in the catalogue's order, separated by spaces
//   label:NAME    its Japanese label
//   ages:NAME     the ages it is for ("18歳以上", "2歳から18歳まで")
//   formula:NAME  its formula in one line
//   sources:NAME  its citations, U+001D between
EMSCRIPTEN_KEEPALIVE const char* tovalix_equation_catalogue() {
    reply.clear();
    std::string names;
    for (const equations::Equation& eq : equations::kEquations) {
        if (!names.empty())
            names += ' ';
        names += eq.name;
    }
    AddField("names", names);
    for (const equations::Equation& eq : equations::kEquations) {
        const std::string name(eq.name);
        AddField("label:" + name, eq.label);
        AddField("ages:" + name, equations::AgesText(eq));
        AddField("formula:" + name, eq.formula);
        std::string sources;
        for (std::size_t i = 0; i < eq.sourceCount; ++i) {
            if (i)
                sources += '\x1d';
            sources += equations::CitationText(eq.sources[i]);
        }
        AddField("sources:" + name, sources);
    }
    return reply.c_str();
}

// The equations that apply to the patient typed (the texts and lists as tovalix_calculate takes
// them, and the section's diabetes and hypertension lists), fields
//   shown         the names listed, separated by spaces: for an adult the adults' equations, for
//                 a child the children's, then those of the other group whose ages hold the
//                 patient's (EKFC from 2 years, CKiD U25 to 25), the kidney failure risk last
//                 where it has a value
//   value:NAME    its value with the unit, "" when it has none
//   note:NAME     why it has none (an input missing, a fault), or a warning beside the value
//   status        instead of a list: no age, or an age no equation is for
EMSCRIPTEN_KEEPALIVE const char* tovalix_equations(const char* age, const char* height, const char* weight,
                                                   const char* cr, const char* cysc, int sexIndex,
                                                   const char* uacr, const char* upcr, int diabetesIndex,
                                                   int hypertensionIndex, const char* separatorSetting) {
    const char32_t separator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    table::CellReadings readings{
        tovalix::ReadInputTexts(age, height, weight, cr, cysc, separator),
        tovalix::ReadRatioText(uacr, separator), tovalix::ReadRatioText(upcr, separator), {}, {}, {},
        YesNoEntry(diabetesIndex), YesNoEntry(hypertensionIndex)};
    reply.clear();
    if (!readings.inputs.age.ok) {
        AddField("status", "年齢を入力して判定を押すと、その年齢に当てはまる推算式を示します。");
        return reply.c_str();
    }
    const std::int32_t years = readings.inputs.age.value;
    std::int32_t youngest = equations::kNoUpperAge;
    for (const equations::Equation& eq : equations::kEquations)
        youngest = std::min(youngest, eq.minAge);
    if (years < youngest) {
        AddField("status", "年齢 " + std::to_string(years) + " 歳に当てはまる推算式はありません（推算式は " +
                               std::to_string(youngest) + " 歳からです）。");
        return reply.c_str();
    }
    std::array<equations::EquationResult, equations::kEquationCount> results{};
    equations::ComputeAll((1u << equations::kEquationCount) - 1, table::EquationInputsOf(readings, sexIndex), results);

    const equations::Group own = years < 18 ? equations::Group::Child : equations::Group::Adult;
    std::string shown;
    const auto list = [&](bool ownGroup, bool kfre) {
        for (std::size_t e = 0; e < equations::kEquationCount; ++e) {
            const equations::Equation& eq = equations::kEquations[e];
            const bool isKfre = eq.group == equations::Group::Kfre;
            if (isKfre != kfre || (!kfre && (eq.group == own) != ownGroup) || !Listed(eq, years, results[e]))
                continue;
            const std::string name(eq.name);
            if (!shown.empty())
                shown += ' ';
            shown += name;
            AddField("value:" + name, ValueText(eq, results[e], separator));
            std::string note = equations::OutcomeNote(eq, results[e]);
            const std::string plausibility = equations::PlausibilityNote(eq, results[e]);
            if (!plausibility.empty())
                note += (note.empty() ? "" : "; ") + plausibility;
            AddField("note:" + name, note);
        }
    };
    list(true, false);
    list(false, false);
    list(false, true);
    AddField("shown", shown);
    return reply.c_str();
}

// Clear: the engine's, for the window's boxes and the sex list; the page's own boxes (the
// ratios and the guideline results) are emptied with them. Fields as Calculate's, and sexIndex.
EMSCRIPTEN_KEEPALIVE const char* tovalix_clear() {
    tovalix::PlainView view;
    TRenalAssessment assessment;
    tovalix::Clear(assessment, view);
    reply.clear();
    for (const tovalix::EditBoxEntry& entry : tovalix::kEditBoxes)
        AddField(entry.name, view.TextRef(entry.box));
    AddField("sexIndex", std::to_string(view.SexIndex()));
    for (const InputBox& input : kInputBoxes)
        if (input.column == table::kUacrColumn || input.column == table::kUpcrColumn)
            AddField(input.box, {});
    for (std::string_view list : kGuidelineLists)
        AddField(list, "0");
    for (const tovalix::GuidelineResultEntry& entry : tovalix::kGuidelineResults)
        AddField(std::string("Edit_").append(entry.name), {});
    AddField("GCategory3", {});
    AddField("riskKey", {});
    return reply.c_str();
}

}  // extern "C"
