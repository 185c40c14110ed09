// Code page 932 through Windows' own converter (MultiByteToWideChar / WideCharToMultiByte).
#include "Cp932.h"

#include "Encoding.h"

#include <windows.h>

namespace tovalix::batch {

namespace {

constexpr UINT kCodePage = 932;

// Single bytes that Windows maps to U+0080 and to private-use characters but that are no
// characters of code page 932 elsewhere (glibc, the browser): unreadable here too, so that a
// file reads the same on every platform.
bool IsWindowsOnlyByte(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

// Code page 932 to UTF-16; false when a byte is no character of it.
bool ToWide(const char* bytes, std::size_t size, std::wstring& wide) {
    wide.resize(size);  // never more UTF-16 units than bytes
    const int count = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes,
                                          static_cast<int>(size), wide.data(),
                                          static_cast<int>(wide.size()));
    if (count <= 0 && size > 0)
        return false;
    wide.resize(static_cast<std::size_t>(count));
    return true;
}

void AppendUtf8(const std::wstring& wide, std::string& out) {
    if (wide.empty())
        return;
    const std::size_t before = out.size();
    out.resize(before + wide.size() * 3);
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                            out.data() + before, static_cast<int>(wide.size() * 3),
                                            nullptr, nullptr);
    out.resize(before + static_cast<std::size_t>(written > 0 ? written : 0));
}

}  // namespace

std::string_view Cp932ConverterName() { return "Windows code page 932"; }

std::string_view Cp932ConverterFunction(bool writing) {
    return writing ? "WideCharToMultiByte" : "MultiByteToWideChar";
}

struct Cp932Decoder::State {
    std::wstring wide;
};

Cp932Decoder::Cp932Decoder() : state_(std::make_unique<State>()) {}
Cp932Decoder::~Cp932Decoder() = default;
bool Cp932Decoder::Available() const { return IsValidCodePage(kCodePage) != 0; }

// The whole span in one call (the API takes an int length: a span is one chunk of the input);
// only when Windows refuses it is the first unreadable character looked for.
std::size_t Cp932Decoder::Decode(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t end = 0;
    while (end < bytes.size() && !IsWindowsOnlyByte(p[end]))
        end += IsCp932Lead(p[end]) ? 2 : 1;
    end = end < bytes.size() ? end : bytes.size();
    std::wstring& wide = state_->wide;
    if (ToWide(bytes.data(), end, wide)) {
        AppendUtf8(wide, out);
        return end;
    }
    std::size_t at = 0;
    while (at < end) {
        const std::size_t length = IsCp932Lead(p[at]) ? 2 : 1;
        if (p[at] >= 0x80 && !ToWide(bytes.data() + at, length, wide))
            break;
        at += length;
    }
    ToWide(bytes.data(), at, wide);
    AppendUtf8(wide, out);
    return at;
}

struct Cp932Encoder::State {
    std::wstring wide;
    // Appends the code page 932 of UTF-16 `wide`; false when some character has no code there.
    bool Convert(const wchar_t* units, int count, std::string& out) {
        // The mirror of IsWindowsOnlyByte: what would write those bytes is "?" here too.
        for (int k = 0; k < count; ++k)
            if (units[k] == 0x80 || (units[k] >= 0xF8F0 && units[k] <= 0xF8F3))
                return false;
        const std::size_t before = out.size();
        out.resize(before + static_cast<std::size_t>(count) * 2);
        BOOL usedDefault = FALSE;
        // No "best fit" (such as ¥ to "\"): only characters that come back as they went.
        const int written = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, units, count,
                                                out.data() + before, count * 2, "?", &usedDefault);
        out.resize(before + static_cast<std::size_t>(written > 0 ? written : 0));
        return usedDefault == FALSE && (written > 0 || count == 0);
    }
};

Cp932Encoder::Cp932Encoder() : state_(std::make_unique<State>()) {}
Cp932Encoder::~Cp932Encoder() = default;
bool Cp932Encoder::Available() const { return IsValidCodePage(kCodePage) != 0; }

void Cp932Encoder::Encode(std::string_view utf8, std::string& out) {
    std::wstring& wide = state_->wide;
    wide.resize(utf8.size());
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                          static_cast<int>(utf8.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    const std::size_t start = out.size();
    if (count > 0 && state_->Convert(wide.data(), count, out))
        return;
    // Something is not UTF-8 or not in code page 932: one character at a time, so that each
    // becomes exactly one "?" (a character outside the BMP is two UTF-16 units).
    out.resize(start);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t k = 0; k < utf8.size();) {
        const int length = Utf8CharLength(p + k, utf8.size() - k);
        if (length <= 0) {
            out += '?';
            ++k;
            continue;
        }
        wchar_t units[2];
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + k, length,
                                          units, 2);
        const std::size_t before = out.size();
        if (n <= 0 || !state_->Convert(units, n, out)) {
            out.resize(before);
            out += '?';
        }
        k += static_cast<std::size_t>(length);
    }
}

}  // namespace tovalix::batch
