// The batch tool's messages: the Japanese texts of its errors, warnings, reports and help, in
// one place. (The warning limits' own texts stay with their numbers in RowNotes.h, the column
// names in Columns.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovalix::batch {

// "tovalix-batch: ", which starts every line the program writes to standard error.
inline constexpr std::string_view kProgramPrefix = "tovalix-batch: ";
// How messages name standard input.
inline constexpr std::string_view kStandardInputName = "標準入力";

// "12行目: ", which starts every message about one line of the input.
std::string LinePrefix(std::uint64_t line);

// Notes of a table of visits (a patient's course).
inline constexpr std::string_view kCourseNoIdNote = "患者IDが空のため経過に含めません";
inline constexpr std::string_view kCourseNoDateNote = "日付が空のため経過に含めません";
inline constexpr std::string_view kCourseUnreadableDateNote =
    "日付を読めないため経過に含めません（2024/5/1、2024-05-01、R6.5.1、令和6年5月1日 などの形で入力してください）";
inline constexpr std::string_view kCourseDateOutOfRangeNote = "日付が1900年より前か、今日から1年より後です";
inline constexpr std::string_view kCourseSameDayNote = "同じ患者の同じ日の検査がほかにもあります（どれも経過に含めます）";

inline constexpr std::string_view kCourseSummaryWithoutVisitsMessage =
    "経過の要約 (--course-summary) には患者IDの列 (id、患者ID、カルテ番号) と日付の列 (date、検査日、採血日、日付) が必要です";
inline constexpr std::string_view kCourseSummaryWriteFailed = "経過の要約に書き込めません";
// A table of visits is read twice; the second reading found fewer rows than the first.
inline constexpr std::string_view kInputChangedMessage =
    "読み直した入力が最初に読んだときと違います（読んでいる間にファイルが変わりました）";

// "0x8F"
std::string HexByte(unsigned char byte);

// Errors of one row (the `error` column).
std::string QuoteInUnquotedFieldMessage(std::uint64_t line);
std::string TextAfterClosingQuoteMessage(std::uint64_t line);
std::string ColumnCountMessage(std::uint64_t line, std::size_t headerColumns, std::size_t rowColumns);
// A row with fewer cells than the header (a note of the `warning` column, not an error).
std::string ShortRowNote(std::size_t missingCells);
// `quotedCell` as QuotedForMessage gives it; the spellings as SexSpellingsOf gives them.
std::string UnreadableSexMessage(std::uint64_t line, std::string_view quotedCell,
                                 std::string_view sexEmpty, std::string_view sexMale,
                                 std::string_view sexFemale);
// A fault in the guideline indicators alone; `fault` already ends with its period.
std::string GuidelineFaultMessage(std::string_view fault);

// Errors that stop the run (after "tovalix-batch: NAME: ").
std::string ReadErrorMessage(std::uint64_t line);
std::string UnknownEncodingMessage(std::uint64_t line, unsigned char byte);
// This build's converter cannot read (or, with `writing`, write) code page 932.
std::string NoCp932Message(bool writing);
std::string UndecodableByteMessage(std::uint64_t line, std::string_view encodingName,
                                   unsigned char byte, bool detected);
std::string UnterminatedQuoteMessage(std::uint64_t line);
inline constexpr std::string_view kOutputWriteFailed = "出力に書き込めません";

// The header row's problems; `lookedFor` is the names searched for.
std::string EmptyHeaderMessage(std::string_view lookedFor);
inline constexpr std::string_view kHeaderQuotesMessage = "見出し行の引用符の使い方が正しくありません";
// Two header cells (quoted for messages, columns from 1) name one input.
std::string DuplicateColumnMessage(std::string_view firstCell, std::size_t firstColumn,
                                   std::string_view secondCell, std::size_t secondColumn,
                                   std::string_view key, std::string_view label);
std::string NoInputColumnMessage(std::string_view lookedFor);
// A table in memory (Table.h): two columns for one input, or none for any; `names` lists the
// table's column names.
std::string TableDuplicateColumnMessage(std::string_view firstName, std::string_view secondName,
                                        std::string_view key, std::string_view label);
std::string TableNoInputColumnMessage(std::string_view names);
// --columns: a name that is no input's (empty: the list names none), or an input named twice.
std::string UnknownColumnListNameMessage(std::string_view quotedName, std::string_view lookedFor);
std::string DuplicateColumnListNameMessage(std::string_view key, std::string_view label);

// The report line's pieces: "tovalix-batch: NAME: utf-8 (BOM 付き)、改行 LF。列:" and then, for
// each input found, " age←「年齢」(2列目)", and last the inputs not found.
std::string ReadReportStart(std::string_view inputName, std::string_view encodingName,
                            bool byteOrderMark, std::string_view lineEnd);
std::string FoundColumnReport(std::string_view key, std::string_view quotedCell, std::size_t column);
// `missing` is " cysc, uacr".
std::string MissingColumnsReport(std::string_view missing);

// The sex spellings of "no sex given" start with this word for the empty cell.
inline constexpr std::string_view kEmptyCellWord = "空";
// The separator of lists in messages.
inline constexpr std::string_view kListSeparator = "、";

// Notes of the `warning` column; `named` is "年齢「７５」".
std::string UnreadableNote(std::string_view named);
inline constexpr std::string_view kFullWidthDigitHint = "（全角の数字です。半角で入力してください）";
inline constexpr std::string_view kWholeAgeHint = "（年齢は整数で入力してください）";
std::string DecimalSeparatorHint(std::string_view separator);
std::string NamedCell(std::string_view label, std::string_view quotedCell);
// A cause, dipstick or haematuria cell that is none of its spellings; `values` lists them.
std::string UnreadableValueNote(std::string_view named, std::string_view values);
// The A category graded on `used` (a column's label) where the cause's own measure, `own`, is
// missing.
std::string OtherMeasureNote(std::string_view used, std::string_view cause, std::string_view own);
// Joins two measures a cause may be graded on: "尿蛋白/Cr比か尿蛋白定性".
inline constexpr std::string_view kOrWord = "か";
// How the haematuria values are named: "あり", "なし".
std::string_view HaematuriaWord(bool present);
// "以下" / "未満" and "超", as --help writes the limits.
inline constexpr std::string_view kAtOrBelow = "以下";
inline constexpr std::string_view kBelow = "未満";
inline constexpr std::string_view kAbove = "超";
inline constexpr std::string_view kLimitSeparator = "・";

// The command line.
// `names` is the input columns' names, one indented line each; `limits` as LimitsText gives them;
// `addedColumns` as AddedColumnsLine; the sex spellings as SexSpellingsOf; the cause, dipstick and
// haematuria spellings as CauseSpellings, DipstickSpellings and HaematuriaSpellings.
std::string HelpText(std::string_view names, std::string_view limits, std::string_view addedColumns,
                     std::string_view sexEmpty, std::string_view sexMale, std::string_view sexFemale,
                     std::string_view causes, std::string_view dipsticks, std::string_view haematuria);
inline constexpr std::string_view kUsageHint = "使い方は tovalix-batch --help で確かめられます。\n";
std::string UnknownOptionMessage(std::string_view argument);
std::string MissingValueMessage(std::string_view option);
std::string BadDecimalSeparatorMessage(std::string_view value);
std::string BadEncodingMessage(std::string_view value);
std::string BadOutputEncodingMessage(std::string_view value);
std::string TwoInputFilesMessage(std::string_view first, std::string_view second);
std::string TemplateWithFileMessage(std::string_view path);
std::string NoHeaderWithoutColumnsMessage();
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
