// UTF-8 checking, encoding detection, and code page 932 through iconv, or in the web page
// through the browser's own Shift_JIS decoder.
#include "Encoding.h"

#include "NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef TOVALIX_ENCODING_BROWSER
#define TOVALIX_ENCODING_BROWSER 0
#endif
#if TOVALIX_ENCODING_BROWSER
#include <emscripten/emscripten.h>
#include <vector>
#else
#include <iconv.h>
#endif

namespace tovalix::batch {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsAscii(unsigned char c) { return c < 0x80; }

// A code page 932 byte that starts a two-byte character.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

#if TOVALIX_ENCODING_BROWSER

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

#else

// The names tried for code page 932, best first: glibc knows the first, musl the third.
constexpr const char* kCp932Names[] = {"CP932", "WINDOWS-31J", "SHIFT_JIS", "SJIS"};

iconv_t OpenCp932(bool toCp932, std::string_view* name = nullptr) {
    for (const char* candidate : kCp932Names) {
        const iconv_t cd = toCp932 ? iconv_open(candidate, "UTF-8") : iconv_open("UTF-8", candidate);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            if (name != nullptr)
                *name = candidate;
            return cd;
        }
    }
    return reinterpret_cast<iconv_t>(-1);
}

#endif

// Length of the well-formed UTF-8 character starting `bytes`: 0 when malformed, and when cut off
// at the end the negative of what is there (so the caller can wait for the rest).
int Utf8CharLength(const unsigned char* p, std::size_t available) {
    const unsigned char lead = p[0];
    int length;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    for (int k = 1; k < length; ++k) {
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

std::uint64_t LinesBefore(std::string_view bytes, std::size_t at) {
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (bytes[i] == '\n')
            ++line;
        else if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            ++line;
    }
    return line;
}

}  // namespace

std::string_view EncodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Cp932 ? "cp932" : "utf-8";
}

std::string_view Cp932ConverterName() {
#if TOVALIX_ENCODING_BROWSER
    return "TextDecoder shift_jis";
#else
    static const std::string_view name = [] {
        std::string_view found;
        const iconv_t cd = OpenCp932(false, &found);
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return found;
    }();
    return name;
#endif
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
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i == size)
            break;
        if (IsAscii(p[i])) {
            ++i;
            continue;
        }
        const int length = Utf8CharLength(p + i, size - i);
        if (length > 0) {
            i += static_cast<std::size_t>(length);
            continue;
        }
        if (length < 0 && mayContinue)
            return size;
        return i;
    }
    return size;
}

// ---- iconv holders

#if TOVALIX_ENCODING_BROWSER
// The browser's decoder needs no state here.
struct InputDecoder::Iconv {};
struct OutputEncoder::Iconv {};
#else
struct InputDecoder::Iconv {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Iconv() {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

struct OutputEncoder::Iconv {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~Iconv() {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};
#endif

// ---- detection

Detection DetectEncoding(std::string_view start, bool wholeInput) {
    Detection result;
    if (start.starts_with(kByteOrderMark) ||
        (!wholeInput && kByteOrderMark.starts_with(start) && !start.empty())) {
        result.encoding = TextEncoding::Utf8;
        result.byteOrderMark = true;
        return result;
    }
    const std::size_t utf8 = WellFormedUtf8Prefix(start, !wholeInput);
    if (utf8 == start.size()) {
        result.encoding = TextEncoding::Utf8;
        return result;
    }
    InputDecoder cp932(TextEncoding::Cp932);
    std::string ignored;
    if (cp932.Available() && cp932.Decode(start, ignored, wholeInput)) {
        result.encoding = TextEncoding::Cp932;
        return result;
    }
    const std::uint64_t utf8Line = LinesBefore(start, utf8);
    if (cp932.Available() && cp932.BadLine() > utf8Line) {
        result.badLine = cp932.BadLine();
        result.badByte = cp932.BadByte();
    } else {
        result.badLine = utf8Line;
        result.badByte = static_cast<unsigned char>(start[utf8]);
    }
    return result;
}

// ---- input

InputDecoder::InputDecoder(TextEncoding encoding)
    : encoding_(encoding), iconv_(std::make_unique<Iconv>()) {
#if !TOVALIX_ENCODING_BROWSER
    if (encoding_ == TextEncoding::Cp932)
        iconv_->cd = OpenCp932(false);
#endif
}

InputDecoder::~InputDecoder() = default;

bool InputDecoder::Available() const {
#if TOVALIX_ENCODING_BROWSER
    return true;
#else
    return encoding_ == TextEncoding::Utf8 || iconv_->cd != reinterpret_cast<iconv_t>(-1);
#endif
}

bool InputDecoder::Decode(std::string_view bytes, std::string& out, bool last) {
    if (!carry_.empty()) {
        // The character cut off last time comes first: join it with this chunk.
        joined_ = carry_;
        joined_.append(bytes);
        carry_.clear();
        bytes = joined_;
    }
    if (!started_) {
        // The byte order mark may arrive split over chunks; three bytes decide.
        if (bytes.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(bytes) && !last) {
            carry_.assign(bytes);
            return true;
        }
        started_ = true;
        if (bytes.starts_with(kByteOrderMark)) {
            byteOrderMark_ = true;
            bytes.remove_prefix(kByteOrderMark.size());
        }
    }
    return DecodeWhole(bytes, out, last);
}

void InputDecoder::CountLines(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            if (!afterCarriageReturn_)
                ++line_;
            afterCarriageReturn_ = false;
        } else if (c == '\r') {
            ++line_;
            afterCarriageReturn_ = true;
        } else {
            afterCarriageReturn_ = false;
        }
    }
}

bool InputDecoder::Fail(std::string_view bytes, std::size_t at) {
    CountLines(bytes.substr(0, at));
    badLine_ = line_;
    badByte_ = static_cast<unsigned char>(bytes[at]);
    return false;
}

// Decodes `bytes`, which start at a character boundary; a character cut off at the end is kept
// for the next call unless `last`.
bool InputDecoder::DecodeWhole(std::string_view bytes, std::string& out, bool last) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (encoding_ == TextEncoding::Utf8) {
        const std::size_t good = WellFormedUtf8Prefix(bytes, true);
        if (good < size) {
            out.append(bytes.substr(0, good));
            return Fail(bytes, good);
        }
        // The end may hold the start of a character: keep it for the next chunk.
        std::size_t end = size;
        std::size_t back = 0;
        while (back < 3 && back < size && (p[size - 1 - back] & 0xC0) == 0x80)
            ++back;
        if (back < size && p[size - 1 - back] >= 0xC0 &&
            Utf8CharLength(p + size - 1 - back, back + 1) < 0)
            end = size - 1 - back;
        if (end < size && last) {
            out.append(bytes.substr(0, end));
            return Fail(bytes, end);
        }
        out.append(bytes.substr(0, end));
        CountLines(bytes.substr(0, end));
        carry_.assign(bytes.substr(end));
        return true;
    }

#if TOVALIX_ENCODING_BROWSER
    return DecodeCp932InBrowser(bytes, out, last);
#else
    // Code page 932: runs of ASCII are copied, the runs between them go through iconv.
    std::size_t i = 0;
    while (i < size) {
        std::size_t j = i;
        while (j < size && IsAscii(p[j]))
            ++j;
        out.append(bytes.substr(i, j - i));
        CountLines(bytes.substr(i, j - i));
        i = j;
        if (i == size)
            break;
        while (j < size && !IsAscii(p[j]))
            j += IsCp932Lead(p[j]) ? 2 : 1;
        std::size_t end = j;
        bool cutAtEnd = false;
        if (end > size) {  // a lead byte at the very end: its second byte comes with the next chunk
            end -= 2;
            if (last)
                cutAtEnd = true;  // unreadable, once the characters before it have been read
            else
                carry_.assign(bytes.substr(end));
        }
        char* in = const_cast<char*>(bytes.data() + i);
        std::size_t inLeft = end - i;
        while (inLeft > 0) {
            const std::size_t outBefore = out.size();
            out.resize(outBefore + inLeft * 3 + 4);
            char* outPtr = out.data() + outBefore;
            std::size_t outLeft = out.size() - outBefore;
            const std::size_t converted = iconv(iconv_->cd, &in, &inLeft, &outPtr, &outLeft);
            out.resize(static_cast<std::size_t>(outPtr - out.data()));
            if (converted == static_cast<std::size_t>(-1) && errno != E2BIG) {
                const std::size_t at = static_cast<std::size_t>(in - bytes.data());
                CountLines(bytes.substr(i, at - i));
                badLine_ = line_;
                badByte_ = p[at];
                return false;
            }
        }
        if (cutAtEnd) {
            // Lines before the run are counted already; the run's trail bytes are no line ends.
            CountLines(bytes.substr(i, end - i));
            badLine_ = line_;
            badByte_ = p[end];
            return false;
        }
        // Trail bytes may look like ASCII but are never line ends, so counting can skip the run.
        i = j > size ? size : j;
    }
    return true;
#endif
}

#if TOVALIX_ENCODING_BROWSER
// The whole chunk goes to the browser's decoder in one call; only when it refuses is the first
// unreadable character looked for, one character at a time.
bool InputDecoder::DecodeCp932InBrowser(std::string_view bytes, std::string& out, bool last) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // Where the characters end: at a lead byte cut off by the chunk's end, or at 0x80, which the
    // browser reads as U+0080 but code page 932 (as Windows and glibc have it) lacks.
    std::size_t end = 0;
    bool cut = false;
    while (end < size) {
        const unsigned char c = p[end];
        if (c == 0x80)
            break;
        if (IsCp932Lead(c)) {
            if (end + 1 == size) {
                cut = true;
                break;
            }
            end += 2;
        } else {
            ++end;
        }
    }
    const auto decode = [&](std::size_t count) {
        const std::size_t before = out.size();
        out.resize(before + count * 3);
        const int written = TovalixDecodeShiftJis(bytes.data(), count, out.data() + before);
        out.resize(before + static_cast<std::size_t>(std::max(written, 0)));
        return written >= 0;
    };
    if (!decode(end)) {
        std::size_t at = 0;
        char utf8[8];
        while (at < end) {
            const std::size_t length = IsCp932Lead(p[at]) ? 2 : 1;
            if (!IsAscii(p[at]) && TovalixDecodeShiftJis(bytes.data() + at, length, utf8) < 0)
                break;
            at += length;
        }
        decode(at);
        end = at;
    }
    // Trail bytes of characters read are never line ends, so the raw bytes count the lines.
    CountLines(bytes.substr(0, end));
    if (end < size && (!cut || last)) {
        badLine_ = line_;
        badByte_ = p[end];
        return false;
    }
    carry_.assign(bytes.substr(end));
    return true;
}
#endif

// ---- output

OutputEncoder::OutputEncoder(TextEncoding encoding)
    : encoding_(encoding), iconv_(std::make_unique<Iconv>()) {
#if !TOVALIX_ENCODING_BROWSER
    if (encoding_ == TextEncoding::Cp932)
        iconv_->cd = OpenCp932(true);
#endif
}

OutputEncoder::~OutputEncoder() = default;

bool OutputEncoder::Available() const {
#if TOVALIX_ENCODING_BROWSER
    return true;
#else
    return encoding_ == TextEncoding::Utf8 || iconv_->cd != reinterpret_cast<iconv_t>(-1);
#endif
}

// Appends the code page 932 form of a run of non-ASCII UTF-8; returns how many characters the C
// library replaced by a mark of its own. What it refuses (not in code page 932, or not UTF-8)
// becomes one "?" per character.
std::size_t OutputEncoder::ConvertRun(std::string_view run) {
#if TOVALIX_ENCODING_BROWSER
    const std::vector<std::uint16_t>& codes = Cp932Codes();
    const auto* p = reinterpret_cast<const unsigned char*>(run.data());
    for (std::size_t k = 0; k < run.size();) {
        const int length = Utf8CharLength(p + k, run.size() - k);
        if (length <= 0) {  // not UTF-8: one "?" per byte, as iconv refuses them
            out_ += '?';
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
            out_ += '?';
        else if (code < 0x100)
            out_ += static_cast<char>(code);
        else {
            out_ += static_cast<char>(code >> 8);
            out_ += static_cast<char>(code & 0xFF);
        }
        k += static_cast<std::size_t>(length);
    }
    return 0;
#else
    std::size_t replaced = 0;
    char* in = const_cast<char*>(run.data());
    std::size_t inLeft = run.size();
    while (inLeft > 0) {
        const std::size_t outBefore = out_.size();
        out_.resize(outBefore + inLeft + 4);
        char* outPtr = out_.data() + outBefore;
        std::size_t outLeft = out_.size() - outBefore;
        const std::size_t converted = iconv(iconv_->cd, &in, &inLeft, &outPtr, &outLeft);
        out_.resize(static_cast<std::size_t>(outPtr - out_.data()));
        if (converted == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            out_ += '?';
            const int length = Utf8CharLength(reinterpret_cast<const unsigned char*>(in), inLeft);
            const std::size_t skip = length > 0 ? static_cast<std::size_t>(length) : 1;
            in += std::min(skip, inLeft);
            inLeft -= std::min(skip, inLeft);
            iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            replaced += converted;
        }
    }
    return replaced;
#endif
}

std::string_view OutputEncoder::Encode(std::string_view utf8, bool last) {
    if (encoding_ == TextEncoding::Utf8)
        return utf8;
    if (!carry_.empty()) {
        joined_ = carry_;
        joined_.append(utf8);
        carry_.clear();
        utf8 = joined_;
    }
    out_.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t j = i;
        while (j < size && IsAscii(p[j]))
            ++j;
        out_.append(utf8.substr(i, j - i));
        i = j;
        if (i == size)
            break;
        while (j < size && !IsAscii(p[j]))
            ++j;
        // A character cut off at the end waits for the rest.
        std::size_t end = j;
        if (end == size && !last) {
            std::size_t back = 0;
            while (back < 3 && back < end - i && (p[end - 1 - back] & 0xC0) == 0x80)
                ++back;
            if (back < end - i && p[end - 1 - back] >= 0xC0 &&
                Utf8CharLength(p + end - 1 - back, back + 1) < 0) {
                end = end - 1 - back;
                carry_.assign(utf8.substr(end));
            }
        }
        const std::size_t runStart = out_.size();
        if (ConvertRun(utf8.substr(i, end - i)) > 0) {
            // Some C libraries (musl) put their own mark for a character they cannot convert
            // and count it instead of failing: convert that run again one character at a time,
            // so that it reads "?" here too.
            out_.resize(runStart);
            for (std::size_t k = i; k < end;) {
                const int length = Utf8CharLength(p + k, end - k);
                const std::size_t step = length > 0 ? static_cast<std::size_t>(length) : 1;
                const std::size_t before = out_.size();
                if (ConvertRun(utf8.substr(k, step)) > 0) {
                    out_.resize(before);
                    out_ += '?';
                }
                k += step;
            }
        }
        i = j;
    }
    joined_.clear();
    return out_;
}

}  // namespace tovalix::batch
