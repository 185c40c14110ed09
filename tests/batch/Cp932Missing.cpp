// A build of the batch library whose converter has no code page 932 at all, as on a system whose
// C library ships without it. Conversion through it turns every non-ASCII character into "?",
// which is what a converter that is not there does, so a run that used it anyway would show it.
#include "Cp932.h"

#include "Utf8.h"

namespace tovalix::csv {

std::string_view Cp932ConverterName() { return {}; }
std::string_view Cp932ConverterFunction(bool) { return "missing"; }

struct Cp932Decoder::State {};
Cp932Decoder::Cp932Decoder() = default;
Cp932Decoder::~Cp932Decoder() = default;
bool Cp932Decoder::Available() const { return false; }
std::size_t Cp932Decoder::Decode(std::string_view, std::string&) { return 0; }

struct Cp932Encoder::State {};
Cp932Encoder::Cp932Encoder() = default;
Cp932Encoder::~Cp932Encoder() = default;
bool Cp932Encoder::Available() const { return false; }
void Cp932Encoder::Encode(std::string_view utf8, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t k = 0; k < utf8.size();) {
        const int length = Utf8CharLength(p + k, utf8.size() - k);
        out += p[k] < 0x80 ? static_cast<char>(p[k]) : '?';
        k += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
}

}  // namespace tovalix::csv
