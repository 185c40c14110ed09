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
        if (p == size)
            break;  // (with no bytes, `bytes` may be null: memchr must not see it)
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
    // LF, CR, and CR LF pairs counted a chunk at a time in byte-wide counters that cannot
    // overflow, which the compiler turns into vector instructions.
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    if (size == 0)
        return 0;
    constexpr std::size_t kChunk = 128;
    std::uint64_t lines = 0;
    std::size_t i = 0;
    if (std::memchr(bytes, '\r', size) == nullptr) {
        for (; i + kChunk <= size; i += kChunk) {
            unsigned char lineFeeds = 0;
            for (std::size_t k = 0; k < kChunk; ++k)
                lineFeeds += bytes[i + k] == '\n';
            lines += lineFeeds;
        }
        for (; i < size; ++i)
            lines += bytes[i] == '\n';
        return lines;
    }
    // Each CR is a line end; a LF right after one is part of it.
    for (; i + kChunk < size; i += kChunk) {
        unsigned char lineFeeds = 0, carriageReturns = 0, pairs = 0;
        for (std::size_t k = 0; k < kChunk; ++k) {
            const char c = bytes[i + k];
            lineFeeds += c == '\n';
            carriageReturns += c == '\r';
            pairs += (c == '\r') & (bytes[i + k + 1] == '\n');
        }
        lines += std::uint64_t{lineFeeds} + carriageReturns - pairs;
    }
    for (; i < size; ++i)
        lines += (bytes[i] == '\n') + (bytes[i] == '\r') - (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n');
    return lines;
}

}  // namespace tovalix::csv
