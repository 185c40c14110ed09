// The row function: one row's cells to its added cells.
#include "Row.h"

#include "Messages.h"
#include "RowNotes.h"

#include "FloatFault.h"
#include "NumberText.h"

#include <cmath>
#include <limits>

namespace tovalix::table {

namespace {

// A ratio cell as the engine reads it; an empty cell (a column the table does not have) is not
// a number, without asking.
ReadResult<double> RatioOf(std::string_view cell, char32_t decimalSeparator) {
    return cell.empty() ? ReadResult<double>{} : ReadRatioText(cell, decimalSeparator);
}

// A result of the window as stored: the value, and whether the window shows it.
struct Stored {
    bool shown;
    double value;
};

Stored StoredResult(const TRenalAssessment& a, EditBox box) {
    switch (box) {
    case EditBox::Edit_eGFR1: return {a.FFleGFR1, a.FeGFR1};
    case EditBox::Edit_Byouki1: return {a.FFlByouki1, static_cast<double>(a.FByouki1)};
    case EditBox::Edit_BSA2:
    case EditBox::Edit_BSA3: return {a.FFlBSA, a.FBSA};
    case EditBox::Edit_eGFR2: return {a.FFleGFR2, a.FeGFR2};
    case EditBox::Edit_eGFRNet2: return {a.FFleGFRNet2, a.FeGFRNet2};
    case EditBox::Edit_Byouki2: return {a.FFlByouki2, static_cast<double>(a.FByouki2)};
    case EditBox::Edit_eGFR3: return {a.FFleGFR3, a.FeGFR3};
    case EditBox::Edit_eGFRNet3: return {a.FFleGFRNet3, a.FeGFRNet3};
    case EditBox::Edit_Byouki3: return {a.FFlByouki3, static_cast<double>(a.FByouki3)};
    case EditBox::Edit_eGFR4: return {a.FFleGFR4, a.FeGFR4};
    default: break;  // the input boxes hold no result
    }
    return {false, 0};
}

Stored StoredGuideline(const TGuidelineAssessment& g, GuidelineResult result) {
    switch (result) {
    case GuidelineResult::eGFRNet4: return {g.FFleGFRNet4, g.FeGFRNet4};
    case GuidelineResult::eGFR5: return {g.FFleGFR5, g.FeGFR5};
    case GuidelineResult::eGFRNet5: return {g.FFleGFRNet5, g.FeGFRNet5};
    default: break;  // the categories are codes, not values
    }
    return {false, 0};
}

// The codes index LevelsOf.
int GuidelineCode(const TGuidelineAssessment& g, GuidelineResult result) {
    switch (result) {
    case GuidelineResult::GCategory5: return g.FFlGCategory5 ? static_cast<int>(g.FGCategory5) : -1;
    case GuidelineResult::ACategory: return g.FFlACategory ? static_cast<int>(g.FACategory) : -1;
    case GuidelineResult::CGA:
        return g.FFlCGA ? static_cast<int>(CgaLevel(g.inputs.cause, g.FCGAGCategory, g.FACategory)) : -1;
    case GuidelineResult::CGARisk: return g.FFlCGA ? static_cast<int>(g.FCGARisk) : -1;
    case GuidelineResult::Referral: return g.FFlReferral ? static_cast<int>(g.FReferral) : -1;
    default: break;
    }
    return -1;
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

}  // namespace

std::optional<CreatinineUnit> CreatinineUnitNamed(std::string_view name) {
    std::string unit(name);
    for (char& c : unit)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (unit == "mg/dl")
        return CreatinineUnit::MgPerDl;
    if (unit == "umol/l" || unit == "\u00b5mol/l" || unit == "\u03bcmol/l")
        return CreatinineUnit::MicromolPerLitre;
    return std::nullopt;
}

RowAssessor::RowAssessor(const RowOptions& options)
    : options_(options), separatorUtf8_(options.decimalSeparator) {
    noteOptions_.crInMicromoles = options.creatinineUnit == CreatinineUnit::MicromolPerLitre;
    for (const equations::Equation& equation : equations::kEquations) {
        if (!options.equations.Has(static_cast<std::size_t>(equations::IdOf(equation))))
            continue;
        noteOptions_.childEquations |= equation.group == equations::Group::Child;
        noteOptions_.diabetesAndHypertension |= (equation.inputs & equations::kDiabetes) != 0;
    }
}

InputReadings RowAssessor::ReadInputs(const InputCells& cells) const {
    InputReadings inputs = ReadInputTexts(cells[kAgeColumn], cells[kHeightColumn], cells[kWeightColumn],
                                          cells[kCrColumn], cells[kCysCColumn], options_.decimalSeparator);
    if (options_.creatinineUnit == CreatinineUnit::MicromolPerLitre && inputs.cr.ok)
        inputs.cr.value = equations::CreatinineFromMicromolar(inputs.cr.value);
    return inputs;
}

std::string_view RowAssessor::NoteOf(std::size_t e, const equations::EquationResult& result) {
    if (result.outcome == equations::Outcome::Value || result.outcome == equations::Outcome::NotApplicable)
        return {};
    std::vector<EquationNote>& notes = equationNotes_[e];
    for (const EquationNote& note : notes)
        if (note.outcome == result.outcome && note.missing == result.missing && note.fault == result.fault)
            return note.text;
    notes.push_back({result.outcome, result.missing, result.fault,
                     equations::OutcomeNote(equations::kEquations[e], result)});
    return notes.back().text;
}

equations::EquationInputs EquationInputsOf(const CellReadings& readings, int sexIndex) {
    equations::EquationInputs inputs;
    inputs.ageOk = readings.inputs.age.ok;
    inputs.age = readings.inputs.age.value;
    inputs.sex = SexCodeFromListIndex(sexIndex);
    inputs.heightOk = readings.inputs.height.ok;
    inputs.height = readings.inputs.height.value;
    inputs.crOk = readings.inputs.cr.ok;
    inputs.cr = readings.inputs.cr.value;
    inputs.cysOk = readings.inputs.cysC.ok;
    inputs.cys = readings.inputs.cysC.value;
    inputs.uacrOk = readings.uacr.ok;
    inputs.uacr = readings.uacr.value;
    inputs.upcrOk = readings.upcr.ok;
    inputs.upcr = readings.upcr.value;
    const auto known = [](const SpelledValue<bool>& value) -> std::int8_t {
        return value.known ? static_cast<std::int8_t>(value.value) : std::int8_t{-1};
    };
    inputs.diabetes = known(readings.diabetes);
    inputs.hypertension = known(readings.hypertension);
    return inputs;
}

void RowAssessor::AssessEquations(const CellReadings& readings, int sexIndex) {
    const equations::EquationInputs inputs = EquationInputsOf(readings, sexIndex);
    equations::ComputeAll(options_.equations.Bits(), inputs, equationResults_);
    for (std::size_t e = 0; e < equations::kEquationCount; ++e) {
        if (!options_.equations.Has(e))
            continue;
        const equations::Equation& equation = equations::kEquations[e];
        const equations::EquationResult& result = equationResults_[e];
        equations::ResultTexts(equation, result, separatorUtf8_, equationTexts_[e]);
        AppendEquationNote(NoteOf(e, result), warning_);
        if (result.heightOutsideReference)
            AppendEquationNote(equations::PlausibilityNote(equation, result), warning_);
    }
}

void RowAssessor::Skip(std::string_view error) {
    calculated_ = false;
    course_ = VisitCourse{};
    courseDays_.clear();
    courseChange_.clear();
    courseFlags_.clear();
    guideline_.Reset();
    guidelineTexts_.Clear();
    if (!options_.equations.Empty()) {
        equationResults_.fill({});
        for (auto& texts : equationTexts_)
            texts[0].clear(), texts[1].clear();
    }
    error_.assign(error);
    warning_.clear();
}

void RowAssessor::Assess(const InputCells& cells, std::uint64_t line, std::string_view leadingNote) {
    Skip();
    warning_.assign(leadingNote);
    // Each number is read once, by the engine, for the notes and the calculation alike.
    CellReadings readings{
        ReadInputs(cells),
        RatioOf(cells[kUacrColumn], options_.decimalSeparator),
        RatioOf(cells[kUpcrColumn], options_.decimalSeparator),
        CauseFromCell(cells[kCauseColumn]),
        DipstickFromCell(cells[kDipstickColumn]),
        HaematuriaFromCell(cells[kHematuriaColumn]),
        {},
        {},
    };
    if (noteOptions_.diabetesAndHypertension) {
        readings.diabetes = HaematuriaFromCell(cells[kDiabetesColumn]);
        readings.hypertension = HaematuriaFromCell(cells[kHypertensionColumn]);
    }
    AppendInputNotes(cells, readings, options_.decimalSeparator, warning_, noteOptions_);
    const std::optional<int> sexIndex = SexIndexFromCell(cells[kSexColumn]);
    if (!sexIndex) {
        error_ = UnreadableSexMessage(line, QuotedForMessage(cells[kSexColumn]),
                                      SexSpellingsOf(kSexEmpty), SexSpellingsOf(kSexMale),
                                      SexSpellingsOf(kSexFemale));
        return;
    }

    assessment_.Reset();  // each row starts from a fresh assessment
    try {
        Calculate(assessment_, readings.inputs, *sexIndex, view_, options_.decimalSeparator);
    } catch (const EFloatFault& fault) {
        error_ = WithFinalPeriod(fault.what());
        return;
    }
    calculated_ = true;
    AppendResultNotes(assessment_, warning_);
    // Each equation catches its own faults: they empty its cells alone.
    if (!options_.equations.Empty())
        AssessEquations(readings, *sexIndex);
    // A fault here keeps the window's results, which are complete: only the guideline cells stay
    // empty, and `error` says why.
    try {
        const GuidelineInputs inputs{readings.uacr, readings.upcr, readings.cause.Known(),
                                     readings.dipstick.Known(), readings.haematuria.Known()};
        CalculateGuideline(assessment_, inputs, guideline_);
        FillGuidelineTexts(guideline_, options_.decimalSeparator, guidelineTexts_);
    } catch (const EFloatFault& fault) {
        guideline_.Reset();
        error_ = GuidelineFaultMessage(WithFinalPeriod(fault.what()));
        return;
    }
    AppendGuidelineNotes(guideline_, warning_);
}

double RowAssessor::CreatinineEstimate(const InputCells& cells) {
    calculated_ = false;
    const std::optional<int> sexIndex = SexIndexFromCell(cells[kSexColumn]);
    if (!sexIndex)
        return kNoValue;
    const InputReadings inputs = ReadInputs(cells);
    assessment_.Reset();
    try {
        return JapaneseCreatinineEstimate(assessment_, inputs, *sexIndex).value_or(kNoValue);
    } catch (const EFloatFault&) {
        return kNoValue;
    }
}

void RowAssessor::SetCourse(const VisitCourse& course) {
    course_ = course;
    courseDays_ = course.days == VisitCourse::kNoDays ? std::string() : std::to_string(course.days);
    courseChange_ = course.hasChange ? ChangeText(course.change, options_.decimalSeparator) : std::string();
    courseFlags_ = CourseFlagsText(course.flags);
    // A fall within 3 months is a prompt referral whatever the grid says (Course.h).
    if (course.promptReferral)
        guidelineTexts_.referral.assign(kCourseReferralText);
    if (course.notes != 0) {
        if (!warning_.empty())
            warning_ += "; ";
        warning_ += CourseNotesText(course.notes);
    }
}

std::string_view RowAssessor::Text(const AddedColumn& column) const {
    switch (column.source) {
    case AddedSource::WindowResult:
        return calculated_ ? std::string_view(view_.TextRef(column.box)) : std::string_view();
    case AddedSource::GCategory: {
        const Stored estimate = StoredResult(assessment_, column.box);
        return calculated_ && estimate.shown ? GCategoryText(Calc_GCategory(estimate.value))
                                             : std::string_view();
    }
    case AddedSource::Guideline: return guidelineTexts_.Text(column.guideline);
    case AddedSource::Equation:
        return calculated_ ? std::string_view(equationTexts_[column.equation][column.slot])
                           : std::string_view();
    case AddedSource::CourseDays: return courseDays_;
    case AddedSource::CourseChange: return courseChange_;
    case AddedSource::CourseFlags: return courseFlags_;
    case AddedSource::Error: return error_;
    case AddedSource::Warning: return warning_;
    }
    return {};
}

double RowAssessor::Value(const AddedColumn& column) const {
    if (column.source == AddedSource::WindowResult) {
        const Stored stored = StoredResult(assessment_, column.box);
        return calculated_ && stored.shown ? stored.value : kNoValue;
    }
    if (column.source == AddedSource::Guideline) {
        const Stored stored = StoredGuideline(guideline_, column.guideline);
        return stored.shown ? stored.value : kNoValue;
    }
    if (column.source == AddedSource::Equation) {
        const equations::EquationResult& result = equationResults_[column.equation];
        return calculated_ && result.outcome == equations::Outcome::Value ? result.values[column.slot]
                                                                          : kNoValue;
    }
    if (column.source == AddedSource::CourseDays && course_.days != VisitCourse::kNoDays)
        return course_.days;
    if (column.source == AddedSource::CourseChange && course_.hasChange)
        return course_.change;
    return kNoValue;
}

int RowAssessor::Code(const AddedColumn& column) const {
    switch (column.source) {
    case AddedSource::WindowResult: {
        // The stages: stage n is level n - 1.
        const Stored stored = StoredResult(assessment_, column.box);
        return calculated_ && stored.shown && column.kind == AddedKind::Stage
                   ? static_cast<int>(stored.value) - 1
                   : -1;
    }
    case AddedSource::GCategory: {
        const Stored estimate = StoredResult(assessment_, column.box);
        return calculated_ && estimate.shown ? static_cast<int>(Calc_GCategory(estimate.value)) : -1;
    }
    case AddedSource::Guideline:
        if (column.guideline == GuidelineResult::Referral && course_.promptReferral)
            return kCourseReferralLevel;
        return GuidelineCode(guideline_, column.guideline);
    default: break;
    }
    return -1;
}
}  // namespace tovalix::table
