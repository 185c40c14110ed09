// A buffered CSV writer: UTF-8 cells in, RFC 4180 rows out through an OutputEncoder.
//
// A cell is quoted exactly when NeedsQuoting says so (a comma, a quote, CR or LF in it, or a
// leading U+FEFF that the input decoder would take for a byte order mark); quotes
// inside are doubled. Rows end with the chosen line end. Memory is one fixed buffer; a cell
// larger than the buffer goes out in pieces.
#pragma once

#include "ByteIo.h"
#include "Encoding.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tovalix::batch {

enum class LineEnd { Lf, CrLf, Cr };

// "\n", "\r\n" or "\r".
std::string_view LineEndText(LineEnd lineEnd);

// The one definition of the bytes that make a cell need quotes.
bool NeedsQuoting(std::string_view cell);

class CsvWriter {
public:
    // With `byteOrderMark` (UTF-8 only) the output starts with the mark.
    CsvWriter(ByteSink& output, TextEncoding encoding, LineEnd lineEnd, bool byteOrderMark = false);
    ~CsvWriter();

    void Cell(std::string_view cell);
    void EndRow();
    // Writes out everything; false when the output failed at any point.
    bool Flush();
    bool Failed() const { return failed_; }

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
    bool failed_ = false;
};

}  // namespace tovalix::batch
