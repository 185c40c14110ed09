// The row function: one row's cells to its added cells, and the CSV run's output row.
#include "BatchRow.h"

#include "Messages.h"
#include "RowNotes.h"

#include "FloatFault.h"
#include "NumberText.h"

#include <cmath>
#include <limits>

namespace tovalix::batch {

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

// The codes index LevelsOf: a CGA level is the cause (0 for none), then G, then A.
int GuidelineCode(const TGuidelineAssessment& g, GuidelineResult result) {
    constexpr int kALevels = 3, kCellsPerCause = 6 * kALevels;
    switch (result) {
    case GuidelineResult::GCategory5: return g.FFlGCategory5 ? static_cast<int>(g.FGCategory5) : -1;
    case GuidelineResult::ACategory: return g.FFlACategory ? static_cast<int>(g.FACategory) : -1;
    case GuidelineResult::CGA:
        return g.FFlCGA ? (g.FFlCause ? static_cast<int>(g.FCause) + 1 : 0) * kCellsPerCause +
                              static_cast<int>(g.FCGAGCategory) * kALevels +
                              static_cast<int>(g.FACategory)
                        : -1;
    case GuidelineResult::CGARisk: return g.FFlCGA ? static_cast<int>(g.FCGARisk) : -1;
    case GuidelineResult::Referral: return g.FFlReferral ? static_cast<int>(g.FReferral) : -1;
    default: break;
    }
    return -1;
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

}  // namespace

void RowAssessor::Skip(std::string_view error) {
    calculated_ = false;
    course_ = VisitCourse{};
    courseDays_.clear();
    courseChange_.clear();
    courseFlags_.clear();
    guideline_.Reset();
    for (std::string& text : guidelineTexts_.texts)
        text.clear();
    guidelineTexts_.referral.clear();
    guidelineTexts_.riskKey = {};
    error_.assign(error);
    warning_.clear();
}

void RowAssessor::Assess(const InputCells& cells, std::uint64_t line, std::string_view leadingNote) {
    Skip();
    warning_.assign(leadingNote);
    // Each number is read once, by the engine, for the notes and the calculation alike.
    const CellReadings readings{
        ReadInputTexts(cells[kAgeColumn], cells[kHeightColumn], cells[kWeightColumn],
                       cells[kCrColumn], cells[kCysCColumn], decimalSeparator_),
        RatioOf(cells[kUacrColumn], decimalSeparator_),
        RatioOf(cells[kUpcrColumn], decimalSeparator_),
        CauseFromCell(cells[kCauseColumn]),
        DipstickFromCell(cells[kDipstickColumn]),
        HaematuriaFromCell(cells[kHematuriaColumn]),
    };
    AppendInputNotes(cells, readings, decimalSeparator_, warning_);
    const std::optional<int> sexIndex = SexIndexFromCell(cells[kSexColumn]);
    if (!sexIndex) {
        error_ = UnreadableSexMessage(line, QuotedForMessage(cells[kSexColumn]),
                                      SexSpellingsOf(kSexEmpty), SexSpellingsOf(kSexMale),
                                      SexSpellingsOf(kSexFemale));
        return;
    }

    assessment_.Reset();  // each row starts from a fresh assessment
    try {
        Calculate(assessment_, readings.inputs, *sexIndex, view_, decimalSeparator_);
    } catch (const EFloatFault& fault) {
        error_ = WithFinalPeriod(fault.what());
        return;
    }
    calculated_ = true;
    AppendResultNotes(assessment_, warning_);
    // A fault here keeps the window's results, which are complete: only the guideline cells stay
    // empty, and `error` says why.
    try {
        const GuidelineInputs inputs{readings.uacr, readings.upcr, readings.cause.Known(),
                                     readings.dipstick.Known(), readings.haematuria.Known()};
        CalculateGuideline(assessment_, guideline_, inputs, decimalSeparator_, guidelineTexts_);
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
    const InputReadings inputs = ReadInputTexts(cells[kAgeColumn], cells[kHeightColumn], cells[kWeightColumn],
                                                cells[kCrColumn], cells[kCysCColumn], decimalSeparator_);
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
    courseChange_ = course.hasChange ? ChangeText(course.change, decimalSeparator_) : std::string();
    courseFlags_ = CourseFlagsText(course.flags);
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
    case AddedSource::Guideline: return GuidelineCode(guideline_, column.guideline);
    default: break;
    }
    return -1;
}

std::optional<std::string> RowFormatter::SkipReason(const CsvRecordView& record) const {
    if (record.Quotes() == QuoteUse::QuoteInUnquotedField)
        return QuoteInUnquotedFieldMessage(record.Line());
    if (record.Quotes() == QuoteUse::TextAfterClosingQuote)
        return TextAfterClosingQuoteMessage(record.Line());
    if (record.IsEmptyLine())
        return std::string();  // a row of empty cells: nothing to calculate, nothing to say
    // A row with more cells than the header could have a comma inside a cell shifting every
    // value after it. One with fewer (the optional trailing cells left out, as a person typing
    // under the template does) reads the missing ones as empty (AssessRecord says so). Without a
    // header (pipe mode) the cells after the named ones are the caller's and are passed through.
    if (record.FieldCount() > columns_.columnCount && !columns_.headerless)
        return ColumnCountMessage(record.Line(), columns_.columnCount, record.FieldCount());
    return std::nullopt;
}

InputCells RowFormatter::CellsOf(const CsvRecordView& record) const {
    InputCells cells;
    for (std::size_t input = 0; input < kInputColumns.size(); ++input) {
        const std::size_t column = columns_.columnOfInput[input];
        cells[input] = column < record.FieldCount() ? record.Field(column) : std::string_view();
    }
    return cells;
}

void RowFormatter::AssessRecord(const CsvRecordView& record) {
    if (std::optional<std::string> reason = SkipReason(record))
        return assessor_.Skip(*reason);
    // The note is the formatter's, so that nothing to destroy is in scope around the call (under
    // emscripten's C++ exceptions, that call would go through JavaScript).
    note_.clear();
    if (record.FieldCount() < columns_.columnCount)
        note_ = ShortRowNote(columns_.columnCount - record.FieldCount());
    assessor_.Assess(CellsOf(record), record.Line(), note_);
}

std::string_view VisitIdOf(const CsvRecordView& record, const ColumnMap& columns) {
    const std::size_t column = columns.columnOfInput[kIdColumn];
    return record.IsEmptyLine() || column >= record.FieldCount() ? std::string_view()
                                                                  : TrimText(record.Field(column));
}

Visit RowFormatter::ReadVisit(const CsvRecordView& record, std::string_view& id, std::int32_t today) {
    Visit visit;
    id = {};
    std::uint8_t& notes = visit.notes;
    if (record.IsEmptyLine())
        return visit;  // a row of empty cells: nothing to say
    id = VisitIdOf(record, columns_);
    const std::size_t dateColumn = columns_.columnOfInput[kDateColumn];
    const std::string_view dateCell = dateColumn < record.FieldCount() ? record.Field(dateColumn) : std::string_view();
    const std::optional<std::int32_t> day = ReadVisitDate(dateCell);
    if (id.empty())
        notes |= kNoId;
    if (TrimText(dateCell).empty())
        notes |= kNoDate;
    else if (!day)
        notes |= kUnreadableDate;
    else if (*day < DayNumber(1900, 1, 1) || *day > today + 365)
        notes |= kDateOutOfRange;
    visit.dated = !id.empty() && day.has_value();
    visit.day = day.value_or(0);
    const double egfr = SkipReason(record) ? kNoValue : assessor_.CreatinineEstimate(CellsOf(record));
    if (!std::isnan(egfr)) {
        visit.hasEgfr = true;
        visit.egfr = egfr;
        visit.gCategory = static_cast<std::uint8_t>(Calc_GCategory(egfr));
    }
    return visit;
}

void RowFormatter::Append(const CsvRecordView& record, RowBuffer& out, const VisitCourse* course) {
    AssessRecord(record);
    if (course != nullptr)
        assessor_.SetCourse(*course);

    const bool emptyLine = record.IsEmptyLine();
    const std::size_t fieldCount = record.FieldCount();
    // The input cells written: the header's columns, or without a header every cell of the row.
    const std::size_t inputCells =
        columns_.headerless && !emptyLine ? std::max(fieldCount, columns_.columnCount) : columns_.columnCount;
    // Calls `f` with every added cell of the output row, in order.
    const auto forEachAddedCell = [&](auto&& f) {
        for (const AddedColumn& column : kAddedColumns)
            if (Added(column, course != nullptr))
                f(assessor_.Text(column));
    };
    // Calls `f` with every cell of the output row, in order.
    const auto forEachCell = [&](auto&& f) {
        for (std::size_t field = 0; field < inputCells; ++field)
            f(!emptyLine && field < fieldCount ? record.Field(field) : std::string_view());
        forEachAddedCell(f);
    };

    // The room a row can take at most: every cell doubled and quoted, after its comma. For a
    // row of ordinary size that is made once; a huge cell makes room for itself alone, so that
    // its row does not need twice its size.
    constexpr std::size_t kShortCell = 4096;
    const std::size_t inputBytes = record.Bytes();  // the input cells written come from these
    std::size_t room = lineEnd_.size() + 2 * inputBytes + 3 * inputCells;
    bool shortCells = inputBytes <= kShortCell;
    forEachAddedCell([&](std::string_view cell) {
        room += 2 * cell.size() + 3;
        shortCells = shortCells && cell.size() <= kShortCell;
    });
    bool first = true;
    char* at;
    if (shortCells) {
        at = out.Reserve(room);
        forEachCell([&](std::string_view cell) {
            if (!first)
                *at++ = ',';
            first = false;
            at = WriteCell(at, cell);
        });
    } else {
        at = out.Reserve(0);
        forEachCell([&](std::string_view cell) {
            const std::size_t cellRoom = CellRoom(cell) + 1 + lineEnd_.size();
            out.Commit(at);
            at = out.Reserve(cellRoom);
            if (!first)
                *at++ = ',';
            first = false;
            at = WriteCell(at, cell);
        });
        out.Commit(at);
        at = out.Reserve(lineEnd_.size());
    }
    for (const char c : lineEnd_)
        *at++ = c;
    out.Commit(at);
}

}  // namespace tovalix::batch
