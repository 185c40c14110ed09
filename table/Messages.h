// The texts a table's rows and its header mapping are given: the `error` and `warning` notes of a
// row, the header's problems and its mapping report. (The warning limits' own texts stay with
// their numbers in RowNotes.h, the column names in Columns.h; the command line's messages are
// batch/CliMessages.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovalix::table {


// "12行目: ", which starts every message about one line of the input.
std::string LinePrefix(std::uint64_t line);




// Errors of one row (the `error` column).
// `quotedCell` as QuotedForMessage gives it; the spellings as SexSpellingsOf gives them.
std::string UnreadableSexMessage(std::uint64_t line, std::string_view quotedCell,
                                 std::string_view sexEmpty, std::string_view sexMale,
                                 std::string_view sexFemale);
// A fault in the guideline indicators alone; `fault` already ends with its period.
std::string GuidelineFaultMessage(std::string_view fault);


// The header row's problems; `lookedFor` is the names searched for.
std::string EmptyHeaderMessage(std::string_view lookedFor);
// Two header cells (quoted for messages, columns from 1) name one input.
std::string DuplicateColumnMessage(std::string_view firstCell, std::size_t firstColumn,
                                   std::string_view secondCell, std::size_t secondColumn,
                                   std::string_view key, std::string_view label);
std::string NoInputColumnMessage(std::string_view lookedFor);
// A table in memory (Table.h): two columns for one input, or none for any; `names` lists the
// table's column names, `keys` and `japaneseNames` some accepted names as examples.
std::string TableDuplicateColumnMessage(std::string_view firstName, std::string_view secondName,
                                        std::string_view key, std::string_view label);
std::string TableNoInputColumnMessage(std::string_view names, std::string_view keys,
                                      std::string_view japaneseNames);
// --columns: a name that is no input's (empty: the list names none), or an input named twice.
std::string UnknownColumnListNameMessage(std::string_view quotedName, std::string_view lookedFor);
std::string DuplicateColumnListNameMessage(std::string_view key, std::string_view label);

// The mapping report's pieces (after the command line's start): " age←「年齢」(2列目)" for each
// input found, and last the inputs not found.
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


}  // namespace tovalix::table
