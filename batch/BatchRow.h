// One row of the batch run: a record in, its output row out.
//
// A row's output depends on nothing but the row and the formatter's settings, so rows can be
// calculated on any thread and in any order; the pipeline (BatchRunner.cpp) only decides where
// and when.
#pragma once

#include "Columns.h"
#include "CsvReader.h"
#include "CsvWriter.h"

#include "Actions.h"
#include "Guideline.h"

#include <array>
#include <string>
#include <string_view>

namespace tovalix::batch {

// The row function, for many rows on one thread. Append reads the row's cells once (the engine's
// reading rules), notes what looks wrong, selects the sex, and runs Calculate and the guideline
// indicators on a fresh assessment, as a user typing the row into the window would; it then
// writes the output row (the input cells, then the added ones, then the line end) straight into
// a buffer. A row that was not calculated (an unusable row, a fault in Calculate, a row of empty
// cells) has every result cell empty; a fault in the guideline indicators keeps the window's
// results and says so in the error cell. The view and the result texts are kept from row to
// row, so that a row allocates nothing, but no row's cells depend on the row before.
class RowFormatter {
public:
    RowFormatter(const ColumnMap& columns, char32_t decimalSeparator, LineEnd lineEnd)
        : columns_(columns), decimalSeparator_(decimalSeparator), lineEnd_(LineEndText(lineEnd)) {}

    void Append(const CsvRecordView& record, RowBuffer& out);

    // The added cells but the window's results, which a calculated row has in the view.
    struct Cells {
        bool calculated = false;  // the view holds the row's results
        std::array<std::string_view, kGCategoryColumns.size()> categories;
        GuidelineTexts guideline;
        std::string error;
        std::string warning;
    };

private:
    const ColumnMap& columns_;
    char32_t decimalSeparator_;
    std::string_view lineEnd_;
    PlainView view_;
    Cells cells_;
};

}  // namespace tovalix::batch
