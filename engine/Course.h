// A patient's course over time: a table with a patient identifier and a date is a table of
// visits, and each visit is set against the patient's earlier ones.
//
// What the course adds:
//   CourseDays     days since the patient's first dated visit
//   CourseChange   % change of eGFRcreat (eGFR3, the Japanese equation) from the first visit
//                  that has one, one decimal, with its sign
//   CourseFlags    in this order, joined by "; " (the rules and their sources: the constants
//                  below):
//     3か月以内に30%以上低下   a fall of 30 % or more from a visit at most 92 days before
//     前回から20%超の変化      a change of more than 20 % since the previous visit
//     確実な低下               a fall in G category together with a fall of 25 % or more from the
//                              first visit
//     30%低下（確認済み）      a decline of 30 % (40 %) from the first visit, confirmed: this
//     40%低下（確認済み）      visit is that far down, and so is every visit since the first that
//                              reached it, at least 28 days before this one
//   Referral       from the first visit with a fall within 3 months on, on every later visit of
//                  the patient too: 紹介（3か月以内に30%以上低下）, whatever the grid says
//                  (VisitCourse::promptReferral; the row function writes it)
//   slope          ordinary least squares of eGFRcreat against time in years (365.25 days), only
//                  with 3 visits or more over 90 days or more, in the engine's extended
//                  arithmetic (Arithmetic.h), so that every platform gives the same bits
//   急速な低下     a slope below -5.0 ml/min/1.73 m² a year (exactly -5.0 is not) from visits over
//                  365 days or more
// Percentages are compared unrounded. Visits of one day keep their order in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix {

// A date as a day number (days since 1970-01-01), read as Japanese spreadsheets write dates:
// 2024/5/1, 2024-05-01, 2024/05/01, 2024.5.1, 2024年5月1日, R6.5.1, 令和6年5月1日 (元年 too),
// H31.4.30, 平成31年4月30日; full-width digits and blanks at the ends allowed. Nothing for anything
// else, or a day that does not exist (2023/2/29, R1.4.30).
std::optional<std::int32_t> ReadVisitDate(std::string_view text);
// The day number of a calendar date, and back as "2024-05-01".
std::int32_t DayNumber(int year, unsigned month, unsigned day);
std::string DateText(std::int32_t dayNumber);
// Today's day number, from the system clock (UTC).
std::int32_t Today();

// The course's rules. Each threshold is compared as the comments say; the flags' texts
// (CourseFlagsText) and every text that repeats a threshold (--help, the page) are made from
// these.
//
// "Within 3 months" as days: the longest three calendar months (July to September, 31 + 31 + 30).
// The rule: the referral criteria of the Japanese Society of Nephrology, drawn up with the Japan
// Medical Association (2018; CKD診療ガイド2024 表1-7, footnote): 「上記以外に、3ヶ月以内に30%以上
// の腎機能の悪化を認める場合は速やかに紹介」. A fall of kPromptReferralFallPercent or more from a
// visit at most kWithin3MonthsDays before (the highest eGFRcreat of those days).
inline constexpr std::int32_t kWithin3MonthsDays = 92;
inline constexpr double kPromptReferralFallPercent = 30.0;
// A change of more than this since the previous visit, either way, is beyond the expected
// variability of the test: KDIGO 2024 Clinical Practice Guideline for the Evaluation and
// Management of CKD, Kidney Int 2024;105(4S):S117–S314, doi 10.1016/j.kint.2023.10.018,
// practice point 2.1.3.
inline constexpr double kBeyondVariabilityPercent = 20.0;
// A "certain drop": a fall in G category together with a fall of this much or more from the
// first visit. KDIGO 2012 Clinical Practice Guideline for the Evaluation and Management of CKD,
// Kidney Int Suppl 2013;3(1):1–150, doi 10.1038/kisup.2012.73, recommendation 2.1.3.
inline constexpr double kCertainDropPercent = 25.0;
// Declines from the first visit that trials take as end points of kidney function (the Japanese
// clinical-evaluation guideline for CKD drugs, Clin Exp Nephrol 2018, doi
// 10.1007/s10157-018-1615-x): 30 % and 40 %, each flagged once confirmed.
inline constexpr double kDecline30Percent = 30.0;
inline constexpr double kDecline40Percent = 40.0;
// A decline is confirmed by a visit at least this many days after the first visit that reached
// it, every visit between them still at or below it: the trials' "sustained" decline, confirmed by
// a second measurement at least 28 days later (DAPA-CKD: Heerspink HJL et al., Dapagliflozin in
// patients with chronic kidney disease, N Engl J Med 2020;383:1436–1446, doi
// 10.1056/NEJMoa2024816). A visit above the decline ends the run; the next one that reaches it
// starts a new one.
inline constexpr std::int32_t kConfirmationDays = 28;
// The slope needs this many visits with an eGFRcreat over at least this many days: NICE NG203
// (2021), which judges progression on at least 3 eGFRs over at least 90 days.
inline constexpr std::uint32_t kSlopeVisits = 3;
inline constexpr std::int32_t kSlopeSpanDays = 90;
// Time in years of this many days (the mean calendar year of the Julian calendar, which slope
// analyses of trials use).
inline constexpr double kDaysPerYear = 365.25;
// "Rapid progression": a sustained decline of more than 5 ml/min/1.73 m² a year, KDIGO 2012,
// recommendation 2.1.3. A slope below kRapidSlope (ml/min/1.73 m² a year); exactly -5.0 is not.
// "Sustained ... a year" is read as a slope from visits (with an eGFRcreat) at least
// kRapidSpanDays apart: a shorter course still has its slope, but no rapid decline is judged.
// (KDIGO does not say over how long; a year is Tovalix's reading.)
inline constexpr double kRapidSlope = -5.0;
inline constexpr std::int32_t kRapidSpanDays = 365;
// The referral criteria's footnote (kWithin3MonthsDays above) in the Referral cell: a fall of
// 30 % or more within 3 months is a prompt referral whatever the grid of G and A says, from the
// visit that shows it on. It needs dated visits: a row on its own keeps the grid's answer.
inline constexpr std::string_view kCourseReferralText = "紹介（3か月以内に30%以上低下）";

// The columns of --course-summary: one row per patient.
inline constexpr std::string_view kCourseSummaryColumns[] = {
    "id", "visits", "first_date", "last_date", "span_days", "eGFR3_first", "eGFR3_last",
    "change", "slope", "GCategory_first", "GCategory_last", "flags",
};

// The flags, as bits in the order above.
enum CourseFlag : std::uint8_t {
    kFallWithin3Months = 1 << 0,
    kChangeSincePrevious = 1 << 1,
    kCertainDrop = 1 << 2,
    kDecline30Confirmed = 1 << 3,
    kDecline40Confirmed = 1 << 4,
    kRapidDecline = 1 << 5,  // the summary's
};
// A change in % as CourseChange and the summary write it: one decimal with its sign, "+12.5",
// "-30.0", and "0.0" for a change that rounds to zero.
std::string ChangeText(double change, char32_t decimalSeparator);

// "3か月以内に30%以上低下; 確実な低下" for the bits set.
std::string CourseFlagsText(std::uint8_t flags);

// Notes on a row of a course table, as bits.
enum CourseNote : std::uint8_t {
    kNoId = 1 << 0,
    kNoDate = 1 << 1,
    kUnreadableDate = 1 << 2,
    kDateOutOfRange = 1 << 3,  // before 1900 or after today plus a year
    kSameDay = 1 << 4,
};

// One row as the course reads it.
struct Visit {  // (its members in an order that packs it into 24 bytes)
    std::uint32_t patient = 0;        // the patient's number, in order of first appearance
    std::int32_t day = 0;
    double egfr = 0;                  // eGFRcreat (a finite double), when `hasEgfr`
    bool dated = false;               // has a patient and a readable date: it is in the course
    bool hasEgfr = false;
    std::uint8_t gCategory = 0;       // of eGFRcreat (GfrCategory)
    std::uint8_t notes = 0;           // CourseNote bits on its id and date
};

// What the course adds to one row.
struct VisitCourse {  // (16 bytes)
    static constexpr std::int32_t kNoDays = INT32_MIN;
    double change = 0;            // CourseChange, when `hasChange`
    std::int32_t days = kNoDays;  // CourseDays, or none
    bool hasChange = false;
    std::uint8_t flags = 0;
    std::uint8_t notes = 0;  // CourseNote bits
    bool promptReferral = false;  // Referral is kCourseReferralText: this visit or an earlier one
                                  // fell within 3 months
};

// One patient's line of the summary.
struct PatientCourse {
    std::uint32_t visits = 0;  // dated visits
    std::int32_t firstDay = 0, lastDay = 0;
    bool hasEgfr = false;      // the fields below are set
    double firstEgfr = 0, lastEgfr = 0;
    std::uint8_t firstG = 0, lastG = 0;
    double change = 0;
    std::optional<double> slope;
    bool slopeFault = false;   // the slope would lie beyond the double range: none is given
    std::int32_t egfrSpanDays = 0;  // from the first to the last visit with an eGFRcreat: the
                                    // span the slope and the rapid decline are judged over
    std::uint8_t flags = 0;  // every visit's, and kRapidDecline
};

// Sets every visit against the patient's others. `visits` holds the rows in table order;
// `patients` is how many patients there are. Fills `courses` (one per row, its visit's notes
// included) and returns one PatientCourse per patient.
std::vector<PatientCourse> CalculateCourses(const std::vector<Visit>& visits, std::uint32_t patients,
                                            std::vector<VisitCourse>& courses);
// Its pieces, for a caller that calculates the patients on several threads: every row's course
// before its patient's is calculated (its visit's notes alone), each patient's dated visits in
// table order, and one patient's course.
// The visits in table order, a block after another (as the batches bring them).
using VisitBlocks = std::vector<std::vector<Visit>>;
std::vector<VisitCourse> NotesOnly(const VisitBlocks& visits);

// A dated visit as its patient's course reads it, with the row its course goes to.
struct DatedVisit {
    std::uint32_t row = 0;
    std::int32_t day = 0;
    double egfr = 0;
    bool hasEgfr = false;
    std::uint8_t gCategory = 0;
};
inline DatedVisit DatedVisitOf(const Visit& visit, std::uint32_t row) {
    return {row, visit.day, visit.egfr, visit.hasEgfr, visit.gCategory};
}

class VisitsByPatient {
public:
    VisitsByPatient(const VisitBlocks& visits, std::uint32_t patients);
    std::span<DatedVisit> Of(std::uint32_t patient) {
        return {visits_.data() + start_[patient], start_[patient + 1] - start_[patient]};
    }

private:
    std::vector<std::uint32_t> start_;  // patient p's visits: visits_[start_[p]] on
    std::vector<DatedVisit> visits_;
};

// One patient's course from its dated visits in table order (sorted by day here); each visit's
// course in `courses` (at its row) starts as its notes alone.
PatientCourse CalculatePatientCourse(std::span<DatedVisit> visits, std::vector<VisitCourse>& courses);

// Numbers the patients of a table of visits by their ids, in order of first appearance. An id is
// looked up with its hash (Hash), which the ring's threads work out beforehand.
class PatientNumbers {
public:
    static std::size_t Hash(std::string_view id) { return std::hash<std::string_view>{}(id); }
    // The patient with `id`: its number, a new one if the id was not met before.
    std::uint32_t NumberOf(std::string_view id, std::size_t hash);
    // Asks for the place where NumberOf will look for `hash` to be brought into the cache: a
    // table of visits in random order looks each patient up at random.
    void Prefetch(std::size_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#else
        (void)hash;
#endif
    }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(idEnds_.size()); }
    std::string_view Id(std::uint32_t number) const {
        const std::size_t begin = number == 0 ? 0 : idEnds_[number - 1];
        return std::string_view(ids_).substr(begin, idEnds_[number] - begin);
    }

private:
    // An id of up to kShortId bytes is kept in its slot too, so that most lookups read nothing
    // else.
    static constexpr std::size_t kShortId = 16;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t numberPlusOne = 0;  // 0: empty
        std::uint32_t size = 0;
        char shortId[kShortId] = {};
        bool Holds(std::string_view id) const {
            return size <= kShortId && std::string_view(shortId, size) == id;
        }
    };
    std::vector<Slot> slots_;  // open addressing; a power of two, at most half full
    std::string ids_;          // every id, one after the other
    std::vector<std::size_t> idEnds_;
};

// Notes of a table of visits (a patient's course).
inline constexpr std::string_view kCourseNoIdNote = "患者IDが空のため経過に含めません";
inline constexpr std::string_view kCourseNoDateNote = "日付が空のため経過に含めません";
inline constexpr std::string_view kCourseUnreadableDateNote =
    "日付を読めないため経過に含めません（2024/5/1、2024-05-01、R6.5.1、令和6年5月1日 などの形で入力してください）";
inline constexpr std::string_view kCourseDateOutOfRangeNote = "日付が1900年より前か、今日から1年より後です";
inline constexpr std::string_view kCourseSameDayNote = "同じ患者の同じ日の検査がほかにもあります（どれも経過に含めます）";

// The texts of a row's notes, joined by "; ".
std::string CourseNotesText(std::uint8_t notes);

}  // namespace tovalix
