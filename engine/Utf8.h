// UTF-8, the one decoder of every text job: number texts and the separator setting, the batch
// tool's header and sex cells and its messages, and its input checking and converters.
//
// Well-formed means what the Unicode standard calls so: no overlong forms, no surrogates, nothing
// beyond U+10FFFF. A byte order mark is an ordinary character here; only the batch tool's input
// decoder treats one at the start of a file as a mark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovalix {

// The length of the well-formed character at `p`: 0 when malformed, and when cut off after
// `available` (at least 1) bytes the negative of what is there, so that a reader of chunks can
// wait for the rest.
int Utf8CharLength(const unsigned char* p, std::size_t available);

// The first character of a UTF-8 text and its length in bytes; length 0 when the text is empty
// or does not start with a well-formed character.
struct Utf8Decoded {
    char32_t ch = 0;
    std::size_t length = 0;
};
Utf8Decoded DecodeUtf8(std::string_view text);

// The length of the longest prefix of `bytes` that is well-formed UTF-8. With `mayContinue`,
// a character cut off at the very end counts as well-formed (more bytes may complete it).
std::size_t WellFormedUtf8Prefix(std::string_view bytes, bool mayContinue);

// How many bytes at the end of `bytes` (0 to 3) start a character that is cut off there but
// well-formed so far: what a writer or reader of chunks keeps until the next chunk completes it.
std::size_t Utf8CutOffTail(std::string_view bytes);

// A character as UTF-8, without allocating: up to four bytes.
struct Utf8Char {
    explicit Utf8Char(char32_t ch);
    std::string_view View() const { return {bytes, static_cast<std::size_t>(size)}; }
    char bytes[4] = {};
    int size = 0;
};

// A character as UTF-8.
std::string Utf8(char32_t ch);

}  // namespace tovalix
