// UTF-8 checking, encoding detection, and the chunking around the platform's code page 932
// converter (Cp932.h).
#include "Encoding.h"

#include <algorithm>

#include <cstring>

namespace tovalix::csv {

namespace {

bool IsAscii(unsigned char c) { return c < 0x80; }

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

Detection DetectEncoding(std::string_view start, bool wholeInput) {
    Detection result;
    if (start.starts_with(kUtf8ByteOrderMark) ||
        (!wholeInput && kUtf8ByteOrderMark.starts_with(start) && !start.empty())) {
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

bool Cp932RefusesLineEndsQuotesAndCommasAsSecondBytes() {
    static const bool refuses = [] {
        InputDecoder decoder(TextEncoding::Cp932);
        if (!decoder.Available())
            return false;
        std::string out;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932Lead(static_cast<unsigned char>(lead)))
                continue;
            for (const char second : {'\n', '\r', '"', ','}) {
                const char pair[] = {static_cast<char>(lead), second};
                bool read = false;
                decoder.DecodePiece(std::string_view(pair, 2), 1, true, out, read);
                if (read)
                    return false;
            }
        }
        return true;
    }();
    return refuses;
}

// ---- input

InputDecoder::InputDecoder(TextEncoding encoding) : encoding_(encoding) {
    if (encoding_ == TextEncoding::Cp932)
        cp932_ = std::make_unique<Cp932Decoder>();
}

InputDecoder::~InputDecoder() = default;

bool InputDecoder::Available() const {
    return encoding_ == TextEncoding::Utf8 || cp932_->Available();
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
        if (bytes.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(bytes) &&
            !last) {
            carry_.assign(bytes);
            return true;
        }
        started_ = true;
        if (bytes.starts_with(kUtf8ByteOrderMark)) {
            byteOrderMark_ = true;
            bytes.remove_prefix(kUtf8ByteOrderMark.size());
        }
    }
    return DecodeWhole(bytes, out, last);
}

void InputDecoder::CountLines(std::string_view bytes) {
    // Mostly LF alone: counted in one sweep when no CR is about.
    if (!afterCarriageReturn_ && bytes.find('\r') == std::string_view::npos) {
        line_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        return;
    }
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
        std::size_t end = 0;
        const bool readable = ReadableUtf8(bytes, last, end);
        out.append(bytes.substr(0, end));
        if (!readable)
            return false;
        CountLines(bytes.substr(0, end));
        // The end may hold the start of a character: keep it for the next chunk.
        carry_.assign(bytes.substr(end));
        return true;
    }

    // Code page 932: the whole characters go to the converter; a lead byte cut off by the end of
    // the chunk waits for its second byte.
    std::size_t end = 0;
    while (end < size) {
        // Plain ASCII eight bytes at a time.
        while (end + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + end, 8);
            if (word & 0x8080808080808080ull)
                break;
            end += 8;
        }
        if (end < size)
            end += IsCp932Lead(p[end]) ? 2 : 1;
    }
    const bool cut = end > size;
    if (cut)
        end -= 2;
    const std::size_t read = cp932_->Decode(bytes.substr(0, end), out);
    if (read < end)
        return Fail(bytes, read);
    // Trail bytes are never line ends, so the raw bytes count the lines.
    CountLines(bytes.substr(0, end));
    if (cut) {
        if (last) {  // unreadable, once the characters before it have been read
            badLine_ = line_;
            badByte_ = p[end];
            return false;
        }
        carry_.assign(bytes.substr(end));
    }
    return true;
}

bool InputDecoder::ReadableUtf8(std::string_view bytes, bool last, std::size_t& end) {
    const std::size_t size = bytes.size();
    end = WellFormedUtf8Prefix(bytes, true);
    if (end < size)
        return Fail(bytes, end);
    end = size - Utf8CutOffTail(bytes);
    if (end < size && last)
        return Fail(bytes, end);
    return true;
}

std::string_view InputDecoder::DecodePiece(std::string_view bytes, std::uint64_t line, bool last,
                                           std::string& scratch, bool& ok) {
    started_ = true;
    carry_.clear();
    line_ = line;
    afterCarriageReturn_ = false;
    if (encoding_ == TextEncoding::Utf8) {
        std::size_t end = 0;
        ok = ReadableUtf8(bytes, last, end);
        return bytes.substr(0, end);
    }
    scratch.clear();
    ok = DecodeWhole(bytes, scratch, last);
    carry_.clear();
    return scratch;
}

// ---- output

OutputEncoder::OutputEncoder(TextEncoding encoding, bool byteOrderMark)
    : encoding_(encoding), markPending_(byteOrderMark && encoding == TextEncoding::Utf8) {
    if (encoding_ == TextEncoding::Cp932)
        cp932_ = std::make_unique<Cp932Encoder>();
}

OutputEncoder::~OutputEncoder() = default;

bool OutputEncoder::Available() const {
    return encoding_ == TextEncoding::Utf8 || cp932_->Available();
}

std::string_view OutputEncoder::Encode(std::string_view utf8, bool last) {
    if (encoding_ == TextEncoding::Utf8) {
        if (!markPending_)
            return utf8;
        markPending_ = false;
        out_.assign(kUtf8ByteOrderMark);
        out_.append(utf8);
        return out_;
    }
    out_.clear();
    Append(utf8, last, out_);
    return out_;
}

void OutputEncoder::Append(std::string_view utf8, bool last, std::string& out) {
    if (encoding_ == TextEncoding::Utf8) {
        if (markPending_) {
            markPending_ = false;
            out.append(kUtf8ByteOrderMark);
        }
        out.append(utf8);
        return;
    }
    if (!carry_.empty()) {
        joined_ = carry_;
        joined_.append(utf8);
        carry_.clear();
        utf8 = joined_;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t j = i;
        while (j < size && IsAscii(p[j]))
            ++j;
        out.append(utf8.substr(i, j - i));
        i = j;
        if (i == size)
            break;
        while (j < size && !IsAscii(p[j]))
            ++j;
        // A character cut off at the end waits for the rest.
        std::size_t end = j;
        if (end == size && !last) {
            end -= Utf8CutOffTail(utf8.substr(i, end - i));
            carry_.assign(utf8.substr(end));
        }
        cp932_->Encode(utf8.substr(i, end - i), out);
        i = j;
    }
    joined_.clear();
}

}  // namespace tovalix::csv
