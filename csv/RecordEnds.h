// Where records end in a table's bytes, found without reading their cells: the batch run cuts a
// table into blocks there, so that each block can be decoded and read (CsvReader, from its first
// line) on a thread of its own and give the records one reader of the whole input gives.
//
// Only quotes decide whether a line end ends a record, and they are followed here exactly as the
// reader follows them: a quote opens a quoted field only at a field's start (the start of a
// record, or after a comma or a line end); anywhere else in an unquoted field, or after a closing
// quote and more text, it is data. Inside quotes a doubled quote is data and any other quote
// closes the field.
//
// The bytes are the input's own, UTF-8 or code page 932 (without the byte order mark): none of
// LF, CR, '"' and ',' is ever part of a character in either (a code page 932 second byte is 0x40
// or more), and a lead byte followed by one is unreadable, so the input ends before it; the
// records before it are cut the same either way. (That holds for every converter but musl's,
// which reads such a pair as a character: Cp932RefusesLineEndsQuotesAndCommasAsSecondBytes.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovalix::csv {

class RecordEndFinder {
public:
    static constexpr std::size_t kNotYet = static_cast<std::size_t>(-1);

    // Bytes that start with a record; Find may be called again with the same bytes and more after
    // them, and goes on from where it stopped.
    void Start() {
        position_ = 0;
        state_ = State::Outside;
        dense_ = false;
    }

    // Where a record ends at or after offset `from`: the first LF or CR outside quotes from there
    // on ends one, and this is the offset just past that LF, CR LF or lone CR. kNotYet when the
    // bytes end first, or on a CR as their last byte (the next one says whether a LF is part of
    // it); at the end of the input the rest is one record, which this does not decide.
    std::size_t Find(std::string_view bytes, std::size_t from);

private:
    enum class State {
        Outside,     // not inside quotes
        Quoted,      // inside a quoted field
        AfterQuote,  // just after a quote inside a quoted field: closing, or the first of a pair
    };

    // Where quotes come close together, 64 bytes at a time from `p` while they do (masks of the
    // quotes, and the reader's states as bits); `p` and the state are left where it stops.
    std::size_t FindInChunks(const char* bytes, std::size_t size, std::size_t& p, std::size_t from);
    // The reader's states byte by byte through [p, end).
    std::size_t StepThrough(const char* bytes, std::size_t size, std::size_t& p, std::size_t end, std::size_t from);

    std::size_t position_ = 0;  // the first byte not yet looked at
    State state_ = State::Outside;
    bool dense_ = false;  // quoted cells met: 64 bytes at a time
};

// The line ends in `bytes` as the reader counts lines: LF, CR LF and a lone CR, one each. A CR LF
// must not be split between two pieces counted apart (blocks never are: they end after the LF).
std::uint64_t CountLineEnds(std::string_view bytes);

}  // namespace tovalix::csv
