// A patient's course: visit dates as spreadsheets write them, the flags at their boundaries,
// the slope and its bits.
#include "Course.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tovalix;

TEST(Course, VisitDatesInEveryAcceptedFormAndNoOther) {
    const std::int32_t may1 = DayNumber(2024, 5, 1);
    struct DateCase {
        std::string_view text;
        std::optional<std::int32_t> day;
    };
    const std::vector<DateCase> cases = {
        {"2024/5/1", may1},          {"2024-05-01", may1},       {"2024/05/01", may1},
        {"2024.5.1", may1},          {"2024年5月1日", may1},     {" 2024/5/1 ", may1},
        {"２０２４／５／１", may1},  {"R6.5.1", may1},           {"r6/5/1", may1},
        {"令和6年5月1日", may1},     {"令和元年5月1日", DayNumber(2019, 5, 1)},
        {"H31.4.30", DayNumber(2019, 4, 30)}, {"平成31年4月30日", DayNumber(2019, 4, 30)},
        {"2024/2/29", DayNumber(2024, 2, 29)},
        {"", std::nullopt},          {"2023/2/29", std::nullopt}, {"2024/13/1", std::nullopt},
        {"2024/5/1 10:00", std::nullopt}, {"2024/5", std::nullopt}, {"24/5/1", std::nullopt},
        {"2024-5/1", std::nullopt},  {"R1.4.30", std::nullopt},   {"H31.5.1", std::nullopt},
        {"45413", std::nullopt},     {"令和6年5月1", std::nullopt}, {"May 1, 2024", std::nullopt},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(ReadVisitDate(c.text), c.day) << c.text;
    EXPECT_EQ(DateText(may1), "2024-05-01");
    EXPECT_EQ(DateText(DayNumber(1899, 12, 31)), "1899-12-31");
}

// One patient's visits: day and eGFRcreat.
struct Point {
    std::int32_t day;
    double egfr;
};

std::vector<VisitCourse> CourseOf(const std::vector<Point>& points, PatientCourse* summary = nullptr) {
    std::vector<Visit> visits;
    for (const Point& point : points) {
        Visit visit;
        visit.dated = true;
        visit.day = point.day;
        visit.hasEgfr = !std::isnan(point.egfr);  // NaN: a visit without an eGFRcreat
        visit.egfr = visit.hasEgfr ? point.egfr : 0;
        const double e = point.egfr;
        visit.gCategory = e >= 90 ? 0 : e >= 60 ? 1 : e >= 45 ? 2 : e >= 30 ? 3 : e >= 15 ? 4 : 5;
        visits.push_back(visit);
    }
    std::vector<VisitCourse> courses;
    const std::vector<PatientCourse> patients = CalculateCourses(visits, 1, courses);
    if (summary != nullptr)
        *summary = patients.at(0);
    return courses;
}

TEST(Course, FlagsAtTheirBoundaries) {
    // A fall of 30 % or more from a visit at most 92 days before: 29.9 % and 30.0 % at 92 and 93
    // days, from the highest visit of the window rather than the first.
    struct FallCase {
        std::vector<Point> points;
        bool flagged;
    };
    const std::vector<FallCase> falls = {
        {{{0, 100}, {92, 70.1}}, false}, {{{0, 100}, {92, 70}}, true},
        {{{0, 100}, {93, 70.1}}, false}, {{{0, 100}, {93, 70}}, false},
        {{{0, 50}, {100, 70}, {150, 48}}, true},
    };
    for (const FallCase& c : falls) {
        const std::vector<VisitCourse> courses = CourseOf(c.points);
        EXPECT_EQ((courses.back().flags & kFallWithin3Months) != 0, c.flagged)
            << c.points.back().day << " days, " << c.points.back().egfr;
        EXPECT_EQ(courses.back().promptReferral, c.flagged);
    }
    // More than 20 % since the previous visit, either way.
    EXPECT_TRUE(CourseOf({{0, 50}, {400, 61}}).back().flags & kChangeSincePrevious);
    EXPECT_FALSE(CourseOf({{0, 50}, {400, 60}}).back().flags & kChangeSincePrevious);
    // A fall in G category with 25 % from the first visit is certain; with 24 % it is not.
    EXPECT_TRUE(CourseOf({{0, 62}, {400, 46.5}}).back().flags & kCertainDrop);
    EXPECT_FALSE(CourseOf({{0, 62}, {400, 62 * 0.76}}).back().flags & kCertainDrop);
    // Without a category fall, 30 % is no certain drop.
    EXPECT_FALSE(CourseOf({{0, 89}, {400, 61}}).back().flags & kCertainDrop);
    EXPECT_EQ(CourseFlagsText(kFallWithin3Months | kCertainDrop), "3か月以内に30%以上低下; 確実な低下");
}

TEST(Course, ADeclineIsConfirmedTwentyEightDaysAfterTheVisitThatReachedIt) {
    // The visits' flags: 3 for 30 % confirmed, 4 for 40 % too, 0 for neither.
    const auto confirmations = [](const std::vector<Point>& points) {
        std::vector<int> out;
        for (const VisitCourse& c : CourseOf(points))
            out.push_back(c.flags & kDecline40Confirmed ? 4 : c.flags & kDecline30Confirmed ? 3 : 0);
        return out;
    };
    struct ConfirmCase {
        std::string_view what;
        std::vector<Point> points;
        std::vector<int> expected;
    };
    const std::vector<ConfirmCase> cases = {
        {"27 days", {{0, 100}, {200, 65}, {227, 69}}, {0, 0, 0}},
        {"28 days", {{0, 100}, {200, 65}, {228, 70}}, {0, 0, 3}},
        {"the same day", {{0, 100}, {200, 65}, {200, 64}}, {0, 0, 0}},
        {"40 % from its own first visit", {{0, 100}, {200, 65}, {228, 58}, {250, 59}, {256, 60}}, {0, 0, 3, 3, 4}},
        {"a visit that rose again", {{0, 100}, {200, 65}, {228, 71}}, {0, 0, 0}},
        {"after a rise, 28 days again", {{0, 100}, {200, 65}, {210, 75}, {230, 65}, {257, 65}, {258, 65}},
         {0, 0, 0, 0, 0, 3}},
    };
    for (const ConfirmCase& c : cases)
        EXPECT_EQ(confirmations(c.points), c.expected) << c.what;
}

TEST(Course, AFallWithinThreeMonthsIsAPromptReferralFromThatVisitOn) {
    // The fall at the third visit: it and every later visit, with an eGFRcreat or not, however
    // well it recovers; the visits before it keep the grid's answer.
    const double none = std::nan("");
    const std::vector<VisitCourse> courses =
        CourseOf({{0, 100}, {30, 90}, {60, 62}, {70, none}, {400, 95}, {800, 99}});
    std::vector<bool> referred;
    for (const VisitCourse& c : courses)
        referred.push_back(c.promptReferral);
    EXPECT_EQ(referred, (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_EQ(kCourseReferralText, "紹介（" + CourseFlagsText(kFallWithin3Months) + "）");
}

TEST(Course, SlopeNeedsThreeVisitsOverNinetyDaysAndRapidAYearBelowMinusFive) {
    const auto line = [](double slope, std::int32_t span) {
        std::vector<Point> points;
        for (const std::int32_t day : {0, span / 2, span})
            points.push_back({day, 60 + slope * day / 365.25});
        return points;
    };
    struct SlopeCase {
        double slope;
        std::int32_t span;
        bool rapid;
    };
    for (const SlopeCase& c : std::vector<SlopeCase>{
             {-5.01, 400, true}, {-4.99, 400, false}, {-5.0, 400, false},
             {-8.0, 365, true}, {-8.0, 364, false}, {-8.0, 90, false}}) {
        PatientCourse p;
        CourseOf(line(c.slope, c.span), &p);
        ASSERT_TRUE(p.slope) << c.span;
        EXPECT_NEAR(*p.slope, c.slope, 1e-9);
        EXPECT_EQ((p.flags & kRapidDecline) != 0, c.rapid) << c.slope << " over " << c.span << " days";
    }
    PatientCourse two, short_;
    CourseOf({{0, 60}, {400, 40}}, &two);
    EXPECT_FALSE(two.slope);
    CourseOf({{0, 60}, {40, 50}, {89, 40}}, &short_);
    EXPECT_FALSE(short_.slope);
}

}  // namespace

namespace {

// The slope is the engine's extended arithmetic, rounded once to a double: the same bits on every
// platform (the x87 unit and the software backend alike). The expected bits are the x87's.
TEST(Course, TheSlopesBitsAreTheSameOnEveryPlatform) {
    struct SlopeCase {
        std::vector<Point> points;
        std::uint64_t bits;
    };
    std::vector<Point> many;
    std::uint32_t seed = 12345;
    for (std::int32_t i = 0, day = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        day += 1 + static_cast<std::int32_t>(seed >> 26);
        many.push_back({day, 20 + (seed >> 8) % 10000 / 97.0});
    }
    const std::vector<SlopeCase> cases = {
        {{{0, 67.2345}, {37, 61.01}, {101, 58.7}, {400, 49.99}, {733, 41.123}}, 0xc027663aae2a335a},
        {many, 0xc00d801a89624352},
        {{{0, 1e300}, {100, 3e299}, {200, 7e300}}, 0x7e705caa930f5ac8},  // far beyond a double's squares
    };
    for (const SlopeCase& c : cases) {
        PatientCourse p;
        CourseOf(c.points, &p);
        ASSERT_TRUE(p.slope);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &*p.slope, sizeof bits);  // (the page's libc++ has no std::bit_cast)
        EXPECT_EQ(bits, c.bits) << *p.slope;
    }
    // A slope beyond the double range is none, and says so.
    PatientCourse overflow;
    CourseOf({{0, 1.7e308}, {1, 1.7e308}, {91, 1e-300}}, &overflow);
    EXPECT_FALSE(overflow.slope);
    EXPECT_TRUE(overflow.slopeFault);
    EXPECT_FALSE(overflow.flags & kRapidDecline);
}

}  // namespace

namespace {

// The flags' texts repeat the thresholds: they must name the constants' values.
TEST(Course, TheFlagsTextsNameTheirThresholds) {
    const auto percent = [](double value) { return std::to_string(static_cast<int>(value)) + "%"; };
    EXPECT_NE(CourseFlagsText(kFallWithin3Months).find(percent(kPromptReferralFallPercent) + "以上低下"), std::string::npos);
    EXPECT_NE(CourseFlagsText(kChangeSincePrevious).find(percent(kBeyondVariabilityPercent) + "超"), std::string::npos);
    EXPECT_EQ(CourseFlagsText(kDecline30Confirmed), percent(kDecline30Percent) + "低下（確認済み）");
    EXPECT_EQ(CourseFlagsText(kDecline40Confirmed), percent(kDecline40Percent) + "低下（確認済み）");
    // "3か月" is 92 days: three calendar months at their longest.
    EXPECT_EQ(kWithin3MonthsDays, DayNumber(2024, 10, 1) - DayNumber(2024, 7, 1));
}

}  // namespace
