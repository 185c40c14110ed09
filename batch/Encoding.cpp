// UTF-8 checking, encoding detection, and code page 932 through iconv.
#include "Encoding.h"

#include "NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace tovalix::batch {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

bool IsAscii(unsigned char c) { return c < 0x80; }

// A code page 932 byte that starts a two-byte character.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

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
    static const std::string_view name = [] {
        std::string_view found;
        const iconv_t cd = OpenCp932(false, &found);
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return found;
    }();
    return name;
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
    if (encoding_ == TextEncoding::Cp932)
        iconv_->cd = OpenCp932(false);
}

InputDecoder::~InputDecoder() = default;

bool InputDecoder::Available() const {
    return encoding_ == TextEncoding::Utf8 || iconv_->cd != reinterpret_cast<iconv_t>(-1);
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
        if (end > size) {  // a lead byte at the very end: its second byte comes with the next chunk
            end -= 2;
            if (last)
                return Fail(bytes, end);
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
        // Trail bytes may look like ASCII but are never line ends, so counting can skip the run.
        i = j > size ? size : j;
    }
    return true;
}

// ---- output

OutputEncoder::OutputEncoder(TextEncoding encoding)
    : encoding_(encoding), iconv_(std::make_unique<Iconv>()) {
    if (encoding_ == TextEncoding::Cp932)
        iconv_->cd = OpenCp932(true);
}

OutputEncoder::~OutputEncoder() = default;

bool OutputEncoder::Available() const {
    return encoding_ == TextEncoding::Utf8 || iconv_->cd != reinterpret_cast<iconv_t>(-1);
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
        char* in = const_cast<char*>(utf8.data() + i);
        std::size_t inLeft = end - i;
        while (inLeft > 0) {
            const std::size_t outBefore = out_.size();
            out_.resize(outBefore + inLeft + 4);
            char* outPtr = out_.data() + outBefore;
            std::size_t outLeft = out_.size() - outBefore;
            const std::size_t converted = iconv(iconv_->cd, &in, &inLeft, &outPtr, &outLeft);
            out_.resize(static_cast<std::size_t>(outPtr - out_.data()));
            if (converted == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // Not in code page 932 (or not UTF-8): one "?" for the character.
                out_ += '?';
                const int length = Utf8CharLength(reinterpret_cast<const unsigned char*>(in), inLeft);
                const std::size_t skip = length > 0 ? static_cast<std::size_t>(length) : 1;
                in += std::min(skip, inLeft);
                inLeft -= std::min(skip, inLeft);
                iconv(iconv_->cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        i = j;
    }
    joined_.clear();
    return out_;
}

}  // namespace tovalix::batch
