// The CSV reader's state machine.
#include "CsvReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tovalix::csv {

namespace {

// Bytes that end a run of plain data in an unquoted field.
constexpr std::array<bool, 256> kUnquotedStop = [] {
    std::array<bool, 256> stop{};
    stop[static_cast<unsigned char>(',')] = true;
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\r')] = true;
    stop[static_cast<unsigned char>('\n')] = true;
    return stop;
}();

}  // namespace

void CsvReader::Feed(std::string_view bytes) {
    input_ = bytes;
    position_ = 0;
}

void CsvReader::EndInput() {
    inputEnded_ = true;
    input_ = {};
    position_ = 0;
}

CsvReader::Step CsvReader::Next() {
    if (recordReturned_) {
        record_.text_.clear();
        record_.fieldEnds_.clear();
        record_.line_ = line_;
        record_.quotes_ = QuoteUse::Proper;
        record_.emptyLine_ = false;
        record_.end_ = RecordEnd::None;
        recordReturned_ = false;
    }
    if (finished_)
        return Step::End;
    if (Parse()) {
        recordReturned_ = true;
        return Step::Record;
    }
    if (!inputEnded_)
        return Step::NeedInput;

    finished_ = true;
    switch (state_) {
    case State::FieldStart:
        if (!recordHasBytes_)
            return Step::End;  // the input ended with a line end, or was empty
        break;
    case State::Quoted:
        MarkQuoteMisuse(QuoteUse::Unterminated);
        break;
    case State::Unquoted:
    case State::QuoteInQuoted:
        break;
    case State::CarriageReturn:  // a CR at the very end ends the line like CRLF
        record_.end_ = RecordEnd::Cr;
        break;
    }
    EndField();
    CompleteRecord();
    recordReturned_ = true;
    return Step::Record;
}

bool CsvReader::Parse() {
    const char* const begin = input_.data();
    const char* const end = begin + input_.size();
    const char* p = begin + position_;
    std::string& text = record_.text_;

    auto endRecordAfterLineFeed = [&](RecordEnd end = RecordEnd::Lf) {
        ++line_;
        record_.end_ = end;
        EndField();
        CompleteRecord();
        position_ = static_cast<std::size_t>(p - begin);
        return true;
    };

    while (p != end) {
        switch (state_) {
        case State::FieldStart: {
            if (!recordHasBytes_ && record_.fieldEnds_.empty()) {
                RecordEnd lineEnd = RecordEnd::Lf;
                if (ReadPlainLine(p, end, lineEnd)) {
                    ++p;  // the LF
                    return endRecordAfterLineFeed(lineEnd);
                }
            }
            const char c = *p;
            if (c == '"') {
                ++p;
                recordHasBytes_ = true;
                state_ = State::Quoted;
            } else if (c == ',') {
                ++p;
                recordHasBytes_ = true;
                EndField();
            } else if (c == '\n') {
                ++p;
                return endRecordAfterLineFeed();
            } else if (c == '\r') {
                ++p;
                state_ = State::CarriageReturn;
            } else {
                recordHasBytes_ = true;
                state_ = State::Unquoted;  // the byte is taken by the run below
            }
            break;
        }
        case State::Unquoted: {
            const char* const run = p;
            while (p != end && !kUnquotedStop[static_cast<unsigned char>(*p)])
                ++p;
            text.append(run, static_cast<std::size_t>(p - run));
            if (p == end)
                break;
            const char c = *p++;
            if (c == ',') {
                EndField();
                // Most fields are plain: go on with the next one without another round.
                if (p != end && !kUnquotedStop[static_cast<unsigned char>(*p)])
                    state_ = State::Unquoted;
            } else if (c == '\n') {
                return endRecordAfterLineFeed();
            } else if (c == '\r') {
                state_ = State::CarriageReturn;
            } else {
                text += '"';
                MarkQuoteMisuse(QuoteUse::QuoteInUnquotedField);
            }
            break;
        }
        case State::Quoted: {
            const char* quote =
                static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
            if (quote == nullptr)
                quote = end;
            CountQuotedLineEnds(p, quote);
            text.append(p, static_cast<std::size_t>(quote - p));
            p = quote;
            if (p != end) {
                ++p;
                quotedCarriageReturn_ = false;
                state_ = State::QuoteInQuoted;
            }
            break;
        }
        case State::QuoteInQuoted: {
            const char c = *p;
            if (c == '"') {
                ++p;
                text += '"';
                state_ = State::Quoted;
            } else if (c == ',') {
                ++p;
                EndField();
            } else if (c == '\n') {
                ++p;
                return endRecordAfterLineFeed();
            } else if (c == '\r') {
                ++p;
                state_ = State::CarriageReturn;
            } else {
                MarkQuoteMisuse(QuoteUse::TextAfterClosingQuote);
                state_ = State::Unquoted;
            }
            break;
        }
        case State::CarriageReturn: {
            // CR LF, or a lone CR as older programs end their lines.
            if (*p == '\n') {
                ++p;
                return endRecordAfterLineFeed(RecordEnd::CrLf);
            }
            return endRecordAfterLineFeed(RecordEnd::Cr);
        }
        }
    }
    position_ = input_.size();
    return false;
}

bool CsvReader::ReadPlainLine(const char*& p, const char* end, RecordEnd& lineEnd) {
    // Most records are one line of plain fields: no quote, no CR but one before the LF, the LF
    // in this piece of input. Such a line is read in one sweep, with the same fields as the
    // states would give; any other is left to them.
    const auto length = static_cast<std::size_t>(end - p);
    const auto* lineFeed = static_cast<const char*>(std::memchr(p, '\n', length));
    if (lineFeed == nullptr || lineFeed == p)
        return false;
    auto lineLength = static_cast<std::size_t>(lineFeed - p);
    if (lineFeed[-1] == '\r') {
        if (--lineLength == 0)
            return false;
        lineEnd = RecordEnd::CrLf;
    }
    if (std::memchr(p, '"', lineLength) != nullptr || std::memchr(p, '\r', lineLength) != nullptr)
        return false;
    std::string& text = record_.text_;
    std::vector<std::size_t>& ends = record_.fieldEnds_;
    const std::size_t base = text.size();
    text.resize(base + lineLength);
    char* out = text.data() + base;
    char* const start = text.data();
    for (const char* c = p, *const stop = p + lineLength; c != stop; ++c) {
        if (*c == ',')
            ends.push_back(static_cast<std::size_t>(out - start));
        else
            *out++ = *c;
    }
    text.resize(static_cast<std::size_t>(out - start));
    recordHasBytes_ = true;
    p = lineFeed;
    return true;
}

void CsvReader::CountQuotedLineEnds(const char* begin, const char* end) {
    // Inside quotes the line ends are the same as outside: LF, CR LF and a lone CR each end one
    // line. A CR LF may be split between two pieces of input, hence the flag.
    if (begin == end)
        return;
    const auto lineFeeds = std::count(begin, end, '\n');
    const auto carriageReturns = std::count(begin, end, '\r');
    std::ptrdiff_t pairs = quotedCarriageReturn_ && *begin == '\n' ? 1 : 0;
    if (carriageReturns != 0) {
        for (const char* c = begin; c + 1 < end; ++c)
            pairs += c[0] == '\r' && c[1] == '\n';
    }
    line_ += static_cast<std::uint64_t>(lineFeeds + carriageReturns - pairs);
    quotedCarriageReturn_ = end[-1] == '\r';
}

void CsvReader::EndField() {
    record_.fieldEnds_.push_back(record_.text_.size());
    state_ = State::FieldStart;
}

void CsvReader::CompleteRecord() {
    record_.emptyLine_ = !recordHasBytes_;
    recordHasBytes_ = false;
    state_ = State::FieldStart;
}

void CsvReader::MarkQuoteMisuse(QuoteUse use) {
    // The first misuse is the one worth reporting; an unterminated quote outranks it, since that
    // is what stops the whole input.
    if (record_.quotes_ == QuoteUse::Proper || use == QuoteUse::Unterminated)
        record_.quotes_ = use;
}

}  // namespace tovalix::csv
