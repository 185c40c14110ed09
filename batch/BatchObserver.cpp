// The rows' reports, kept beside their output until they are told.
#include "BatchObserver.h"

namespace tovalix::batch {

void RowReports::Add(std::uint64_t line, const RowAssessor& row, const std::vector<std::size_t>& columns) {
    lines_.push_back(line);
    for (const std::size_t column : columns) {
        text_ += row.Text(kAddedColumns[column]);
        ends_.push_back(text_.size());
        values_.push_back(row.Value(kAddedColumns[column]));
    }
}

void RowReports::Tell(BatchObserver& observer) const {
    const std::size_t columns = observer.Columns().size();
    ReportedRow row;
    row.text_ = &text_;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        row.line_ = lines_[i];
        row.textBegin_ = i * columns == 0 ? 0 : ends_[i * columns - 1];
        row.ends_ = ends_.data() + i * columns;
        row.values_ = values_.data() + i * columns;
        observer.Row(row);
    }
}

}  // namespace tovalix::batch
