// Writes the PostgreSQL extension's install script from the tables the library is built from
// (kInputArguments, kResultColumns): the row types and the functions, so that a column or an
// input added to the engine's tables appears in SQL without the script being edited by hand.
//   tovalix-sql-script OUTPUT
#include "SqlAssessor.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using tovalix::sql::kInputArguments;
using tovalix::sql::kResultColumns;
using tovalix::sql::kRequiredInputArguments;
using tovalix::table::AddedKind;

// The planner's price of one call, in units of cpu_operator_cost (the price of one simple
// operator such as an addition of integers). bench/sql_postgres_bench.sh measures both: on the
// 15-core VM a call took 1.6 µs with the six inputs and 1.9 µs with the guideline's too, an
// addition 3.6 ns, so a call costs 440 to 540 operators. With that price the planner runs the
// calls of a query over a large table in its parallel workers, below the Gather.
constexpr int kCallCost = 500;

std::string Quoted(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

void WriteRowType(std::ostream& out, std::string_view name, bool values) {
    out << "CREATE TYPE @extschema@." << name << " AS (\n";
    for (std::size_t i = 0; i < kResultColumns.size; ++i) {
        const auto& column = kResultColumns[i];
        out << "    " << Quoted(column.name) << ' '
            << (values && column.kind == AddedKind::Number ? "double precision" : "text")
            << (i + 1 < kResultColumns.size ? ",\n" : "\n");
    }
    out << ");\n\n";
}

void WriteFunction(std::ostream& out, std::string_view name, std::string_view row, std::string_view symbol,
                   std::string_view comment) {
    out << "CREATE FUNCTION @extschema@." << name << "(\n";
    for (std::size_t i = 0; i < kInputArguments.size; ++i)
        out << "    " << Quoted(kInputArguments[i].name) << " \"any\""
            << (i < kRequiredInputArguments ? "" : " DEFAULT NULL") << ",\n";
    out << "    equations text DEFAULT NULL,\n"
           "    decimal_separator text DEFAULT NULL)\n"
        << "RETURNS @extschema@." << row << "\n"
        << "AS 'MODULE_PATHNAME', '" << symbol << "'\n"
        << "LANGUAGE C IMMUTABLE PARALLEL SAFE COST " << kCallCost << ";\n\n"
        << "COMMENT ON FUNCTION @extschema@." << name << " IS '" << comment << "';\n\n";
}

std::string Script() {
    std::ostringstream out;
    out << "-- The tovalix extension's types and functions. Written by sql/GenerateSql.cpp from the\n"
           "-- engine's column tables when the extension is built: not to be edited by hand.\n\n"
           "\\echo Use \"CREATE EXTENSION tovalix\" to load this file. \\quit\n\n";
    out << "-- One field per column tovalix-batch adds to a table of patients, as its cells (NULL where\n"
           "-- the cell is empty).\n";
    WriteRowType(out, "result", false);
    out << "-- The same with the estimates and the BSA as their stored values.\n";
    WriteRowType(out, "result_values", true);
    WriteFunction(out, "assess", "result", "tovalix_assess",
                  "A patient''s row: tovalix-batch''s added cells, as texts (NULL where empty).");
    WriteFunction(out, "assess_values", "result_values", "tovalix_assess_values",
                  "A patient''s row: tovalix-batch''s added cells, the numbers as double precision.");
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tovalix-sql-script OUTPUT\n";
        return 2;
    }
    const std::string script = Script();
    // Written only when it changes, so that the install step and the tests see a stable file.
    {
        std::ifstream old(argv[1], std::ios::binary);
        std::ostringstream held;
        held << old.rdbuf();
        if (old && held.str() == script)
            return 0;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << script;
    file.close();
    if (!file) {
        std::cerr << "tovalix-sql-script: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
