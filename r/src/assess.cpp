// tovalix::assess on the C++ side: the R table's columns handed to the batch library's table entry
// point (AssessTable, Table.h) as R holds them, and the added cells written into R vectors as the
// run hands them back.
//
// R is called from this thread only. The table is run a slice of rows at a time: the slice's cells
// are taken first (the texts' pointers; numbers are read where R holds them), the run's worker
// threads read those and nothing of R, and the chunks come back on this thread, which writes them
// into vectors allocated before the first slice.
#include "Columns.h"
#include "Equations.h"
#include "Table.h"

#include "cpp11/declarations.hpp"

#include <R_ext/Memory.h>
#include <R_ext/Utils.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tovalix::table::AddedKind;
using tovalix::table::CellKind;
using tovalix::table::kAddedColumns;
using tovalix::table::TableChunk;
using tovalix::table::TableColumn;

// A column of the R table and what holds its cells for the run: R's own array for numbers, the
// texts' pointers for characters, factors and logicals.
struct InputColumn {
    std::string name;  // UTF-8
    SEXP vector = R_NilValue;
    enum class Source { Ignored, Double, Integer, Integer64, Character, Factor, Logical } source =
        Source::Ignored;
    std::vector<std::string_view> texts;  // Character, Factor, Logical
    std::vector<std::string_view> levels;  // Factor: its levels' texts
    std::vector<std::uint8_t> missing;    // Integer, Integer64: nonzero where NA
    const void* numbers = nullptr;        // R's array, but for Character
    // Texts and missing marks hold one slice of rows (kSliceRows) at a time.
};

// The text of a CHARSXP as UTF-8 (R_alloc'd when it must be translated; that memory lasts until
// the .Call returns). May raise an R error (a "bytes" string), so only inside unwind_protect.
std::string_view Utf8Of(SEXP text) {
    if (text == NA_STRING)
        return {};
    const char* utf8 = Rf_translateCharUTF8(text);
    if (utf8 == CHAR(text))
        return std::string_view(utf8, static_cast<std::size_t>(LENGTH(text)));
    return std::string_view(utf8);
}

const char* TypeName(SEXP vector) { return Rf_type2char(TYPEOF(vector)); }

// The source of a column that names an input, or why it cannot be read.
std::optional<InputColumn::Source> SourceOf(SEXP vector) {
    using Source = InputColumn::Source;
    switch (TYPEOF(vector)) {
    case REALSXP: return Rf_inherits(vector, "integer64") ? Source::Integer64 : Source::Double;
    case INTSXP: return Rf_isFactor(vector) ? Source::Factor : Source::Integer;
    case STRSXP: return Source::Character;
    case LGLSXP: return Source::Logical;
    default: return std::nullopt;
    }
}

// The rows the cells are taken for at a time: a slice's texts' pointers and missing marks are all
// that is held of the input beside R's own vectors, however long the table.
constexpr R_xlen_t kSliceRows = R_xlen_t{1} << 16;

// Every column, ready to take its cells slice by slice, or the message of a column that cannot be
// read. C++ allocations (which may throw) come first, then R's calls (which may raise) inside
// unwind_protect.
std::string PrepareColumns(SEXP table, R_xlen_t rows, std::vector<InputColumn>& columns) {
    const R_xlen_t count = Rf_xlength(table);
    const SEXP names = Rf_getAttrib(table, R_NamesSymbol);
    columns.resize(static_cast<std::size_t>(count));
    std::vector<std::string_view> nameTexts(static_cast<std::size_t>(count));
    cpp11::unwind_protect([&] {
        if (TYPEOF(names) == STRSXP)
            for (R_xlen_t i = 0; i < count; ++i)
                nameTexts[static_cast<std::size_t>(i)] = Utf8Of(STRING_ELT(names, i));
    });
    for (R_xlen_t i = 0; i < count; ++i) {
        columns[static_cast<std::size_t>(i)].name = nameTexts[static_cast<std::size_t>(i)];
        columns[static_cast<std::size_t>(i)].vector = VECTOR_ELT(table, i);
    }
    const std::size_t sliceRows = static_cast<std::size_t>(std::min(rows, kSliceRows));
    for (InputColumn& column : columns) {
        if (!tovalix::table::InputColumnOfHeader(column.name))
            continue;  // not read: AssessTable only names it in its messages
        const std::optional<InputColumn::Source> source = SourceOf(column.vector);
        if (!source)
            return "column \"" + column.name + "\" holds " + TypeName(column.vector) +
                   " values; give numbers, texts, a factor or logicals";
        if (Rf_xlength(column.vector) != rows)
            return "column \"" + column.name + "\" has " +
                   std::to_string(static_cast<long long>(Rf_xlength(column.vector))) +
                   " values for " + std::to_string(static_cast<long long>(rows)) + " rows";
        column.source = *source;
        switch (column.source) {
        case InputColumn::Source::Character:
        case InputColumn::Source::Logical:
            column.texts.resize(sliceRows);
            break;
        case InputColumn::Source::Factor:
            column.texts.resize(sliceRows);
            column.levels.resize(static_cast<std::size_t>(
                Rf_xlength(Rf_getAttrib(column.vector, R_LevelsSymbol))));
            break;
        case InputColumn::Source::Integer:
        case InputColumn::Source::Integer64:
            column.missing.resize(sliceRows);
            break;
        default: break;
        }
    }
    cpp11::unwind_protect([&] {
        for (InputColumn& column : columns) {
            const SEXP x = column.vector;
            // An ALTREP vector (a compact sequence) is expanded here, once.
            switch (column.source) {
            case InputColumn::Source::Double:
            case InputColumn::Source::Integer64:
                column.numbers = REAL_RO(x);
                break;
            case InputColumn::Source::Integer:
            case InputColumn::Source::Factor:
                column.numbers = INTEGER_RO(x);
                break;
            case InputColumn::Source::Logical:
                column.numbers = LOGICAL_RO(x);
                break;
            default: break;
            }
            if (column.source == InputColumn::Source::Factor) {
                const SEXP levels = Rf_getAttrib(x, R_LevelsSymbol);
                for (std::size_t level = 0; level < column.levels.size(); ++level)
                    column.levels[level] = Utf8Of(STRING_ELT(levels, static_cast<R_xlen_t>(level)));
            }
        }
    });
    return {};
}

// Takes the cells of rows [begin, begin + count) into the columns' slice buffers.
void TakeSlice(std::vector<InputColumn>& columns, R_xlen_t begin, R_xlen_t count) {
    cpp11::unwind_protect([&] {
        for (InputColumn& column : columns) {
            const SEXP x = column.vector;
            switch (column.source) {
            case InputColumn::Source::Ignored:
            case InputColumn::Source::Double:
                break;
            case InputColumn::Source::Character: {
                // Neighbouring cells often share their CHARSXP (a sex column): translated once.
                SEXP previous = nullptr;
                std::string_view text;
                for (R_xlen_t i = 0; i < count; ++i) {
                    const SEXP cell = STRING_ELT(x, begin + i);
                    if (cell != previous) {
                        text = Utf8Of(cell);
                        previous = cell;
                    }
                    column.texts[static_cast<std::size_t>(i)] = text;
                }
                break;
            }
            case InputColumn::Source::Factor: {
                const int* codes = static_cast<const int*>(column.numbers) + begin;
                const int levelCount = static_cast<int>(column.levels.size());
                for (R_xlen_t i = 0; i < count; ++i) {
                    const int code = codes[i];
                    column.texts[static_cast<std::size_t>(i)] =
                        code >= 1 && code <= levelCount ? column.levels[static_cast<std::size_t>(code - 1)]
                                                        : std::string_view();
                }
                break;
            }
            case InputColumn::Source::Logical: {
                // A logical is its text as R prints it, so TRUE is a cell "TRUE" (which reads as
                // no number and no sex); NA is missing, as in a column read.csv found empty.
                const int* values = static_cast<const int*>(column.numbers) + begin;
                for (R_xlen_t i = 0; i < count; ++i) {
                    const int value = values[i];
                    column.texts[static_cast<std::size_t>(i)] =
                        value == NA_LOGICAL ? std::string_view() : value ? "TRUE" : "FALSE";
                }
                break;
            }
            case InputColumn::Source::Integer: {
                const int* values = static_cast<const int*>(column.numbers) + begin;
                for (R_xlen_t i = 0; i < count; ++i)
                    column.missing[static_cast<std::size_t>(i)] = values[i] == NA_INTEGER;
                break;
            }
            case InputColumn::Source::Integer64: {
                // bit64's integer64 keeps each 64-bit integer in a double's bits; NA is the least.
                const double* values = static_cast<const double*>(column.numbers) + begin;
                for (R_xlen_t i = 0; i < count; ++i) {
                    std::int64_t value;
                    std::memcpy(&value, &values[i], sizeof value);
                    column.missing[static_cast<std::size_t>(i)] = value == INT64_MIN;
                }
                break;
            }
            }
        }
    });
}

// The columns as AssessTable reads them, for the slice that starts at row `begin`.
std::vector<TableColumn> TableColumns(const std::vector<InputColumn>& columns, R_xlen_t begin) {
    std::vector<TableColumn> table;
    table.reserve(columns.size());
    for (const InputColumn& c : columns) {
        TableColumn column;
        column.name = c.name;
        switch (c.source) {
        case InputColumn::Source::Ignored:
            break;
        case InputColumn::Source::Double:
            column.kind = CellKind::Float64;
            column.cells = static_cast<const double*>(c.numbers) + begin;
            break;
        case InputColumn::Source::Integer:
            column.kind = CellKind::Int32;
            column.cells = static_cast<const int*>(c.numbers) + begin;
            column.missing = c.missing.data();
            break;
        case InputColumn::Source::Integer64:
            column.kind = CellKind::Int64;
            column.cells = static_cast<const double*>(c.numbers) + begin;
            column.missing = c.missing.data();
            break;
        case InputColumn::Source::Character:
        case InputColumn::Source::Factor:
        case InputColumn::Source::Logical:
            column.kind = CellKind::Text;
            column.cells = c.texts.data();
            break;
        }
        table.push_back(column);
    }
    return table;
}

// The CHARSXPs of a column's recent texts, so that a text met again (a stage, a value) is not
// looked up in R's global table. Direct-mapped and allocation-free; every CHARSXP in it is held
// by the result vector it was written into.
class CharCache {
public:
    SEXP Get(std::string_view text) {
        if (text.empty())
            return R_BlankString;
        std::uint32_t hash = 2166136261u;
        for (const char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        SEXP& slot = slots_[hash & (kSlots - 1)];
        if (slot != nullptr && static_cast<std::size_t>(LENGTH(slot)) == text.size() &&
            std::memcmp(CHAR(slot), text.data(), text.size()) == 0)
            return slot;
        slot = Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
        return slot;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    std::array<SEXP, kSlots> slots_{};
};

// An ordered factor's integer vector of `rows` codes with the levels of `kind`.
SEXP NewOrderedFactor(AddedKind kind, R_xlen_t rows) {
    const std::vector<std::string> levelTexts = tovalix::table::LevelsOf(kind);
    cpp11::sexp codes = Rf_allocVector(INTSXP, rows);
    cpp11::sexp levels = Rf_allocVector(STRSXP, static_cast<R_xlen_t>(levelTexts.size()));
    for (std::size_t i = 0; i < levelTexts.size(); ++i)
        SET_STRING_ELT(levels, static_cast<R_xlen_t>(i),
                       Rf_mkCharLenCE(levelTexts[i].data(), static_cast<int>(levelTexts[i].size()), CE_UTF8));
    Rf_setAttrib(codes, R_LevelsSymbol, levels);
    cpp11::sexp classes = Rf_allocVector(STRSXP, 2);
    SET_STRING_ELT(classes, 0, Rf_mkChar("ordered"));
    SET_STRING_ELT(classes, 1, Rf_mkChar("factor"));
    Rf_setAttrib(codes, R_ClassSymbol, classes);
    return codes;
}

// Thrown through the run when the user interrupts R; the run's workers are joined on the way out.
struct Interrupted {};

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// The rows between looks at R's interrupt flag.
constexpr std::size_t kRowsBetweenInterruptChecks = 1 << 16;

}  // namespace

// The added columns of `table` (a data.frame or a list of columns of `rows` cells each), as a list
// in the order of kAddedColumns, with the equations of `equations` (none, or one text of names and
// groups as tovalix-batch's --equations takes them); or a character string: why the table cannot
// be read or an argument is refused; or NULL when the user interrupted the run.
[[cpp11::register]]
SEXP assess_columns(SEXP table, double rows, bool texts, std::string decimal_separator, int threads,
                    cpp11::strings equations, std::string cr_unit) {
    tovalix::table::TableSettings settings;
    if (equations.size() > 0) {
        const tovalix::equations::Selection selection =
            tovalix::equations::ResolveEquations(std::string(equations[0]));
        if (!selection.ok)
            return cpp11::as_sexp(cpp11::r_string(selection.error));
        settings.equations = tovalix::table::EquationSet::Of(selection);
    }
    const std::optional<tovalix::table::CreatinineUnit> unit = tovalix::table::CreatinineUnitNamed(cr_unit);
    if (!unit)
        return cpp11::as_sexp(cpp11::r_string("cr_unit must be \"mg/dl\" or \"umol/l\", not \"" + cr_unit + "\""));
    settings.creatinineUnit = *unit;

    const R_xlen_t rowCount = static_cast<R_xlen_t>(rows);
    std::vector<InputColumn> columns;
    if (std::string problem = PrepareColumns(table, rowCount, columns); !problem.empty())
        return cpp11::as_sexp(cpp11::r_string(problem));

    settings.decimalSeparator = decimal_separator == "," ? U',' : U'.';
    settings.threads = static_cast<unsigned>(threads);
    settings.output = texts ? tovalix::table::TableOutput::Texts : tovalix::table::TableOutput::Values;

    // The result's vectors, allocated whole before the run: every added column but the course
    // columns, which only a table of visits has, and the equations not asked for.
    R_xlen_t resultColumns = 0;
    for (const tovalix::table::AddedColumn& column : kAddedColumns)
        resultColumns += tovalix::table::Added(column, false, settings.equations) ? 1 : 0;
    cpp11::writable::list result(resultColumns);
    cpp11::writable::strings names(resultColumns);
    std::array<SEXP, kAddedColumns.size()> vectors{};
    std::array<double*, kAddedColumns.size()> values{};
    std::array<int*, kAddedColumns.size()> codes{};
    R_xlen_t position = 0;
    for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
        if (!tovalix::table::Added(kAddedColumns[c], false, settings.equations))
            continue;
        const AddedKind kind = kAddedColumns[c].kind;
        SEXP vector;
        if (texts || kind == AddedKind::Text) {
            vector = Rf_allocVector(STRSXP, rowCount);
        } else if (kind == AddedKind::Number) {
            vector = Rf_allocVector(REALSXP, rowCount);
            values[c] = REAL(vector);
        } else {
            vector = NewOrderedFactor(kind, rowCount);
            codes[c] = INTEGER(vector);
        }
        result[position] = vector;  // held by the result from here on
        vectors[c] = vector;
        names[position] = std::string(kAddedColumns[c].name);
        ++position;
    }
    result.names() = names;

    std::array<CharCache, kAddedColumns.size()> caches;
    std::size_t rowsSinceCheck = 0;
    std::size_t sliceBegin = 0;  // the row of the table the slice's first row is
    const auto consume = [&](const TableChunk& chunk) {
        rowsSinceCheck += chunk.Rows();
        if (rowsSinceCheck >= kRowsBetweenInterruptChecks) {
            rowsSinceCheck = 0;
            if (!R_ToplevelExec(CheckInterrupt, nullptr))
                throw Interrupted();
        }
        const std::size_t first = sliceBegin + chunk.FirstRow();
        // Plain stores for numbers and codes; the texts need R, and R may raise (no memory).
        for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
            if (values[c] != nullptr) {
                for (std::size_t row = 0; row < chunk.Rows(); ++row)
                    values[c][first + row] = chunk.Value(c, row);
            } else if (codes[c] != nullptr) {
                for (std::size_t row = 0; row < chunk.Rows(); ++row) {
                    const int code = chunk.Code(c, row);
                    codes[c][first + row] = code < 0 ? NA_INTEGER : code + 1;
                }
            }
        }
        cpp11::unwind_protect([&] {
            for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
                if (values[c] != nullptr || codes[c] != nullptr || vectors[c] == nullptr)
                    continue;
                const SEXP vector = vectors[c];
                CharCache& cache = caches[c];
                for (std::size_t row = 0; row < chunk.Rows(); ++row)
                    SET_STRING_ELT(vector, static_cast<R_xlen_t>(first + row),
                                   cache.Get(chunk.Text(c, row)));
            }
        });
    };

    // The table a slice at a time; the first slice (there is one even for no rows) says whether
    // the names can be used at all.
    R_xlen_t begin = 0;
    std::string problem;
    try {
        do {
            const R_xlen_t count = std::min(rowCount - begin, kSliceRows);
            // Texts translated to UTF-8 for this slice are R_alloc'd: given back after it.
            const void* const translations = vmaxget();
            TakeSlice(columns, begin, count);
            settings.firstLine = 2 + static_cast<std::uint64_t>(begin);
            sliceBegin = static_cast<std::size_t>(begin);
            problem = tovalix::table::AssessTable(TableColumns(columns, begin),
                                                  static_cast<std::size_t>(count), settings, consume);
            vmaxset(translations);
            begin += count;
        } while (problem.empty() && begin < rowCount);
    } catch (const Interrupted&) {
        return R_NilValue;
    }
    if (!problem.empty())
        return cpp11::as_sexp(cpp11::r_string(problem));
    return result;
}
