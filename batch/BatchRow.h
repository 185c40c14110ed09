// One row of the batch run: a record in, the cells the program adds out.
//
// CalculateRow depends on nothing but its arguments, so rows can be calculated on any thread and
// in any order; the pipeline (BatchRunner.cpp) only decides where and when.
#pragma once

#include "Columns.h"
#include "CsvReader.h"

#include "Guideline.h"

#include <array>
#include <string>
#include <string_view>

namespace tovalix::batch {

// The added cells of one row, in the order of the output columns. A row that was not calculated
// (an unusable row, a fault in Calculate, a row of empty cells) has every result cell empty; a
// fault in the guideline indicators keeps the window's results and says so in `error`.
struct RowResults {
    std::array<std::string, kResultColumns.size()> results;
    std::array<std::string_view, kGCategoryColumns.size()> categories;
    GuidelineTexts guideline;
    std::string error;
    std::string warning;
};

// Reads the row's cells once (the engine's reading rules), notes what looks wrong, selects the
// sex, and runs Calculate and the guideline indicators on a fresh assessment, as a user typing
// the row into the window would.
RowResults CalculateRow(const CsvRecord& record, const ColumnMap& columns,
                        char32_t decimalSeparator);

}  // namespace tovalix::batch
