// A table of patients held in memory by columns in, the added columns out: the entry point of the
// Python and R packages and of anything else that has its table in memory rather than in a CSV
// file. Every row is assessed by the row function of the CSV run (RowAssessor, Row.h) on the
// same ring of threads (WorkerRing.h), so a row gives the cells tovalix-batch writes for a CSV row
// holding the same texts.
#pragma once

#include "Columns.h"
#include "Row.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::table {

// How a column holds its cells. A number stands for the text a person would type for it: its
// shortest decimal text that reads back as the same number (NumberCellText), so a number and its
// text give the same cells. NaN is a missing cell.
enum class CellKind : std::uint8_t {
    Text,     // std::string_view, UTF-8, read exactly as a CSV cell is read; empty is missing
    Float64,  // double
    Float32,  // float (its own shortest text: 1.2f is "1.2")
    Int64,    // std::int64_t
    Int32,    // std::int32_t
};

struct TableColumn {
    std::string_view name;  // found as a header cell is (MapHeader); other names are ignored
    CellKind kind = CellKind::Text;
    const void* cells = nullptr;            // one cell of `kind` per row
    const std::uint8_t* missing = nullptr;  // where not null: nonzero marks a missing cell
};

// What a run gives for each added column of a table that is no table of visits (kAddedColumns
// with Added(column, false); the course columns are not given, and id and date columns are read
// but not used).
enum class TableOutput {
    Texts,   // every column as the CSV cells
    Values,  // Number columns as their stored values (NaN where empty), category columns as level
             // codes (LevelsOf; -1 where empty), `error` and `warning` as texts
};

struct TableSettings {
    char32_t decimalSeparator = U'.';
    // Threads in all: 0 as tovalix-batch chooses them (TOVALIX_BATCH_WORKERS aside), 1 the calling
    // thread alone, n the calling thread and n - 1 workers.
    unsigned threads = 0;
    // The line the first row is in messages: 2, as in a CSV file whose first line is its header.
    std::uint64_t firstLine = 2;
    TableOutput output = TableOutput::Texts;
    // The catalogue's equations whose columns are given too (Added(column, false, equations)),
    // and the unit of the creatinine cells.
    EquationSet equations;
    CreatinineUnit creatinineUnit = CreatinineUnit::MgPerDl;
};

// The added cells of consecutive rows, as a run hands them over.
class TableChunk {
public:
    std::size_t FirstRow() const { return firstRow_; }
    std::size_t Rows() const { return rows_; }
    // `column` indexes kAddedColumns, `row` counts from FirstRow(). Text is for every column with
    // TableOutput::Texts and for the Text columns with Values; Value for Number columns and Code
    // for category columns with Values.
    std::string_view Text(std::size_t column, std::size_t row) const {
        const Column& c = columns_[column];
        const std::uint32_t begin = row == 0 ? 0 : c.ends[row - 1];
        return std::string_view(c.text).substr(begin, c.ends[row] - begin);
    }
    double Value(std::size_t column, std::size_t row) const { return columns_[column].values[row]; }
    int Code(std::size_t column, std::size_t row) const { return columns_[column].codes[row]; }

private:
    friend class TableRun;
    struct Column {
        std::string text;                // the texts one after the other
        std::vector<std::uint32_t> ends;  // where each row's text ends
        std::vector<double> values;
        std::vector<std::int16_t> codes;
    };
    std::size_t firstRow_ = 0;
    std::size_t rows_ = 0;
    std::vector<Column> columns_ = std::vector<Column>(kAddedColumns.size());
};

// Assesses `rows` rows of `columns` and hands the added cells to `consume` in row order, a chunk
// at a time, on the calling thread (while the workers go on with the next rows). A bad cell is
// never a problem of the table: its row says why in `error` and `warning`. Returns the problem
// that keeps the table from being read at all, with nothing handed over: no column names an
// input, or two name the same one. The calling thread's floating-point setting is left as it was.
std::string AssessTable(std::span<const TableColumn> columns, std::size_t rows,
                        const TableSettings& settings,
                        const std::function<void(const TableChunk&)>& consume);

// The text a number stands for, as a cell: the shortest decimal text that reads back as the same
// number (std::to_chars), in fixed notation from 1e-4 to below 1e16 as Python's repr writes it
// but without a ".0" for a whole number, with the decimal separator in place of "."; "" for NaN.
// 60.0 is "60", 0.9 is "0.9", 100000.0 is "100000", 0.0001 is "0.0001", 1e-7 is "1e-07". A float
// gets its own shortest text (1.2f is "1.2").
std::string NumberCellText(double value, char32_t decimalSeparator);
std::string NumberCellText(float value, char32_t decimalSeparator);

}  // namespace tovalix::table
