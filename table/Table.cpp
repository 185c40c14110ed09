// The table entry point: columns of cells to rows of input cells, rows through the row function
// on the ring's threads, chunks of added cells back in order.
#include "Table.h"

#include "Row.h"
#include "Messages.h"
#include "RowNotes.h"
#include "WorkerRing.h"

#include "NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

namespace tovalix::table {

namespace {

// Rows handed over at a time (a chunk, one claim of the ring), and chunks to a slot of the ring.
constexpr std::size_t kChunkRows = 256;
constexpr std::size_t kChunksPerSlot = 16;
constexpr std::size_t kSlotRows = kChunkRows * kChunksPerSlot;

// Room for any number's text: the shortest double is at most 24 characters, and the separator
// replaces one of them with at most four bytes.
constexpr std::size_t kNumberRoom = 64;

// Writes the shortest round-trip text of `value` at `out`, "." made the separator; returns its end.
template <typename Number>
char* WriteNumberText(char* out, Number value, const Utf8Char& separator) {
    if constexpr (std::is_floating_point_v<Number>) {
        if (std::isnan(value))
            return out;
    }
    std::array<char, kNumberRoom> digits{};
    std::to_chars_result written{};
    if constexpr (std::is_floating_point_v<Number>) {
        // Fixed notation where people write numbers so (as Python's repr does, from 1e-4 to
        // below 1e16): 100000 and 0.0001, not 1e+05 and 1e-04, so that a whole number stays one
        // for the age. Beyond, the shortest text, which has an exponent.
        const Number magnitude = std::fabs(value);
        const bool fixed = magnitude == 0 || (magnitude >= Number(1e-4) && magnitude < Number(1e16));
        written = fixed ? std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed)
                        : std::to_chars(digits.data(), digits.data() + digits.size(), value);
    } else {
        written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    }
    const auto [end, error] = written;
    if (error != std::errc())
        return out;
    const std::string_view separatorText = separator.View();
    for (const char* p = digits.data(); p != end; ++p) {
        if (*p == '.') {
            for (const char c : separatorText)
                *out++ = c;
        } else {
            *out++ = *p;
        }
    }
    return out;
}

}  // namespace

std::string NumberCellText(double value, char32_t decimalSeparator) {
    std::array<char, kNumberRoom> text{};
    char* const end = WriteNumberText(text.data(), value, Utf8Char(decimalSeparator));
    return std::string(text.data(), static_cast<std::size_t>(end - text.data()));
}

std::string NumberCellText(float value, char32_t decimalSeparator) {
    std::array<char, kNumberRoom> text{};
    char* const end = WriteNumberText(text.data(), value, Utf8Char(decimalSeparator));
    return std::string(text.data(), static_cast<std::size_t>(end - text.data()));
}

class TableRun {
public:
    TableRun(std::span<const TableColumn> columns, const ColumnMap& map, std::size_t rows,
             const TableSettings& settings, const std::function<void(const TableChunk&)>& consume)
        : columns_(columns), map_(map), rows_(rows), settings_(settings), consume_(consume),
          separator_(settings.decimalSeparator),
          threads_(WorkerRing::WorkerCount(settings.threads != 1,
                                           settings.threads > 1 ? settings.threads - 1 : 0) + 1),
          ring_(threads_.size() - 1, kChunkRows,
                [this](std::size_t slot, std::size_t begin, std::size_t end, std::size_t thread) {
                    Calculate(slots_[slot], begin, end, Thread(thread));
                },
                [this](std::size_t slot) { Take(slots_[slot]); }) {}

    void Run() {
        for (std::size_t first = 0; first < rows_; first += kSlotRows) {
            Slot& slot = slots_[ring_.Filling()];
            slot.firstRow = first;
            const std::size_t count = std::min(kSlotRows, rows_ - first);
            ring_.HandOver(count);
        }
        ring_.FinishAll();
    }

private:
    struct Slot {
        std::size_t firstRow = 0;
        std::array<TableChunk, kChunksPerSlot> chunks;
    };

    // What a thread keeps from row to row: the row function and room for numbers' texts.
    struct ThreadState {
        explicit ThreadState(const RowOptions& options) : assessor(options) {}
        RowAssessor assessor;
        std::array<std::array<char, kNumberRoom>, kInputColumns.size()> numbers{};
    };

    ThreadState& Thread(std::size_t thread) {
        std::unique_ptr<ThreadState>& state = threads_[thread];
        if (!state)
            state = std::make_unique<ThreadState>(
                RowOptions{settings_.decimalSeparator, settings_.equations, settings_.creatinineUnit});
        return *state;
    }

    // The cell of `input` in `row`, its text made in `room` when it is a number.
    std::string_view Cell(std::size_t input, std::size_t row, std::array<char, kNumberRoom>& room) const {
        const std::size_t column = map_.columnOfInput[input];
        if (column == kNoColumn)
            return {};
        const TableColumn& c = columns_[column];
        if (c.missing != nullptr && c.missing[row] != 0)
            return {};
        char* const begin = room.data();
        char* end = begin;
        switch (c.kind) {
        case CellKind::Text: return static_cast<const std::string_view*>(c.cells)[row];
        case CellKind::Float64: end = WriteNumberText(begin, static_cast<const double*>(c.cells)[row], separator_); break;
        case CellKind::Float32: end = WriteNumberText(begin, static_cast<const float*>(c.cells)[row], separator_); break;
        case CellKind::Int64: end = WriteNumberText(begin, static_cast<const std::int64_t*>(c.cells)[row], separator_); break;
        case CellKind::Int32: end = WriteNumberText(begin, static_cast<const std::int32_t*>(c.cells)[row], separator_); break;
        }
        return std::string_view(begin, static_cast<std::size_t>(end - begin));
    }

    void Calculate(Slot& slot, std::size_t begin, std::size_t end, ThreadState& thread) {
        TableChunk& chunk = slot.chunks[begin / kChunkRows];
        chunk.firstRow_ = slot.firstRow + begin;
        chunk.rows_ = end - begin;
        const bool texts = settings_.output == TableOutput::Texts;
        for (std::size_t i = 0; i < kAddedColumns.size(); ++i) {
            TableChunk::Column& column = chunk.columns_[i];
            column.text.clear();
            column.ends.clear();
            column.values.clear();
            column.codes.clear();
        }
        InputCells cells;
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t row = slot.firstRow + i;
            for (std::size_t input = 0; input < kInputColumns.size(); ++input)
                cells[input] = Cell(input, row, thread.numbers[input]);
            thread.assessor.Assess(cells, settings_.firstLine + row);
            for (std::size_t c = 0; c < kAddedColumns.size(); ++c) {
                const AddedColumn& added = kAddedColumns[c];
                if (!Added(added, false, settings_.equations))
                    continue;
                TableChunk::Column& column = chunk.columns_[c];
                if (texts || added.kind == AddedKind::Text) {
                    column.text += thread.assessor.Text(added);
                    column.ends.push_back(static_cast<std::uint32_t>(column.text.size()));
                } else if (added.kind == AddedKind::Number) {
                    column.values.push_back(thread.assessor.Value(added));
                } else {
                    column.codes.push_back(static_cast<std::int16_t>(thread.assessor.Code(added)));
                }
            }
        }
    }

    void Take(Slot& slot) {
        const std::size_t rows = std::min(kSlotRows, rows_ - slot.firstRow);
        const std::size_t chunks = (rows + kChunkRows - 1) / kChunkRows;
        for (std::size_t i = 0; i < chunks; ++i)
            consume_(slot.chunks[i]);
    }

    std::span<const TableColumn> columns_;
    const ColumnMap& map_;
    std::size_t rows_;
    const TableSettings& settings_;
    const std::function<void(const TableChunk&)>& consume_;
    Utf8Char separator_;
    std::array<Slot, WorkerRing::kSlots> slots_;
    std::vector<std::unique_ptr<ThreadState>> threads_;
    WorkerRing ring_;  // last: its workers are joined before anything they use goes
};

std::string AssessTable(std::span<const TableColumn> columns, std::size_t rows,
                        const TableSettings& settings,
                        const std::function<void(const TableChunk&)>& consume) {
    std::vector<std::string_view> names;
    names.reserve(columns.size());
    for (const TableColumn& column : columns)
        names.push_back(column.name);
    const HeaderMapping mapping = MapHeader(names, NamesOf::Table);
    if (!mapping.problem.empty())
        return mapping.problem;
    TableRun(columns, mapping.columns, rows, settings, consume).Run();
    return {};
}

}  // namespace tovalix::table
