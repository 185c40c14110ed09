// The course summary's cells, one function per column, found by the column's name.
#include "CourseSummary.h"

#include "Guideline.h"
#include "NumberText.h"

namespace tovalix::table {

namespace {

using CellText = std::string (*)(std::string_view id, const PatientCourse& p, char32_t separator);
struct SummaryCell {
    std::string_view column;
    CellText text;
};

std::string OneDecimal(double value, char32_t separator) {
    return std::string(FormatFixedText(value, 1, Utf8Char(separator)).View());
}
std::string GText(std::uint8_t g) { return std::string(GCategoryText(static_cast<GfrCategory>(g))); }

constexpr SummaryCell kCells[] = {
    {"id", [](std::string_view id, const PatientCourse&, char32_t) { return std::string(id); }},
    {"visits", [](std::string_view, const PatientCourse& p, char32_t) { return std::to_string(p.visits); }},
    {"first_date", [](std::string_view, const PatientCourse& p, char32_t) { return DateText(p.firstDay); }},
    {"last_date", [](std::string_view, const PatientCourse& p, char32_t) { return DateText(p.lastDay); }},
    {"span_days",
     [](std::string_view, const PatientCourse& p, char32_t) { return std::to_string(p.lastDay - p.firstDay); }},
    {"eGFR3_first",
     [](std::string_view, const PatientCourse& p, char32_t s) { return p.hasEgfr ? OneDecimal(p.firstEgfr, s) : ""; }},
    {"eGFR3_last",
     [](std::string_view, const PatientCourse& p, char32_t s) { return p.hasEgfr ? OneDecimal(p.lastEgfr, s) : ""; }},
    {"change",
     [](std::string_view, const PatientCourse& p, char32_t s) {
         return p.hasEgfr && p.firstEgfr > 0 ? ChangeText(p.change, s) : "";
     }},
    {"slope", [](std::string_view, const PatientCourse& p, char32_t s) { return p.slope ? OneDecimal(*p.slope, s) : ""; }},
    {"GCategory_first",
     [](std::string_view, const PatientCourse& p, char32_t) { return p.hasEgfr ? GText(p.firstG) : ""; }},
    {"GCategory_last",
     [](std::string_view, const PatientCourse& p, char32_t) { return p.hasEgfr ? GText(p.lastG) : ""; }},
    {"flags", [](std::string_view, const PatientCourse& p, char32_t) { return CourseFlagsText(p.flags); }},
};

// Each column's cell: a column without one, or a cell of no column, does not compile.
constexpr std::array<CellText, kCourseSummaryCells> kCellOfColumn = [] {
    static_assert(std::size(kCells) == kCourseSummaryCells, "a summary cell of no column");
    std::array<CellText, kCourseSummaryCells> cells{};
    for (std::size_t i = 0; i < kCourseSummaryCells; ++i) {
        for (const SummaryCell& cell : kCells)
            if (cell.column == kCourseSummaryColumns[i])
                cells[i] = cell.text;
        if (cells[i] == nullptr)
            throw "a summary column without its cell";
    }
    return cells;
}();

}  // namespace

void FillCourseSummaryRow(std::string_view id, const PatientCourse& course, char32_t decimalSeparator,
                          CourseSummaryRow& cells) {
    for (std::size_t i = 0; i < kCourseSummaryCells; ++i)
        cells[i] = kCellOfColumn[i](id, course, decimalSeparator);
}

}  // namespace tovalix::table
