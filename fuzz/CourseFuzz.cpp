// Fuzz target: the visit date reader and patients' courses.
//
// Input: lines separated by "\n", one visit each: its date text, then optionally a tab and its
// eGFRcreat (a decimal with "."; unreadable, empty or not finite: a visit without one), then
// optionally a tab and the patient's id (empty: the patient of the empty id). Every date the
// reader accepts reads back from its own text, and the same with full-width characters and
// blanks at the ends; the visits it reads make each patient's course, which is checked against
// plain readings of the rules (every earlier visit of the window for the fall within 3 months,
// the run of visits for a confirmed decline, the visits before for the referral) and against the
// same visits given in their course's order.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "Course.h"
#include "Guideline.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace tovalix;
using namespace tovalix::fuzz;

namespace {

// The checks below are quadratic in a patient's visits: a few hundred per input at most.
constexpr std::size_t kMaxVisits = 256;

std::string Full(std::string_view text) {
    // Printable ASCII as its full-width form (U+FF01..U+FF5E), the space as U+3000.
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        char32_t ch = u;
        if (u >= 0x21 && u <= 0x7E)
            ch = u + 0xFEE0;
        else if (u == ' ')
            ch = 0x3000;
        if (ch == u) {
            out += c;  // other bytes as they are
        } else {
            out += static_cast<char>(0xE0 | (ch >> 12));
            out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

void CheckDate(std::string_view text, std::optional<std::int32_t> day) {
    const std::string shown = "date \"" + Printable(text) + "\"";
    if (!day)
        return;
    FUZZ_CHECK(*day >= DayNumber(1, 1, 1) && *day <= DayNumber(9999, 12, 31), shown);
    const std::string iso = DateText(*day);
    FUZZ_CHECK(ReadVisitDate(iso) == day, shown + " read back from " + iso);
    FUZZ_CHECK(DayNumber(std::stoi(iso.substr(0, 4)), static_cast<unsigned>(std::stoi(iso.substr(5, 2))),
                         static_cast<unsigned>(std::stoi(iso.substr(8, 2)))) == *day,
               shown + " as " + iso);
    FUZZ_CHECK(ReadVisitDate(" \t" + std::string(text) + "\r\n ") == day, shown + " with blanks");
    FUZZ_CHECK(ReadVisitDate("\xE3\x80\x80" + Full(text) + "\xE3\x80\x80") == day, shown + " in full width");
}

struct Line {
    std::string_view date, egfr, id;
};

Line Fields(std::string_view line) {
    Line out;
    const std::size_t tab = line.find('\t');
    out.date = line.substr(0, tab);
    if (tab == std::string_view::npos)
        return out;
    line.remove_prefix(tab + 1);
    const std::size_t second = line.find('\t');
    out.egfr = line.substr(0, second);
    if (second != std::string_view::npos)
        out.id = line.substr(second + 1);
    return out;
}

std::string Describe(const std::vector<Visit>& visits, std::size_t row) {
    const Visit& v = visits[row];
    return "row " + std::to_string(row) + " (patient " + std::to_string(v.patient) + ", day " +
           std::to_string(v.day) + (v.hasEgfr ? ", eGFR " + std::to_string(v.egfr) : ", no eGFR") + ")";
}

bool SameCourse(const VisitCourse& a, const VisitCourse& b) {
    return std::memcmp(&a.change, &b.change, sizeof a.change) == 0 && a.days == b.days &&
           a.hasChange == b.hasChange && a.flags == b.flags && a.notes == b.notes &&
           a.promptReferral == b.promptReferral;
}

double ChangeFrom(double to, double from) { return (to - from) / from * 100.0; }

// One patient's rows in course order (by day, one day's in table order) against the rules.
void CheckPatient(const std::vector<Visit>& visits, const std::vector<std::size_t>& rows,
                  const std::vector<VisitCourse>& courses, const PatientCourse& p) {
    FUZZ_CHECK(p.visits == rows.size(), "visits of patient " + std::to_string(visits[rows[0]].patient));
    std::optional<std::size_t> baseline;
    bool referred = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Visit& v = visits[rows[i]];
        const VisitCourse& c = courses[rows[i]];
        const std::string at = Describe(visits, rows[i]);
        FUZZ_CHECK(c.days == v.day - visits[rows[0]].day, at + ": days");
        const bool sameDay = (i > 0 && visits[rows[i - 1]].day == v.day) ||
                             (i + 1 < rows.size() && visits[rows[i + 1]].day == v.day);
        FUZZ_CHECK(((c.notes & kSameDay) != 0) == sameDay, at + ": same day note");
        if (v.hasEgfr && !baseline)
            baseline = rows[i];
        // The fall within 3 months from any earlier visit of the window; a fall within a hair of
        // the threshold is left alone, where rounding may order two visits either way.
        bool clearFall = false, nearFall = false;
        for (std::size_t j = 0; j < i && v.hasEgfr; ++j) {
            const Visit& u = visits[rows[j]];
            if (!u.hasEgfr || u.egfr <= 0 || v.day - u.day > kWithin3MonthsDays)
                continue;
            const double change = ChangeFrom(v.egfr, u.egfr);
            clearFall = clearFall || change <= -kPromptReferralFallPercent - 1e-9;
            nearFall = nearFall || change <= -kPromptReferralFallPercent + 1e-9;
        }
        const bool fell = (c.flags & kFallWithin3Months) != 0;
        FUZZ_CHECK(!clearFall || fell, at + ": a fall within 3 months not flagged");
        FUZZ_CHECK(!fell || nearFall, at + ": flagged without a fall within 3 months");
        referred = referred || fell;
        FUZZ_CHECK(c.promptReferral == referred, at + ": prompt referral");
        FUZZ_CHECK(v.hasEgfr || c.flags == 0, at + ": flags without an eGFR");
        FUZZ_CHECK(c.hasChange == (v.hasEgfr && visits[*baseline].egfr > 0), at + ": change");
        // A confirmed decline: every visit with an eGFR from the run's first on is that far down,
        // the first at least 28 days before.
        for (const auto& [percent, flag] : {std::pair{kDecline30Percent, kDecline30Confirmed},
                                            std::pair{kDecline40Percent, kDecline40Confirmed}}) {
            bool confirmed = false;
            if (c.hasChange && c.change <= -percent) {
                std::int32_t first = v.day;
                for (std::size_t j = i; j-- > 0;) {
                    const Visit& u = visits[rows[j]];
                    if (!u.hasEgfr)
                        continue;
                    if (ChangeFrom(u.egfr, visits[*baseline].egfr) > -percent)
                        break;
                    first = u.day;
                }
                confirmed = v.day - first >= kConfirmationDays;
            }
            FUZZ_CHECK(((c.flags & flag) != 0) == confirmed, at + ": confirmed decline of " + std::to_string(percent));
        }
    }
    if (p.slope) {
        FUZZ_CHECK(std::isfinite(*p.slope) && !p.slopeFault, "a slope that is no number");
    }
    if (p.flags & kRapidDecline) {
        FUZZ_CHECK(p.slope && *p.slope < kRapidSlope, "a rapid decline without its slope");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = AsText(data, size);
    std::vector<Visit> visits;
    PatientNumbers numbers;
    while (!bytes.empty() && visits.size() < kMaxVisits) {
        const std::size_t end = bytes.find('\n');
        const Line line = Fields(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);

        const std::optional<std::int32_t> day = ReadVisitDate(line.date);
        CheckDate(line.date, day);
        Visit visit;
        visit.dated = day.has_value();
        visit.day = day.value_or(0);
        const ReadResult<double> egfr = ReadDecimal(line.egfr, U'.');
        if (egfr.ok && std::isfinite(egfr.value)) {
            visit.hasEgfr = true;
            visit.egfr = std::fabs(egfr.value);
            visit.gCategory = static_cast<std::uint8_t>(Calc_GCategory(visit.egfr));
        }
        if (visit.dated)
            visit.patient = numbers.NumberOf(line.id, PatientNumbers::Hash(line.id));
        visits.push_back(visit);
    }
    for (std::uint32_t patient = 0; patient < numbers.Count(); ++patient) {
        const std::string_view id = numbers.Id(patient);
        FUZZ_CHECK(numbers.NumberOf(id, PatientNumbers::Hash(id)) == patient, "the id of patient " + std::to_string(patient));
    }

    std::vector<VisitCourse> courses;
    const std::vector<PatientCourse> patients = CalculateCourses(visits, numbers.Count(), courses);
    FUZZ_CHECK(courses.size() == visits.size() && patients.size() == numbers.Count(), "one course per row");

    // Each patient's rows in course order.
    std::vector<std::vector<std::size_t>> rows(numbers.Count());
    for (std::size_t row = 0; row < visits.size(); ++row)
        if (visits[row].dated)
            rows[visits[row].patient].push_back(row);
    for (std::vector<std::size_t>& own : rows)
        std::stable_sort(own.begin(), own.end(), [&](std::size_t a, std::size_t b) { return visits[a].day < visits[b].day; });
    for (std::uint32_t patient = 0; patient < numbers.Count(); ++patient)
        CheckPatient(visits, rows[patient], courses, patients[patient]);
    for (std::size_t row = 0; row < visits.size(); ++row) {
        if (visits[row].dated)
            continue;
        const VisitCourse& c = courses[row];
        FUZZ_CHECK(c.days == VisitCourse::kNoDays && !c.hasChange && c.flags == 0 && !c.promptReferral,
                   Describe(visits, row) + ": an undated visit with a course");
    }

    // The same visits given in course order, patient after patient, give every row the same
    // course and every patient the same summary.
    std::vector<Visit> sorted;
    std::vector<std::size_t> origin;
    for (const std::vector<std::size_t>& own : rows)
        for (const std::size_t row : own) {
            sorted.push_back(visits[row]);
            origin.push_back(row);
        }
    std::vector<VisitCourse> sortedCourses;
    const std::vector<PatientCourse> again = CalculateCourses(sorted, numbers.Count(), sortedCourses);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        FUZZ_CHECK(SameCourse(sortedCourses[i], courses[origin[i]]), Describe(visits, origin[i]) + ": another order");
    for (std::uint32_t patient = 0; patient < numbers.Count(); ++patient) {
        const PatientCourse& a = patients[patient];
        const PatientCourse& b = again[patient];
        const bool sameSlope = a.slope.has_value() == b.slope.has_value() &&
                               (!a.slope || std::memcmp(&*a.slope, &*b.slope, sizeof(double)) == 0);
        FUZZ_CHECK(sameSlope && a.flags == b.flags && a.visits == b.visits && a.firstDay == b.firstDay &&
                       a.lastDay == b.lastDay && a.slopeFault == b.slopeFault,
                   "patient " + std::to_string(patient) + ": another order");
    }
    return 0;
}
