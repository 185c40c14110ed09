// The page's course section runs the batch library on a small table of visits that the page
// writes from the typed or pasted visits: UTF-8 in, the table with its course columns and the
// one-row course summary out, in UTF-8 with LF. Every rule stays with the batch library, and
// the page's texts that name a rule's threshold take it from here (tovalix_course_rules).
#include "BatchRunner.h"
#include "ByteIo.h"
#include "Course.h"
#include "NumberText.h"

#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

namespace {

struct CourseReply {
    tovalix::csv::StringSink output;
    tovalix::csv::StringSink summary;
    tovalix::csv::StringSink diagnostics;
};
CourseReply courseReply;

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

// Runs the table of visits `csv`; the reply stays until the next run or the release. Returns
// the batch run's exit code.
EMSCRIPTEN_KEEPALIVE int tovalix_course_run(const char* csv, const char* separatorSetting) {
    courseReply = CourseReply{};
    tovalix::batch::BatchSettings settings;
    settings.decimalSeparator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    settings.inputName = "経過";
    settings.inputEncoding = tovalix::batch::InputEncodingChoice::Utf8;
    settings.outputEncoding = tovalix::batch::OutputEncodingChoice::Utf8;
    settings.lineEnd = tovalix::batch::LineEndChoice::Lf;
    settings.useWorkerThread = false;
    settings.courseSummary = &courseReply.summary;
    tovalix::csv::MemorySource input{std::string_view(csv)};
    return tovalix::batch::RunBatch(input, courseReply.output, courseReply.diagnostics, settings);
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_course_output() { return courseReply.output.text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* tovalix_course_summary() { return courseReply.summary.text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* tovalix_course_diagnostics() {
    return courseReply.diagnostics.text.c_str();
}
EMSCRIPTEN_KEEPALIVE void tovalix_course_release() { courseReply = CourseReply{}; }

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
