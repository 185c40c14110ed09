// A buffered CSV writer: UTF-8 cells in, RFC 4180 rows out through an OutputEncoder.
//
// A cell is quoted exactly when NeedsQuoting says so (a comma, a quote, CR or LF in it, or a
// leading U+FEFF that the input decoder would take for a byte order mark); quotes
// inside are doubled. Rows end with the chosen line end. Memory is one fixed buffer; a cell
// larger than the buffer goes out in pieces. When this build cannot convert to the chosen
// encoding, the writer has failed from the start and writes nothing at all.
#pragma once

#include "ByteIo.h"
#include "Encoding.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tovalix::csv {

enum class LineEnd { Lf, CrLf, Cr };

// "\n", "\r\n" or "\r".
std::string_view LineEndText(LineEnd lineEnd);

// The one definition of the bytes that make a cell need quotes.
bool NeedsQuoting(std::string_view cell);

// Room to give a cell when written: for a short cell the worst case (every byte a quote,
// doubled, and the two quotes around), for a long one exactly what it takes, so that a huge cell
// does not need twice its size.
std::size_t ExactCellSize(std::string_view cell);
inline std::size_t CellRoom(std::string_view cell) {
    return cell.size() <= 256 ? 2 * cell.size() + 2 : ExactCellSize(cell);
}
// The bytes that make a cell need quotes, besides a leading byte order mark: a table, as the
// cells are short and many.
inline constexpr std::array<bool, 256> kQuotedByte = [] {
    std::array<bool, 256> quoted{};
    for (const char c : {',', '"', '\r', '\n'})
        quoted[static_cast<unsigned char>(c)] = true;
    return quoted;
}();
inline bool IsQuotedByte(char c) { return kQuotedByte[static_cast<unsigned char>(c)]; }

// Writes `cell` at `out` (which has CellRoom(cell) bytes), quoted exactly when NeedsQuoting says
// so, in one pass over the cell; returns the end of what it wrote.
inline char* WriteCell(char* out, std::string_view cell) {
    char* const start = out;
    if (!cell.starts_with(kUtf8ByteOrderMark)) {
        // Most cells need no quotes: copied while looking, and only started again when one does.
        const char* c = cell.data();
        const char* const end = c + cell.size();
        for (; c != end && !IsQuotedByte(*c); ++c)
            *out++ = *c;
        if (c == end)
            return out;
        out = start;
    }
    *out++ = '"';
    for (const char c : cell) {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

// A growing byte buffer that rows are formatted into and that keeps its memory from one use to
// the next.
class RowBuffer {
public:
    RowBuffer() = default;
    // Moved, the buffer's memory goes with it and leaves it empty.
    RowBuffer(RowBuffer&& other) noexcept { *this = std::move(other); }
    RowBuffer& operator=(RowBuffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    // A place for at least `room` more bytes; Commit says where the written bytes end.
    char* Reserve(std::size_t room) {
        if (capacity_ - size_ < room)
            Grow(room);
        return data_.get() + size_;
    }
    void Commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void Clear() { size_ = 0; }
    // Keeps the first `size` bytes (no more than it holds).
    void Truncate(std::size_t size) { size_ = size < size_ ? size : size_; }
    // Gives back the memory when a huge row made it larger than `keep`.
    void Trim(std::size_t keep) {
        if (capacity_ > keep) {
            data_.reset();
            size_ = capacity_ = 0;
        }
    }
    std::string_view View() const { return std::string_view(data_.get(), size_); }

private:
    void Grow(std::size_t room);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class CsvWriter {
public:
    // With `byteOrderMark` (UTF-8 only) the output starts with the mark.
    CsvWriter(ByteSink& output, TextEncoding encoding, LineEnd lineEnd, bool byteOrderMark = false);
    ~CsvWriter();

    void Cell(std::string_view cell);
    void EndRow();
    // Rows already formatted (UTF-8, whole rows with their line ends), after any whole row.
    void Rows(std::string_view rows);
    // The same already in the output's encoding (as an OutputEncoder of it without a mark gives
    // them): written as they are, after what the writer holds.
    void EncodedRows(std::string_view bytes);
    // Writes out everything; false when the output failed at any point.
    bool Flush();
    bool Failed() const { return failed_; }
    // Why it failed: this build has no converter for the encoding (nothing was ever written), or
    // else the output refused the bytes.
    bool NoConverter() const { return noConverter_; }

private:
    void Put(char c);
    void Put(std::string_view bytes);
    void WriteOut(bool last = false);
    void Write(std::string_view utf8, bool last = false);

    ByteSink& output_;
    OutputEncoder encoder_;
    LineEnd lineEnd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool rowStart_ = true;
    bool wroteOut_ = false;  // the encoder has had text (and written the mark, if any)
    bool failed_ = false;
    bool noConverter_ = false;  // failed from the start: nothing is ever written
};

}  // namespace tovalix::csv
