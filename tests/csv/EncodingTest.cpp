// The encoding unit: detection, and decoding and encoding in chunks of any size.
#include "Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tovalix::csv {
namespace {

// 年齢,性別 / 60,男性 / ７５ in code page 932 and in UTF-8, CRLF: characters every Shift_JIS
// converter holds.
const std::string kCp932 =
    "\x94\x4E\x97\xEE,\x90\xAB\x95\xCA\r\n60,\x92\x6A\x90\xAB\r\n\x82\x56\x82\x54\r\n";
const std::string kUtf8 = "年齢,性別\r\n60,男性\r\n７５\r\n";

// A C library whose converter is plain Shift_JIS (musl, under emscripten) lacks the Windows
// extensions of code page 932, such as the circled digits of row 13.
bool HasWindowsExtensions() { return Cp932ConverterName() != "SHIFT_JIS"; }

std::string DecodeInPieces(TextEncoding encoding, std::string_view bytes, std::size_t piece,
                           bool* ok = nullptr) {
    InputDecoder decoder(encoding);
    std::string out;
    bool good = true;
    for (std::size_t at = 0; at < bytes.size() && good; at += piece) {
        const std::size_t size = std::min(piece, bytes.size() - at);
        good = decoder.Decode(bytes.substr(at, size), out, at + size == bytes.size());
    }
    if (ok != nullptr)
        *ok = good;
    return out;
}

std::string EncodeInPieces(TextEncoding encoding, std::string_view text, std::size_t piece) {
    OutputEncoder encoder(encoding);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t size = std::min(piece, text.size() - at);
        out += encoder.Encode(text.substr(at, size), at + size == text.size());
    }
    return out;
}

TEST(Encoding, Cp932IsAvailableHere) {
#if defined(__EMSCRIPTEN__)
    EXPECT_EQ(Cp932ConverterName(), "SHIFT_JIS");
#elif defined(_WIN32)
    EXPECT_EQ(Cp932ConverterName(), "Windows code page 932");
#else
    EXPECT_EQ(Cp932ConverterName(), "CP932");
#endif
}

TEST(Encoding, WindowsExtensionsOfCodePage932) {
    if (!HasWindowsExtensions()) GTEST_SKIP() << "this C library's Shift_JIS has no row 13";
    EXPECT_EQ(DecodeInPieces(TextEncoding::Cp932, "\x87\x40,\xFB\xFC", 1), "①,髙");
    EXPECT_EQ(EncodeInPieces(TextEncoding::Cp932, "①,髙", 1), "\x87\x40,\xFB\xFC");
}

// Windows alone reads 0x80, 0xA0 and 0xFD..0xFF (as U+0080 and private-use characters): a file
// must read, and a table be written, alike everywhere.
TEST(Encoding, SingleBytesOnlyWindowsMapsAreNoCharacters) {
    if (!HasWindowsExtensions()) GTEST_SKIP() << "this C library's Shift_JIS has no row 13";
    for (const char* bytes : {"a\x80", "a\xA0", "a\xFD", "a\xFF"}) {
        bool ok = true;
        EXPECT_EQ(DecodeInPieces(TextEncoding::Cp932, bytes, 100, &ok), "a");
        EXPECT_FALSE(ok) << static_cast<int>(static_cast<unsigned char>(bytes[1]));
    }
    EXPECT_EQ(EncodeInPieces(TextEncoding::Cp932, "\u0080,\uF8F0,\uF8F3", 100), "?,?,?");
}

TEST(Encoding, DetectsByteOrderMarkUtf8Cp932AndNeither) {
    EXPECT_EQ(DetectEncoding("\xEF\xBB\xBF" "a", true).encoding, TextEncoding::Utf8);
    EXPECT_TRUE(DetectEncoding("\xEF\xBB\xBF" "a", true).byteOrderMark);
    EXPECT_EQ(DetectEncoding("age,sex\n", true).encoding, TextEncoding::Utf8);
    EXPECT_EQ(DetectEncoding(kUtf8, true).encoding, TextEncoding::Utf8);
    // A character cut off at the end of the first chunk is still UTF-8.
    EXPECT_EQ(DetectEncoding(kUtf8.substr(0, 2), false).encoding, TextEncoding::Utf8);
    EXPECT_EQ(DetectEncoding(kCp932, true).encoding, TextEncoding::Cp932);
    const Detection neither = DetectEncoding("a\nb\n\xFF\n", true);
    EXPECT_FALSE(neither.encoding);
    EXPECT_EQ(neither.badLine, 3u);
    EXPECT_EQ(neither.badByte, 0xFF);
}

TEST(Encoding, DecodesTheSameInPiecesOfAnySize) {
    for (std::size_t piece = 1; piece <= kCp932.size(); ++piece) {
        EXPECT_EQ(DecodeInPieces(TextEncoding::Cp932, kCp932, piece), kUtf8) << piece;
        EXPECT_EQ(DecodeInPieces(TextEncoding::Utf8, kUtf8, piece), kUtf8) << piece;
        EXPECT_EQ(DecodeInPieces(TextEncoding::Utf8, "\xEF\xBB\xBF" + kUtf8, piece), kUtf8) << piece;
    }
}

TEST(Encoding, EncodesTheSameInPiecesOfAnySize) {
    for (std::size_t piece = 1; piece <= kUtf8.size(); ++piece) {
        EXPECT_EQ(EncodeInPieces(TextEncoding::Cp932, kUtf8, piece), kCp932) << piece;
        EXPECT_EQ(EncodeInPieces(TextEncoding::Utf8, kUtf8, piece), kUtf8) << piece;
    }
    // What code page 932 cannot hold becomes "?": an emoji, a replacement character, a bad byte.
    EXPECT_EQ(EncodeInPieces(TextEncoding::Cp932, "a\xF0\x9F\x98\x80" "b\uFFFD" "c\xFF" "d", 100),
              "a?b?c?d");
}

TEST(Encoding, UnreadableBytesNameTheirLine) {
    InputDecoder utf8(TextEncoding::Utf8);
    std::string out;
    EXPECT_FALSE(utf8.Decode("a\r\nb\rc\n\x92\x6A", out, true));
    EXPECT_EQ(out, "a\r\nb\rc\n");
    EXPECT_EQ(utf8.BadLine(), 4u);
    EXPECT_EQ(utf8.BadByte(), 0x92);

    // A lead byte at the very end of the input has no second byte.
    bool ok = true;
    DecodeInPieces(TextEncoding::Cp932, "a\n\x92", 1, &ok);
    EXPECT_FALSE(ok);
    InputDecoder cp932(TextEncoding::Cp932);
    out.clear();
    EXPECT_FALSE(cp932.Decode("x\n\n\xFF", out, true));
    EXPECT_EQ(cp932.BadLine(), 3u);
    EXPECT_EQ(out, "x\n\n");
}

// A table is cut into blocks where its bytes show a record end, where a line end, quote or comma
// is never the second byte of a code page 932 character: a lead byte before one is unreadable,
// with every character before it read. So it is for every converter but musl's.
TEST(Encoding, NoCp932CharacterEndsWithALineEndQuoteOrComma) {
    EXPECT_EQ(Cp932RefusesLineEndsQuotesAndCommasAsSecondBytes(), Cp932ConverterName() != "SHIFT_JIS");
    if (!Cp932RefusesLineEndsQuotesAndCommasAsSecondBytes())
        GTEST_SKIP() << "this C library's Shift_JIS reads a lead byte and any byte after it as a character";
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsCp932Lead(static_cast<unsigned char>(lead)))
            continue;
        for (const char second : {'\n', '\r', '"', ','}) {
            const std::string bytes = std::string("a\n") + static_cast<char>(lead) + second + "b";
            InputDecoder decoder(TextEncoding::Cp932);
            std::string out;
            EXPECT_FALSE(decoder.Decode(bytes, out, true)) << lead << " " << static_cast<int>(second);
            EXPECT_EQ(out, "a\n");
            EXPECT_EQ(decoder.BadLine(), 2u);
            EXPECT_EQ(decoder.BadByte(), lead);
        }
    }
}

// A piece decoded on its own (a block of a table): from its first line, with no byte order mark
// looked for, UTF-8 given back without a copy.
TEST(Encoding, PiecesDecodeOnTheirOwn) {
    InputDecoder utf8(TextEncoding::Utf8);
    std::string scratch;
    bool ok = false;
    const std::string piece = "\xEF\xBB\xBF" "a\r\nb\n";
    const std::string_view text = utf8.DecodePiece(piece, 7, true, scratch, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, piece);
    EXPECT_EQ(text.data(), piece.data());
    EXPECT_EQ(utf8.DecodePiece("x\ry\n\xFF", 7, false, scratch, ok), "x\ry\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(utf8.BadLine(), 9u);
    // A character cut off at the end: unreadable only where the input ends.
    EXPECT_EQ(utf8.DecodePiece("x\xE5\xB9", 1, false, scratch, ok), "x");
    EXPECT_TRUE(ok);
    utf8.DecodePiece("x\xE5\xB9", 1, true, scratch, ok);
    EXPECT_FALSE(ok);

    InputDecoder cp932(TextEncoding::Cp932);
    EXPECT_EQ(cp932.DecodePiece(kCp932, 3, true, scratch, ok), kUtf8);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cp932.DecodePiece("\r\n\x92", 3, true, scratch, ok), "\r\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(cp932.BadLine(), 4u);
}

}  // namespace
}  // namespace tovalix::csv
