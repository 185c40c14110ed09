// The UTF-8 decoder and encoder.
#include "Utf8.h"

#include <cstdint>
#include <cstring>

namespace tovalix {

int Utf8CharLength(const unsigned char* p, std::size_t available) {
    const unsigned char lead = p[0];
    int length;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms and F5 upwards only values beyond U+10FFFF, so
    // they get 0, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    for (int k = 1; k < length; ++k) {
        // Tested before p[k] is read, so nothing past `available` is touched. E2 82 with 2 bytes
        // available gives -2, but E2 41 gives 0.
        if (static_cast<std::size_t>(k) == available)
            return -k;
        const unsigned char c = p[k];
        if ((c & 0xC0) != 0x80)
            return 0;
        // The second byte rules out overlong forms, surrogates and values beyond U+10FFFF.
        if (k == 1 && ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c > 0x9F) ||
                       (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c > 0x8F)))
            return 0;
    }
    return length;
}

Utf8Decoded DecodeUtf8(std::string_view text) {
    if (text.empty())
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const int length = Utf8CharLength(p, text.size());
    if (length <= 0)
        return {};
    // Indexed by length, the mask strips the lead byte's length marker. E2 82 AC goes 0x2, 0x82,
    // 0x20AC.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t ch = p[0] & kLeadBits[length];
    for (int k = 1; k < length; ++k)
        ch = (ch << 6) | (p[k] & 0x3F);
    return {ch, static_cast<std::size_t>(length)};
}

std::size_t WellFormedUtf8Prefix(std::string_view bytes, bool mayContinue) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Plain ASCII eight bytes at a time: most of a table is digits and commas.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // Tests the top bit of all eight bytes at once, so byte order doesn't matter. A word
            // that fails is stepped through from its first byte below.
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i == size)
            break;
        const int length = Utf8CharLength(p + i, size - i);
        if (length > 0) {
            i += static_cast<std::size_t>(length);
            continue;
        }
        // A negative length means the character runs into the end of `bytes`, so nothing is left
        // to check after it.
        if (length < 0 && mayContinue)
            return size;
        return i;
    }
    return size;
}

std::size_t Utf8CutOffTail(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t back = 0;  // continuation bytes before the end
    // Three is enough, since a cut-off character has at most three bytes. `back < size` must come
    // before the index, which would otherwise wrap.
    while (back < 3 && back < size && (p[size - 1 - back] & 0xC0) == 0x80)
        ++back;
    // Given exactly the bytes from the lead to the end, a complete character yields a positive
    // length and keeps nothing back. 61 E2 82 returns 2.
    if (back < size && p[size - 1 - back] >= 0xC0 && Utf8CharLength(p + size - 1 - back, back + 1) < 0)
        return back + 1;
    return 0;
}

Utf8Char::Utf8Char(char32_t ch) {
    auto put = [this](unsigned v) { bytes[size++] = static_cast<char>(v); };
    if (ch < 0x80) {
        put(ch);
    } else if (ch < 0x800) {
        // U+00E9 becomes C3 A9.
        put(0xC0 | (ch >> 6));
        put(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        put(0xE0 | (ch >> 12));
        put(0x80 | ((ch >> 6) & 0x3F));
        put(0x80 | (ch & 0x3F));
    } else {
        put(0xF0 | (ch >> 18));
        put(0x80 | ((ch >> 12) & 0x3F));
        put(0x80 | ((ch >> 6) & 0x3F));
        put(0x80 | (ch & 0x3F));
    }
}

// The view points into the temporary Utf8Char, so the string must copy it within this expression.
std::string Utf8(char32_t ch) { return std::string(Utf8Char(ch).View()); }

}  // namespace tovalix
