// The row function: one record to its output row.
#include "BatchRow.h"

#include "Messages.h"
#include "RowNotes.h"

#include "FloatFault.h"
#include "NumberText.h"
#include "RenalAssessment.h"

namespace tovalix::batch {

namespace {

// A ratio cell as the engine reads it; an empty cell (a column the table does not have) is not
// a number, without asking.
ReadResult<double> RatioOf(std::string_view cell, char32_t decimalSeparator) {
    return cell.empty() ? ReadResult<double>{} : ReadRatioText(cell, decimalSeparator);
}

using Cells = RowFormatter::Cells;

// Every added cell empty: a row starts so.
void ClearCells(Cells& row) {
    row.calculated = false;
    row.categories = {};
    for (std::string& text : row.guideline.texts)
        text.clear();
    row.guideline.riskKey = {};
    row.error.clear();
    row.warning.clear();
}

// Fills `row` (cleared) and, when it is calculated, the result boxes of `view` for `record`.
// `view` may come from the row before: Calculate writes every result box read from it.
void CalculateRowInto(const CsvRecordView& record, const ColumnMap& columns,
                      char32_t decimalSeparator, PlainView& view, Cells& row) {
    if (record.Quotes() == QuoteUse::QuoteInUnquotedField) {
        row.error = QuoteInUnquotedFieldMessage(record.Line());
        return;
    }
    if (record.Quotes() == QuoteUse::TextAfterClosingQuote) {
        row.error = TextAfterClosingQuoteMessage(record.Line());
        return;
    }
    if (record.IsEmptyLine())
        return;  // a row of empty cells: nothing to calculate, nothing to say
    if (record.FieldCount() != columns.columnCount) {
        row.error = ColumnCountMessage(record.Line(), columns.columnCount, record.FieldCount());
        return;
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
        RatioOf(cells[kUacrColumn], decimalSeparator),
        RatioOf(cells[kUpcrColumn], decimalSeparator),
    };
    AppendInputNotes(cells, readings, decimalSeparator, row.warning);
    const std::optional<int> sexIndex = SexIndexFromCell(cells[kSexColumn]);
    if (!sexIndex) {
        row.error = UnreadableSexMessage(record.Line(), QuotedForMessage(cells[kSexColumn]),
                                         SexSpellingsOf(kSexEmpty), SexSpellingsOf(kSexMale),
                                         SexSpellingsOf(kSexFemale));
        return;
    }

    TRenalAssessment assessment;  // each row starts from a fresh assessment
    try {
        Calculate(assessment, readings.inputs, *sexIndex, view, decimalSeparator);
    } catch (const EFloatFault& fault) {
        row.error = WithFinalPeriod(fault.what());
        return;
    }
    row.calculated = true;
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
}

}  // namespace

void RowFormatter::Append(const CsvRecordView& record, RowBuffer& out) {
    ClearCells(cells_);
    CalculateRowInto(record, columns_, decimalSeparator_, view_, cells_);

    const bool emptyLine = record.IsEmptyLine();
    const std::size_t fieldCount = record.FieldCount();
    // Calls `f` with every added cell of the output row, in order.
    const auto forEachAddedCell = [&](auto&& f) {
        for (const ResultColumn& column : kResultColumns)
            f(cells_.calculated ? std::string_view(view_.TextRef(column.box)) : std::string_view());
        for (const std::string_view text : cells_.categories)
            f(text);
        for (const std::string& text : cells_.guideline.texts)
            f(text);
        f(cells_.error);
        f(cells_.warning);
    };
    // Calls `f` with every cell of the output row, in order.
    const auto forEachCell = [&](auto&& f) {
        for (std::size_t field = 0; field < columns_.columnCount; ++field)
            f(!emptyLine && field < fieldCount ? record.Field(field) : std::string_view());
        forEachAddedCell(f);
    };

    // The room a row can take at most: every cell doubled and quoted, after its comma. For a
    // row of ordinary size that is made once; a huge cell makes room for itself alone, so that
    // its row does not need twice its size.
    constexpr std::size_t kShortCell = 4096;
    const std::size_t inputBytes = record.Bytes();  // the input cells written come from these
    std::size_t room = lineEnd_.size() + 2 * inputBytes + 3 * columns_.columnCount;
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
