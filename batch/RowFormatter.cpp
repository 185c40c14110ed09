// The CSV run's rows: a record's cells through the row function (table/Row.h), and its output
// row written straight into the run's buffer.
#include "RowFormatter.h"

#include "CliMessages.h"
#include "RowNotes.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovalix::batch {

namespace {
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
}  // namespace

std::vector<std::string_view> HeaderNames(const CsvRecord& header) {
    std::vector<std::string_view> names(header.FieldCount());
    for (std::size_t field = 0; field < names.size(); ++field)
        names[field] = header.Field(field);
    return names;
}

HeaderMapping MapCsvHeader(const CsvRecord& header) {
    HeaderMapping mapping;
    if (header.IsEmptyLine()) {
        mapping.problem = EmptyHeaderMessage(LookedForNames());
        return mapping;
    }
    if (header.Quotes() != QuoteUse::Proper) {
        mapping.problem = kHeaderQuotesMessage;
        return mapping;
    }
    return MapHeader(HeaderNames(header));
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
            if (Added(column, course != nullptr, assessor_.Options().equations))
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
