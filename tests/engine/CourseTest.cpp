// A patient's course: visit dates as spreadsheets write them, the flags at their boundaries,
// the slope and its bits.
#include "Course.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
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
        visit.hasEgfr = true;
        visit.egfr = point.egfr;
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
    // A fall of 30 % or more within 92 days, not at 93.
    EXPECT_TRUE(CourseOf({{0, 60}, {92, 41}}).back().flags & kFallWithin3Months);
    EXPECT_FALSE(CourseOf({{0, 60}, {93, 41}}).back().flags & kFallWithin3Months);
    // ... from the highest visit of the window, not only the first.
    EXPECT_TRUE(CourseOf({{0, 50}, {100, 70}, {150, 48}}).back().flags & kFallWithin3Months);
    // More than 20 % since the previous visit, either way.
    EXPECT_TRUE(CourseOf({{0, 50}, {400, 61}}).back().flags & kChangeSincePrevious);
    EXPECT_FALSE(CourseOf({{0, 50}, {400, 60}}).back().flags & kChangeSincePrevious);
    // A fall in G category with 25 % from the first visit is certain; with 24 % it is not.
    EXPECT_TRUE(CourseOf({{0, 62}, {400, 46.5}}).back().flags & kCertainDrop);
    EXPECT_FALSE(CourseOf({{0, 62}, {400, 62 * 0.76}}).back().flags & kCertainDrop);
    // Without a category fall, 30 % is no certain drop.
    EXPECT_FALSE(CourseOf({{0, 89}, {400, 61}}).back().flags & kCertainDrop);
    // A 40 % decline confirmed by the visit before, and one that is not.
    const auto confirmed = CourseOf({{0, 60}, {100, 35}, {200, 34}});
    EXPECT_FALSE(confirmed[1].flags & kDecline40Confirmed);
    EXPECT_TRUE(confirmed[2].flags & kDecline40Confirmed);
    EXPECT_TRUE(confirmed[2].flags & kDecline30Confirmed);
    EXPECT_FALSE(CourseOf({{0, 60}, {100, 35}, {200, 50}, {300, 34}}).back().flags & kDecline40Confirmed);
    EXPECT_EQ(CourseFlagsText(kFallWithin3Months | kCertainDrop), "3か月以内に30%以上低下; 確実な低下");
}

TEST(Course, SlopeNeedsThreeVisitsOverNinetyDaysAndRapidIsBelowMinusFive) {
    const auto line = [](double slope) {
        std::vector<Point> points;
        for (const std::int32_t day : {0, 200, 400})
            points.push_back({day, 60 + slope * day / 365.25});
        return points;
    };
    PatientCourse steeper, gentler, two, short_;
    CourseOf(line(-5.01), &steeper);
    CourseOf(line(-4.99), &gentler);
    ASSERT_TRUE(steeper.slope && gentler.slope);
    EXPECT_NEAR(*steeper.slope, -5.01, 1e-9);
    EXPECT_TRUE(steeper.flags & kRapidDecline);
    EXPECT_FALSE(gentler.flags & kRapidDecline);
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
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*p.slope), c.bits) << *p.slope;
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
