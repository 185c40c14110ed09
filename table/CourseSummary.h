// A patient's row of the course summary (tovalix-batch --course-summary, the page's course
// section): the cells of kCourseSummaryColumns (Course.h), in its order. Each column's cell is
// written here once, found by the column's name, so the column list alone says the order.
#pragma once

#include "Course.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace tovalix::table {

inline constexpr std::size_t kCourseSummaryCells = std::size(kCourseSummaryColumns);
using CourseSummaryRow = std::array<std::string, kCourseSummaryCells>;

// The cells of the patient `id`, every one replaced: counts and days as integers, eGFRs and the
// slope with one decimal, the change as ChangeText writes it, G categories as "G3a", the flags as
// CourseFlagsText writes them; empty where the course has no such value.
void FillCourseSummaryRow(std::string_view id, const PatientCourse& course, char32_t decimalSeparator,
                          CourseSummaryRow& cells);

}  // namespace tovalix::table
