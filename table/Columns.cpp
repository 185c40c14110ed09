// Header folding and the spellings of the cells over the tables of Columns.h.
#include "Columns.h"
#include "Messages.h"

#include "Course.h"
#include "Guideline.h"
#include "NumberText.h"
#include "RowNotes.h"

#include <algorithm>
#include <array>

namespace tovalix::table {

namespace {

// Full-width forms (U+FF01..U+FF5E) as ASCII, the ideographic space as a space, the lenticular
// brackets as square ones; other characters unchanged.
char32_t FoldWidth(char32_t ch) {
    if (ch >= 0xFF01 && ch <= 0xFF5E)
        return ch - 0xFEE0;
    if (ch == 0x3000)
        return U' ';
    if (ch == 0x3010)
        return U'[';
    if (ch == 0x3011)
        return U']';
    return ch;
}

char32_t AsciiLower(char32_t ch) { return (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch; }

// The cell with FoldWidth and AsciiLower applied, each malformed byte kept as it is; `dropInner`
// also drops blanks, "-" and "_" inside.
std::string Fold(std::string_view cell, bool dropInner) {
    std::string out;
    out.reserve(cell.size());
    std::size_t i = 0;
    while (i < cell.size()) {
        const Utf8Decoded decoded = DecodeUtf8(cell.substr(i));
        if (decoded.length == 0) {
            out += cell[i++];
            continue;
        }
        i += decoded.length;
        const char32_t ch = AsciiLower(FoldWidth(decoded.ch));
        if (dropInner && (ch <= U' ' || ch == U'-' || ch == U'_'))
            continue;
        if (ch < 0x80)
            out += static_cast<char>(ch);
        else
            out.append(Utf8Char(ch).View());
    }
    return out;
}


}  // namespace

std::string InputColumnNames(std::size_t count, std::size_t nameIndex, std::string_view separator) {
    std::string out;
    for (std::size_t input = 0; input < count; ++input)
        out.append(input == 0 ? "" : separator).append(kInputColumns[input].names[nameIndex]);
    return out;
}

std::string LookedForNames() {
    std::string out;
    for (const InputColumn& column : kInputColumns) {
        if (!out.empty())
            out += kListSeparator;
        bool first = true;
        for (const std::string_view name : column.names) {
            if (name.empty())
                continue;
            if (!first)
                out += "/";
            out += name;
            first = false;
        }
    }
    return out;
}

std::string FoldHeaderName(std::string_view cell) {
    std::string folded = Fold(cell, true);
    // A unit in brackets at the end: "cr(mg/dl)" -> "cr". A name that is all brackets stays.
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        if (!folded.empty() && folded.back() == close) {
            const std::size_t start = folded.rfind(open);
            if (start != std::string::npos && start > 0) {
                folded.resize(start);
                break;
            }
        }
    }
    return folded;
}

std::optional<std::size_t> InputColumnOfHeader(std::string_view cell) {
    const std::string folded = FoldHeaderName(cell);
    if (folded.empty())
        return std::nullopt;
    for (std::size_t input = 0; input < kInputColumns.size(); ++input)
        for (const std::string_view name : kInputColumns[input].names)
            if (!name.empty() && FoldHeaderName(name) == folded)
                return input;
    return std::nullopt;
}

HeaderMapping MapHeader(std::span<const std::string_view> names, NamesOf namesOf) {
    HeaderMapping mapping;
    mapping.columns.columnOfInput.fill(kNoColumn);
    for (std::size_t field = 0; field < names.size(); ++field) {
        const std::optional<std::size_t> input = InputColumnOfHeader(names[field]);
        if (!input)
            continue;
        // Two columns for one input would leave it to chance which value is used.
        if (const std::size_t first = mapping.columns.columnOfInput[*input]; first != kNoColumn) {
            const InputColumn& column = kInputColumns[*input];
            mapping.problem =
                namesOf == NamesOf::Header
                    ? DuplicateColumnMessage(QuotedForMessage(names[first]), first + 1,
                                             QuotedForMessage(names[field]), field + 1, column.key,
                                             column.label)
                    : TableDuplicateColumnMessage(QuotedForMessage(names[first]),
                                                  QuotedForMessage(names[field]), column.key,
                                                  column.label);
            return mapping;
        }
        mapping.columns.columnOfInput[*input] = field;
    }
    if (!mapping.columns.HasPatientInput()) {
        if (namesOf == NamesOf::Header) {
            mapping.problem = NoInputColumnMessage(LookedForNames());
        } else {
            std::string list;
            for (const std::string_view name : names) {
                if (!list.empty())
                    list += kListSeparator;
                list += "「" + QuotedForMessage(name) + "」";
            }
            mapping.problem = TableNoInputColumnMessage(
                list, InputColumnNames(kWindowAndRatioInputs, 0, kListSeparator),
                InputColumnNames(kWindowInputs, 1, kListSeparator));
        }
        return mapping;
    }
    mapping.columns.columnCount = names.size();
    return mapping;
}

HeaderMapping MapColumnList(std::string_view list) {
    HeaderMapping mapping;
    mapping.columns.columnOfInput.fill(kNoColumn);
    mapping.columns.headerless = true;
    std::size_t position = 0;
    for (std::size_t start = 0;; ++position) {
        const std::size_t comma = list.find(',', start);
        const std::string_view name =
            TrimText(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!name.empty()) {
            const std::optional<std::size_t> input = InputColumnOfHeader(name);
            if (!input) {
                mapping.problem = UnknownColumnListNameMessage(QuotedForMessage(name), LookedForNames());
                return mapping;
            }
            if (mapping.columns.columnOfInput[*input] != kNoColumn) {
                mapping.problem = DuplicateColumnListNameMessage(kInputColumns[*input].key,
                                                                 kInputColumns[*input].label);
                return mapping;
            }
            mapping.columns.columnOfInput[*input] = position;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (!mapping.columns.HasPatientInput()) {
        mapping.problem = UnknownColumnListNameMessage("", LookedForNames());
        return mapping;
    }
    mapping.columns.columnCount = position + 1;
    return mapping;
}

std::string MappingReport(std::span<const std::string_view> names, const ColumnMap& columns) {
    std::string line;
    std::string missing;
    for (std::size_t input = 0; input < kInputColumns.size(); ++input) {
        const std::size_t column = columns.columnOfInput[input];
        if (column == kNoColumn) {
            if (kInputColumns[input].optional)
                continue;
            missing += missing.empty() ? " " : ", ";
            missing += kInputColumns[input].key;
            continue;
        }
        line += FoundColumnReport(kInputColumns[input].key, QuotedForMessage(names[column]),
                                  column + 1);
    }
    if (!missing.empty())
        line += MissingColumnsReport(missing);
    return line;
}

std::optional<int> SexIndexFromCell(std::string_view cell) {
    // Most cells are written as a spelling is, or in plain ASCII without blanks, where folding
    // is only lower-casing: both are answered without building the folded text.
    if (cell.empty())
        return kSexEmpty;
    for (const SexSpelling& spelling : kSexSpellings)
        if (cell == spelling.text)
            return spelling.index;
    constexpr std::size_t kShortCell = 16;
    if (cell.size() <= kShortCell &&
        std::all_of(cell.begin(), cell.end(), [](char c) { return c > ' ' && c < 0x7F; })) {
        std::array<char, kShortCell> lower{};
        for (std::size_t i = 0; i < cell.size(); ++i)
            lower[i] = static_cast<char>(AsciiLower(static_cast<unsigned char>(cell[i])));
        const std::string_view text(lower.data(), cell.size());
        for (const SexSpelling& spelling : kSexSpellings)
            if (text == spelling.text)
                return spelling.index;
        return std::nullopt;
    }
    const std::string folded = Fold(cell, false);
    const std::string_view text = TrimText(folded);
    if (text.empty())
        return kSexEmpty;
    for (const SexSpelling& spelling : kSexSpellings)
        if (text == spelling.text)
            return spelling.index;
    return std::nullopt;
}

std::string SexSpellingsOf(int index) {
    std::string out = index == kSexEmpty ? std::string(kEmptyCellWord) : std::string();
    for (const SexSpelling& spelling : kSexSpellings) {
        if (spelling.index != index)
            continue;
        if (!out.empty())
            out += kListSeparator;
        out += spelling.text;
    }
    return out;
}

namespace {

template <typename T, std::size_t N>
SpelledValue<T> ValueFromCell(std::string_view cell, const std::array<ValueSpelling<T>, N>& spellings) {
    SpelledValue<T> out;
    if (cell.empty())
        return out;
    const std::string folded = Fold(cell, false);
    const std::string_view text = TrimText(folded);
    if (text.empty())
        return out;
    out.given = true;
    for (const ValueSpelling<T>& spelling : spellings) {
        if (text == spelling.text) {
            out.known = true;
            out.value = spelling.value;
            break;
        }
    }
    return out;
}

// "名前(綴り、綴り)、名前(綴り)" for `values` in order, each named by `name`.
template <typename T, std::size_t N, typename Values, typename Name>
std::string SpellingsText(const std::array<ValueSpelling<T>, N>& spellings, const Values& values,
                          Name name) {
    std::string out;
    for (const T value : values) {
        if (!out.empty())
            out += kListSeparator;
        out.append(name(value)).append("(");
        bool first = true;
        for (const ValueSpelling<T>& spelling : spellings) {
            if (spelling.value != value)
                continue;
            if (!first)
                out += kListSeparator;
            out += spelling.text;
            first = false;
        }
        out += ")";
    }
    return out;
}

// The first spelling of each of `values`, joined.
template <typename T, std::size_t N, typename Values>
std::string FirstSpellings(const std::array<ValueSpelling<T>, N>& spellings, const Values& values) {
    std::string out;
    for (const T value : values) {
        for (const ValueSpelling<T>& spelling : spellings) {
            if (spelling.value != value)
                continue;
            if (!out.empty())
                out += kListSeparator;
            out += spelling.text;
            break;
        }
    }
    return out;
}

}  // namespace

SpelledValue<CkdCause> CauseFromCell(std::string_view cell) { return ValueFromCell(cell, kCauseSpellings); }

SpelledValue<UrineDipstick> DipstickFromCell(std::string_view cell) {
    return ValueFromCell(cell, kDipstickSpellings);
}

SpelledValue<bool> HaematuriaFromCell(std::string_view cell) {
    return ValueFromCell(cell, kHaematuriaSpellings);
}

std::string CauseSpellings() { return SpellingsText(kCauseSpellings, kCkdCauses, CauseText); }

std::string DipstickSpellings() { return SpellingsText(kDipstickSpellings, kUrineDipsticks, DipstickText); }

std::string HaematuriaSpellings() {
    return SpellingsText(kHaematuriaSpellings, kHaematuriaAnswers, HaematuriaWord);
}

std::string CauseValues() { return FirstSpellings(kCauseSpellings, kCkdCauses); }

std::string DipstickValues() { return FirstSpellings(kDipstickSpellings, kUrineDipsticks); }

std::string HaematuriaValues() { return FirstSpellings(kHaematuriaSpellings, kHaematuriaAnswers); }

std::string AddedColumnsLine(bool visits, EquationSet equations) {
    std::string line;
    for (const AddedColumn& column : kAddedColumns) {
        if (!Added(column, visits, equations))
            continue;
        if (!line.empty())
            line += ',';
        line += column.name;
    }
    return line;
}

std::vector<std::string> LevelsOf(AddedKind kind) {
    std::vector<std::string> levels;
    switch (kind) {
    case AddedKind::Stage:
        for (std::int32_t stage = 1; stage <= 5; ++stage)
            levels.emplace_back(StageText(stage));
        break;
    case AddedKind::GCategory:
        for (const GfrCategory g : kGfrCategories)
            levels.emplace_back(GCategoryText(g));
        break;
    case AddedKind::ACategory:
        for (const AlbuminuriaCategory a : kAlbuminuriaCategories)
            levels.emplace_back(ACategoryText(a));
        break;
    case AddedKind::CGA: {
        // Each cell at its level (CgaLevel), without a cause and with each.
        levels.resize(kCgaLevels);
        std::vector<std::optional<CkdCause>> causes = {std::nullopt};
        causes.insert(causes.end(), kCkdCauses.begin(), kCkdCauses.end());
        for (const std::optional<CkdCause> cause : causes)
            for (const GfrCategory g : kGfrCategories)
                for (const AlbuminuriaCategory a : kAlbuminuriaCategories)
                    AppendCgaText(levels[CgaLevel(cause, g, a)], cause, g, a);
        break;
    }
    case AddedKind::Referral:
        for (const Referral referral : kReferrals)
            levels.emplace_back(ReferralText(referral));
        levels.emplace_back(kCourseReferralText);  // kCourseReferralLevel
        break;
    case AddedKind::Risk:
        for (const CgaRisk risk : kCgaRisks)
            levels.emplace_back(CgaRiskText(risk));
        break;
    case AddedKind::Number:
    case AddedKind::Text: break;
    }
    return levels;
}

}  // namespace tovalix::table
