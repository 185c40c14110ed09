// The batch tool's tables: the input columns and the names they are found by, the spellings of
// the sex, cause, dipstick and haematuria cells, and the output columns; and the header mapping
// that reads them. Matching, --help,
// the template and every message read these tables and nothing else.
#pragma once

#include "Actions.h"
#include "Equations.h"
#include "Guideline.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::table {

// One input column: the names a header cell may give it (compared after FoldHeaderName) and the
// name messages use.
struct InputColumn {
    std::string_view key;                    // the English name, first of the accepted names
    std::array<std::string_view, 4> names;   // every accepted name as written; empty ones unused
    std::string_view label;                  // how messages name it, as the window labels it
    std::string_view templateName;           // the header --template writes; empty: none
    bool optional = false;  // not needed by the window's results: not named when missing
};

inline constexpr std::array<InputColumn, 15> kInputColumns = {{
    {"age", {"age", "年齢"}, "年齢", "年齢"},
    {"sex", {"sex", "性別"}, "性別", "性別"},
    {"height", {"height", "身長"}, "身長", "身長(cm)"},
    {"weight", {"weight", "体重"}, "体重", "体重(kg)"},
    {"cr", {"cr", "クレアチニン", "血清クレアチニン"}, "Cr", "Cr(mg/dl)"},
    {"cysc", {"cysc", "Cys-C", "シスタチンC"}, "Cys-C", "Cys-C(mg/l)"},
    {"uacr", {"uacr", "尿アルブミン/Cr比", "尿中アルブミン/Cr比", "尿アルブミン/クレアチニン比"},
     "尿アルブミン/Cr比", "尿アルブミン/Cr比(mg/gCr)", true},
    {"upcr", {"upcr", "尿蛋白/Cr比", "尿中蛋白/Cr比", "尿蛋白/クレアチニン比"}, "尿蛋白/Cr比",
     "尿蛋白/Cr比(g/gCr)", true},
    {"cause", {"cause", "原疾患", "原因"}, "原疾患", "原疾患", true},
    {"dipstick", {"dipstick", "尿蛋白定性", "尿蛋白"}, "尿蛋白定性", "尿蛋白定性", true},
    {"hematuria", {"hematuria", "血尿"}, "血尿", "血尿", true},
    // The kidney failure risk from a protein ratio needs them (Equations.h: Sumida's conversion);
    // read with the haematuria spellings.
    {"diabetes", {"diabetes", "糖尿病"}, "糖尿病", "糖尿病", true},
    {"hypertension", {"hypertension", "高血圧"}, "高血圧", "高血圧", true},
    // With both, each row is a visit of a patient and the course columns are added (Course.h).
    {"id", {"id", "患者ID", "カルテ番号"}, "患者ID", "", true},
    {"date", {"date", "検査日", "採血日", "日付"}, "日付", "", true},
}};
inline constexpr std::size_t kAgeColumn = 0, kSexColumn = 1, kHeightColumn = 2, kWeightColumn = 3,
                             kCrColumn = 4, kCysCColumn = 5, kUacrColumn = 6, kUpcrColumn = 7,
                             kCauseColumn = 8, kDipstickColumn = 9, kHematuriaColumn = 10,
                             kDiabetesColumn = 11, kHypertensionColumn = 12, kIdColumn = 13,
                             kDateColumn = 14;

// Whether a column of this input makes a header (or a table) usable: the id and the date only
// go with the others.
constexpr bool IsPatientInput(std::size_t input) { return input != kIdColumn && input != kDateColumn; }

// Where a header found the inputs: the column of each kInputColumns entry (kNoColumn when it has
// none) and how many columns the header has, which no row may exceed.
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
struct ColumnMap {
    std::array<std::size_t, kInputColumns.size()> columnOfInput{};
    std::size_t columnCount = 0;
    // No header (pipe mode): the columns were named by position, and cells beyond them are the
    // caller's, passed through as they are.
    bool headerless = false;

    // Whether any column holds a patient's input (IsPatientInput), which a usable table needs.
    bool HasPatientInput() const {
        for (std::size_t input = 0; input < columnOfInput.size(); ++input)
            if (IsPatientInput(input) && columnOfInput[input] != kNoColumn)
                return true;
        return false;
    }
};

// A table's column names mapped to the inputs, or why they cannot be used: two columns for one
// input, or no input column at all. The one mapping of every table: a CSV file's header row (the
// command line checks its quotes and that it is not empty first) and the columns of a table in
// memory (Table.h), whose messages name the columns by their names rather than their places.
struct HeaderMapping {
    ColumnMap columns;
    std::string problem;  // the message, after the line's prefix; empty when the header is usable
};
enum class NamesOf { Header, Table };
// "age（年齢）/sex（性別）/..." for messages that say what was looked for.
std::string LookedForNames();
// The inputs messages give as examples: the window's six (age … cysc), and with them the two
// urine ratios.
inline constexpr std::size_t kWindowInputs = kCysCColumn + 1, kWindowAndRatioInputs = kUpcrColumn + 1;
// The accepted name at `nameIndex` (0: the key) of each of the first `count` inputs, joined by
// `separator`: "age,sex,height,weight,cr,cysc", "年齢、性別、身長、体重、クレアチニン、シスタチンC".
std::string InputColumnNames(std::size_t count, std::size_t nameIndex, std::string_view separator);
HeaderMapping MapHeader(std::span<const std::string_view> names, NamesOf namesOf = NamesOf::Header);

// The inputs named by position for a table without a header (--columns "age,sex,,cr"): each name
// as a header cell would give it, an empty name for a column that holds no input. The problem
// says which name is unknown or given twice.
HeaderMapping MapColumnList(std::string_view list);

// The report of a usable mapping, which header cell each input was taken from and which inputs
// were not found: " age←「年齢」(2列目) ...。見つからない列: cysc（…）".
std::string MappingReport(std::span<const std::string_view> names, const ColumnMap& columns);

// A header cell as it is compared with the names: blanks at the ends and inside (also U+3000),
// "-" and "_" dropped, full-width letters, digits and signs made ASCII, letters made lower case,
// and a trailing unit in brackets dropped: "Cr(mg/dl)", "体重（kg）", "Cys-C [mg/L]".
std::string FoldHeaderName(std::string_view cell);

// The input column a header cell names, if any.
std::optional<std::size_t> InputColumnOfHeader(std::string_view cell);

// The accepted sex spellings (compared after full-width forms are made ASCII, blanks at the ends
// dropped and letters made lower case); an empty cell means not given.
struct SexSpelling {
    std::string_view text;
    int index;  // kSexEmpty, kSexMale or kSexFemale
};
inline constexpr std::array<SexSpelling, 11> kSexSpellings = {{
    {"0", kSexEmpty},
    {"1", kSexMale}, {"男性", kSexMale}, {"男", kSexMale}, {"m", kSexMale}, {"male", kSexMale},
    {"2", kSexFemale}, {"女性", kSexFemale}, {"女", kSexFemale}, {"f", kSexFemale},
    {"female", kSexFemale},
}};

// The sex list index a sex cell stands for, or nothing when it is none of the spellings.
std::optional<int> SexIndexFromCell(std::string_view cell);

// "0、1、男性、男、m、male" for the spellings of one index (kSexEmpty gives "空、0").
std::string SexSpellingsOf(int index);

// The spellings of the cause, dipstick and haematuria cells, compared as the sex spellings are
// (full-width forms made ASCII, blanks at the ends dropped, letters made lower case, so they are
// written here in lower case). An empty cell means not given.
template <typename T>
struct ValueSpelling {
    std::string_view text;
    T value;
};
inline constexpr std::array<ValueSpelling<CkdCause>, 11> kCauseSpellings = {{
    {"糖尿病", CkdCause::Diabetes}, {"diabetes", CkdCause::Diabetes}, {"dm", CkdCause::Diabetes},
    {"高血圧", CkdCause::Hypertension},
    {"腎炎", CkdCause::Nephritis}, {"糸球体腎炎", CkdCause::Nephritis},
    {"多発性嚢胞腎", CkdCause::PolycysticKidney}, {"多発性囊胞腎", CkdCause::PolycysticKidney},
    {"移植腎", CkdCause::Transplant},
    {"不明", CkdCause::Unknown},
    {"その他", CkdCause::Other},
}};
// "−" is the minus sign U+2212; "（−）" folds to "(−)".
inline constexpr std::array<ValueSpelling<UrineDipstick>, 21> kDipstickSpellings = {{
    {"-", UrineDipstick::Negative}, {"−", UrineDipstick::Negative},
    {"(-)", UrineDipstick::Negative}, {"(−)", UrineDipstick::Negative},
    {"±", UrineDipstick::Trace}, {"(±)", UrineDipstick::Trace},
    {"1+", UrineDipstick::Plus1}, {"+", UrineDipstick::Plus1},
    {"(1+)", UrineDipstick::Plus1}, {"(+)", UrineDipstick::Plus1},
    {"2+", UrineDipstick::Plus2}, {"++", UrineDipstick::Plus2},
    {"(2+)", UrineDipstick::Plus2}, {"(++)", UrineDipstick::Plus2},
    {"3+", UrineDipstick::Plus3}, {"+++", UrineDipstick::Plus3},
    {"(3+)", UrineDipstick::Plus3}, {"(+++)", UrineDipstick::Plus3},
    {"4+", UrineDipstick::Plus4}, {"++++", UrineDipstick::Plus4}, {"(4+)", UrineDipstick::Plus4},
}};
inline constexpr std::array<ValueSpelling<bool>, 9> kHaematuriaSpellings = {{
    {"あり", true}, {"+", true}, {"1", true}, {"yes", true},
    {"なし", false}, {"-", false}, {"−", false}, {"0", false}, {"no", false},
}};

// What a cause, dipstick or haematuria cell says: `given` unless it is empty or blank, `known`
// when it is one of the spellings, and then `value`.
template <typename T>
struct SpelledValue {
    bool given = false;
    bool known = false;
    T value{};
    std::optional<T> Known() const { return known ? std::optional<T>(value) : std::nullopt; }
};
SpelledValue<CkdCause> CauseFromCell(std::string_view cell);
SpelledValue<UrineDipstick> DipstickFromCell(std::string_view cell);
SpelledValue<bool> HaematuriaFromCell(std::string_view cell);

// The spellings of each value, for --help: "糖尿病(糖尿病、diabetes、dm)、高血圧(高血圧)、…".
std::string CauseSpellings();
std::string DipstickSpellings();
std::string HaematuriaSpellings();
// The first spelling of each value, for the note on an unreadable cell: "糖尿病、高血圧、…".
std::string CauseValues();
std::string DipstickValues();
std::string HaematuriaValues();

// What fills an added column.
enum class AddedSource : std::uint8_t {
    WindowResult,  // the text of a result box of the window (`box`)
    GCategory,     // the G category of the estimate the window shows in `box`
    Guideline,     // a guideline indicator (`guideline`)
    Equation,      // a result of an equation of the catalogue (`equation`, its column `slot`)
    CourseDays,    // the course of a table of visits (Course.h)
    CourseChange,
    CourseFlags,
    Error,         // why the row was not calculated, or what faulted
    Warning,       // the notes on the row (RowNotes.h)
};
// What an added column holds as a value, for callers that want values rather than texts: a
// number (the stored double), a category among ordered levels (LevelsOf), or a text.
enum class AddedKind : std::uint8_t { Number, Stage, GCategory, ACategory, CGA, Risk, Referral, Text };

struct AddedColumn {
    std::string_view name;
    AddedSource source;
    AddedKind kind;
    EditBox box = EditBox::Edit_eGFR1;                      // WindowResult and GCategory
    GuidelineResult guideline = GuidelineResult::eGFRNet4;  // Guideline
    bool course = false;  // only in a table of visits (with id and date columns)
    std::uint8_t equation = 0;  // Equation: the entry of equations::kEquations
    std::uint8_t slot = 0;      // Equation: which of its columns
};

// The equations of the catalogue a run adds, as a set of equations::kEquations entries. None by
// default: their columns are added only when asked for.
class EquationSet {
public:
    constexpr EquationSet() = default;
    static EquationSet Of(const equations::Selection& selection) {
        EquationSet set;
        for (const equations::Equation* equation : selection.equations)
            set.bits_ |= 1u << static_cast<unsigned>(equations::IdOf(*equation));
        return set;
    }
    constexpr bool Has(std::size_t equation) const { return (bits_ >> equation & 1u) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    // Bit i for kEquations[i] (equations::ComputeAll).
    constexpr std::uint32_t Bits() const { return bits_; }
    friend constexpr bool operator==(EquationSet, EquationSet) = default;

private:
    std::uint32_t bits_ = 0;
};
static_assert(equations::kEquationCount <= 32);

namespace detail {
// The columns before the equations', and those after them.
inline constexpr std::array<AddedColumn, 21> kLeadingAddedColumns = {{
    {"eGFR1", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_eGFR1},
    {"Byouki1", AddedSource::WindowResult, AddedKind::Stage, EditBox::Edit_Byouki1},
    {"BSA", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_BSA2},
    {"eGFR2", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_eGFR2},
    {"eGFRNet2", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_eGFRNet2},
    {"Byouki2", AddedSource::WindowResult, AddedKind::Stage, EditBox::Edit_Byouki2},
    {"eGFR3", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_eGFR3},
    {"eGFRNet3", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_eGFRNet3},
    {"Byouki3", AddedSource::WindowResult, AddedKind::Stage, EditBox::Edit_Byouki3},
    {"eGFR4", AddedSource::WindowResult, AddedKind::Number, EditBox::Edit_eGFR4},
    {"GCategory2", AddedSource::GCategory, AddedKind::GCategory, EditBox::Edit_eGFR2},
    {"GCategory3", AddedSource::GCategory, AddedKind::GCategory, EditBox::Edit_eGFR3},
    {"GCategory4", AddedSource::GCategory, AddedKind::GCategory, EditBox::Edit_eGFR4},
    {"eGFRNet4", AddedSource::Guideline, AddedKind::Number, {}, GuidelineResult::eGFRNet4},
    {"eGFR5", AddedSource::Guideline, AddedKind::Number, {}, GuidelineResult::eGFR5},
    {"eGFRNet5", AddedSource::Guideline, AddedKind::Number, {}, GuidelineResult::eGFRNet5},
    {"GCategory5", AddedSource::Guideline, AddedKind::GCategory, {}, GuidelineResult::GCategory5},
    {"ACategory", AddedSource::Guideline, AddedKind::ACategory, {}, GuidelineResult::ACategory},
    {"CGA", AddedSource::Guideline, AddedKind::CGA, {}, GuidelineResult::CGA},
    {"CGARisk", AddedSource::Guideline, AddedKind::Risk, {}, GuidelineResult::CGARisk},
    {"Referral", AddedSource::Guideline, AddedKind::Referral, {}, GuidelineResult::Referral},
}};
inline constexpr std::array<AddedColumn, 5> kTrailingAddedColumns = {{
    {"CourseDays", AddedSource::CourseDays, AddedKind::Number, {}, {}, true},
    {"CourseChange", AddedSource::CourseChange, AddedKind::Number, {}, {}, true},
    {"CourseFlags", AddedSource::CourseFlags, AddedKind::Text, {}, {}, true},
    {"error", AddedSource::Error, AddedKind::Text},
    {"warning", AddedSource::Warning, AddedKind::Text},
}};
inline constexpr std::size_t kEquationColumnCount = [] {
    std::size_t count = 0;
    for (const equations::Equation& equation : equations::kEquations)
        count += equation.columnCount;
    return count;
}();
constexpr auto JoinAddedColumns() {
    std::array<AddedColumn, kLeadingAddedColumns.size() + kEquationColumnCount +
                                kTrailingAddedColumns.size()>
        columns{};
    std::size_t at = 0;
    for (const AddedColumn& column : kLeadingAddedColumns)
        columns[at++] = column;
    for (std::size_t e = 0; e < equations::kEquations.size(); ++e)
        for (std::size_t slot = 0; slot < equations::kEquations[e].columnCount; ++slot)
            columns[at++] = {equations::kEquations[e].columns[slot], AddedSource::Equation,
                             AddedKind::Number, {}, {}, false, static_cast<std::uint8_t>(e),
                             static_cast<std::uint8_t>(slot)};
    for (const AddedColumn& column : kTrailingAddedColumns)
        columns[at++] = column;
    return columns;
}
}  // namespace detail

// Every column the program adds to a row, in order: this table is the one place that says which
// columns there are, in what order, and what fills each. The BSA is shown twice in the window,
// once here. The catalogue's equations follow `Referral` in the catalogue's order, each column
// named as the catalogue names it.
inline constexpr auto kAddedColumns = detail::JoinAddedColumns();
// A guideline column is named as the engine names its result.
static_assert([] {
    for (const AddedColumn& column : kAddedColumns)
        if (column.source == AddedSource::Guideline &&
            column.name != kGuidelineResults[static_cast<std::size_t>(column.guideline)].name)
            return false;
    return true;
}());

// The levels of a category kind, best first, as their texts: "1期" … "5期", "G1" … "G5",
// "A1" … "A3", the four grades, the four referral answers of the grid (least urgent first) and
// then the course's prompt referral (kCourseReferralText, at kCourseReferralLevel). CGA: the 18
// cells without a cause, "G1A1" … "G5A3", then the 18 of each cause in the order of CkdCause,
// "糖尿病G1A1" … "その他G5A3". Empty for Number and Text. A category's code is its index here.
std::vector<std::string> LevelsOf(AddedKind kind);
// The Referral level of a visit that the course makes a prompt referral: after the grid's, so that
// their codes stay as they were.
inline constexpr int kCourseReferralLevel = static_cast<int>(kReferrals.size());

// The added column of this name; a name not in the table does not compile where it is constant.
constexpr const AddedColumn& AddedColumnNamed(std::string_view name) {
    for (const AddedColumn& column : kAddedColumns)
        if (column.name == name)
            return column;
    throw "no such added column";
}
// Its place in kAddedColumns.
constexpr std::size_t AddedColumnIndex(std::string_view name) {
    return static_cast<std::size_t>(&AddedColumnNamed(name) - kAddedColumns.data());
}

// Whether a table has the column: the course columns only with id and date columns, an
// equation's only when it is asked for.
constexpr bool Added(const AddedColumn& column, bool visits, EquationSet equations = {}) {
    return (visits || !column.course) &&
           (column.source != AddedSource::Equation || equations.Has(column.equation));
}
// Whether a header's inputs make a table of visits: both an id and a date column.
constexpr bool IsVisitTable(const ColumnMap& columns) {
    return columns.columnOfInput[kIdColumn] != kNoColumn && columns.columnOfInput[kDateColumn] != kNoColumn;
}

// Every column the program adds, comma-separated: "eGFR1,...,CGARisk,error,warning", with the
// course columns before error and warning when `visits`.
std::string AddedColumnsLine(bool visits = false, EquationSet equations = {});

}  // namespace tovalix::table
