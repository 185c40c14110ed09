// The page's one way into the batch library: a whole CSV file's bytes in, the result file's
// bytes, the diagnostics, the rows written and the exit code out, with progress reported as the
// input is read; and a tally of the result file for the page's report. Memory in, memory out:
// no iostreams, which would double the page's engine.
#include "BatchRunner.h"
#include "ByteIo.h"
#include "Columns.h"
#include "Encoding.h"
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

// The result file as it is written, kept whole and read along: which rows have a text in the
// `error` and `warning` cells (the last two of every row the library writes), on which line of
// the file each starts (the input's line: every row is written on as many lines as it was read
// from), and where the header's cells are. The file is the library's own writing, so quoting is
// plain CSV: a quoted cell doubles its quotes. Only bytes below 0x80 are looked at, which code
// page 932 never uses inside a character either. Cells are kept as places in the file, so
// reading along copies nothing.
class TallySink final : public csv::ByteSink {
public:
    static constexpr std::size_t kExamples = 5;
    struct Cell {
        std::size_t begin = 0, end = 0;  // in `text`, quotes included
    };
    struct Example {
        std::uint64_t line;
        Cell cell;
    };

    bool Write(std::string_view bytes) override {
        const std::size_t start = text.size();
        text.append(bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Take(bytes[i], start + i);
        return true;
    }

    // After the last write: a row the file did not end with a line end.
    void Finish() {
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            LineEnd(carriageReturnAt_);
        }
        quoted_ = quoteInQuoted_ = false;
        if (text.size() > fieldBegin_ || field_ > 0)
            EndRecord(text.size());
    }

    // A cell's text as written in the file: the quotes taken off, doubled ones made single.
    std::string CellText(const Cell& cell) const {
        std::string_view written(text.data() + cell.begin, cell.end - cell.begin);
        if (written.size() < 2 || written.front() != '"')
            return std::string(written);
        written = written.substr(1, written.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < written.size(); ++i) {
            out += written[i];
            if (written[i] == '"' && i + 1 < written.size() && written[i + 1] == '"')
                ++i;
        }
        return out;
    }

    std::string text;
    std::size_t errorRows = 0, warningRows = 0;
    std::vector<Example> errors, warnings;
    std::vector<Cell> header;

private:
    void Take(char c, std::size_t at) {
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            LineEnd(carriageReturnAt_);
            if (c == '\n')  // CR LF: one line end
                return;
        }
        if (quoteInQuoted_) {
            quoteInQuoted_ = false;
            if (c == '"')  // a doubled quote
                return;
            quoted_ = false;  // that was the closing quote
        }
        if (quoted_) {
            if (c == '"')
                quoteInQuoted_ = true;
            else if (c == '\r')
                afterCarriageReturn_ = true, carriageReturnAt_ = at;
            else if (c == '\n')
                LineEnd(at);
            return;
        }
        switch (c) {
        case '"': quoted_ = true; break;
        case ',': EndField(at); break;
        case '\r': afterCarriageReturn_ = true, carriageReturnAt_ = at; break;
        case '\n': LineEnd(at); break;
        default: break;
        }
    }

    // A line end at `at`: inside a quoted cell part of the text, else the end of the row.
    void LineEnd(std::size_t at) {
        ++line_;
        if (!quoted_)
            EndRecord(at);
    }

    bool HasText(const Cell& cell) const {
        const std::size_t size = cell.end - cell.begin;
        return size > 2 || (size > 0 && text[cell.begin] != '"');  // "" is an empty cell too
    }

    // The last two cells of the row so far move along as each cell ends.
    void EndField(std::size_t at) {
        secondLast_ = last_;
        last_ = {fieldBegin_, at};
        if (!headerDone_)
            header.push_back(last_);
        fieldBegin_ = at + 1;
        ++field_;
    }

    void EndRecord(std::size_t at) {
        EndField(at);
        if (!headerDone_) {
            headerDone_ = true;
        } else if (field_ >= 2) {
            if (HasText(secondLast_) && ++errorRows <= kExamples)
                errors.push_back({recordLine_, secondLast_});
            if (HasText(last_) && ++warningRows <= kExamples)
                warnings.push_back({recordLine_, last_});
        }
        field_ = 0;
        recordLine_ = line_;
        // After CR LF the row's next cell starts past the LF.
        fieldBegin_ = at + (text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
    }

    std::uint64_t line_ = 1, recordLine_ = 1;
    std::size_t field_ = 0, fieldBegin_ = 0, carriageReturnAt_ = 0;
    bool quoted_ = false, quoteInQuoted_ = false, afterCarriageReturn_ = false;
    bool headerDone_ = false;
    Cell last_, secondLast_;
};

struct BatchReply {
    TallySink output;
    csv::StringSink diagnostics;
    std::size_t rows = 0;
    std::string report;  // see tovalix_batch_report
};
BatchReply reply;

// The tally's texts in UTF-8: the file is in the input's encoding, found again from its start.
class ReportText {
public:
    explicit ReportText(std::string_view file)
        : encoding_(csv::DetectEncoding(file.substr(0, 4096), file.size() <= 4096)
                        .encoding.value_or(csv::TextEncoding::Utf8)) {}
    std::string operator()(std::string_view written) const {
        csv::InputDecoder decoder(encoding_);
        std::string out;
        decoder.Decode(written, out, true);
        return out;
    }

private:
    csv::TextEncoding encoding_;
};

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
std::string Report(const TallySink& tally) {
    std::string out;
    if (tally.header.empty())
        return out;
    const ReportText decode(tally.text);
    AddField(out, "errorRows", std::to_string(tally.errorRows));
    AddField(out, "warningRows", std::to_string(tally.warningRows));
    for (const auto& [kind, list] : {std::pair<std::string_view, const std::vector<TallySink::Example>*>{
                                         "error", &tally.errors},
                                     {"warning", &tally.warnings}})
        for (const TallySink::Example& example : *list)
            AddField(out, kind, std::to_string(example.line) + '\x1d' +
                                    decode(tally.CellText(example.cell)));
    std::array<bool, table::kInputColumns.size()> found{};
    for (const TallySink::Cell& cell : tally.header)
        if (const auto input = table::InputColumnOfHeader(decode(tally.CellText(cell))))
            found[*input] = true;
    std::string missing;
    for (const std::size_t input : {table::kAgeColumn, table::kSexColumn, table::kCrColumn}) {
        if (found[input])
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
    ProgressSource input(data, size);
    const int code = batch::RunBatch(input, reply.output, reply.diagnostics, settings);
    reply.output.Finish();
    reply.report = Report(reply.output);
    return code;
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_output() { return reply.output.text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_output_size() { return reply.output.text.size(); }
EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_diagnostics() { return reply.diagnostics.text.c_str(); }
EMSCRIPTEN_KEEPALIVE std::size_t tovalix_batch_rows() { return reply.rows; }
// The tally of the result file (Report above); empty when nothing was written.
EMSCRIPTEN_KEEPALIVE const char* tovalix_batch_report() { return reply.report.c_str(); }

// Gives the memory of the last reply back before the next file.
EMSCRIPTEN_KEEPALIVE void tovalix_batch_release() { reply = BatchReply{}; }

}  // extern "C"
