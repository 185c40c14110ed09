// Code page 932 (Shift_JIS as Windows writes it) through the platform's own converter.
//
// One implementation per platform, chosen by CMake (TOVALIX_CP932):
//   Cp932Iconv.cpp    the C library's iconv. glibc has "CP932" (Windows' table: NEC and IBM
//                     extensions, ～ as U+FF5E). musl (and so the emscripten programs) has only
//                     "SHIFT_JIS": JIS X 0208 without NEC row 13 (① Ⅰ ㈱), the IBM extensions
//                     (髙 﨑, 0xED..0xEE and 0xFA..0xFC) and the user-defined area (0xF0..0xF9),
//                     and 0x8160 as 〜 U+301C. musl writes a character it cannot convert as "*"
//                     and counts it rather than failing; such a run is converted again one
//                     character at a time, so that those become "?" there too.
//   Cp932Browser.cpp  the web page: the browser's TextDecoder('shift_jis'), which is code page 932
//                     with the Windows extensions; writing uses the reverse of that decoder,
//                     preferring the code Windows writes where a character has two. It has no
//                     one-way fallbacks (such as U+00A5 to 0x5C): those become "?".
//   Cp932Windows.cpp  Windows' MultiByteToWideChar / WideCharToMultiByte with code page 932,
//                     without "best fit" replacements, so only characters that come back as
//                     they went are written.
// Where they differ from each other, the README says so; nothing else depends on the difference.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tovalix::csv {

// A code page 932 byte that starts a two-byte character: the one rule every converter and the
// chunking around them step through characters by.
inline bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Which converter this build uses ("CP932", "SHIFT_JIS", ...); empty when there is none.
std::string_view Cp932ConverterName();
// The converter as messages name it when it cannot read (or, with `writing`, write) code page
// 932: "iconv", or Windows' MultiByteToWideChar and WideCharToMultiByte.
std::string_view Cp932ConverterFunction(bool writing);

// Code page 932 bytes to UTF-8.
class Cp932Decoder {
public:
    Cp932Decoder();
    ~Cp932Decoder();
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;

    bool Available() const;
    // Appends the UTF-8 of `bytes`, which hold whole characters (ASCII among them), to `out`.
    // Returns how many bytes were read: all of them, or the offset of the first character that is
    // not code page 932 (what comes before it has been appended).
    std::size_t Decode(std::string_view bytes, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// UTF-8 to code page 932.
class Cp932Encoder {
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    bool Available() const;
    // Appends the code page 932 form of `utf8`, whole characters, to `out`. A character code page
    // 932 cannot hold becomes one "?", and so does each byte that is not UTF-8.
    void Encode(std::string_view utf8, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovalix::csv
