// Warning notes.
#include "RowNotes.h"

#include "Columns.h"
#include "Messages.h"

#include "NumberText.h"

#include <array>
#include <iterator>
#include <utility>

namespace tovalix::table {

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
    return NamedCell(kInputColumns[input].label, QuotedForMessage(TrimText(cell)));
}

std::string UnreadableCellNote(std::size_t input, std::string_view cell, char32_t separator) {
    std::string note = UnreadableNote(Named(input, cell));
    const Utf8Char own(separator);
    const std::string_view other = separator == U',' ? "." : ",";
    if (HasFullWidthDigit(cell))
        note += kFullWidthDigitHint;
    else if (input == kAgeColumn && cell.find(own.View()) != std::string_view::npos)
        note += kWholeAgeHint;
    else if (cell.find(other) != std::string_view::npos)
        note += DecimalSeparatorHint(own.View());
    return note;
}

// The note of the limit `value` lies beyond, if any, after the cell named (not for eGFRcys).
void AddLimitNote(std::string& warning, const Limit& limit, double value, std::string_view cell,
                  bool noHighNote = false, std::string_view lowHint = {}) {
    const bool low = limit.lowInclusive ? value <= limit.low : value < limit.low;
    const bool high = !limit.highText.empty() && value > limit.high && !noHighNote;
    if (!low && !high)
        return;
    std::string note = limit.input == kEgfrCysLimit ? std::string() : Named(limit.input, cell);
    note += low ? limit.lowNote : limit.highNote;
    if (low)
        note += lowHint;
    AddNote(warning, note);
}

const Limit& LimitOf(std::size_t input) {
    // Every checked value has its entry (see the table); looked up by index, as it is asked for
    // every cell of every row.
    static constexpr std::array<std::size_t, kEgfrCysLimit + 1> kLimitOf = [] {
        std::array<std::size_t, kEgfrCysLimit + 1> index{};
        for (std::size_t i = std::size(kLimits); i-- > 0;)
            index[kLimits[i].input] = i;
        return index;
    }();
    return kLimits[kLimitOf[input]];
}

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
                      std::string& warning, const NoteOptions& options) {
    const std::string_view age = TrimText(cells[kAgeColumn]);
    if (!age.empty()) {
        const ReadResult<std::int32_t>& read = readings.inputs.age;
        if (!read.ok)
            AddNote(warning, UnreadableCellNote(kAgeColumn, age, decimalSeparator));
        else
            AddLimitNote(warning, LimitOf(kAgeColumn), read.value, age, false,
                         options.childEquations ? kChildEquationsHint : std::string_view());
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
            AddNote(warning, UnreadableCellNote(input, cell, decimalSeparator));
            continue;
        }
        AddLimitNote(warning, LimitOf(input), read.value, cell,
                     input == kCrColumn && options.crInMicromoles);
    }
    const std::pair<std::size_t, bool> spelled[] = {
        {kCauseColumn, readings.cause.given && !readings.cause.known},
        {kDipstickColumn, readings.dipstick.given && !readings.dipstick.known},
        {kHematuriaColumn, readings.haematuria.given && !readings.haematuria.known},
        {kDiabetesColumn, options.diabetesAndHypertension && readings.diabetes.given &&
                              !readings.diabetes.known},
        {kHypertensionColumn, options.diabetesAndHypertension && readings.hypertension.given &&
                                  !readings.hypertension.known},
    };
    for (const auto& [input, unreadable] : spelled) {
        if (!unreadable)
            continue;
        const std::string values = input == kCauseColumn      ? CauseValues()
                                   : input == kDipstickColumn ? DipstickValues()
                                                              : HaematuriaValues();
        AddNote(warning, UnreadableValueNote(Named(input, cells[input]), values));
    }
}

void AppendEquationNote(std::string_view note, std::string& warning) {
    // Every equation's note ends with its name ("（JSPNcr）"), and a row computes each equation
    // once: no two of them are alike, nor like a note on the inputs.
    if (!note.empty())
        AddNote(warning, note);
}

void AppendGuidelineNotes(const TGuidelineAssessment& g, std::string& warning) {
    if (!g.inputs.cause || !g.FFlACategory || IsCausesOwnMeasure(*g.inputs.cause, g.FAMeasure))
        return;
    const CkdCause cause = *g.inputs.cause;
    const auto label = [](UrineMeasure measure) {
        switch (measure) {
        case UrineMeasure::Albumin: return kInputColumns[kUacrColumn].label;
        case UrineMeasure::Protein: return kInputColumns[kUpcrColumn].label;
        case UrineMeasure::Dipstick: return kInputColumns[kDipstickColumn].label;
        }
        return std::string_view();
    };
    // The cause's own measures: the first of its order, and for a stated cause other than
    // diabetes the dipstick with the protein ratio.
    const std::array<UrineMeasure, 3> order = ACategoryMeasures(cause);
    std::string own(label(order[0]));
    if (IsCausesOwnMeasure(cause, order[1]))
        own.append(kOrWord).append(label(order[1]));
    AddNote(warning, OtherMeasureNote(label(g.FAMeasure), CauseText(cause), own));
}

void AppendResultNotes(const TRenalAssessment& assessment, std::string& warning) {
    if (assessment.FFleGFR4)
        AddLimitNote(warning, LimitOf(kEgfrCysLimit), assessment.FeGFR4, {});
}

std::string LimitsText() {
    std::string text;
    for (const Limit& limit : kLimits) {
        if (!text.empty())
            text += kListSeparator;
        text += limit.input == kEgfrCysLimit ? std::string_view("eGFRcys")
                                             : kInputColumns[limit.input].label;
        text.append(" ").append(limit.lowText).append(limit.lowInclusive ? kAtOrBelow : kBelow);
        if (!limit.highText.empty())
            text.append(kLimitSeparator).append(limit.highText).append(kAbove);
    }
    return text;
}

}  // namespace tovalix::table
