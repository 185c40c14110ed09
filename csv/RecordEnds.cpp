// Record ends found by following quotes, and line ends counted.
#include "RecordEnds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace tovalix::csv {

namespace {

// ---- 64 bytes at a time, for quotes that come close together (every cell quoted, say)

constexpr std::size_t kChunk = 64;

// Bit i: byte i of the 64 is a quote; a comma, LF or CR (what a field starts after); a LF or CR.
struct ChunkMasks {
    std::uint64_t quotes;
    std::uint64_t separators;
    std::uint64_t lineEnds;
};

#if defined(__SSE2__)
ChunkMasks MasksOf(const char* bytes) {
    ChunkMasks masks{0, 0, 0};
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const auto bits = [&](char c) {
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))));
        };
        const std::uint64_t lineEnds = bits('\n') | bits('\r');
        masks.quotes |= bits('"') << (16 * part);
        masks.lineEnds |= lineEnds << (16 * part);
        masks.separators |= (lineEnds | bits(',')) << (16 * part);
    }
    return masks;
}
#elif defined(__aarch64__) && defined(__ARM_NEON)
// Each byte's compare result to one bit, 16 bytes a lane at a time.
std::uint64_t BitsOf(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(a, weights), vandq_u8(b, weights)),
                               vpaddq_u8(vandq_u8(c, weights), vandq_u8(d, weights)));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}
ChunkMasks MasksOf(const char* bytes) {
    const auto* u = reinterpret_cast<const std::uint8_t*>(bytes);
    const uint8x16_t v[4] = {vld1q_u8(u), vld1q_u8(u + 16), vld1q_u8(u + 32), vld1q_u8(u + 48)};
    const auto equal = [&](int part, std::uint8_t c) { return vceqq_u8(v[part], vdupq_n_u8(c)); };
    const auto lineEnd = [&](int part) { return vorrq_u8(equal(part, '\n'), equal(part, '\r')); };
    ChunkMasks masks;
    masks.quotes = BitsOf(equal(0, '"'), equal(1, '"'), equal(2, '"'), equal(3, '"'));
    masks.lineEnds = BitsOf(lineEnd(0), lineEnd(1), lineEnd(2), lineEnd(3));
    masks.separators = masks.lineEnds | BitsOf(equal(0, ','), equal(1, ','), equal(2, ','), equal(3, ','));
    return masks;
}
#else
ChunkMasks MasksOf(const char* bytes) {
    ChunkMasks masks{0, 0, 0};
    for (std::size_t i = 0; i < kChunk; ++i) {
        const char c = bytes[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        masks.quotes |= c == '"' ? bit : 0;
        masks.lineEnds |= c == '\n' || c == '\r' ? bit : 0;
        masks.separators |= c == '\n' || c == '\r' || c == ',' ? bit : 0;
    }
    return masks;
}
#endif

// Bit i: the number of bits 0 to i of `bits` is odd.
std::uint64_t PrefixParity(std::uint64_t bits) {
    for (int shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

int LowestBit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    int n = 0;
    while ((bits & 1) == 0) {
        bits >>= 1;
        ++n;
    }
    return n;
#endif
}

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
        if (dense_ && size - p >= kChunk) {
            // Stops with fewer than 64 bytes left, on a CR at the end, or where quotes thin out.
            const std::size_t end = FindInChunks(bytes, size, p, from);
            if (end != kNotYet)
                return end;
            continue;
        }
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
                if (OpensField(bytes, p)) {
                    state_ = State::Quoted;
                    dense_ = true;  // quoted cells: the next quotes are likely near
                }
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
            if (OpensField(bytes, p)) {
                state_ = State::Quoted;
                dense_ = true;
            }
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

std::size_t RecordEndFinder::FindInChunks(const char* bytes, std::size_t size, std::size_t& p, std::size_t from) {
    // The reader's states as bits: inside quotes before the chunk's first byte, and whether a
    // quote there would open (or, after a closing quote, reopen) a field. AfterQuote is outside
    // with the byte before a quote that counted.
    bool inside = state_ == State::Quoted;
    bool opens = state_ == State::AfterQuote || (state_ == State::Outside && OpensField(bytes, p));
    while (size - p >= kChunk) {
        const ChunkMasks masks = MasksOf(bytes + p);
        // Say every quote counts (opens, closes or doubles): then the inside of quotes is where
        // an odd number of them stand before.
        const std::uint64_t insideAfter = PrefixParity(masks.quotes) ^ (inside ? ~std::uint64_t{0} : 0);
        const std::uint64_t insideBefore = insideAfter << 1 | (inside ? 1 : 0);
        const std::uint64_t opensBefore = (masks.separators | masks.quotes) << 1 | (opens ? 1 : 0);
        if ((masks.quotes & ~insideBefore & ~opensBefore) != 0) {
            // A quote outside quotes that opens no field is data: these 64 bytes the slow way.
            state_ = inside ? State::Quoted : opens && p > 0 && bytes[p - 1] == '"' ? State::AfterQuote : State::Outside;
            const std::size_t chunkEnd = p + kChunk;
            const std::size_t end = StepThrough(bytes, size, p, chunkEnd, from);
            if (end != kNotYet || p < chunkEnd)
                return end;  // a record end, or a CR at the end of the bytes
            inside = state_ == State::Quoted;
            opens = state_ == State::AfterQuote || (state_ == State::Outside && OpensField(bytes, p));
            continue;
        }
        std::uint64_t ends = masks.lineEnds & ~insideBefore;
        if (from > p)
            ends = from - p >= kChunk ? 0 : ends & (~std::uint64_t{0} << (from - p));
        if (ends != 0) {
            const std::size_t at = p + static_cast<std::size_t>(LowestBit(ends));
            if (bytes[at] == '\n')
                return at + 1;
            if (at + 1 == size) {  // a CR at the end: wait for the byte after it
                p = at;
                state_ = State::Outside;
                return kNotYet;
            }
            return bytes[at + 1] == '\n' ? at + 2 : at + 1;
        }
        inside = (insideAfter >> 63) != 0;
        const bool lastIsQuote = (masks.quotes >> 63) != 0;
        opens = ((masks.separators | masks.quotes) >> 63) != 0;
        p += kChunk;
        if (masks.quotes == 0 && !inside) {
            dense_ = false;  // no quote in 64 bytes: back to looking for the next one
            state_ = State::Outside;
            return kNotYet;
        }
        state_ = inside ? State::Quoted : lastIsQuote ? State::AfterQuote : State::Outside;
    }
    return kNotYet;
}

std::size_t RecordEndFinder::StepThrough(const char* bytes, std::size_t size, std::size_t& p, std::size_t end,
                                         std::size_t from) {
    for (; p < end; ++p) {
        const char c = bytes[p];
        switch (state_) {
        case State::Quoted:
            if (c == '"')
                state_ = State::AfterQuote;
            continue;
        case State::AfterQuote:
            if (c == '"') {
                state_ = State::Quoted;
                continue;
            }
            state_ = State::Outside;
            break;
        case State::Outside: break;
        }
        if (c == '"') {
            if (OpensField(bytes, p))
                state_ = State::Quoted;
        } else if ((c == '\n' || c == '\r') && p >= from) {
            if (c == '\n')
                return p + 1;
            if (p + 1 == size)
                return kNotYet;  // a CR at the end: wait for the byte after it (p stays on it)
            return bytes[p + 1] == '\n' ? p + 2 : p + 1;
        }
    }
    return kNotYet;
}

std::uint64_t CountLineEnds(std::string_view text) {
    // LF, CR, and CR LF pairs counted a chunk at a time in byte-wide counters that cannot
    // overflow, which the compiler turns into vector instructions.
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    if (size == 0)
        return 0;
    constexpr std::size_t kCounted = 128;
    std::uint64_t lines = 0;
    std::size_t i = 0;
    if (std::memchr(bytes, '\r', size) == nullptr) {
        for (; i + kCounted <= size; i += kCounted) {
            unsigned char lineFeeds = 0;
            for (std::size_t k = 0; k < kCounted; ++k)
                lineFeeds += bytes[i + k] == '\n';
            lines += lineFeeds;
        }
        for (; i < size; ++i)
            lines += bytes[i] == '\n';
        return lines;
    }
    // Each CR is a line end; a LF right after one is part of it.
    for (; i + kCounted < size; i += kCounted) {
        unsigned char lineFeeds = 0, carriageReturns = 0, pairs = 0;
        for (std::size_t k = 0; k < kCounted; ++k) {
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
