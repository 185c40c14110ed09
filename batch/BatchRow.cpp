// The row function: one record to its added cells.
#include "BatchRow.h"

#include "Messages.h"
#include "RowNotes.h"

#include "Actions.h"
#include "FloatFault.h"
#include "NumberText.h"
#include "RenalAssessment.h"

namespace tovalix::batch {

RowResults CalculateRow(const CsvRecord& record, const ColumnMap& columns,
                        char32_t decimalSeparator) {
    RowResults row;
    if (record.Quotes() == QuoteUse::QuoteInUnquotedField) {
        row.error = QuoteInUnquotedFieldMessage(record.Line());
        return row;
    }
    if (record.Quotes() == QuoteUse::TextAfterClosingQuote) {
        row.error = TextAfterClosingQuoteMessage(record.Line());
        return row;
    }
    if (record.IsEmptyLine())
        return row;  // a row of empty cells: nothing to calculate, nothing to say
    if (record.FieldCount() != columns.columnCount) {
        row.error = ColumnCountMessage(record.Line(), columns.columnCount, record.FieldCount());
        return row;
    }

    std::array<std::string_view, kInputColumns.size()> cells;
    for (std::size_t input = 0; input < kInputColumns.size(); ++input) {
        const std::size_t column = columns.columnOfInput[input];
        cells[input] = column == kNoColumn ? std::string_view() : record.Field(column);
    }
    // Each number is read once, by the engine, for the notes and the calculation alike.
    const CellReadings readings{
        ReadInputTexts(cells[kAgeColumn], cells[kHeightColumn], cells[kWeightColumn],
                       cells[kCrColumn], cells[kCysCColumn], decimalSeparator),
        ReadRatioText(cells[kUacrColumn], decimalSeparator),
        ReadRatioText(cells[kUpcrColumn], decimalSeparator),
    };
    AppendInputNotes(cells, readings, decimalSeparator, row.warning);
    const std::optional<int> sexIndex = SexIndexFromCell(cells[kSexColumn]);
    if (!sexIndex) {
        row.error = UnreadableSexMessage(record.Line(), QuotedForMessage(cells[kSexColumn]),
                                         SexSpellingsOf(kSexEmpty), SexSpellingsOf(kSexMale),
                                         SexSpellingsOf(kSexFemale));
        return row;
    }

    PlainView view;
    TRenalAssessment assessment;  // each row starts from a fresh assessment
    try {
        Calculate(assessment, readings.inputs, *sexIndex, view, decimalSeparator);
    } catch (const EFloatFault& fault) {
        row.error = WithFinalPeriod(fault.what());
        return row;
    }
    for (std::size_t i = 0; i < kResultColumns.size(); ++i)
        row.results[i] = view.TakeText(kResultColumns[i].box);
    if (assessment.FFleGFR2)
        row.categories[0] = GCategoryText(Calc_GCategory(assessment.FeGFR2));
    if (assessment.FFleGFR3)
        row.categories[1] = GCategoryText(Calc_GCategory(assessment.FeGFR3));
    if (assessment.FFleGFR4)
        row.categories[2] = GCategoryText(Calc_GCategory(assessment.FeGFR4));
    AppendResultNotes(assessment, row.warning);
    // A fault here keeps the window's results, which are complete: only the guideline cells stay
    // empty, and `error` says why.
    TGuidelineAssessment guideline;
    try {
        row.guideline = CalculateGuideline(assessment, guideline, readings.uacr, readings.upcr,
                                           decimalSeparator);
    } catch (const EFloatFault& fault) {
        row.error = GuidelineFaultMessage(WithFinalPeriod(fault.what()));
    }
    return row;
}

}  // namespace tovalix::batch
