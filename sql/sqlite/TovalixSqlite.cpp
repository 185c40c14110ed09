// The SQLite loadable extension: tovalix_assess, tovalix_equations, tovalix_text and
// tovalix_value over the one row function (SqlAssessor.h). SQLite is C: nothing thrown here
// leaves a function; every result is set through SQLite's API.
//   SELECT load_extension('build-sql/tovalix');   -- or .load build-sql/tovalix in the shell
//   SELECT json_extract(tovalix_assess(75, 'F', 155, 50, 0.9, 1.1), '$.eGFR3');
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "SqlAssessor.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

using tovalix::sql::CallError;
using tovalix::sql::kInputArguments;
using tovalix::sql::kRequiredInputArguments;
using tovalix::sql::SqlAssessor;
using tovalix::sql::SqlCall;
using tovalix::sql::SqlValue;
using tovalix::sql::ValueKind;

// What each function gives, and which of its arguments come before the inputs.
enum class Output { Json, Text, Value };
struct Function {
    const char* name;
    Output output;
    bool equations;  // the first argument is the `equations` selection
    bool column;     // the first argument names a result column
};
constexpr Function kFunctions[] = {
    {"tovalix_assess", Output::Json, false, false},
    {"tovalix_equations", Output::Json, true, false},
    {"tovalix_text", Output::Text, false, true},
    {"tovalix_value", Output::Value, false, true},
};

// The connection's row function, shared by its functions (each holds a reference, dropped when
// SQLite drops the function).
struct Registration {
    const Function* function;
    std::shared_ptr<SqlAssessor> assessor;
};

// A value of SQLite's as the row function reads it: a BLOB's bytes as a text, as a CSV cell's.
// False when SQLite could not give a text's bytes (out of memory).
bool ValueOf(sqlite3_value* value, SqlValue& out) {
    out = SqlValue{};
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        out.kind = ValueKind::Integer;
        out.integer = sqlite3_value_int64(value);
        return true;
    case SQLITE_FLOAT:
        out.kind = ValueKind::Double;
        out.real = sqlite3_value_double(value);
        return true;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        out.kind = ValueKind::Text;
        out.text = std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
        return text != nullptr;
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        out.kind = ValueKind::Text;
        out.text = std::string_view(bytes != nullptr ? bytes : "", static_cast<std::size_t>(size));
        return bytes != nullptr || size == 0;
    }
    default: return true;  // NULL
    }
}

void ResultError(sqlite3_context* context, const Function& function, std::string_view message) {
    try {
        const std::string text = std::string(function.name) + ": " + std::string(message);
        sqlite3_result_error(context, text.data(), static_cast<int>(text.size()));
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

void Call(sqlite3_context* context, int argc, sqlite3_value** argv) noexcept {
    auto* registration = static_cast<Registration*>(sqlite3_user_data(context));
    const Function& function = *registration->function;
    const int leading = (function.equations || function.column) ? 1 : 0;
    const int inputs = argc - leading;
    if (inputs < static_cast<int>(kRequiredInputArguments) || inputs > static_cast<int>(kInputArguments.size)) {
        try {
            std::string names;
            for (const auto& argument : kInputArguments)
                names += (names.empty() ? "" : ", ") + std::string(argument.name);
            ResultError(context, function,
                        (leading == 0 ? std::string()
                                      : function.equations ? std::string("the equations, then ") : std::string("a column's name, then ")) +
                            std::to_string(kRequiredInputArguments) + " to " + std::to_string(kInputArguments.size) +
                            " inputs in this order: " + names);
        } catch (...) {
            sqlite3_result_error_nomem(context);
        }
        return;
    }

    const tovalix::table::AddedColumn* column = nullptr;
    if (function.column) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const std::string_view text(name != nullptr ? name : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
        column = name != nullptr ? tovalix::sql::ResultColumnNamed(text) : nullptr;
        try {
            if (column == nullptr) {
                ResultError(context, function,
                            "no column \"" + std::string(name != nullptr ? text : "NULL") +
                                "\"; the columns are " + tovalix::sql::ResultColumnNames());
                return;
            }
            if (function.output == Output::Value && column->kind != tovalix::table::AddedKind::Number) {
                ResultError(context, function,
                            "column \"" + std::string(column->name) +
                                "\" holds a category or a text, no number; use tovalix_text");
                return;
            }
        } catch (...) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }

    SqlCall call;
    bool read = !function.equations || ValueOf(argv[0], call.equations);
    for (int i = 0; read && i < inputs; ++i)
        read = ValueOf(argv[leading + i], call.inputs[static_cast<std::size_t>(i)]);
    if (!read) {
        sqlite3_result_error_nomem(context);
        return;
    }

    SqlAssessor& assessor = *registration->assessor;
    CallError error = assessor.Assess(call);
    if (error == CallError::None && function.output == Output::Json)
        error = assessor.WriteJson();
    if (error == CallError::OutOfMemory) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (error != CallError::None) {
        ResultError(context, function, assessor.Message());
        return;
    }

    switch (function.output) {
    case Output::Json: {
        const std::string_view json = assessor.Json();
        sqlite3_result_text(context, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        sqlite3_result_subtype(context, 'J');  // JSON, for json_object() and the like
        break;
    }
    case Output::Text: {
        const std::string_view text = assessor.Text(*column);
        if (text.empty())
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case Output::Value: {
        const double value = assessor.Value(*column);
        if (std::isnan(value))
            sqlite3_result_null(context);
        else
            sqlite3_result_double(context, value);
        break;
    }
    }
}

void Drop(void* registration) { delete static_cast<Registration*>(registration); }

}  // namespace

// The entry point SQLite derives from the file name tovalix.so.
extern "C" __attribute__((visibility("default"))) int sqlite3_tovalix_init(sqlite3* db, char** error,
                                                                         const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    std::shared_ptr<SqlAssessor> assessor;
    try {
        assessor = std::make_shared<SqlAssessor>();
    } catch (...) {
        return SQLITE_NOMEM;
    }
    for (const Function& function : kFunctions) {
        auto* registration = new (std::nothrow) Registration{&function, assessor};
        if (registration == nullptr)
            return SQLITE_NOMEM;
        // Every argument count is this function's: Call checks the count itself.
        int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
#ifdef SQLITE_RESULT_SUBTYPE
        if (function.output == Output::Json)
            flags |= SQLITE_RESULT_SUBTYPE;  // SQLite 3.45 and later: it sets the JSON subtype
#endif
        const int result = sqlite3_create_function_v2(
            db, function.name, -1, flags, registration,
            [](sqlite3_context* context, int argc, sqlite3_value** argv) { Call(context, argc, argv); },
            nullptr, nullptr, Drop);
        if (result != SQLITE_OK) {
            if (error != nullptr)
                *error = sqlite3_mprintf("tovalix: cannot register %s", function.name);
            return result;
        }
    }
    return SQLITE_OK;
}
