// Code page 932 in the web page, through the browser's own Shift_JIS decoder: no iconv and none
// of the C library's East Asian tables in the page.
#include "Cp932.h"

#include "Encoding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <emscripten/emscripten.h>

namespace tovalix::csv {

namespace {

// The browser's Shift_JIS is code page 932 with its Windows extensions, and its decoder is the
// same in the page and in the CSV worker. Decodes whole characters; -1 when they are not all
// code page 932, else the number of UTF-8 bytes written to `out` (at most 3 per input byte).
EM_JS(int, TovalixDecodeShiftJis, (const char* bytes, std::size_t size, char* out), {
  var decoder = Module.tovalixShiftJis ||
      (Module.tovalixShiftJis = new TextDecoder('shift_jis', { fatal: true }));
  var text;
  try {
    text = decoder.decode(HEAPU8.subarray(bytes, bytes + size));
  } catch (e) {
    return -1;
  }
  return new TextEncoder().encodeInto(text, HEAPU8.subarray(out, out + size * 3)).written;
});

// Fills codePoints[code] with the one UTF-16 unit the browser decodes each code to (single bytes
// at their value, two-byte codes at lead * 256 + trail), 0 where it decodes to none.
EM_JS(void, TovalixDecodeEveryShiftJisCode, (std::uint16_t* codePoints), {
  var decoder = new TextDecoder('shift_jis', { fatal: true });
  var table = HEAPU16.subarray(codePoints >> 1, (codePoints >> 1) + 65536);
  var one = function (bytes, at) {
    try {
      var text = decoder.decode(bytes);
      if (text.length === 1) table[at] = text.charCodeAt(0);
    } catch (e) { /* not a character */ }
  };
  for (var b = 0xA1; b <= 0xDF; ++b) one(Uint8Array.of(b), b);
  for (var lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (var trail = 0x40; trail <= 0xFC; ++trail)
      if (trail !== 0x7F) one(Uint8Array.of(lead, trail), lead * 256 + trail);
  }
});

// Which of a character's codes Windows writes (lower is preferred): JIS X 0208, then NEC row 13
// (0x87..), then the IBM extensions (0xFA..), then their NEC-selected copies (0xED..0xEE).
int Cp932CodeRank(unsigned code) {
    const unsigned lead = code >> 8;
    if (lead == 0xED || lead == 0xEE)
        return 3;
    if (lead >= 0xFA)
        return 2;
    if (lead == 0x87)
        return 1;
    return 0;
}

// Unicode (all of code page 932 is in the Basic Multilingual Plane) to the code Windows writes,
// 0 for none; built once from the browser's decoder.
const std::vector<std::uint16_t>& Cp932Codes() {
    static const std::vector<std::uint16_t> codes = [] {
        std::vector<std::uint16_t> decoded(65536), reverse(65536);
        TovalixDecodeEveryShiftJisCode(decoded.data());
        for (unsigned code = 0xA1; code < 65536; ++code) {
            const std::uint16_t unit = decoded[code];
            if (unit == 0)
                continue;
            std::uint16_t& known = reverse[unit];
            if (known == 0 || Cp932CodeRank(code) < Cp932CodeRank(known))
                known = static_cast<std::uint16_t>(code);
        }
        return reverse;
    }();
    return codes;
}

}  // namespace

std::string_view Cp932ConverterName() { return "TextDecoder shift_jis"; }

std::string_view Cp932ConverterFunction(bool) { return "TextDecoder"; }

// The browser's decoder needs no state here.
struct Cp932Decoder::State {};

Cp932Decoder::Cp932Decoder() = default;
Cp932Decoder::~Cp932Decoder() = default;
bool Cp932Decoder::Available() const { return true; }

// The whole span goes to the browser's decoder in one call; only when it refuses is the first
// unreadable character looked for, one character at a time.
std::size_t Cp932Decoder::Decode(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The browser reads 0x80 as U+0080, but code page 932 (as Windows and glibc have it) lacks it.
    const std::size_t end = std::min(bytes.find('\x80'), bytes.size());
    const auto decode = [&](std::size_t count) {
        const std::size_t before = out.size();
        out.resize(before + count * 3);
        const int written = TovalixDecodeShiftJis(bytes.data(), count, out.data() + before);
        out.resize(before + static_cast<std::size_t>(std::max(written, 0)));
        return written >= 0;
    };
    if (decode(end))
        return end;
    std::size_t at = 0;
    char utf8[8];
    while (at < end) {
        const std::size_t length = IsCp932Lead(p[at]) ? 2 : 1;
        if (p[at] >= 0x80 && TovalixDecodeShiftJis(bytes.data() + at, length, utf8) < 0)
            break;
        at += length;
    }
    decode(at);
    return at;
}

struct Cp932Encoder::State {};

Cp932Encoder::Cp932Encoder() = default;
Cp932Encoder::~Cp932Encoder() = default;
bool Cp932Encoder::Available() const { return true; }

void Cp932Encoder::Encode(std::string_view utf8, std::string& out) {
    const std::vector<std::uint16_t>& codes = Cp932Codes();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t k = 0; k < utf8.size();) {
        const int length = Utf8CharLength(p + k, utf8.size() - k);
        if (length <= 0) {  // not UTF-8: one "?" per byte, as iconv refuses them
            out += '?';
            ++k;
            continue;
        }
        char32_t c = length == 1   ? p[k]
                     : length == 2 ? (p[k] & 0x1Fu) << 6
                     : length == 3 ? (p[k] & 0x0Fu) << 12
                                   : (p[k] & 0x07u) << 18;
        for (int m = 1; m < length; ++m)
            c |= static_cast<char32_t>(p[k + m] & 0x3Fu) << (6 * (length - 1 - m));
        const unsigned code = c < codes.size() ? codes[c] : 0;
        if (code == 0)
            out += '?';
        else if (code < 0x100)
            out += static_cast<char>(code);
        else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
        k += static_cast<std::size_t>(length);
    }
}

}  // namespace tovalix::csv
