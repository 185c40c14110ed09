// The CSV run's row function, for many rows on one thread: a CSV record's cells by the header's
// column map through the table's row function (RowAssessor, table/Row.h), and the output row (the
// input cells, then the added ones, then the line end) written straight into a buffer.
#pragma once

#include "Columns.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "Row.h"

#include "Course.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::batch {

using namespace tovalix::csv;
using namespace tovalix::table;

// A CSV header row's cells as a table's column names (views into the record).
std::vector<std::string_view> HeaderNames(const CsvRecord& header);
// The header row mapped to the inputs (MapHeader), or why it cannot be used: an empty row and
// misused quotes are the CSV file's own reasons.
HeaderMapping MapCsvHeader(const CsvRecord& header);

// A row's patient identifier in a table of visits: its id cell, trimmed; empty for a row of empty
// cells.
std::string_view VisitIdOf(const CsvRecordView& record, const ColumnMap& columns);

class RowFormatter {
public:
    RowFormatter(const ColumnMap& columns, const RowOptions& options, LineEnd lineEnd)
        : columns_(columns), assessor_(options),
          lineEnd_(LineEndText(lineEnd)) {}

    // `course` is the row's visit in a table of visits, null in any other table.
    void Append(const CsvRecordView& record, RowBuffer& out, const VisitCourse* course = nullptr);

    // The row's visit in a table of visits (its date, eGFRcreat and the notes on its id and
    // date) and its trimmed id cell (a view into the record). Dates before 1900 or more than a
    // year after `today` are noted, and still count.
    Visit ReadVisit(const CsvRecordView& record, std::string_view& id, std::int32_t today);

    // The last row Append assessed.
    const RowAssessor& Row() const { return assessor_; }

private:
    // Why the record is not assessed (a message; empty for a row of empty cells), or nothing.
    std::optional<std::string> SkipReason(const CsvRecordView& record) const;
    // The record's input cells by the column map.
    InputCells CellsOf(const CsvRecordView& record) const;
    // Assesses the record, or says why it cannot be.
    void AssessRecord(const CsvRecordView& record);

    const ColumnMap& columns_;
    RowAssessor assessor_;
    std::string_view lineEnd_;
    std::string note_;  // the row's leading note
};

}  // namespace tovalix::batch
