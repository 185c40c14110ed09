// What a CSV run tells its caller beside the output, for a front end that shows it rather than
// reads the written file again (the page's report of a file, the page's course section): the
// output's format, each row's added cells with its line, and each patient's course. Everything is
// told on the calling thread, rows in the order they are written.
#pragma once

#include "Columns.h"
#include "CsvWriter.h"
#include "Encoding.h"
#include "Row.h"

#include "Course.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::batch {

using namespace tovalix::csv;
using namespace tovalix::table;

// How the output is written: the settings resolved against what the input was.
struct OutputFormat {
    TextEncoding encoding;
    bool byteOrderMark;
    LineEnd lineEnd;
};

// One row as written: its line in the input (where its record starts, as messages name it) and
// the cells of the observer's columns with the values behind them, in UTF-8 whatever the output's
// encoding.
class ReportedRow {
public:
    std::uint64_t Line() const { return line_; }
    // The `i`th of the observer's columns: its cell, and for a Number column its stored value
    // (RowAssessor::Value; NaN where the cell is empty).
    std::string_view Text(std::size_t i) const {
        const std::size_t begin = i == 0 ? textBegin_ : ends_[i - 1];
        return std::string_view(*text_).substr(begin, ends_[i] - begin);
    }
    double Value(std::size_t i) const { return values_[i]; }

private:
    friend class RowReports;
    std::uint64_t line_ = 0;
    const std::string* text_ = nullptr;
    std::size_t textBegin_ = 0;
    const std::size_t* ends_ = nullptr;
    const double* values_ = nullptr;
};

class BatchObserver {
public:
    // `columns`: the kAddedColumns entries each row reports, by their index there; a column the
    // table does not have (Added) reports an empty cell.
    explicit BatchObserver(std::vector<std::size_t> columns) : columns_(std::move(columns)) {}
    virtual ~BatchObserver() = default;
    const std::vector<std::size_t>& Columns() const { return columns_; }

    // Once, before the first row is written: the output's format and where the header found the
    // inputs (for a table without a header, the columns as named).
    virtual void OutputStarted(const OutputFormat& format, const ColumnMap& columns) = 0;
    // Each row written after the header.
    virtual void Row(const ReportedRow& row) = 0;
    // Each patient of a table of visits as its row of the course summary is written (only with
    // BatchSettings::courseSummary), in the summary's order.
    virtual void Patient(std::string_view id, const PatientCourse& course) = 0;

private:
    std::vector<std::size_t> columns_;
};

// The reports of rows as a thread assesses them, kept until they are told in order.
class RowReports {
public:
    void Clear() {
        lines_.clear();
        text_.clear();
        ends_.clear();
        values_.clear();
    }
    void Add(std::uint64_t line, const RowAssessor& row, const std::vector<std::size_t>& columns);
    // Tells `observer` every row kept, in the order they were added.
    void Tell(BatchObserver& observer) const;

private:
    std::vector<std::uint64_t> lines_;
    std::string text_;                // the cells one after the other
    std::vector<std::size_t> ends_;   // where each cell ends, row after row
    std::vector<double> values_;
};

}  // namespace tovalix::batch
