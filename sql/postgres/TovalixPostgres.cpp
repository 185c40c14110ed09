// The PostgreSQL extension's C functions: tovalix.assess and tovalix.assess_values (declared by
// the install script GenerateSql.cpp writes) over the one row function (SqlAssessor.h).
//
// PostgreSQL raises its errors with longjmp, which must never leave a C++ frame that has
// something to destroy, and a C++ exception must never reach PostgreSQL. So a call goes in three
// steps: the arguments are read with PostgreSQL's calls into plain values (SqlValue: views of
// PostgreSQL's memory, nothing to destroy); the C++ step, which is noexcept, turns them into the
// row's cells in the backend's SqlAssessor (its own storage, which outlives the call); then the
// row is made from those cells with PostgreSQL's calls again. An error of the C++ step is raised
// with ereport after it has returned. A backend is one thread, so one SqlAssessor serves it;
// each parallel worker is a backend of its own.
//
// `(tovalix.assess(…)).*` calls the function once for each of its fields, with the same
// arguments: a call whose arguments are byte for byte those of the call before, in the same
// memory context, gets the row made for that call back (kept until the context is reset).

// The functions PostgreSQL looks up must be visible although the module is built with hidden
// symbols; PostgreSQL 15 leaves this macro empty on Linux.
#define PGDLLEXPORT __attribute__((visibility("default")))

extern "C" {
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(tovalix_assess);
PG_FUNCTION_INFO_V1(tovalix_assess_values);
}

#include "SqlAssessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace {

using tovalix::sql::CallError;
using tovalix::sql::kInputArguments;
using tovalix::sql::kResultColumns;
using tovalix::sql::SqlAssessor;
using tovalix::sql::SqlCall;
using tovalix::sql::SqlValue;
using tovalix::sql::ValueKind;
using tovalix::table::AddedKind;

// Plain data only may live across PostgreSQL's calls.
static_assert(std::is_trivially_destructible_v<SqlCall>);

// The arguments after the inputs.
constexpr int kArguments = static_cast<int>(kInputArguments.size) + 2;
constexpr int kEquationsArgument = static_cast<int>(kInputArguments.size);
constexpr int kSeparatorArgument = kEquationsArgument + 1;

// How an argument of a call site's type is read. Other texts (citext, name, an enum's labels)
// are read by their output functions; a boolean is "1" or "0", as its cast to an integer (so a
// haematuria, diabetes or hypertension column of booleans reads as あり and なし). A
// type whose text depends on the session's settings (dates, money) or is no cell at all
// (arrays, records) is refused, so that a result depends on nothing but the arguments.
enum class Reader : std::uint8_t { Unknown, Int2, Int4, Int8, Float4, Float8, Numeric, Varlena, CString, Output, Boolean, Refused };

struct ArgumentReader {
    Reader reader;
    FmgrInfo output;  // Output: the type's output function
    std::int16_t length;  // the type's typlen (-1 varlena, -2 C string)
    bool byValue;
};

// What a call site keeps from call to call (fn_extra, in fn_mcxt): how each argument is read,
// the result's row type, and room for the row's fields.
struct CallSite {
    ArgumentReader arguments[kArguments];
    TupleDesc row;
    Datum values[kResultColumns.items.size()];
    bool nulls[kResultColumns.items.size()];
};

// Whether the database's texts must be converted from and to UTF-8, the extension's encoding.
bool ConvertsEncoding() {
    const int encoding = GetDatabaseEncoding();
    return encoding != PG_UTF8 && encoding != PG_SQL_ASCII;
}

Reader ReaderOf(Oid type) {
    switch (type) {
    case InvalidOid: return Reader::Unknown;
    case INT2OID: return Reader::Int2;
    case INT4OID: return Reader::Int4;
    case INT8OID: return Reader::Int8;
    case FLOAT4OID: return Reader::Float4;
    case FLOAT8OID: return Reader::Float8;
    case NUMERICOID: return Reader::Numeric;
    case TEXTOID:
    case VARCHAROID:
    case BPCHAROID: return Reader::Varlena;
    case UNKNOWNOID:
    case CSTRINGOID: return Reader::CString;
    case BOOLOID: return Reader::Boolean;
    default: break;
    }
    char category = 0;
    bool preferred = false;
    get_type_category_preferred(type, &category, &preferred);
    return category == TYPCATEGORY_STRING || category == TYPCATEGORY_ENUM ? Reader::Output : Reader::Refused;
}

// The call site's cache, made on its first call: the arguments' types (a domain is read as its
// base type, any other type by its output function) and the row type, which must be the one
// this library makes.
CallSite* CallSiteOf(FunctionCallInfo fcinfo, bool values) {
    if (fcinfo->flinfo == nullptr)
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED), errmsg("tovalix: the functions are called from SQL only")));
    if (fcinfo->flinfo->fn_extra != nullptr)
        return static_cast<CallSite*>(fcinfo->flinfo->fn_extra);
    if (PG_NARGS() != kArguments)
        ereport(ERROR, (errcode(ERRCODE_INVALID_FUNCTION_DEFINITION),
                        errmsg("tovalix: the function is declared with %d arguments; this library takes %d",
                               PG_NARGS(), kArguments),
                        errhint("Reinstall the extension: DROP EXTENSION tovalix; CREATE EXTENSION tovalix;")));
    MemoryContext context = fcinfo->flinfo->fn_mcxt;
    CallSite* site = static_cast<CallSite*>(MemoryContextAllocZero(context, sizeof(CallSite)));
    for (int i = 0; i < kArguments; ++i) {
        Oid type = get_fn_expr_argtype(fcinfo->flinfo, i);
        if (type != InvalidOid)
            type = getBaseType(type);
        site->arguments[i].reader = ReaderOf(type);
        if (type != InvalidOid)
            get_typlenbyval(type, &site->arguments[i].length, &site->arguments[i].byValue);
        if (site->arguments[i].reader == Reader::Output) {
            Oid output = InvalidOid;
            bool varlena = false;
            getTypeOutputInfo(type, &output, &varlena);
            fmgr_info_cxt(output, &site->arguments[i].output, context);
        }
    }

    TupleDesc row = nullptr;
    if (get_call_result_type(fcinfo, nullptr, &row) != TYPEFUNC_COMPOSITE)
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                        errmsg("tovalix: the function must return a row type")));
    bool matches = row->natts == static_cast<int>(kResultColumns.size);
    for (int i = 0; matches && i < row->natts; ++i) {
        const Form_pg_attribute field = TupleDescAttr(row, i);
        const auto& column = kResultColumns[static_cast<std::size_t>(i)];
        const Oid type = values && column.kind == AddedKind::Number ? FLOAT8OID : TEXTOID;
        matches = !field->attisdropped && std::string_view(NameStr(field->attname)) == column.name &&
                  field->atttypid == type;
    }
    if (!matches)
        ereport(ERROR, (errcode(ERRCODE_INVALID_FUNCTION_DEFINITION),
                        errmsg("tovalix: the installed row types do not match this library's columns"),
                        errhint("Reinstall the extension: DROP EXTENSION tovalix; CREATE EXTENSION tovalix;")));
    MemoryContext old = MemoryContextSwitchTo(context);
    site->row = BlessTupleDesc(CreateTupleDescCopy(row));
    MemoryContextSwitchTo(old);
    fcinfo->flinfo->fn_extra = site;
    return site;
}

// A text of the database as UTF-8 (converted when the database has another encoding).
std::string_view Utf8Text(const char* text, std::size_t size, bool convert) {
    if (!convert)
        return std::string_view(text, size);
    const char* converted = pg_server_to_any(text, static_cast<int>(size), PG_UTF8);
    return converted == text ? std::string_view(text, size) : std::string_view(converted);
}

// Reads argument `i` (a view of PostgreSQL's memory of this call).
SqlValue ReadArgument(FunctionCallInfo fcinfo, CallSite* site, int i, bool convert) {
    SqlValue value;
    if (PG_ARGISNULL(i))
        return value;
    const Datum datum = PG_GETARG_DATUM(i);
    ArgumentReader& argument = site->arguments[i];
    switch (argument.reader) {
    case Reader::Unknown:
        ereport(ERROR, (errcode(ERRCODE_INDETERMINATE_DATATYPE),
                        errmsg("tovalix: the type of argument %d cannot be determined", i + 1)));
        break;
    case Reader::Refused:
        ereport(ERROR, (errcode(ERRCODE_DATATYPE_MISMATCH),
                        errmsg("tovalix: argument %d is of type %s; give a number or a text", i + 1,
                               format_type_be(get_fn_expr_argtype(fcinfo->flinfo, i))),
                        errhint("Cast it to text if its text is what is meant.")));
        break;
    case Reader::Boolean:
        value.kind = ValueKind::Text;
        value.text = DatumGetBool(datum) ? "1" : "0";
        break;
    case Reader::Int2:
        value.kind = ValueKind::Integer;
        value.integer = DatumGetInt16(datum);
        break;
    case Reader::Int4:
        value.kind = ValueKind::Integer;
        value.integer = DatumGetInt32(datum);
        break;
    case Reader::Int8:
        value.kind = ValueKind::Integer;
        value.integer = DatumGetInt64(datum);
        break;
    case Reader::Float4:
        value.kind = ValueKind::Float;
        value.single = DatumGetFloat4(datum);
        break;
    case Reader::Float8:
        value.kind = ValueKind::Double;
        value.real = DatumGetFloat8(datum);
        break;
    case Reader::Numeric: {
        // Its own text, as typed: 0.90 is "0.90" (ASCII in every encoding).
        const char* text = DatumGetCString(DirectFunctionCall1(numeric_out, datum));
        value.kind = ValueKind::Decimal;
        value.text = text;
        break;
    }
    case Reader::Varlena: {
        const text* t = DatumGetTextPP(datum);
        value.kind = ValueKind::Text;
        value.text = Utf8Text(VARDATA_ANY(t), VARSIZE_ANY_EXHDR(t), convert);
        break;
    }
    case Reader::CString: {
        const char* text = DatumGetCString(datum);
        value.kind = ValueKind::Text;
        value.text = Utf8Text(text, std::strlen(text), convert);
        break;
    }
    case Reader::Output: {
        const char* text = OutputFunctionCall(&argument.output, datum);
        value.kind = ValueKind::Text;
        value.text = Utf8Text(text, std::strlen(text), convert);
        break;
    }
    }
    return value;
}

// The backend's row function, made on its first call. Never throws.
SqlAssessor* BackendAssessor() noexcept {
    try {
        static SqlAssessor assessor;
        return &assessor;
    } catch (...) {
        return nullptr;
    }
}

// The C++ step: nothing of PostgreSQL is called here.
CallError AssessCall(const SqlCall& call, SqlAssessor*& assessor) noexcept {
    assessor = BackendAssessor();
    return assessor == nullptr ? CallError::OutOfMemory : assessor->Assess(call);
}

// A result text as a text datum of the database's encoding.
Datum TextDatum(std::string_view cell, bool convert) {
    const char* data = cell.data();
    std::size_t size = cell.size();
    if (convert) {
        const char* converted = pg_any_to_server(data, static_cast<int>(size), PG_UTF8);
        if (converted != data) {
            data = converted;
            size = std::strlen(converted);
        }
    }
    return PointerGetDatum(cstring_to_text_with_len(data, static_cast<int>(size)));
}

[[noreturn]] void RaiseCallError(CallError error, const SqlAssessor* assessor, bool convert) {
    const std::string_view message = assessor != nullptr ? assessor->Message() : std::string_view("out of memory");
    const char* text = pnstrdup(message.data(), message.size());
    if (convert)
        text = pg_any_to_server(text, static_cast<int>(message.size()), PG_UTF8);
    int code = ERRCODE_INTERNAL_ERROR;
    if (error == CallError::InvalidArgument)
        code = ERRCODE_INVALID_PARAMETER_VALUE;
    else if (error == CallError::OutOfMemory)
        code = ERRCODE_OUT_OF_MEMORY;
    ereport(ERROR, (errcode(code), errmsg("tovalix: %s", text)));
    pg_unreachable();
}

// The last call's arguments as bytes (in TopMemoryContext): per argument a tag (0 for NULL, else
// 1 + its Reader), its size and its bytes. `values` tells the two functions apart.
struct LastArguments {
    char* bytes;
    std::size_t size;
    std::size_t capacity;
    bool values;
    bool valid;
};
LastArguments lastArguments;

// The row made for the last call, and the memory context it lives in (null: none kept).
struct LastRow {
    MemoryContext context;
    Datum row;
    MemoryContext watched;  // the context whose reset callback is registered, if any
};
LastRow lastRow;

void ForgetRow(void* context) {
    if (lastRow.context == context) {
        lastRow.context = nullptr;
        lastRow.row = Datum(0);
    }
    if (lastRow.watched == context)
        lastRow.watched = nullptr;
}

// The bytes argument `i` is made of (a varlena detoasted first).
std::string_view ArgumentBytes(FunctionCallInfo fcinfo, const CallSite* site, int i) {
    const ArgumentReader& argument = site->arguments[i];
    const Datum datum = PG_GETARG_DATUM(i);
    if (argument.byValue)
        return std::string_view(reinterpret_cast<const char*>(&fcinfo->args[i].value), sizeof(Datum));
    if (argument.length == -1) {
        const struct varlena* v = pg_detoast_datum_packed(reinterpret_cast<struct varlena*>(DatumGetPointer(datum)));
        return std::string_view(reinterpret_cast<const char*>(v), VARSIZE_ANY(v));
    }
    if (argument.length == -2)
        return std::string_view(DatumGetCString(datum));
    return std::string_view(DatumGetPointer(datum), static_cast<std::size_t>(argument.length));
}

// Whether the call's arguments are those of the last call, byte for byte.
bool SameArguments(FunctionCallInfo fcinfo, const CallSite* site, bool values) {
    if (!lastArguments.valid || lastArguments.values != values)
        return false;
    std::size_t at = 0;
    for (int i = 0; i < kArguments; ++i) {
        const char tag = PG_ARGISNULL(i) ? 0 : static_cast<char>(1 + static_cast<int>(site->arguments[i].reader));
        if (at >= lastArguments.size || lastArguments.bytes[at] != tag)
            return false;
        ++at;
        if (tag == 0)
            continue;
        const std::string_view bytes = ArgumentBytes(fcinfo, site, i);
        std::size_t size = 0;
        if (at + sizeof size > lastArguments.size)
            return false;
        std::memcpy(&size, lastArguments.bytes + at, sizeof size);
        at += sizeof size;
        if (size != bytes.size() || at + size > lastArguments.size ||
            std::memcmp(lastArguments.bytes + at, bytes.data(), size) != 0)
            return false;
        at += size;
    }
    return at == lastArguments.size;
}

void Append(std::size_t& at, const void* data, std::size_t size) {
    if (at + size > lastArguments.capacity) {
        std::size_t capacity = std::max<std::size_t>(256, lastArguments.capacity * 2);
        while (capacity < at + size)
            capacity *= 2;
        lastArguments.bytes = static_cast<char*>(
            lastArguments.bytes == nullptr ? MemoryContextAlloc(TopMemoryContext, capacity)
                                           : repalloc(lastArguments.bytes, capacity));
        lastArguments.capacity = capacity;
    }
    std::memcpy(lastArguments.bytes + at, data, size);
    at += size;
}

// Arguments longer than this in all are not kept: a call with a huge text is assessed each time
// rather than held in the backend's memory.
constexpr std::size_t kKeptArgumentBytes = 64 * 1024;

// Keeps the call's arguments and its row for the next call.
void RememberCall(FunctionCallInfo fcinfo, const CallSite* site, bool values, Datum row) {
    lastArguments.valid = false;
    lastRow.context = nullptr;
    std::size_t total = 0;
    for (int i = 0; i < kArguments; ++i)
        if (!PG_ARGISNULL(i))
            total += 1 + sizeof(std::size_t) + ArgumentBytes(fcinfo, site, i).size();
    if (total > kKeptArgumentBytes)
        return;
    std::size_t at = 0;
    for (int i = 0; i < kArguments; ++i) {
        const char tag = PG_ARGISNULL(i) ? 0 : static_cast<char>(1 + static_cast<int>(site->arguments[i].reader));
        Append(at, &tag, 1);
        if (tag == 0)
            continue;
        const std::string_view bytes = ArgumentBytes(fcinfo, site, i);
        const std::size_t size = bytes.size();
        Append(at, &size, sizeof size);
        Append(at, bytes.data(), size);
    }
    lastArguments.size = at;
    lastArguments.values = values;
    lastArguments.valid = true;

    if (lastRow.watched != CurrentMemoryContext) {
        auto* callback = static_cast<MemoryContextCallback*>(palloc(sizeof(MemoryContextCallback)));
        callback->func = ForgetRow;
        callback->arg = CurrentMemoryContext;
        MemoryContextRegisterResetCallback(CurrentMemoryContext, callback);
        lastRow.watched = CurrentMemoryContext;
    }
    lastRow.row = row;
    lastRow.context = CurrentMemoryContext;
}

// Both functions: the same reading and row, the fields as texts or (Number columns) as values.
Datum Assess(FunctionCallInfo fcinfo, bool values) {
    CallSite* site = CallSiteOf(fcinfo, values);
    if (lastRow.context == CurrentMemoryContext && SameArguments(fcinfo, site, values))
        return lastRow.row;
    const bool convert = ConvertsEncoding();
    SqlCall call;
    for (std::size_t i = 0; i < kInputArguments.size; ++i)
        call.inputs[i] = ReadArgument(fcinfo, site, static_cast<int>(i), convert);
    call.equations = ReadArgument(fcinfo, site, kEquationsArgument, convert);
    call.decimalSeparator = ReadArgument(fcinfo, site, kSeparatorArgument, convert);

    SqlAssessor* assessor = nullptr;
    const CallError error = AssessCall(call, assessor);
    if (error != CallError::None)
        RaiseCallError(error, assessor, convert);

    for (std::size_t i = 0; i < kResultColumns.size; ++i) {
        const auto& column = kResultColumns[i];
        if (values && column.kind == AddedKind::Number) {
            const double value = assessor->Value(column);
            site->nulls[i] = std::isnan(value);
            site->values[i] = site->nulls[i] ? Datum(0) : Float8GetDatum(value);
            continue;
        }
        const std::string_view cell = assessor->Text(column);
        site->nulls[i] = cell.empty();
        site->values[i] = cell.empty() ? Datum(0) : TextDatum(cell, convert);
    }
    const Datum row = HeapTupleGetDatum(heap_form_tuple(site->row, site->values, site->nulls));
    RememberCall(fcinfo, site, values, row);
    return row;
}

}  // namespace

extern "C" PGDLLEXPORT Datum tovalix_assess(PG_FUNCTION_ARGS) { return Assess(fcinfo, false); }

extern "C" PGDLLEXPORT Datum tovalix_assess_values(PG_FUNCTION_ARGS) { return Assess(fcinfo, true); }
