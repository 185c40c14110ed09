// The page's course section runs the batch library on a small table of visits that the page
// writes from the typed or pasted visits: UTF-8 in, the table with its course columns and the
// one-row course summary out, in UTF-8 with LF. Every rule stays with the batch library.
#include "BatchRunner.h"
#include "ByteIo.h"
#include "NumberText.h"

#include <emscripten/emscripten.h>

#include <string_view>

namespace {

struct CourseReply {
    tovalix::csv::StringSink output;
    tovalix::csv::StringSink summary;
    tovalix::csv::StringSink diagnostics;
};
CourseReply courseReply;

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

}  // extern "C"
