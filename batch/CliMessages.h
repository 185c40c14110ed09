// The command line's messages: the Japanese texts of tovalix-batch's errors, reports and help,
// and of the CSV run's own row errors. (The row notes and the header mapping's messages are
// table/Messages.h.)
#pragma once

#include "CsvWriter.h"
#include "Messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovalix::batch {

// The command line is made of the two libraries below it.
using namespace tovalix::csv;
using namespace tovalix::table;

// "tovalix-batch: ", which starts every line the program writes to standard error.
inline constexpr std::string_view kProgramPrefix = "tovalix-batch: ";
// How messages name standard input.
inline constexpr std::string_view kStandardInputName = "標準入力";

inline constexpr std::string_view kCourseSummaryWithoutVisitsMessage =
    "経過の要約 (--course-summary) には患者IDの列 (id、患者ID、カルテ番号) と日付の列 (date、検査日、採血日、日付) が必要です";
inline constexpr std::string_view kCourseSummaryWriteFailed = "経過の要約に書き込めません";
// A table of visits is read twice; the second reading found fewer rows than the first.
inline constexpr std::string_view kInputChangedMessage =
    "読み直した入力が最初に読んだときと違います（読んでいる間にファイルが変わりました）";

// "0x8F"
std::string HexByte(unsigned char byte);

// Errors of one CSV record (the `error` column).
std::string QuoteInUnquotedFieldMessage(std::uint64_t line);
std::string TextAfterClosingQuoteMessage(std::uint64_t line);
std::string ColumnCountMessage(std::uint64_t line, std::size_t headerColumns, std::size_t rowColumns);
// A row with fewer cells than the header (a note of the `warning` column, not an error).
std::string ShortRowNote(std::size_t missingCells);

// Errors that stop the run (after "tovalix-batch: NAME: ").
std::string ReadErrorMessage(std::uint64_t line);
std::string UnknownEncodingMessage(std::uint64_t line, unsigned char byte);
// This build's converter cannot read (or, with `writing`, write) code page 932.
std::string NoCp932Message(bool writing);
std::string UndecodableByteMessage(std::uint64_t line, std::string_view encodingName,
                                   unsigned char byte, bool detected);
std::string UnterminatedQuoteMessage(std::uint64_t line);
inline constexpr std::string_view kOutputWriteFailed = "出力に書き込めません";
// Why a CSV writer failed: no converter for its encoding, or the output refused the bytes.
std::string WriteFailureMessage(const csv::CsvWriter& writer);

inline constexpr std::string_view kHeaderQuotesMessage = "見出し行の引用符の使い方が正しくありません";

// The report line's pieces: "tovalix-batch: NAME: utf-8 (BOM 付き)、改行 LF。列:" and then, for
// each input found, " age←「年齢」(2列目)", and last the inputs not found.
std::string ReadReportStart(std::string_view inputName, std::string_view encodingName,
                            bool byteOrderMark, std::string_view lineEnd);

// The command line.
// `names` is the input columns' names, one indented line each; `limits` as LimitsText gives them;
// `addedColumns` as AddedColumnsLine; the sex spellings as SexSpellingsOf; the cause, dipstick and
// haematuria spellings as CauseSpellings, DipstickSpellings and HaematuriaSpellings.
std::string HelpText(std::string_view names, std::string_view limits, std::string_view addedColumns,
                     std::string_view sexEmpty, std::string_view sexMale, std::string_view sexFemale,
                     std::string_view causes, std::string_view dipsticks, std::string_view haematuria,
                     std::string_view equations);
// The catalogue's equations for --help: one indented line a group, "    adult: CKDEPI2009, …".
std::string EquationsHelp();
inline constexpr std::string_view kUsageHint = "使い方は tovalix-batch --help で確かめられます。\n";
std::string UnknownOptionMessage(std::string_view argument);
std::string MissingValueMessage(std::string_view option);
std::string BadDecimalSeparatorMessage(std::string_view value);
std::string BadEncodingMessage(std::string_view value);
std::string BadOutputEncodingMessage(std::string_view value);
std::string BadCreatinineUnitMessage(std::string_view value);
std::string TwoInputFilesMessage(std::string_view first, std::string_view second);
std::string TemplateWithFileMessage(std::string_view path);
std::string NoHeaderWithoutColumnsMessage();  // its example: the window's inputs (Columns.h)
std::string CourseSummaryWithoutHeaderMessage();
// "書き込めません（理由）"
std::string CannotWriteMessage(std::string_view reason);
std::string ColumnsWithoutNoHeaderMessage();
// errno's value: why a file could not be opened.
std::string OpenFailureReason(int error);
// "開けません（理由）"
std::string CannotOpenMessage(std::string_view reason);
inline constexpr std::string_view kIsDirectoryReason = "ディレクトリです";

}  // namespace tovalix::batch
