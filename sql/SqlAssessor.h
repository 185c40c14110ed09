// The SQL functions' row: a call's values in (NULL, numbers, texts), tovalix-batch's added cells
// out. Shared by the PostgreSQL and SQLite extensions, which only convert their values to
// SqlValue and the cells back; the cells come from the row function of the CSV run (RowAssessor),
// so a call gives the cells tovalix-batch writes for a CSV row holding the texts the values stand
// for:
//   NULL                    an empty cell
//   a text                  the cell as it is (a CSV cell's text after unquoting)
//   an integer              its decimal digits
//   a double or a float     its shortest round-trip text (NumberCellText, the Python and R
//                           packages' rule), "." made the decimal separator
//   a decimal (numeric)     its own text as typed ("0.90"), "." made the decimal separator
//   NaN, ±infinity          "NaN", "Infinity", "-Infinity": cells no number is read from, so the
//                           row says so in `warning` as tovalix-batch does for such a cell
#pragma once

#include "Columns.h"
#include "Equations.h"
#include "Row.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovalix::sql {

// An argument of the functions that carries a patient's input, in the order they take them.
inline constexpr std::size_t kReservedInput = static_cast<std::size_t>(-1);
struct InputArgument {
    std::string_view name;  // the parameter's name: the input's key
    std::size_t input;      // its kInputColumns entry, or kReservedInput
};

// Parameters named for inputs the engine does not take yet, so that a call written with them
// keeps its meaning when they come: until then any value but NULL is an SQL error (never a value
// silently dropped). A name that kInputColumns takes up becomes an ordinary input by itself.
inline constexpr std::array<std::string_view, 2> kReservedInputNames = {"diabetes", "hypertension"};

// The patient inputs of kInputColumns (not the id and date of a table of visits) in their order,
// then the reserved names no input has taken.
struct InputArgumentList {
    std::array<InputArgument, table::kInputColumns.size() + kReservedInputNames.size()> items{};
    std::size_t size = 0;
    constexpr const InputArgument* begin() const { return items.data(); }
    constexpr const InputArgument* end() const { return items.data() + size; }
    constexpr const InputArgument& operator[](std::size_t i) const { return items[i]; }
};
constexpr InputArgumentList MakeInputArguments() {
    InputArgumentList list;
    for (std::size_t input = 0; input < table::kInputColumns.size(); ++input)
        if (table::IsPatientInput(input))
            list.items[list.size++] = {table::kInputColumns[input].key, input};
    for (const std::string_view name : kReservedInputNames) {
        bool taken = false;
        for (const table::InputColumn& column : table::kInputColumns)
            taken = taken || column.key == name;
        if (!taken)
            list.items[list.size++] = {name, kReservedInput};
    }
    return list;
}
inline constexpr InputArgumentList kInputArguments = MakeInputArguments();
// The inputs a call must give (age and sex); the others default to NULL.
inline constexpr std::size_t kRequiredInputArguments = 2;

// The columns a call gives: those of kAddedColumns that a table of patients (not of visits) has,
// in order, every equation of the catalogue's among them (empty unless `equations` names it).
struct ResultColumnList {
    std::array<const table::AddedColumn*, table::kAddedColumns.size()> items{};
    std::size_t size = 0;
    constexpr const table::AddedColumn* const* begin() const { return items.data(); }
    constexpr const table::AddedColumn* const* end() const { return items.data() + size; }
    constexpr const table::AddedColumn& operator[](std::size_t i) const { return *items[i]; }
};
constexpr ResultColumnList MakeResultColumns() {
    ResultColumnList list;
    for (const table::AddedColumn& column : table::kAddedColumns)
        if (!column.course)
            list.items[list.size++] = &column;
    return list;
}
inline constexpr ResultColumnList kResultColumns = MakeResultColumns();

// The result column of this name (exactly as kAddedColumns writes it), or null.
const table::AddedColumn* ResultColumnNamed(std::string_view name);
// "eGFR1, Byouki1, …, warning", for messages.
std::string ResultColumnNames();

// One value of a call. Texts are UTF-8 and are only looked at during Assess.
enum class ValueKind : std::uint8_t { Null, Text, Integer, Double, Float, Decimal };
struct SqlValue {
    ValueKind kind = ValueKind::Null;
    std::string_view text;  // Text, Decimal (its digits with "." as the decimal point)
    std::int64_t integer = 0;
    double real = 0;   // Double
    float single = 0;  // Float
};

// The cell `value` stands for (the table at the top), written into `cell`; `separator` replaces
// the "." of numbers.
void WriteCell(const SqlValue& value, char32_t separator, std::string& cell);

// A call: its inputs in kInputArguments order, the equations (NULL or a text) and the decimal
// separator of its texts and results (NULL, the default ".", or a text of one character).
struct SqlCall {
    std::array<SqlValue, kInputArguments.items.size()> inputs{};
    SqlValue equations;
    SqlValue decimalSeparator;
};

// Why a call gave no row: its arguments (an SQL error for the caller to fix), memory, or a fault
// of the extension itself.
enum class CallError : std::uint8_t { None, InvalidArgument, OutOfMemory, Internal };

// The row function of one connection (a PostgreSQL backend, an SQLite connection): kept from
// call to call, so that a call allocates nothing once the texts have their room, and answering
// a call with the same values as the call before (`(tovalix.assess(…)).*` calls once a column)
// costs no second assessment. Not for two threads at once.
class SqlAssessor {
public:
    SqlAssessor();
    SqlAssessor(const SqlAssessor&) = delete;
    SqlAssessor& operator=(const SqlAssessor&) = delete;

    // Assesses the call's row. Never throws: on an error, Message() says why and the cells are
    // no row's. A cell that cannot be read is no error: its row says so in `error` and `warning`.
    CallError Assess(const SqlCall& call) noexcept;
    // The last error's message (UTF-8).
    std::string_view Message() const noexcept { return message_; }

    // The cells of the last assessed row: a column's text as tovalix-batch writes it (empty where
    // its cell is empty; `error` without the "N行目: " a CSV line starts it with), and a Number
    // column's stored value (NaN where the cell is empty).
    std::string_view Text(const table::AddedColumn& column) const noexcept;
    double Value(const table::AddedColumn& column) const noexcept;

    // Every result column of the last row as one JSON object, {"eGFR1":"42.6",…,"error":null}:
    // the texts as JSON strings, empty cells as null. Never throws (CallError::OutOfMemory).
    CallError WriteJson() noexcept;
    std::string_view Json() const noexcept { return json_; }

private:
    CallError Fail(CallError error, std::string_view message) noexcept;
    void Run(const SqlCall& call);
    table::RowAssessor& AssessorFor(char32_t separator, table::EquationSet equations);

    // One row function for each separator and selection of equations a connection uses.
    struct KeptAssessor {
        char32_t separator;
        table::EquationSet equations;
        std::unique_ptr<table::RowAssessor> assessor;
    };
    std::vector<KeptAssessor> assessors_;
    table::RowAssessor* current_ = nullptr;
    std::string_view error_;  // the current row's `error`, its line prefix removed
    std::string linePrefix_;
    // This call's cells and those of the row current_ holds (swapped when a row is assessed).
    std::array<std::string, table::kInputColumns.size()> cells_, assessedCells_;
    char32_t assessedSeparator_ = 0;
    table::EquationSet assessedSelection_;
    bool assessed_ = false;
    bool keptCells_ = false;  // assessedCells_ are the row's (not given back for their size)
    std::string json_;
    char messageBuffer_[512] = {};
    std::string_view message_;
};

}  // namespace tovalix::sql
