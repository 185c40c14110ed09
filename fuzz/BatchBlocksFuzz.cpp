// Fuzz target: the batch run of a plain table in blocks against its one reading.
//
// Input: a byte of settings, a byte of block size, then the table's bytes. The run in blocks of
// that size (1 to 64 bytes, so that a table is cut at almost every record) must give the one
// reading's output, messages and exit code byte for byte: rows, row notes and their line
// numbers, the mapping line, and where and why the run stops (an unterminated quote, a byte of
// no known encoding or of the encoding given). Tables of visits and starts the blocks leave to
// the one reading take the same path both ways, and are compared all the same.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "BatchRunner.h"
#include "BlockRun.h"
#include "Course.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace tovalix::batch;
using namespace tovalix::fuzz;

namespace {

struct Outcome {
    int code;
    std::string output;
    std::string messages;
    std::size_t progress = 0;
};

Outcome Run(std::string_view table, const BatchSettings& settings, const BlockOptions& options) {
    MemorySource input(table);
    StringSink output, messages;
    BatchSettings withProgress = settings;
    Outcome outcome{};
    withProgress.onProgress = [&outcome](std::size_t rows) { outcome.progress = rows; };
    outcome.code = RunBatch(input, output, messages, withProgress, options);
    outcome.output = std::move(output.text);
    outcome.messages = std::move(messages.text);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned how = data[0];
    BlockOptions blocks;
    blocks.blockBytes = 1 + data[1] % 64;
    blocks.bigBlockBytes = 4 * blocks.blockBytes;
    const std::string_view table = AsText(data + 2, size - 2);

    BatchSettings settings;
    settings.inputName = "fuzz.csv";
    settings.useWorkerThread = false;
    settings.today = tovalix::DayNumber(2025, 1, 1);
    constexpr InputEncodingChoice kInputs[] = {InputEncodingChoice::Detect, InputEncodingChoice::Utf8,
                                               InputEncodingChoice::Cp932};
    settings.inputEncoding = kInputs[how % 3];
    constexpr OutputEncodingChoice kOutputs[] = {OutputEncodingChoice::SameAsInput, OutputEncodingChoice::Cp932,
                                                 OutputEncodingChoice::Utf8WithByteOrderMark};
    settings.outputEncoding = kOutputs[how / 3 % 3];
    settings.lineEnd = how / 9 % 2 ? LineEndChoice::CrLf : LineEndChoice::SameAsInput;
    if (how / 18 % 2) {
        settings.noHeader = true;
        settings.columnList = "age,sex,height,weight,cr,cysc";
    }
    settings.decimalSeparator = how / 36 % 2 ? U',' : U'.';

    BlockOptions one;
    one.blocks = false;
    const Outcome expected = Run(table, settings, one);
    const Outcome got = Run(table, settings, blocks);
    const std::string detail = "blocks of " + std::to_string(blocks.blockBytes) + " bytes, settings " +
                               std::to_string(how) + ", table " + Printable(table.substr(0, 400));
    FUZZ_CHECK(got.code == expected.code, detail + "\n exit " + std::to_string(got.code));
    FUZZ_CHECK(got.output == expected.output,
               detail + "\n output " + Printable(got.output.substr(0, 600)) + "\n vs " +
                   Printable(expected.output.substr(0, 600)));
    FUZZ_CHECK(got.messages == expected.messages,
               detail + "\n messages " + Printable(got.messages) + "\n vs " + Printable(expected.messages));
    FUZZ_CHECK(got.progress == expected.progress, detail + "\n rows reported " + std::to_string(got.progress));
    return 0;
}
