// The page's course section: the visits of one patient, as typed or pasted, through the batch
// library's run of a table of visits, which owns every rule (the eGFRs, CourseDays, CourseChange,
// CourseFlags, the slope and 急速な低下). The page adds the visits' texts; the table is written
// with the library's own CSV writer, and what the run tells (BatchObserver.h) comes back field by
// field as JSON: each visit's added cells by their column names with the stored values of the
// number columns, and the patient's summary cells with the course's own values. Nothing here
// decides anything; a column or field the library adds is passed on as it is.
#include "BatchRunner.h"
#include "ByteIo.h"
#include "Columns.h"
#include "CourseSummary.h"
#include "CsvWriter.h"
#include "NumberText.h"
#include "Utf8.h"

#include "Course.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace batch = tovalix::batch;
namespace csv = tovalix::csv;
namespace table = tovalix::table;

// The table's columns, in the order tovalix_course_add takes them; every visit is the one
// patient's.
constexpr std::array kVisitColumns = {table::kIdColumn,     table::kDateColumn,   table::kAgeColumn,
                                      table::kSexColumn,    table::kHeightColumn, table::kWeightColumn,
                                      table::kCrColumn,     table::kCysCColumn};
constexpr std::string_view kPatientId = "1";

std::vector<std::array<std::string, kVisitColumns.size()>> visits;
std::string reply;

// JSON, written as it goes.
class Json {
public:
    explicit Json(std::string& out) : out_(out) {}
    void String(std::string_view text) {
        out_ += '"';
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out_ += escaped;
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }
    // A double exactly (17 significant digits read back as the same double); null for NaN.
    void Number(double value) {
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.17g", value);
        out_ += digits;
    }
    void Integer(std::int64_t value) { out_ += std::to_string(value); }
    void Bool(bool value) { out_ += value ? "true" : "false"; }
    void Null() { out_ += "null"; }
    // Between the entries of an object or array: the name (for an object) after a comma.
    void Name(std::string_view name) {
        Comma();
        String(name);
        out_ += ':';
    }
    void Comma() {
        if (out_.back() != '{' && out_.back() != '[' && out_.back() != ':')
            out_ += ',';
    }
    void Open(char bracket) { out_ += bracket; }
    void Close(char bracket) { out_ += bracket; }

private:
    std::string& out_;
};

// Every added column of each row, and the patient, as JSON entries of `visits` and `patient`.
class CourseObserver final : public batch::BatchObserver {
public:
    CourseObserver() : BatchObserver(AllColumns()) {}

    void OutputStarted(const batch::OutputFormat&, const table::ColumnMap&) override {}

    // {"line": 2, "text": {"eGFR1": "…", …}, "value": {"eGFR1": 67.23…, …}}: every column's cell,
    // and the stored value of each number column (null where its cell is empty).
    void Row(const batch::ReportedRow& row) override {
        Json json(visits);
        json.Comma();
        json.Open('{');
        json.Name("line");
        json.Integer(static_cast<std::int64_t>(row.Line()));
        json.Name("text");
        json.Open('{');
        for (std::size_t i = 0; i < Columns().size(); ++i) {
            json.Name(table::kAddedColumns[Columns()[i]].name);
            json.String(row.Text(i));
        }
        json.Close('}');
        json.Name("value");
        json.Open('{');
        for (std::size_t i = 0; i < Columns().size(); ++i) {
            const table::AddedColumn& column = table::kAddedColumns[Columns()[i]];
            if (column.kind != table::AddedKind::Number)
                continue;
            json.Name(column.name);
            json.Number(row.Value(i));
        }
        json.Close('}');
        json.Close('}');
    }

    // {"text": {"id": "1", "visits": "3", …}, "value": {…}}: the summary's cells by their column
    // names, and the course's values (null where the course has none): the day numbers of the
    // first and last visits (days since 1970-01-01), the eGFRs and change, the slope, whether it is
    // a rapid decline, and the texts of the visits' flags one by one.
    void Patient(std::string_view id, const tovalix::PatientCourse& p) override {
        table::CourseSummaryRow cells;
        table::FillCourseSummaryRow(id, p, separator, cells);
        patient.clear();
        Json json(patient);
        json.Open('{');
        json.Name("text");
        json.Open('{');
        for (std::size_t i = 0; i < cells.size(); ++i) {
            json.Name(tovalix::kCourseSummaryColumns[i]);
            json.String(cells[i]);
        }
        json.Close('}');
        json.Name("value");
        json.Open('{');
        json.Name("visits");
        json.Integer(p.visits);
        json.Name("firstDay");
        json.Integer(p.firstDay);
        json.Name("lastDay");
        json.Integer(p.lastDay);
        const double none = std::nan("");
        json.Name("firstEgfr");
        json.Number(p.hasEgfr ? p.firstEgfr : none);
        json.Name("lastEgfr");
        json.Number(p.hasEgfr ? p.lastEgfr : none);
        json.Name("change");
        json.Number(p.hasEgfr ? p.change : none);
        json.Name("slope");
        json.Number(p.slope.value_or(none));
        json.Name("egfrSpanDays");
        json.Integer(p.egfrSpanDays);
        json.Name("rapidDecline");
        json.Bool((p.flags & tovalix::kRapidDecline) != 0);
        json.Name("visitFlags");
        json.Open('[');
        for (unsigned bit = 0; bit < 8; ++bit) {
            const auto flag = static_cast<std::uint8_t>(1u << bit);
            if ((p.flags & flag) != 0 && flag != tovalix::kRapidDecline) {
                json.Comma();
                json.String(tovalix::CourseFlagsText(flag));
            }
        }
        json.Close(']');
        json.Close('}');
        json.Close('}');
    }

    char32_t separator = U'.';
    std::string visits = "[";
    std::string patient;

private:
    static std::vector<std::size_t> AllColumns() {
        std::vector<std::size_t> all(table::kAddedColumns.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return all;
    }
};

// The rules' reply, in the form of WebEntry.cpp's: fields separated by U+001F, each a name and a
// text separated by U+001E.
std::string rules;

void AddRule(std::string_view name, std::string_view text) {
    if (!rules.empty())
        rules += '\x1f';
    rules.append(name).append("\x1e").append(text);
}

// A percentage threshold, which is whole: "30".
constexpr bool IsWhole(double value) { return value == static_cast<double>(static_cast<long long>(value)); }
static_assert(IsWhole(tovalix::kPromptReferralFallPercent) && IsWhole(tovalix::kBeyondVariabilityPercent) &&
                  IsWhole(tovalix::kCertainDropPercent) && IsWhole(tovalix::kDecline30Percent) &&
                  IsWhole(tovalix::kDecline40Percent),
              "the page names the percentage thresholds in whole numbers");
std::string Whole(double value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

extern "C" {

// Adds a visit of the patient: its texts as the page has them.
EMSCRIPTEN_KEEPALIVE void tovalix_course_add(const char* date, const char* age, const char* sex,
                                             const char* height, const char* weight, const char* cr,
                                             const char* cysc) {
    visits.push_back({std::string(kPatientId), date, age, sex, height, weight, cr, cysc});
}

// Runs the visits added since the last run as one patient's table of visits and forgets them.
// The reply, JSON, stays until the next run or the release:
//   {"code": the run's exit code, "diagnostics": what it wrote to standard error,
//    "visits": one entry per visit in the order added (CourseObserver::Row),
//    "patient": the course (CourseObserver::Patient), null without a dated visit}
EMSCRIPTEN_KEEPALIVE const char* tovalix_course_run(const char* separatorSetting) {
    csv::StringSink table;
    {
        csv::CsvWriter writer(table, csv::TextEncoding::Utf8, csv::LineEnd::Lf);
        for (const std::size_t input : kVisitColumns)
            writer.Cell(table::kInputColumns[input].key);
        writer.EndRow();
        for (const auto& visit : visits) {
            for (const std::string& cell : visit)
                writer.Cell(cell);
            writer.EndRow();
        }
        writer.Flush();
    }
    visits.clear();

    CourseObserver observer;
    batch::BatchSettings settings;
    settings.decimalSeparator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    observer.separator = settings.decimalSeparator;
    settings.inputName = "経過";
    settings.inputEncoding = batch::InputEncodingChoice::Utf8;
    settings.outputEncoding = batch::OutputEncodingChoice::Utf8;
    settings.lineEnd = batch::LineEndChoice::Lf;
    settings.useWorkerThread = false;
    settings.observer = &observer;
    csv::StringSink output, summary, diagnostics;
    settings.courseSummary = &summary;
    csv::MemorySource input{std::string_view(table.text)};
    const int code = batch::RunBatch(input, output, diagnostics, settings);

    reply.clear();
    Json json(reply);
    json.Open('{');
    json.Name("code");
    json.Integer(code);
    json.Name("diagnostics");
    json.String(diagnostics.text);
    json.Name("visits");
    observer.visits += ']';
    reply += observer.visits;
    json.Name("patient");
    if (observer.patient.empty())
        json.Null();
    else
        reply += observer.patient;
    json.Close('}');
    return reply.c_str();
}

EMSCRIPTEN_KEEPALIVE void tovalix_course_release() {
    std::vector<std::array<std::string, kVisitColumns.size()>>().swap(visits);
    std::string().swap(reply);
}

// The course's thresholds and flag texts (Course.h), for the page's texts that name them:
//   windowDays, promptFall, beyondVariability, certainDrop, decline30, decline40  days and whole %
//   confirmDays                    the days after which a decline is confirmed
//   slopeVisits, slopeSpanDays     the slope's minimum visits and days
//   rapidSpanDays                  the days the visits must span for a rapid decline
//   referral                       the Referral text of a fall within 3 months
//   rapidSlope                     the magnitude of the rapid decline's slope, one decimal with the
//                                  decimal separator of `separatorSetting`: "5.0"
//   flag:N                         the text of the flag of bit N (CourseFlagsText)
EMSCRIPTEN_KEEPALIVE const char* tovalix_course_rules(const char* separatorSetting) {
    using namespace tovalix;
    rules.clear();
    AddRule("windowDays", std::to_string(kWithin3MonthsDays));
    AddRule("promptFall", Whole(kPromptReferralFallPercent));
    AddRule("beyondVariability", Whole(kBeyondVariabilityPercent));
    AddRule("certainDrop", Whole(kCertainDropPercent));
    AddRule("decline30", Whole(kDecline30Percent));
    AddRule("decline40", Whole(kDecline40Percent));
    AddRule("confirmDays", std::to_string(kConfirmationDays));
    AddRule("slopeVisits", std::to_string(kSlopeVisits));
    AddRule("slopeSpanDays", std::to_string(kSlopeSpanDays));
    AddRule("rapidSpanDays", std::to_string(kRapidSpanDays));
    AddRule("referral", kCourseReferralText);
    const Utf8Char separator(DecimalSeparatorFromSetting(separatorSetting));
    AddRule("rapidSlope", FormatFixedText(-kRapidSlope, 1, separator).View());
    for (unsigned bit = 0; bit < 8; ++bit)
        if (const std::string text = CourseFlagsText(static_cast<std::uint8_t>(1u << bit)); !text.empty())
            AddRule("flag:" + std::to_string(bit), text);
    return rules.c_str();
}

}  // extern "C"
