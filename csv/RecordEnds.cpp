// Record ends found by following quotes, and line ends counted.
#include "RecordEnds.h"

#include <algorithm>
#include <cstring>

namespace tovalix::csv {

namespace {

// Whether the quote at `at` opens a quoted field: the reader is at a field's start there.
bool OpensField(const char* bytes, std::size_t at) {
    if (at == 0)
        return true;
    const char before = bytes[at - 1];
    return before == ',' || before == '\n' || before == '\r';
}

// The first quote, LF or CR in [at, end), or `end`.
const char* NextStop(const char* at, const char* end) {
    while (at != end && *at != '"' && *at != '\n' && *at != '\r')
        ++at;
    return at;
}

}  // namespace

std::size_t RecordEndFinder::Find(std::string_view text, std::size_t from) {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t p = position_;
    for (;;) {
        if (state_ == State::Quoted) {
            const auto* quote = static_cast<const char*>(std::memchr(bytes + p, '"', size - p));
            if (quote == nullptr) {
                p = size;
                break;
            }
            p = static_cast<std::size_t>(quote - bytes) + 1;
            state_ = State::AfterQuote;
        }
        if (state_ == State::AfterQuote) {
            if (p == size)
                break;
            if (bytes[p] == '"') {  // a doubled quote: still inside
                ++p;
                state_ = State::Quoted;
                continue;
            }
            state_ = State::Outside;  // closed: the byte after it is read as outside quotes
        }
        // Outside quotes. Before `from` only a quote that opens a field matters.
        if (p < from) {
            const std::size_t stop = std::min(size, from);
            const auto* quote = static_cast<const char*>(std::memchr(bytes + p, '"', stop - p));
            if (quote != nullptr) {
                p = static_cast<std::size_t>(quote - bytes);
                if (OpensField(bytes, p))
                    state_ = State::Quoted;
                ++p;
                continue;
            }
            p = stop;
            if (p == size)
                break;
        }
        // From `from` on, the first line end outside quotes ends the record sought.
        const char* const stop = NextStop(bytes + p, bytes + size);
        p = static_cast<std::size_t>(stop - bytes);
        if (p == size)
            break;
        if (*stop == '"') {
            if (OpensField(bytes, p))
                state_ = State::Quoted;
            ++p;
            continue;
        }
        if (*stop == '\n')
            return p + 1;
        if (p + 1 == size)
            break;  // a CR at the end: wait for the byte after it
        return stop[1] == '\n' ? p + 2 : p + 1;
    }
    position_ = p;
    return kNotYet;
}

std::uint64_t CountLineEnds(std::string_view text) {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    const auto lineFeeds = static_cast<std::uint64_t>(std::count(bytes, bytes + size, '\n'));
    if (std::memchr(bytes, '\r', size) == nullptr)
        return lineFeeds;
    // Each CR is a line end; a LF right after one is part of it.
    std::uint64_t carriageReturns = 0, pairs = 0;
    for (std::size_t i = 0; i < size; ++i)
        carriageReturns += bytes[i] == '\r';
    for (std::size_t i = 1; i < size; ++i)
        pairs += (bytes[i - 1] == '\r') & (bytes[i] == '\n');
    return lineFeeds + carriageReturns - pairs;
}

}  // namespace tovalix::csv
