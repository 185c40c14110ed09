// Visit dates, and each visit set against the patient's others.
#include "Course.h"

#include "Arithmetic.h"
#include "FloatFault.h"
#include "Guideline.h"
#include "NumberText.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>
#include <numeric>

namespace tovalix {

namespace {

constexpr std::array<std::string_view, 6> kFlagTexts = {
    "3か月以内に30%以上低下", "前回から20%超の変化", "確実な低下",
    "30%低下（確認済み）",     "40%低下（確認済み）", "急速な低下",
};

// The slope's time unit as an extended constant (365.25 is exact in binary).
TOVALIX_CONSTEXPR_ARITHMETIC const arith::Extended kExtendedDaysPerYear = arith::FromDouble(kDaysPerYear);
static_assert(kDaysPerYear * 4 == 1461, "the constant above is the exact 365.25");

// The text with full-width digits and signs made ASCII and the ideographic space a space.
std::string FoldDate(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Decoded decoded = DecodeUtf8(text.substr(i));
        if (decoded.length == 0)
            return {};
        char32_t ch = decoded.ch;
        if (ch >= 0xFF01 && ch <= 0xFF5E)
            ch -= 0xFEE0;
        else if (ch == 0x3000)
            ch = U' ';
        if (ch < 0x80)
            out += static_cast<char>(ch);
        else
            out.append(text.substr(i, decoded.length));
        i += decoded.length;
    }
    const std::size_t begin = out.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return out.substr(begin, out.find_last_not_of(" \t\r\n") - begin + 1);
}

// Reads 1 to `maxDigits` digits at `at`; nothing when there are none or more.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t maxDigits) {
    const std::size_t start = at;
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < maxDigits + 1) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == start || at - start > maxDigits)
        return std::nullopt;
    return value;
}

bool Take(std::string_view text, std::size_t& at, std::string_view word) {
    if (text.substr(at, word.size()) != word)
        return false;
    at += word.size();
    return true;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool ValidDate(int year, int month, int day) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const int last = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && LeapYear(year) ? 1 : 0);
    return day <= last;
}

// The Japanese eras a visit date may be written in: letter, name, first year, first and last day.
struct Era {
    char letter;
    std::string_view name;
    int firstYear;
    std::int32_t (*first)();
    std::int32_t (*last)();
};
const std::array<Era, 3> kEras = {{
    {'R', "令和", 2019, [] { return DayNumber(2019, 5, 1); }, [] { return INT32_MAX; }},
    {'H', "平成", 1989, [] { return DayNumber(1989, 1, 8); }, [] { return DayNumber(2019, 4, 30); }},
    {'S', "昭和", 1926, [] { return DayNumber(1926, 12, 25); }, [] { return DayNumber(1989, 1, 7); }},
}};

// The month and day after the year, to the end of the text: "5/1" with the year's separator,
// or "5月1日" after "年".
struct MonthDay {
    int month;
    int day;
};
std::optional<MonthDay> ReadMonthDay(std::string_view text, std::size_t at, std::string_view separator,
                                     std::string_view monthMark, std::string_view dayMark) {
    const auto month = Digits(text, at, 2);
    if (!month || !Take(text, at, monthMark.empty() ? separator : monthMark))
        return std::nullopt;
    const auto day = Digits(text, at, 2);
    if (!day || !Take(text, at, dayMark) || at != text.size())
        return std::nullopt;
    return MonthDay{*month, *day};
}

// "5/1" after a year and one of "/", "-" and ".", the same separator twice.
std::optional<MonthDay> ReadSeparatedMonthDay(std::string_view text, std::size_t at) {
    if (at >= text.size() || (text[at] != '/' && text[at] != '-' && text[at] != '.'))
        return std::nullopt;
    return ReadMonthDay(text, at + 1, text.substr(at, 1), "", "");
}

std::optional<std::int32_t> DayOf(int year, int month, int day) {
    if (!ValidDate(year, month, day))
        return std::nullopt;
    return DayNumber(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::optional<std::int32_t> EraDay(const Era& era, int eraYear, int month, int day) {
    if (eraYear < 1)
        return std::nullopt;
    const std::optional<std::int32_t> date = DayOf(era.firstYear + eraYear - 1, month, day);
    if (!date || *date < era.first() || *date > era.last())
        return std::nullopt;
    return date;
}

// The least-squares sums of the slope, x in years from the first visit with an eGFRcreat, in the
// engine's extended arithmetic. They cannot fault: every eGFR is a finite double, x is at most
// 2^32 days over 365.25 (about 10^7 years) and there are fewer than 2^32 visits, so no term and no
// sum comes near the extended range (below 10^340 against 10^4932); they are added unchecked.
// Only the slope itself, rounded to a double, can overflow, and that is checked.
class SlopeSums {
public:
    void Add(std::int32_t daysFromFirst, double egfr) {
        using arith::AddInRange;
        using arith::MulInRange;
        const arith::Extended x = arith::DivInRange(arith::FromInt32(daysFromFirst), kExtendedDaysPerYear);
        const arith::Extended y = arith::FromDouble(egfr);
        ++n_;
        sx_ = AddInRange(sx_, x);
        sy_ = AddInRange(sy_, y);
        sxx_ = AddInRange(sxx_, MulInRange(x, x));
        sxy_ = AddInRange(sxy_, MulInRange(x, y));
    }
    std::uint32_t Count() const { return n_; }
    // (n Σxy − Σx Σy) / (n Σxx − (Σx)²), nothing where the spread of x is not above zero. Throws
    // EFloatFault when the slope lies beyond the double range.
    std::optional<double> Slope() const {
        using arith::MulInRange;
        using arith::SubInRange;
        const arith::Extended n = arith::FromUint64(n_);
        const arith::Extended spread = SubInRange(MulInRange(n, sxx_), MulInRange(sx_, sx_));
        if (!arith::Less(arith::FromInt32(0), spread))
            return std::nullopt;
        return arith::Store(arith::DivInRange(SubInRange(MulInRange(n, sxy_), MulInRange(sx_, sy_)), spread));
    }

private:
    std::uint32_t n_ = 0;
    arith::Extended sx_ = arith::FromInt32(0), sy_ = sx_, sxx_ = sx_, sxy_ = sx_;
};

}  // namespace

std::int32_t DayNumber(int year, unsigned month, unsigned day) {
    // Days from 1970-01-01 in the proleptic Gregorian calendar.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int>(dayOfEra) - 719468;
}

std::string DateText(std::int32_t dayNumber) {
    const int z = dayNumber + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(z - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", year, month, day);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::int32_t Today() {
    constexpr long long kSecondsPerDay = 86400;
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    return static_cast<std::int32_t>(seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0));
}

std::optional<std::int32_t> ReadVisitDate(std::string_view cell) {
    // Most cells are ASCII with nothing to trim ("2024/5/1"): those are read as they stand.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const bool asTheyStand = !cell.empty() && !blank(cell.front()) && !blank(cell.back()) &&
                             std::all_of(cell.begin(), cell.end(), [](char c) { return (c & 0x80) == 0; });
    std::string folded;
    if (!asTheyStand)
        folded = FoldDate(cell);
    const std::string_view text = asTheyStand ? cell : std::string_view(folded);
    if (text.empty())
        return std::nullopt;
    std::size_t at = 0;
    // An era: "R6.5.1" or "令和6年5月1日".
    for (const Era& era : kEras) {
        at = 0;
        const char letter = text[0];
        if (letter == era.letter || letter == era.letter - 'A' + 'a') {
            at = 1;
            const auto year = Digits(text, at, 2);
            const auto date = year ? ReadSeparatedMonthDay(text, at) : std::nullopt;
            return date ? EraDay(era, *year, date->month, date->day) : std::nullopt;
        }
        if (Take(text, at, era.name)) {
            const std::optional<int> year = Take(text, at, "元") ? std::optional<int>(1) : Digits(text, at, 2);
            if (!year || !Take(text, at, "年"))
                return std::nullopt;
            const auto date = ReadMonthDay(text, at, "", "月", "日");
            return date ? EraDay(era, *year, date->month, date->day) : std::nullopt;
        }
    }
    // "2024/5/1", "2024-05-01", "2024.5.1" or "2024年5月1日".
    at = 0;
    const auto year = Digits(text, at, 4);
    if (!year || at != 4)
        return std::nullopt;
    const auto date = Take(text, at, "年") ? ReadMonthDay(text, at, "", "月", "日") : ReadSeparatedMonthDay(text, at);
    return date ? DayOf(*year, date->month, date->day) : std::nullopt;
}

std::string ChangeText(double change, char32_t decimalSeparator) {
    const ResultText text = FormatFixedText(change, 1, Utf8Char(decimalSeparator));
    const std::string_view shown = text.View();
    if (change <= 0 || shown.find_first_of("123456789") == std::string_view::npos)
        return std::string(shown);  // a minus sign, or none for zero
    std::string signed_(shown.size() + 1, '+');
    std::copy(shown.begin(), shown.end(), signed_.begin() + 1);
    return signed_;
}

std::string CourseFlagsText(std::uint8_t flags) {
    std::string text;
    for (std::size_t bit = 0; bit < kFlagTexts.size(); ++bit) {
        if ((flags & (1u << bit)) == 0)
            continue;
        if (!text.empty())
            text += "; ";
        text += kFlagTexts[bit];
    }
    return text;
}

PatientCourse CalculatePatientCourse(std::span<DatedVisit> visits, std::vector<VisitCourse>& courses) {
    const auto begin = visits.begin();
    const auto end = visits.end();
    const auto earlier = [](const DatedVisit& a, const DatedVisit& b) { return a.day < b.day; };
    // By day, visits of one day in table order: a patient's few visits by insertion.
    constexpr std::ptrdiff_t kFewVisits = 32;
    if (end - begin <= kFewVisits) {
        for (auto it = begin; it != end; ++it)
            for (auto at = it; at != begin && earlier(*at, *(at - 1)); --at)
                std::iter_swap(at, at - 1);
    } else {
        std::stable_sort(begin, end, earlier);
    }
    PatientCourse p;
    p.visits = static_cast<std::uint32_t>(end - begin);
    if (begin == end)
        return p;
    p.firstDay = begin->day;
    p.lastDay = (end - 1)->day;

    const DatedVisit* baseline = nullptr;
    const DatedVisit* previous = nullptr;
    // The first day of the visits in a row at or below each confirmed decline, the row ending at
    // a visit above it.
    struct DeclineRun {
        double percent;
        CourseFlag flag;
        bool running;
        std::int32_t firstDay;
    };
    std::array<DeclineRun, 2> declines = {{{kDecline30Percent, kDecline30Confirmed, false, 0},
                                           {kDecline40Percent, kDecline40Confirmed, false, 0}}};
    // From the first fall within 3 months on, every visit is a prompt referral.
    bool promptReferral = false;
    // The visits of the last 92 days that no later one outdoes, by falling eGFR, from
    // `windowStart` on: the first has the highest eGFR of the window, from which the fall is
    // largest.
    thread_local std::vector<std::uint32_t> window;  // kept from patient to patient
    window.clear();
    std::size_t windowStart = 0;
    // For the slope: sums over the visits with an eGFR, under the calculations' setting.
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    arith::BeginCalculation();
    SlopeSums sums;
    std::int32_t firstSlopeDay = 0, lastSlopeDay = 0;
    for (auto it = begin; it != end; ++it) {
        const DatedVisit& visit = *it;
        VisitCourse& course = courses[visit.row];
        course.days = visit.day - p.firstDay;
        if ((it != begin && (it - 1)->day == visit.day) || (it + 1 != end && (it + 1)->day == visit.day))
            course.notes |= kSameDay;
        course.promptReferral = promptReferral;
        if (!visit.hasEgfr)
            continue;
        if (baseline == nullptr) {
            baseline = &visit;
            p.hasEgfr = true;
            p.firstEgfr = visit.egfr;
            p.firstG = visit.gCategory;
            firstSlopeDay = visit.day;
        }
        const auto changeFrom = [&](double from) { return (visit.egfr - from) / from * 100.0; };
        if (baseline->egfr > 0) {
            course.hasChange = true;
            course.change = changeFrom(baseline->egfr);
        }
        while (windowStart < window.size() && visit.day - visits[window[windowStart]].day > kWithin3MonthsDays)
            ++windowStart;
        if (windowStart < window.size() && visits[window[windowStart]].egfr > 0 &&
            changeFrom(visits[window[windowStart]].egfr) <= -kPromptReferralFallPercent) {
            course.flags |= kFallWithin3Months;
            course.promptReferral = promptReferral = true;
        }
        if (previous != nullptr && previous->egfr > 0 &&
            std::abs(changeFrom(previous->egfr)) > kBeyondVariabilityPercent)
            course.flags |= kChangeSincePrevious;
        if (course.hasChange && visit.gCategory > baseline->gCategory && course.change <= -kCertainDropPercent)
            course.flags |= kCertainDrop;
        for (DeclineRun& decline : declines) {
            if (!course.hasChange || course.change > -decline.percent) {
                decline.running = false;
            } else if (!decline.running) {
                decline.running = true;
                decline.firstDay = visit.day;
            } else if (visit.day - decline.firstDay >= kConfirmationDays) {
                course.flags |= decline.flag;
            }
        }
        while (windowStart < window.size() && visits[window.back()].egfr <= visit.egfr)
            window.pop_back();
        window.push_back(static_cast<std::uint32_t>(it - begin));

        previous = &visit;
        p.flags |= course.flags;
        p.lastEgfr = visit.egfr;
        p.lastG = visit.gCategory;
        lastSlopeDay = visit.day;
        sums.Add(visit.day - firstSlopeDay, visit.egfr);
    }
    if (p.hasEgfr && p.firstEgfr > 0)
        p.change = (p.lastEgfr - p.firstEgfr) / p.firstEgfr * 100.0;
    p.egfrSpanDays = lastSlopeDay - firstSlopeDay;
    if (sums.Count() >= kSlopeVisits && p.egfrSpanDays >= kSlopeSpanDays) {
        try {
            p.slope = sums.Slope();
        } catch (const EFloatFault&) {
            p.slopeFault = true;  // beyond the double range: no slope
        }
        if (p.slope && *p.slope < kRapidSlope && p.egfrSpanDays >= kRapidSpanDays)
            p.flags |= kRapidDecline;
    }
    return p;
}

VisitsByPatient::VisitsByPatient(const VisitBlocks& blocks, std::uint32_t patients)
    : start_(static_cast<std::size_t>(patients) + 1, 0) {
    // A counting sort.
    for (const std::vector<Visit>& block : blocks)
        for (const Visit& visit : block)
            if (visit.dated)
                ++start_[visit.patient + 1];
    std::partial_sum(start_.begin(), start_.end(), start_.begin());
    visits_.resize(start_.back());
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    std::uint32_t row = 0;
    for (const std::vector<Visit>& block : blocks)
        for (const Visit& visit : block) {
            if (visit.dated)
                visits_[next[visit.patient]++] = DatedVisitOf(visit, row);
            ++row;
        }
}

std::vector<VisitCourse> NotesOnly(const VisitBlocks& blocks) {
    std::size_t rows = 0;
    for (const std::vector<Visit>& block : blocks)
        rows += block.size();
    std::vector<VisitCourse> courses(rows);
    std::size_t row = 0;
    for (const std::vector<Visit>& block : blocks)
        for (const Visit& visit : block)
            courses[row++].notes = visit.notes;
    return courses;
}

std::vector<PatientCourse> CalculateCourses(const std::vector<Visit>& visits, std::uint32_t patients,
                                            std::vector<VisitCourse>& courses) {
    const VisitBlocks blocks{visits};
    courses = NotesOnly(blocks);
    VisitsByPatient byPatient(blocks, patients);
    std::vector<PatientCourse> summary(patients);
    for (std::uint32_t patient = 0; patient < patients; ++patient)
        summary[patient] = CalculatePatientCourse(byPatient.Of(patient), courses);
    return summary;
}

std::uint32_t PatientNumbers::NumberOf(std::string_view id, std::size_t hash) {
    if (2 * (idEnds_.size() + 1) > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.numberPlusOne == 0)
                continue;
            std::size_t at = slot.hash & (slots_.size() - 1);
            while (slots_[at].numberPlusOne != 0)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }
    std::size_t at = hash & (slots_.size() - 1);
    for (; slots_[at].numberPlusOne != 0; at = (at + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[at];
        if (slot.hash == hash && slot.size == id.size() &&
            (id.size() <= kShortId ? slot.Holds(id) : Id(slot.numberPlusOne - 1) == id))
            return slot.numberPlusOne - 1;
    }
    ids_.append(id);
    idEnds_.push_back(ids_.size());
    Slot& slot = slots_[at];
    slot.hash = hash;
    slot.numberPlusOne = Count();
    slot.size = static_cast<std::uint32_t>(id.size());
    if (id.size() <= kShortId)
        std::copy(id.begin(), id.end(), slot.shortId);
    return Count() - 1;
}

std::string CourseNotesText(std::uint8_t notes) {
    std::string text;
    const auto add = [&](std::string_view note) {
        if (!text.empty())
            text += "; ";
        text += note;
    };
    if (notes & kNoId)
        add(kCourseNoIdNote);
    if (notes & kNoDate)
        add(kCourseNoDateNote);
    if (notes & kUnreadableDate)
        add(kCourseUnreadableDateNote);
    if (notes & kDateOutOfRange)
        add(kCourseDateOutOfRangeNote);
    if (notes & kSameDay)
        add(kCourseSameDayNote);
    return text;
}

}  // namespace tovalix
