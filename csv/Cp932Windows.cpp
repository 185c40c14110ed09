// Code page 932 through Windows' own converter (MultiByteToWideChar / WideCharToMultiByte).
#include "Cp932.h"

#include "Encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

namespace tovalix::csv {

namespace {

constexpr UINT kCodePage = 932;

// Single bytes that Windows maps to U+0080 and to private-use characters but that are no
// characters of code page 932 elsewhere (glibc, the browser): unreadable here too, so that a
// file reads the same on every platform.
bool IsWindowsOnlyByte(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

// How many bytes from `at` are ASCII, eight at a time where it can.
std::size_t AsciiRun(const unsigned char* p, std::size_t at, std::size_t size) {
    std::size_t end = at;
    while (end + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, p + end, 8);
        if (word & 0x8080808080808080ull)
            break;
        end += 8;
    }
    while (end < size && p[end] < 0x80)
        ++end;
    return end - at;
}

// Code page 932 to UTF-16 in `wide`, which is only ever grown; the count of UTF-16 units, or -1
// when a byte is no character of it.
int ToWide(const char* bytes, std::size_t size, std::vector<wchar_t>& wide) {
    if (size == 0)
        return 0;
    if (wide.size() < size)
        wide.resize(size);  // never more UTF-16 units than bytes
    const int count = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes,
                                          static_cast<int>(size), wide.data(),
                                          static_cast<int>(size));
    return count > 0 ? count : -1;
}

void AppendUtf8(const wchar_t* wide, int count, std::string& out) {
    if (count <= 0)
        return;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(count) * 3);
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide, count, out.data() + before,
                                            count * 3, nullptr, nullptr);
    out.resize(before + static_cast<std::size_t>(written > 0 ? written : 0));
}

}  // namespace

std::string_view Cp932ConverterName() { return "Windows code page 932"; }

std::string_view Cp932ConverterFunction(bool writing) {
    return writing ? "WideCharToMultiByte" : "MultiByteToWideChar";
}

struct Cp932Decoder::State {
    std::vector<wchar_t> wide;
};

Cp932Decoder::Cp932Decoder() : state_(std::make_unique<State>()) {}
Cp932Decoder::~Cp932Decoder() = default;
bool Cp932Decoder::Available() const { return IsValidCodePage(kCodePage) != 0; }

// ASCII is the same bytes in code page 932 and in UTF-8, and is most of a table: it is copied as
// it is. Each run of other characters goes to Windows in one call; only when Windows refuses a
// run is its first unreadable character looked for.
std::size_t Cp932Decoder::Decode(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::vector<wchar_t>& wide = state_->wide;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t ascii = AsciiRun(p, at, size);
        out.append(bytes.substr(at, ascii));
        at += ascii;
        if (at == size)
            break;
        // The run: whole characters up to the next ASCII one or one Windows alone reads.
        std::size_t end = at;
        while (end < size && p[end] >= 0x80 && !IsWindowsOnlyByte(p[end]))
            end += IsCp932Lead(p[end]) ? 2 : 1;
        end = end < size ? end : size;
        const int count = ToWide(bytes.data() + at, end - at, wide);
        if (count < 0) {
            std::size_t good = at;
            while (good < end) {
                const std::size_t length = std::min<std::size_t>(IsCp932Lead(p[good]) ? 2 : 1, end - good);
                if (ToWide(bytes.data() + good, length, wide) < 0)
                    break;
                good += length;
            }
            AppendUtf8(wide.data(), ToWide(bytes.data() + at, good - at, wide), out);
            return good;
        }
        AppendUtf8(wide.data(), count, out);
        at = end;
        if (at < size && IsWindowsOnlyByte(p[at]))
            return at;
    }
    return size;
}

struct Cp932Encoder::State {
    std::vector<wchar_t> wide;  // only ever grown: a run is mostly a few characters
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
    std::vector<wchar_t>& wide = state_->wide;
    if (wide.size() < utf8.size())
        wide.resize(utf8.size());  // never more UTF-16 units than UTF-8 bytes
    const int count = utf8.empty() ? 0
                                   : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                                         static_cast<int>(utf8.size()), wide.data(),
                                                         static_cast<int>(utf8.size()));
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

}  // namespace tovalix::csv
