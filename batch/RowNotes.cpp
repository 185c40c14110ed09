// Warning notes.
#include "RowNotes.h"

#include "Columns.h"

#include "NumberText.h"

#include <utility>

namespace tovalix::batch {

namespace {

constexpr std::size_t kQuotedCellLimit = 32;

void AddNote(std::string& warning, std::string_view note) {
    if (!warning.empty())
        warning += "; ";
    warning += note;
}

bool HasFullWidthDigit(std::string_view cell) {
    for (std::size_t i = 0; i < cell.size();) {
        const Utf8Decoded decoded = DecodeUtf8(cell.substr(i));
        if (decoded.length == 0) {
            ++i;
            continue;
        }
        if (decoded.ch >= 0xFF10 && decoded.ch <= 0xFF19)
            return true;
        i += decoded.length;
    }
    return false;
}

// "年齢「７５」"
std::string Named(std::size_t input, std::string_view cell) {
    return std::string(kInputColumns[input].label) + "「" + QuotedForMessage(TrimText(cell)) + "」";
}

std::string UnreadableNote(std::size_t input, std::string_view cell, char32_t separator) {
    std::string note = Named(input, cell) + "は数値として読めません";
    const Utf8Char own(separator);
    const std::string_view other = separator == U',' ? "." : ",";
    if (HasFullWidthDigit(cell))
        note += "（全角の数字です。半角で入力してください）";
    else if (input == kAgeColumn && cell.find(own.View()) != std::string_view::npos)
        note += "（年齢は整数で入力してください）";
    else if (cell.find(other) != std::string_view::npos)
        note += "（小数点は「" + std::string(own.View()) + "」です）";
    return note;
}

// The range check of one readable measurement.
struct Limit {
    std::size_t input;
    double low;         // a note when the value is below (or, with lowInclusive, at) this
    bool lowInclusive;
    double high;        // a note when the value is above this
    std::string_view lowNote;
    std::string_view highNote;
};
constexpr Limit kLimits[] = {
    {kHeightColumn, 100, false, 250, "が 100 cm 未満です（メートルで入力していませんか）",
     "が 250 cm を超えています"},
    {kWeightColumn, 20, false, 300, "が 20 kg 未満です", "が 300 kg を超えています"},
    {kCrColumn, 0.1, true, 20, "が 0.1 mg/dl 以下です",
     "が 20 mg/dl を超えています（μmol/L で入力していませんか。mg/dl は μmol/L ÷ 88.4）"},
    {kCysCColumn, 0.2, false, 10, "が 0.2 mg/l 未満です", "が 10 mg/l を超えています"},
    {kUacrColumn, 0, false, 10000, "が 0 未満です", "が 10000 mg/gCr を超えています"},
    {kUpcrColumn, 0, false, 30, "が 0 未満です",
     "が 30 g/gCr を超えています（mg/gCr で入力していませんか。g/gCr は mg/gCr ÷ 1000）"},
};

}  // namespace

std::string QuotedForMessage(std::string_view cell) {
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < cell.size()) {
        if (characters == kQuotedCellLimit) {
            out += "…";
            break;
        }
        const std::size_t length = DecodeUtf8(cell.substr(i)).length;
        if (length != 0) {
            out.append(cell.substr(i, length));
            i += length;
        } else {
            out += "\uFFFD";
            ++i;
        }
        ++characters;
    }
    return out;
}

void AppendInputNotes(const std::array<std::string_view, kInputColumns.size()>& cells,
                      const CellReadings& readings, char32_t decimalSeparator,
                      std::string& warning) {
    const std::string_view age = TrimText(cells[kAgeColumn]);
    if (!age.empty()) {
        const ReadResult<std::int32_t>& read = readings.inputs.age;
        if (!read.ok)
            AddNote(warning, UnreadableNote(kAgeColumn, age, decimalSeparator));
        else if (read.value < 18)
            AddNote(warning, Named(kAgeColumn, age) + "は 18 歳未満です（式は成人用です）");
        else if (read.value > 120)
            AddNote(warning, Named(kAgeColumn, age) + "は 120 歳を超えています");
    }
    const std::pair<std::size_t, const ReadResult<double>*> decimals[] = {
        {kHeightColumn, &readings.inputs.height}, {kWeightColumn, &readings.inputs.weight},
        {kCrColumn, &readings.inputs.cr},         {kCysCColumn, &readings.inputs.cysC},
        {kUacrColumn, &readings.uacr},            {kUpcrColumn, &readings.upcr},
    };
    for (const auto& [input, readPointer] : decimals) {
        const std::string_view cell = TrimText(cells[input]);
        if (cell.empty())
            continue;
        const ReadResult<double>& read = *readPointer;
        if (!read.ok) {
            AddNote(warning, UnreadableNote(input, cell, decimalSeparator));
            continue;
        }
        for (const Limit& limit : kLimits) {
            if (limit.input != input)
                continue;
            const bool low = limit.lowInclusive ? read.value <= limit.low : read.value < limit.low;
            if (low)
                AddNote(warning, Named(input, cell) + std::string(limit.lowNote));
            else if (read.value > limit.high)
                AddNote(warning, Named(input, cell) + std::string(limit.highNote));
        }
    }
}

void AppendResultNotes(const TRenalAssessment& assessment, std::string& warning) {
    if (assessment.FFleGFR4 && assessment.FeGFR4 <= 0)
        AddNote(warning, "eGFRcys が 0 以下です（Cys-C が高すぎます）");
}

}  // namespace tovalix::batch
