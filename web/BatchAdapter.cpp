// The page's one way into the batch library: a whole CSV file's bytes in, the result file's
// bytes, the diagnostics, the rows written and the exit code out, with progress reported as the
// input is read; and a report of the rows' errors and warnings and of the columns the header
// lacks, as the run tells them (BatchObserver.h). Memory in, memory out: no iostreams, which would
// double the page's engine.
#include "BatchRunner.h"
#include "ByteIo.h"
#include "Columns.h"
#include "NumberText.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace batch = tovalix::batch;
namespace csv = tovalix::csv;
namespace table = tovalix::table;

// The input a window at a time; each window reports how far it got.
class ProgressSource final : public csv::ByteSource {
public:
    ProgressSource(const char* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (done_ < size_)
            EM_ASM({ if (Module.tovalixProgress) Module.tovalixProgress($0, $1); }, done_, size_);
        csv::MemorySource rest(std::string_view(data_ + done_, size_ - done_));
        const std::size_t count = rest.Read(buffer, size);
        done_ += count;
        return count;
    }
    bool Failed() const override { return false; }

private:
    const char* data_;
    std::size_t size_;
    std::size_t done_ = 0;
};

// The rows with a text in the `error` and in the `warning` cell, the first few of each with their
// lines, and where the header found the inputs.
class Tally final : public batch::BatchObserver {
public:
    static constexpr std::size_t kExamples = 5;
    struct Example {
        std::uint64_t line;
        std::string text;
    };
    struct Kind {
        std::string_view name;  // the column, and the report's field
        std::size_t rows = 0;
        std::vector<Example> examples;
    };

    Tally() : BatchObserver({table::AddedColumnIndex("error"), table::AddedColumnIndex("warning")}) {}

    void OutputStarted(const batch::OutputFormat&, const table::ColumnMap& columns) override {
        started = true;
        this->columns = columns;
    }
    void Row(const batch::ReportedRow& row) override {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::string_view text = row.Text(i);
            if (!text.empty() && ++kinds[i].rows <= kExamples)
                kinds[i].examples.push_back({row.Line(), std::string(text)});
        }
    }
    void Patient(std::string_view, const tovalix::PatientCourse&) override {}

    bool started = false;
    table::ColumnMap columns;
    std::array<Kind, 2> kinds = {Kind{"error", 0, {}}, Kind{"warning", 0, {}}};
};

struct BatchReply {
    csv::StringSink output;
    csv::StringSink diagnostics;
    Tally tally;
    std::size_t rows = 0;
    std::string report;  // see tovalix_batch_report
};
BatchReply reply;

void AddField(std::string& out, std::string_view name, std::string_view text) {
    if (!out.empty())
        out += '\x1f';
    out.append(name).append("\x1e").append(text);
}

// The report of the last run, fields as WebEntry.cpp writes them (name U+001E text, U+001F
// between):
//   errorRows, warningRows   how many rows have a text in the error and in the warning cell
//   error, warning           the first few of each: the line, U+001D, the cell's text
//   missing                  the labels of the age, sex and Cr columns the header lacks, "・"
//                            between, when it lacks any
// Empty when no output was started (an empty file, or a header that cannot be used).
std::string Report(const Tally& tally) {
    std::string out;
    if (!tally.started)
        return out;
    for (const Tally::Kind& kind : tally.kinds)
        AddField(out, std::string(kind.name) + "Rows", std::to_string(kind.rows));
    for (const Tally::Kind& kind : tally.kinds)
        for (const Tally::Example& example : kind.examples)
            AddField(out, kind.name, std::to_string(example.line) + '\x1d' + example.text);
    std::string missing;
    for (const std::size_t input : {table::kAgeColumn, table::kSexColumn, table::kCrColumn}) {
        if (tally.columns.columnOfInput[input] != table::kNoColumn)
            continue;
        if (!missing.empty())
            missing += "・";
        missing += table::kInputColumns[input].label;
    }
    if (!missing.empty())
        AddField(out, "missing", missing);
    return out;
}

}  // namespace

extern "C" {

// Runs a whole file; the reply stays until the next run. `separatorSetting` is a locale's
// decimal-separator text, `inputName` names the file in messages, `equations` the catalogue's
// equations added as tovalix-batch's --equations takes them ("" for none). Returns the exit code.
EMSCRIPTEN_KEEPALIVE int tovalix_batch_run(const char* data, std::size_t size,
                                           const char* separatorSetting, const char* inputName,
                                           const char* equations) {
    batch::BatchSettings settings;
    settings.decimalSeparator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    if (*equations != '\0')
        settings.equations = table::EquationSet::Of(tovalix::equations::ResolveEquations(equations));
    settings.inputName = inputName;
    // The rows as the batch library counted them: a quoted cell may span lines, and a file may
    // end its lines with CR alone.
    settings.onProgress = [](std::size_t rowsDone) { reply.rows = rowsDone; };
    settings.observer = &reply.tally;
    ProgressSource input(data, size);
    const int code = batch::RunBatch(input, reply.output, reply.diagnostics, settings);
    reply.report = Report(reply.tally);
    return code;
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_output() { return reply.output.text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_output_size() { return reply.output.text.size(); }
EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_diagnostics() { return reply.diagnostics.text.c_str(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_rows() { return reply.rows; }
// The report of the run (Report above).
EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_report() { return reply.report.c_str(); }

// Gives the memory of the last reply back before the next file.
EMSCRIPTEN_KEEPALIVE void tovalix_batch_release() { reply = BatchReply{}; }

}  // extern "C"
