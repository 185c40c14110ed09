// The batch tool's text encodings: UTF-8 and code page 932 (Shift_JIS as Windows writes it).
//
// Everything inside the batch run is UTF-8; this unit turns the input into UTF-8 and the output
// back into the chosen encoding, chunk by chunk, so that memory stays bounded. Code page 932 goes
// through the platform's own converter (Cp932.h, which also says where the converters differ).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Cp932.h"
#include "Utf8.h"

namespace tovalix::csv {

enum class TextEncoding { Utf8, Cp932 };

// How the encoding is named in options and messages: "utf-8", "cp932".
std::string_view EncodingName(TextEncoding encoding);

// What the start of an input says about its encoding.
struct Detection {
    std::optional<TextEncoding> encoding;  // none when the bytes are neither
    bool byteOrderMark = false;            // a UTF-8 byte order mark stood first
    std::uint64_t badLine = 0;             // when neither: the line of the first unreadable byte
    unsigned char badByte = 0;             // and that byte
};
// Decides from the first bytes of an input (`wholeInput` when that is all of it): a UTF-8 byte
// order mark or well-formed UTF-8 means UTF-8; otherwise well-formed code page 932 means that;
// otherwise neither, and the line is the one where the reading that got further failed.
Detection DetectEncoding(std::string_view start, bool wholeInput);

// Whether this build's converter refuses every code page 932 lead byte followed by a line end, a
// quote or a comma, as Windows', glibc's and the browser's do (musl's reads such pairs as
// characters): then those bytes never belong to a character, and a table's record ends can be
// found in its bytes before they are decoded.
bool Cp932RefusesLineEndsQuotesAndCommasAsSecondBytes();

// The UTF-8 byte order mark. The input decoder is the one place that treats it as a mark (it
// drops one at the very start of the input); everywhere after that it is a character like any
// other. The output encoder writes it when asked.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Input bytes in one encoding to UTF-8, chunk by chunk; a character cut between two chunks is
// completed by the next. A UTF-8 byte order mark at the very start is dropped (ByteOrderMark()
// tells whether there was one).
class InputDecoder {
public:
    explicit InputDecoder(TextEncoding encoding);
    ~InputDecoder();
    InputDecoder(const InputDecoder&) = delete;
    InputDecoder& operator=(const InputDecoder&) = delete;

    // Appends the UTF-8 of `bytes` to `out`; false at the first byte that is no character of the
    // encoding (everything before it has been appended). With `last`, the input ends here, and a
    // character left incomplete is unreadable too.
    bool Decode(std::string_view bytes, std::string& out, bool last);
    // Decodes a piece of the input on its own (the batch run decodes the blocks of a table on
    // several threads): `bytes` start a character in the middle of the input, on `line`, so no
    // byte order mark is looked for and nothing is carried from before. Returns their UTF-8 up to
    // the first unreadable byte: `bytes` themselves when the encoding is UTF-8, else `scratch`,
    // which it fills. `ok` says whether nothing was unreadable (else BadLine and BadByte say where);
    // as with Decode, a character cut off at the end is unreadable with `last` and left out without.
    std::string_view DecodePiece(std::string_view bytes, std::uint64_t line, bool last, std::string& scratch,
                                 bool& ok);
    bool ByteOrderMark() const { return byteOrderMark_; }
    // After a failed Decode: the line (from 1) and value of the unreadable byte.
    std::uint64_t BadLine() const { return badLine_; }
    unsigned char BadByte() const { return badByte_; }
    // False when this build's C library cannot convert the encoding at all.
    bool Available() const;

private:
    bool DecodeWhole(std::string_view bytes, std::string& out, bool last);
    // UTF-8: how many of `bytes` are whole characters to take; false when an unreadable byte
    // stops the reading there (BadLine and BadByte are set).
    bool ReadableUtf8(std::string_view bytes, bool last, std::size_t& end);
    bool Fail(std::string_view bytes, std::size_t at);
    void CountLines(std::string_view bytes);

    TextEncoding encoding_;
    std::unique_ptr<Cp932Decoder> cp932_;  // for code page 932 only
    std::string carry_;  // the start of a character cut off at the end of the last chunk
    std::string joined_;
    bool started_ = false;
    bool byteOrderMark_ = false;
    std::uint64_t line_ = 1;
    bool afterCarriageReturn_ = false;
    std::uint64_t badLine_ = 0;
    unsigned char badByte_ = 0;
};

// UTF-8 to the output encoding, chunk by chunk. A character code page 932 cannot hold (or a
// malformed UTF-8 sequence) becomes "?". With `byteOrderMark` (UTF-8 only) the output starts
// with the mark.
class OutputEncoder {
public:
    explicit OutputEncoder(TextEncoding encoding, bool byteOrderMark = false);
    ~OutputEncoder();
    OutputEncoder(const OutputEncoder&) = delete;
    OutputEncoder& operator=(const OutputEncoder&) = delete;

    TextEncoding Encoding() const { return encoding_; }
    // The text to write for `utf8`; `last` when no more text follows. For UTF-8 output the text
    // itself comes back without a copy.
    std::string_view Encode(std::string_view utf8, bool last);
    // The same appended to `out`, for UTF-8 output as well (copied then).
    void Append(std::string_view utf8, bool last, std::string& out);
    // False when this build's converter cannot write the encoding at all (CsvWriter then writes
    // nothing).
    bool Available() const;

private:
    TextEncoding encoding_;
    bool markPending_;  // the mark is still to be written
    std::unique_ptr<Cp932Encoder> cp932_;  // for code page 932 only
    std::string carry_;
    std::string joined_;
    std::string out_;
};

}  // namespace tovalix::csv
