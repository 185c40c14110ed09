// The CSV writer's buffer and quoting.
#include "CsvWriter.h"


#include <algorithm>
#include <array>
#include <cstring>

namespace tovalix::csv {

namespace {

constexpr std::size_t kBufferSize = 1024 * 1024;

}  // namespace

std::string_view LineEndText(LineEnd lineEnd) {
    switch (lineEnd) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::Lf: break;
    }
    return "\n";
}

bool NeedsQuoting(std::string_view cell) {
    // A cell that begins with U+FEFF would be taken for a byte order mark by the input decoder
    // when it starts the file, and lost on reading; inside quotes it stays a character.
    return std::any_of(cell.begin(), cell.end(), IsQuotedByte) ||
           cell.starts_with(kUtf8ByteOrderMark);
}

std::size_t ExactCellSize(std::string_view cell) {
    if (!NeedsQuoting(cell))
        return cell.size();
    return cell.size() + 2 + static_cast<std::size_t>(std::count(cell.begin(), cell.end(), '"'));
}

void RowBuffer::Grow(std::size_t room) {
    // Doubling, but by at most a megabyte past what is asked: a huge cell is not followed by as
    // much again for the few bytes after it.
    const std::size_t capacity = size_ + room + std::min<std::size_t>(capacity_, 1024 * 1024) + 4096;
    std::unique_ptr<char[]> data(new char[capacity]);  // not zeroed: every byte is written before use
    if (size_ > 0)
        std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

CsvWriter::CsvWriter(ByteSink& output, TextEncoding encoding, LineEnd lineEnd, bool byteOrderMark)
    : output_(output), encoder_(encoding, byteOrderMark), lineEnd_(lineEnd),
      buffer_(std::make_unique<char[]>(kBufferSize)) {
    // Converting through a converter that is not there would turn every character into "?".
    noConverter_ = failed_ = !encoder_.Available();
}

CsvWriter::~CsvWriter() = default;

void CsvWriter::Cell(std::string_view cell) {
    // Room for the worst case (every byte a quote) lets the cell go straight into the buffer.
    const std::size_t room = 2 * cell.size() + 3;
    if (room > kBufferSize - used_) {
        WriteOut();
        if (room > kBufferSize) {
            // Larger than the buffer: in pieces.
            if (!rowStart_)
                Put(',');
            rowStart_ = false;
            if (!NeedsQuoting(cell)) {
                Put(cell);
                return;
            }
            Put('"');
            for (std::size_t quote; (quote = cell.find('"')) != std::string_view::npos;) {
                Put(cell.substr(0, quote + 1));
                Put('"');
                cell.remove_prefix(quote + 1);
            }
            Put(cell);
            Put('"');
            return;
        }
    }
    char* out = buffer_.get() + used_;
    if (!rowStart_)
        *out++ = ',';
    rowStart_ = false;
    out = WriteCell(out, cell);
    used_ = static_cast<std::size_t>(out - buffer_.get());
}

void CsvWriter::Rows(std::string_view rows) { Put(rows); }

void CsvWriter::EncodedRows(std::string_view bytes) {
    if (used_ > 0 || !wroteOut_)
        WriteOut();
    if (!failed_ && !bytes.empty() && !output_.Write(bytes))
        failed_ = true;
}

void CsvWriter::EndRow() {
    Put(LineEndText(lineEnd_));
    rowStart_ = true;
}

void CsvWriter::Put(char c) {
    if (used_ == kBufferSize)
        WriteOut();
    buffer_[used_++] = c;
}

void CsvWriter::Put(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (bytes.size() > kBufferSize - used_) {
        WriteOut();
        if (bytes.size() > kBufferSize) {
            Write(bytes);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void CsvWriter::WriteOut(bool last) {
    Write(std::string_view(buffer_.get(), used_), last);
    used_ = 0;
}

void CsvWriter::Write(std::string_view utf8, bool last) {
    if (failed_)
        return;
    wroteOut_ = true;
    const std::string_view bytes = encoder_.Encode(utf8, last);
    if (!output_.Write(bytes))
        failed_ = true;
}

bool CsvWriter::Flush() {
    WriteOut(true);
    if (!failed_ && !output_.Flush())
        failed_ = true;
    return !failed_;
}


}  // namespace tovalix::csv
