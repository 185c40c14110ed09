// The one UTF-8 decoder: exactly the well-formed characters, each decoded to its code point, and
// a character cut off by the end reported as such (the batch input's chunks rely on that).
#include "Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tovalix {
namespace {

TEST(Utf8, EveryCodePointRoundTripsAndItsCutOffStartsWait) {
    for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        const Utf8Char encoded(ch);
        const Utf8Decoded decoded = DecodeUtf8(encoded.View());
        ASSERT_EQ(decoded.ch, ch);
        ASSERT_EQ(decoded.length, static_cast<std::size_t>(encoded.size));
        const auto* p = reinterpret_cast<const unsigned char*>(encoded.bytes);
        for (int cut = 1; cut < encoded.size; ++cut) {
            ASSERT_EQ(Utf8CharLength(p, static_cast<std::size_t>(cut)), -cut) << std::hex << static_cast<std::uint32_t>(ch);
            ASSERT_EQ(DecodeUtf8(encoded.View().substr(0, static_cast<std::size_t>(cut))).length, 0u);
        }
    }
}

// Over every sequence of the given length, the decoder accepts exactly as many as there are
// characters of that length: no overlong form, surrogate or value past U+10FFFF gets through.
TEST(Utf8, AcceptsNothingButTheCharacters) {
    std::size_t two = 0, three = 0, four = 0;
    unsigned char b[4] = {};
    for (unsigned lead = 0; lead < 256; ++lead) {
        b[0] = static_cast<unsigned char>(lead);
        for (unsigned c1 = 0; c1 < 256; ++c1) {
            b[1] = static_cast<unsigned char>(c1);
            if (Utf8CharLength(b, 2) == 2) ++two;
            for (unsigned c2 = 0; c2 < 256; ++c2) {
                b[2] = static_cast<unsigned char>(c2);
                if (Utf8CharLength(b, 3) == 3) ++three;
            }
        }
    }
    // Four-byte sequences: the leads that could start one, over continuation bytes (a byte
    // outside 80..BF is rejected by the three-byte count already).
    for (unsigned lead = 0xF0; lead < 256; ++lead)
        for (unsigned c1 = 0x80; c1 < 0xC0; ++c1)
            for (unsigned c2 = 0x80; c2 < 0xC0; ++c2)
                for (unsigned c3 = 0x80; c3 < 0xC0; ++c3) {
                    const unsigned char s[4] = {static_cast<unsigned char>(lead),
                                                static_cast<unsigned char>(c1),
                                                static_cast<unsigned char>(c2),
                                                static_cast<unsigned char>(c3)};
                    if (Utf8CharLength(s, 4) == 4) ++four;
                }
    EXPECT_EQ(two, 0x800u - 0x80u);
    EXPECT_EQ(three, 0x10000u - 0x800u - 0x800u);
    EXPECT_EQ(four, 0x110000u - 0x10000u);
}

TEST(Utf8, WellFormedPrefixStopsAtTheFirstBadByteOrWaitsForACutCharacter) {
    const std::string text = "age,\xE5\xB9\xB4\xE9\xBD\xA2";  // "age,年齢"
    EXPECT_EQ(WellFormedUtf8Prefix(text, false), text.size());
    EXPECT_EQ(WellFormedUtf8Prefix(text.substr(0, 8), false), 7u);
    EXPECT_EQ(WellFormedUtf8Prefix(text.substr(0, 8), true), 8u);
    EXPECT_EQ(WellFormedUtf8Prefix("abcdefghij\xC0\x80", true), 10u);  // overlong NUL
    EXPECT_EQ(WellFormedUtf8Prefix("\xED\xA0\x80", true), 0u);         // a surrogate
}

}  // namespace
}  // namespace tovalix
