// Code page 932 through the C library's iconv (glibc, musl).
#include "Cp932.h"

#include "Encoding.h"

#include <algorithm>
#include <cerrno>

#include <iconv.h>

namespace tovalix::csv {

namespace {

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

// The names tried for code page 932, best first: glibc knows the first, musl the third.
constexpr const char* kCp932Names[] = {"CP932", "WINDOWS-31J", "SHIFT_JIS", "SJIS"};

iconv_t OpenCp932(bool toCp932, std::string_view* name = nullptr) {
    for (const char* candidate : kCp932Names) {
        const iconv_t cd = toCp932 ? iconv_open(candidate, "UTF-8") : iconv_open("UTF-8", candidate);
        if (cd != kClosed) {
            if (name != nullptr)
                *name = candidate;
            return cd;
        }
    }
    return kClosed;
}

struct Descriptor {
    iconv_t cd = kClosed;
    ~Descriptor() {
        if (cd != kClosed)
            iconv_close(cd);
    }
};

bool IsAscii(unsigned char c) { return c < 0x80; }

}  // namespace

std::string_view Cp932ConverterName() {
    static const std::string_view name = [] {
        std::string_view found;
        const iconv_t cd = OpenCp932(false, &found);
        if (cd != kClosed)
            iconv_close(cd);
        return found;
    }();
    return name;
}

std::string_view Cp932ConverterFunction(bool) { return "iconv"; }

struct Cp932Decoder::State : Descriptor {};

Cp932Decoder::Cp932Decoder() : state_(std::make_unique<State>()) { state_->cd = OpenCp932(false); }
Cp932Decoder::~Cp932Decoder() = default;
bool Cp932Decoder::Available() const { return state_->cd != kClosed; }

// Runs of ASCII are copied; the runs between them go through iconv.
std::size_t Cp932Decoder::Decode(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t j = i;
        while (j < size && IsAscii(p[j]))
            ++j;
        out.append(bytes.substr(i, j - i));
        i = j;
        if (i == size)
            break;
        // Trail bytes may look like ASCII: the run goes on character by character.
        while (j < size && !IsAscii(p[j]))
            j += IsCp932Lead(p[j]) ? 2 : 1;
        j = std::min(j, size);
        char* in = const_cast<char*>(bytes.data() + i);
        std::size_t inLeft = j - i;
        while (inLeft > 0) {
            const std::size_t outBefore = out.size();
            out.resize(outBefore + inLeft * 3 + 4);
            char* outPtr = out.data() + outBefore;
            std::size_t outLeft = out.size() - outBefore;
            const std::size_t converted = iconv(state_->cd, &in, &inLeft, &outPtr, &outLeft);
            out.resize(static_cast<std::size_t>(outPtr - out.data()));
            if (converted == static_cast<std::size_t>(-1) && errno != E2BIG) {
                iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
                return static_cast<std::size_t>(in - bytes.data());
            }
        }
        i = j;
    }
    return size;
}

struct Cp932Encoder::State : Descriptor {
    // Converts `run`; returns how many characters the C library replaced by a mark of its own.
    // What it refuses (not in code page 932, or not UTF-8) becomes one "?" per character.
    std::size_t Convert(std::string_view run, std::string& out) {
        std::size_t replaced = 0;
        char* in = const_cast<char*>(run.data());
        std::size_t inLeft = run.size();
        while (inLeft > 0) {
            const std::size_t outBefore = out.size();
            out.resize(outBefore + inLeft + 4);
            char* outPtr = out.data() + outBefore;
            std::size_t outLeft = out.size() - outBefore;
            const std::size_t converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            out.resize(static_cast<std::size_t>(outPtr - out.data()));
            if (converted == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                out += '?';
                const int length = Utf8CharLength(reinterpret_cast<const unsigned char*>(in), inLeft);
                const std::size_t skip = std::min(length > 0 ? static_cast<std::size_t>(length) : 1, inLeft);
                in += skip;
                inLeft -= skip;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            } else {
                replaced += converted;
            }
        }
        return replaced;
    }
};

Cp932Encoder::Cp932Encoder() : state_(std::make_unique<State>()) { state_->cd = OpenCp932(true); }
Cp932Encoder::~Cp932Encoder() = default;
bool Cp932Encoder::Available() const { return state_->cd != kClosed; }

void Cp932Encoder::Encode(std::string_view utf8, std::string& out) {
    const std::size_t start = out.size();
    if (state_->Convert(utf8, out) == 0)
        return;
    // musl puts its own mark for a character it cannot convert and counts it instead of failing:
    // convert the run again one character at a time, so that it reads "?" here too.
    out.resize(start);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t k = 0; k < utf8.size();) {
        const int length = Utf8CharLength(p + k, utf8.size() - k);
        const std::size_t step = length > 0 ? static_cast<std::size_t>(length) : 1;
        const std::size_t before = out.size();
        if (state_->Convert(utf8.substr(k, step), out) > 0) {
            out.resize(before);
            out += '?';
        }
        k += step;
    }
}

}  // namespace tovalix::csv
