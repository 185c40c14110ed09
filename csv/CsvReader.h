// A streaming CSV reader: bytes go in chunk by chunk, records come out with their starting lines.
//
// Quoting follows RFC 4180; records end at LF, CRLF or a lone CR (as older programs write them).
// The text is UTF-8 as the input decoder gives it, without a byte order mark. Quotes used
// outside those rules do not stop the reader: the record is still returned, with the quote kept
// as data and its QuoteUse saying what was wrong, so that one bad line costs one row and the
// lines after it are read as they stand.
//
// Usage:
//   CsvReader reader;
//   while (chunk available) {
//       reader.Feed(chunk);
//       while (reader.Next() == CsvReader::Step::Record) use(reader.Record());
//   }
//   reader.EndInput();
//   while (reader.Next() == CsvReader::Step::Record) use(reader.Record());
// Memory is bounded by the largest record; the reader keeps no pointer into a chunk after it has
// asked for the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::csv {

// How a record used quotes.
enum class QuoteUse {
    Proper,
    QuoteInUnquotedField,  // a" b: the quote is kept as data
    TextAfterClosingQuote, // "a"b: the text is kept, appended to the field
    Unterminated,          // the input ended inside a quoted field
};

// What ended a record: nothing (the end of the input), LF, CR LF or a lone CR.
enum class RecordEnd { None, Lf, CrLf, Cr };

// A record held elsewhere (the batch run keeps many in one buffer): the same questions as
// CsvRecord answers, over its bytes and field ends (offsets from the record's first byte).
class CsvRecordView {
public:
    CsvRecordView(const char* text, const std::size_t* fieldEnds, std::size_t fieldCount,
                  std::uint64_t line, QuoteUse quotes, bool emptyLine)
        : text_(text), fieldEnds_(fieldEnds), fieldCount_(fieldCount), line_(line),
          quotes_(quotes), emptyLine_(emptyLine) {}
    std::size_t FieldCount() const { return fieldCount_; }
    std::string_view Field(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : fieldEnds_[index - 1];
        return std::string_view(text_ + begin, fieldEnds_[index] - begin);
    }
    std::uint64_t Line() const { return line_; }
    QuoteUse Quotes() const { return quotes_; }
    bool IsEmptyLine() const { return emptyLine_; }
    // Every field's bytes together.
    std::size_t Bytes() const { return fieldCount_ == 0 ? 0 : fieldEnds_[fieldCount_ - 1]; }

private:
    const char* text_;
    const std::size_t* fieldEnds_;
    std::size_t fieldCount_;
    std::uint64_t line_;
    QuoteUse quotes_;
    bool emptyLine_;
};

class CsvRecord {
public:
    CsvRecordView View() const {
        return CsvRecordView(text_.data(), fieldEnds_.data(), fieldEnds_.size(), line_, quotes_,
                             emptyLine_);
    }
    // Every field's bytes one after the other, and where each ends in them.
    std::string_view Bytes() const { return text_; }
    const std::vector<std::size_t>& FieldEnds() const { return fieldEnds_; }

    std::size_t FieldCount() const { return fieldEnds_.size(); }
    std::string_view Field(std::size_t index) const { return View().Field(index); }
    // The physical line (from 1) on which the record starts.
    std::uint64_t Line() const { return line_; }
    QuoteUse Quotes() const { return quotes_; }
    // Nothing stood before the line end: not even an empty pair of quotes.
    bool IsEmptyLine() const { return emptyLine_; }
    RecordEnd End() const { return end_; }

private:
    friend class CsvReader;
    std::string text_;                     // every field's bytes, one after the other
    std::vector<std::size_t> fieldEnds_;   // end offset of each field in text_
    std::uint64_t line_ = 1;
    QuoteUse quotes_ = QuoteUse::Proper;
    bool emptyLine_ = false;
    RecordEnd end_ = RecordEnd::None;
};

class CsvReader {
public:
    enum class Step {
        Record,    // Record() holds the next record
        NeedInput, // the fed bytes are used up: Feed more, or EndInput
        End,       // after EndInput, every record has been returned
    };

    // A reader of the whole input, or of a piece of it that starts a record on `firstLine` (the
    // batch run reads blocks of a table on several threads, each cut where a record ends).
    explicit CsvReader(std::uint64_t firstLine = 1) : line_(firstLine) { record_.line_ = firstLine; }

    // The bytes must stay valid until Next returns NeedInput.
    void Feed(std::string_view bytes);
    // No more bytes will come; a record still open is completed by the next call to Next.
    void EndInput();
    Step Next();

    // Valid after Next returned Record, until the next call to Next.
    const CsvRecord& Record() const { return record_; }
    // The physical line the reader has reached, for messages about the input as a whole.
    std::uint64_t CurrentLine() const { return line_; }

private:
    enum class State {
        FieldStart,     // at the start of a field (and of a record when recordHasBytes_ is false)
        Unquoted,       // inside a field that did not start with a quote
        Quoted,         // inside a quoted field
        QuoteInQuoted,  // a quote inside a quoted field: closing, or the first of a doubled pair
        CarriageReturn, // a CR outside quotes: the line end, with the LF that may follow
    };

    bool Parse();  // true when a record is complete
    // At a record's start: a whole line of plain fields taken at once, `p` left at its LF.
    bool ReadPlainLine(const char*& p, const char* end, RecordEnd& lineEnd);
    void CountQuotedLineEnds(const char* begin, const char* end);
    void EndField();
    void CompleteRecord();
    void MarkQuoteMisuse(QuoteUse use);

    std::string_view input_;
    std::size_t position_ = 0;
    bool inputEnded_ = false;
    bool finished_ = false;
    State state_ = State::FieldStart;
    bool recordHasBytes_ = false;
    bool recordReturned_ = false;
    std::uint64_t line_ = 1;
    bool quotedCarriageReturn_ = false;  // the quoted text read so far ends with a CR
    CsvRecord record_;
};

}  // namespace tovalix::csv
