// The batch tool's tables: the input columns and the names they are found by, the sex
// spellings, and the output columns; and the header mapping that reads them. Matching, --help,
// the template and every message read these tables and nothing else.
#pragma once

#include "CsvReader.h"

#include "Actions.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tovalix::batch {

// One input column: the names a header cell may give it (compared after FoldHeaderName), the
// name messages use, and the box its cells are typed into.
struct InputColumn {
    std::string_view key;                    // the English name, first of the accepted names
    std::array<std::string_view, 4> names;   // every accepted name as written; empty ones unused
    std::string_view label;                  // how messages name it, as the window labels it
    std::string_view templateName;           // the header --template writes
    std::optional<EditBox> box;              // none for the sex, which selects a list entry, and
                                             // for the urine ratios, which the window lacks
    bool optional = false;  // read only by the guideline indicators: not named when missing
};

inline constexpr std::array<InputColumn, 8> kInputColumns = {{
    {"age", {"age", "年齢"}, "年齢", "年齢", EditBox::Edit_Age},
    {"sex", {"sex", "性別"}, "性別", "性別", std::nullopt},
    {"height", {"height", "身長"}, "身長", "身長(cm)", EditBox::Edit_Height},
    {"weight", {"weight", "体重"}, "体重", "体重(kg)", EditBox::Edit_Weight},
    {"cr", {"cr", "クレアチニン", "血清クレアチニン"}, "Cr", "Cr(mg/dl)", EditBox::Edit_Cr},
    {"cysc", {"cysc", "Cys-C", "シスタチンC"}, "Cys-C", "Cys-C(mg/l)", EditBox::Edit_CysC},
    {"uacr", {"uacr", "尿アルブミン/Cr比", "尿中アルブミン/Cr比", "尿アルブミン/クレアチニン比"},
     "尿アルブミン/Cr比", "尿アルブミン/Cr比(mg/gCr)", std::nullopt, true},
    {"upcr", {"upcr", "尿蛋白/Cr比", "尿中蛋白/Cr比", "尿蛋白/クレアチニン比"}, "尿蛋白/Cr比",
     "尿蛋白/Cr比(g/gCr)", std::nullopt, true},
}};
inline constexpr std::size_t kAgeColumn = 0, kSexColumn = 1, kHeightColumn = 2, kWeightColumn = 3,
                             kCrColumn = 4, kCysCColumn = 5, kUacrColumn = 6, kUpcrColumn = 7;

// Where a header found the inputs: the column of each kInputColumns entry (kNoColumn when it has
// none) and how many columns the header has, which every row must have too.
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
struct ColumnMap {
    std::array<std::size_t, kInputColumns.size()> columnOfInput{};
    std::size_t columnCount = 0;
};

// The header row mapped to the inputs, or why it cannot be used: empty, with misused quotes,
// two columns for one input, or no input column at all.
struct HeaderMapping {
    ColumnMap columns;
    std::string problem;  // the message, after the line's prefix; empty when the header is usable
};
HeaderMapping MapHeader(const CsvRecord& header);

// The report of a usable mapping, which header cell each input was taken from and which inputs
// were not found: " age←「年齢」(2列目) ...。見つからない列: cysc（…）".
std::string MappingReport(const CsvRecord& header, const ColumnMap& columns);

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

// The result columns and the boxes they copy; the BSA is shown twice in the window, once here.
struct ResultColumn {
    std::string_view name;
    EditBox box;
};
inline constexpr std::array<ResultColumn, 10> kResultColumns = {{
    {"eGFR1", EditBox::Edit_eGFR1},
    {"Byouki1", EditBox::Edit_Byouki1},
    {"BSA", EditBox::Edit_BSA2},
    {"eGFR2", EditBox::Edit_eGFR2},
    {"eGFRNet2", EditBox::Edit_eGFRNet2},
    {"Byouki2", EditBox::Edit_Byouki2},
    {"eGFR3", EditBox::Edit_eGFR3},
    {"eGFRNet3", EditBox::Edit_eGFRNet3},
    {"Byouki3", EditBox::Edit_Byouki3},
    {"eGFR4", EditBox::Edit_eGFR4},
}};
// The G categories of the estimates of sections 2, 3 and 4, after the window's results.
inline constexpr std::array<std::string_view, 3> kGCategoryColumns = {"GCategory2", "GCategory3",
                                                                      "GCategory4"};
// The guideline indicators (kGuidelineResults of the engine) follow the G categories.
inline constexpr std::string_view kErrorColumn = "error";
inline constexpr std::string_view kWarningColumn = "warning";

// Every column the program adds, comma-separated: "eGFR1,...,CGARisk,error,warning".
std::string AddedColumnsLine();

}  // namespace tovalix::batch
