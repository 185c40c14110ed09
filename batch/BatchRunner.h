// The batch run: a CSV table of patients in, the same table with the window's result texts out.
//
// This is the stable in-process entry point of tovalix-batch (the command line and the web page
// both call RunBatch). Rows are calculated on worker threads beside the reading thread when the
// build has threads (CMake option TOVALIX_BATCH_THREADS, compile definition of the same name) and
// `useWorkerThread` is set; the output is byte for byte the same either way.
#pragma once

#include "BatchObserver.h"
#include "ByteIo.h"
#include "Row.h"
#include "CliMessages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tovalix::batch {

// The command line is made of the two libraries below it.
using namespace tovalix::csv;
using namespace tovalix::table;

// The input's encoding: found from its first bytes, or as given (--encoding).
enum class InputEncodingChoice { Detect, Utf8, Cp932 };
// The output's encoding: the input's (with a byte order mark when it had one), or as given.
enum class OutputEncodingChoice { SameAsInput, Utf8, Utf8WithByteOrderMark, Cp932 };
// The output's line ends: those of the input's first line (LF when it has none), or as given.
enum class LineEndChoice { SameAsInput, Lf, CrLf };

struct BatchSettings {
    char32_t decimalSeparator = U'.';
    // The catalogue's equations added after the guideline columns (--equations), and the unit of
    // the creatinine cells (--cr-unit).
    EquationSet equations;
    CreatinineUnit creatinineUnit = CreatinineUnit::MgPerDl;
    // How messages name the input: the file name, or the words for standard input.
    std::string inputName = std::string(kStandardInputName);
    InputEncodingChoice inputEncoding = InputEncodingChoice::Detect;
    OutputEncodingChoice outputEncoding = OutputEncodingChoice::SameAsInput;
    LineEndChoice lineEnd = LineEndChoice::SameAsInput;
    // Calculate on worker threads beside the reading one; ignored by a build without threads.
    bool useWorkerThread = true;
    // How many: 0 for one fewer than the machine's cores, at least one (the reading thread helps
    // with the calculation whenever it would otherwise wait).
    unsigned workerThreads = 0;
    // Pipe mode: the input has no header row and every line is a row whose cells hold, by
    // position, the inputs named in `columnList` ("age,sex,height,weight,cr,cysc"; any header name
    // of an input; an empty name passes a column over). Cells beyond them are passed through. The
    // output has no header row either, and nothing is reported on success.
    bool noHeader = false;
    std::string columnList;
    // A table of visits (id and date columns): where to write one row per patient (the
    // course's summary), in the output's format; none to write none.
    ByteSink* courseSummary = nullptr;
    // The day the dates of visits are checked against (a day number, Course.h): today unless set.
    std::optional<std::int32_t> today;
    // Called with the number of rows written so far, every few thousand rows and once at the
    // end (that last call may repeat the number of the one before). On the calling thread.
    std::function<void(std::size_t rowsDone)> onProgress;
    // Told the output's format, each row's cells and each patient's course (BatchObserver.h);
    // none to tell nothing. The output is the same either way.
    BatchObserver* observer = nullptr;
};

// Whether this build can calculate on a second thread.
bool BatchThreadsBuiltIn();

// Reads the whole input and writes one output row per input record (after the header row, unless
// `noHeader`). Returns the exit code:
// 0 when the input was read to its end (rows with errors and arithmetic faults included),
// 1 when it could not be (a read error, bytes of no known encoding, an unterminated quote, an
// unusable header, a write error), after writing every row before that point and a message to
// `diagnostics`. On success `diagnostics` gets one line: the encoding and line ends read, which
// header cell each input column was taken from, and which were not found.
int RunBatch(ByteSource& input, ByteSink& output, ByteSink& diagnostics,
             const BatchSettings& settings);
// The same over streams (BatchStreams.cpp), for the command line and the tests; a
// `courseSummary` stream takes the place of settings.courseSummary. `readAgain`: the input may be
// read a second time from where it stands now (it is a regular file, not a pipe or a terminal).
int RunBatch(std::istream& input, std::ostream& output, std::ostream& diagnostics,
             const BatchSettings& settings, std::ostream* courseSummary = nullptr, bool readAgain = true);

// Writes an empty table: the header row with the input columns (kInputColumns). The encoding and line end
// are the settings' (by default UTF-8 with a byte order mark and CRLF, as Excel saves "CSV
// UTF-8"). Returns 0, or 1 after a message when the output fails.
int WriteTemplate(ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings);
int WriteTemplate(std::ostream& output, std::ostream& diagnostics, const BatchSettings& settings);

}  // namespace tovalix::batch
