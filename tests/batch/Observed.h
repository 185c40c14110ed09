// A BatchObserver that keeps everything it is told, and the written output split into cells, to
// hold the two against each other.
#pragma once

#include "BatchObserver.h"
#include "CourseSummary.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::batch {

struct Observed final : BatchObserver {
    // Every added column.
    Observed() : BatchObserver([] {
        std::vector<std::size_t> all(kAddedColumns.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return all;
    }()) {}

    struct Told {
        std::uint64_t line;
        std::vector<std::string> texts;
        std::vector<double> values;
    };
    int started = 0;
    OutputFormat format{};
    ColumnMap columns;
    std::vector<Told> rows;
    std::string summary;  // the summary's rows as FillCourseSummaryRow makes them from the patients

    void OutputStarted(const OutputFormat& f, const ColumnMap& c) override {
        ++started;
        format = f;
        columns = c;
    }
    void Row(const ReportedRow& row) override {
        Told& told = rows.emplace_back(Told{row.Line(), {}, {}});
        for (std::size_t i = 0; i < Columns().size(); ++i) {
            told.texts.emplace_back(row.Text(i));
            told.values.push_back(row.Value(i));
        }
    }
    void Patient(std::string_view id, const PatientCourse& course) override {
        CourseSummaryRow cells;
        FillCourseSummaryRow(id, course, U'.', cells);
        for (std::size_t i = 0; i < cells.size(); ++i)
            summary.append(i ? "," : "").append(cells[i]);
        summary += '\n';
    }
};

// The rows of CSV text as their cells, quotes undone; any line end ends a row outside quotes.
inline std::vector<std::vector<std::string>> CsvCells(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            row.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            row.emplace_back();
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rows.push_back(std::move(row));
            row.assign(1, std::string());
        } else {
            row.back() += c;
        }
    }
    if (row.size() > 1 || !row[0].empty())
        rows.push_back(std::move(row));
    return rows;
}

}  // namespace tovalix::batch
