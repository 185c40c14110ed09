// A call's values to the row function's input cells, and its cells back (SqlAssessor.h).
#include "SqlAssessor.h"

#include "Messages.h"
#include "RowNotes.h"
#include "Table.h"

#include "NumberText.h"
#include "Utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <variant>

namespace tovalix::sql {

namespace {

// The line every row is assessed as; its prefix is taken off `error` again.
constexpr std::uint64_t kLine = 1;

// A row whose cells are longer than this in all is not kept for the next call, and their room is
// given back: a huge text is assessed each time rather than held by the connection.
constexpr std::size_t kKeptCellBytes = 64 * 1024;

// What a non-finite number stands for: texts the engine reads no number from (its reader takes
// digits only), as PostgreSQL and JavaScript write these values.
std::string_view NonFiniteText(double value) {
    if (std::isnan(value))
        return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

void WriteCell(const SqlValue& value, char32_t separator, std::string& cell) {
    switch (value.kind) {
    case ValueKind::Null: cell.clear(); return;
    case ValueKind::Text: cell.assign(value.text); return;
    case ValueKind::Integer: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.integer).ptr;
        cell.assign(digits, end);
        return;
    }
    case ValueKind::Double:
        if (std::isfinite(value.real))
            cell = table::NumberCellText(value.real, separator);
        else
            cell.assign(NonFiniteText(value.real));
        return;
    case ValueKind::Float:
        if (std::isfinite(value.single))
            cell = table::NumberCellText(value.single, separator);
        else
            cell.assign(NonFiniteText(value.single));
        return;
    case ValueKind::Decimal: {
        const Utf8Char separatorText(separator);
        cell.clear();
        for (const char c : value.text) {
            if (c == '.')
                cell.append(separatorText.View());
            else
                cell += c;
        }
        return;
    }
    }
}

namespace {

// The text of an argument that must be one, for messages.
std::string_view KindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Null: return "NULL";
    case ValueKind::Text: return "a text";
    case ValueKind::Integer: return "an integer";
    case ValueKind::Double:
    case ValueKind::Float:
    case ValueKind::Decimal: return "a number";
    }
    return "a value";
}

// An argument error, raised inside Run and turned into CallError::InvalidArgument.
struct ArgumentError {
    std::string message;
};

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;  // the cells are well-formed UTF-8 (the quoted cells' bad bytes are U+FFFD)
            }
        }
    }
    out += '"';
}

}  // namespace

const table::AddedColumn* ResultColumnNamed(std::string_view name) {
    for (const table::AddedColumn* column : kResultColumns)
        if (column->name == name)
            return column;
    return nullptr;
}

std::string ResultColumnNames() {
    std::string names;
    for (const table::AddedColumn* column : kResultColumns) {
        if (!names.empty())
            names += ", ";
        names += column->name;
    }
    return names;
}

SqlAssessor::SqlAssessor() : linePrefix_(table::LinePrefix(kLine)) {}

CallError SqlAssessor::Fail(CallError error, std::string_view message) noexcept {
    // The message is copied whole characters at a time into room of our own, which a failed
    // allocation cannot take away.
    std::size_t size = 0;
    while (size < message.size()) {
        const std::size_t length = std::max<std::size_t>(1, DecodeUtf8(message.substr(size)).length);
        if (size + length >= sizeof messageBuffer_)
            break;
        size += length;
    }
    std::memcpy(messageBuffer_, message.data(), size);
    message_ = std::string_view(messageBuffer_, size);
    return error;
}

table::RowAssessor& SqlAssessor::AssessorFor(char32_t separator, table::EquationSet equations) {
    for (const KeptAssessor& kept : assessors_)
        if (kept.separator == separator && kept.equations == equations)
            return *kept.assessor;
    // A connection seldom uses more than one or two separators and selections.
    assessors_.push_back({separator, equations,
                          std::make_unique<table::RowAssessor>(table::RowOptions{separator, equations})});
    return *assessors_.back().assessor;
}

void SqlAssessor::Run(const SqlCall& call) {
    // The decimal separator, as tovalix-batch's --decimal-separator takes it: one character.
    char32_t separator = U'.';
    if (call.decimalSeparator.kind == ValueKind::Text) {
        const std::string_view text = call.decimalSeparator.text;
        separator = DecimalSeparatorFromSetting(text);
        if (separator == U'.' && text != ".")
            throw ArgumentError{"decimal_separator must be one character, not \"" +
                                table::QuotedForMessage(text) + "\""};
    } else if (call.decimalSeparator.kind != ValueKind::Null) {
        throw ArgumentError{"decimal_separator must be a text of one character, not " +
                            std::string(KindName(call.decimalSeparator.kind))};
    }

    // The equations of the catalogue, by tovalix-batch --equations's names and groups; an empty
    // text asks for none, as NULL does.
    table::EquationSet selection;
    if (call.equations.kind == ValueKind::Text) {
        if (!call.equations.text.empty()) {
            const equations::Selection resolved = equations::ResolveEquations(call.equations.text);
            if (!resolved.ok)
                throw ArgumentError{resolved.error};
            selection = table::EquationSet::Of(resolved);
        }
    } else if (call.equations.kind != ValueKind::Null) {
        throw ArgumentError{"equations must be a text, not " + std::string(KindName(call.equations.kind))};
    }

    for (std::size_t i = 0; i < kInputArguments.size; ++i) {
        const InputArgument& argument = kInputArguments[i];
        const SqlValue& value = call.inputs[i];
        if (argument.input == kReservedInput) {
            if (value.kind != ValueKind::Null)
                throw ArgumentError{std::string(argument.name) +
                                    " is not an input of this version of tovalix (give NULL)"};
            continue;
        }
        WriteCell(value, separator, cells_[argument.input]);
    }

    if (assessed_ && keptCells_ && separator == assessedSeparator_ && selection == assessedSelection_ &&
        cells_ == assessedCells_)
        return;  // the row current_ holds
    assessed_ = false;
    table::InputCells cells;
    for (std::size_t input = 0; input < cells.size(); ++input)
        cells[input] = cells_[input];
    table::RowAssessor& assessor = AssessorFor(separator, selection);
    assessor.Assess(cells, kLine);
    current_ = &assessor;
    error_ = assessor.Text(table::AddedColumnNamed("error"));
    if (error_.starts_with(linePrefix_))
        error_.remove_prefix(linePrefix_.size());
    cells_.swap(assessedCells_);
    assessedSeparator_ = separator;
    assessedSelection_ = selection;
    assessed_ = true;
    std::size_t size = 0;
    for (const std::string& cell : assessedCells_)
        size += cell.size();
    if (size > kKeptCellBytes) {
        keptCells_ = false;
        for (std::array<std::string, table::kInputColumns.size()>* cells : {&cells_, &assessedCells_})
            for (std::string& cell : *cells)
                if (cell.capacity() > kKeptCellBytes)
                    std::string().swap(cell);
    } else {
        keptCells_ = true;
    }
}

CallError SqlAssessor::Assess(const SqlCall& call) noexcept {
    try {
        Run(call);
        return CallError::None;
    } catch (const ArgumentError& error) {
        assessed_ = false;
        return Fail(CallError::InvalidArgument, error.message);
    } catch (const std::bad_alloc&) {
        assessed_ = false;
        return Fail(CallError::OutOfMemory, "out of memory");
    } catch (const std::exception& error) {
        assessed_ = false;
        return Fail(CallError::Internal, error.what());
    } catch (...) {
        assessed_ = false;
        return Fail(CallError::Internal, "unexpected failure");
    }
}

std::string_view SqlAssessor::Text(const table::AddedColumn& column) const noexcept {
    if (!assessed_)
        return {};
    if (column.source == table::AddedSource::Error)
        return error_;
    return current_->Text(column);
}

double SqlAssessor::Value(const table::AddedColumn& column) const noexcept {
    return assessed_ ? current_->Value(column) : std::nan("");
}

CallError SqlAssessor::WriteJson() noexcept {
    try {
        json_.clear();
        json_ += '{';
        for (const table::AddedColumn* column : kResultColumns) {
            if (json_.size() > 1)
                json_ += ',';
            AppendJsonString(json_, column->name);
            json_ += ':';
            const std::string_view text = Text(*column);
            if (text.empty())
                json_ += "null";
            else
                AppendJsonString(json_, text);
        }
        json_ += '}';
        return CallError::None;
    } catch (...) {
        return Fail(CallError::OutOfMemory, "out of memory");
    }
}

}  // namespace tovalix::sql
