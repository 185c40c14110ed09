// Fuzz target: trimming, the age reader and the decimal reader against plain readings of their grammars.
//
// Input: one byte choosing the decimal separator, then the typed text.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "GrammarReference.h"

#include "NumberText.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace tovalix;
using namespace tovalix::fuzz;

namespace {

// The regular expressions recurse per character.
constexpr std::size_t kMaxText = 2048;

std::string Describe(std::string_view text, char32_t separator) {
    return "text \"" + Printable(text) + "\" separator U+" + std::to_string(separator);
}

// Needs TrimText to return a window into the text it was given, since the position of the result
// is found by subtracting pointers.
void CheckTrimming(std::string_view text) {
    const std::string_view trimmed = TrimText(text);
    const std::size_t begin = static_cast<std::size_t>(trimmed.data() - text.data());
    // A result starting before the text wraps to a huge begin and fails the first half, which also
    // keeps the subtraction in the second half from wrapping.
    FUZZ_CHECK(begin <= text.size() && trimmed.size() <= text.size() - begin, Printable(text));
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    for (std::size_t i = 0; i < begin; ++i)
        FUZZ_CHECK(blank(text[i]), "removed a non-blank in front: " + Printable(text));
    // When the result is empty, this loop and the one before still cover the whole text between
    // them, so it must have been all blanks.
    for (std::size_t i = begin + trimmed.size(); i < text.size(); ++i)
        FUZZ_CHECK(blank(text[i]), "removed a non-blank behind: " + Printable(text));
    if (!trimmed.empty()) {
        FUZZ_CHECK(!blank(trimmed.front()) && !blank(trimmed.back()),
                   "left a blank at an end: " + Printable(text));
    }
}

void CheckInteger(const std::string& text) {
    const ReadResult<std::int32_t> read = ReadInteger(text);
    const std::optional<std::int32_t> expected = ReferenceInteger(text);
    FUZZ_CHECK(read.ok == expected.has_value(),
               "age \"" + Printable(text) + "\": read " + (read.ok ? "ok" : "failed"));
    // The value is compared only when the grammar accepts the text; after a failed read it may
    // hold anything.
    if (expected) {
        FUZZ_CHECK(read.value == *expected, "age \"" + Printable(text) + "\" read as " +
                                                std::to_string(read.value) + ", expected " +
                                                std::to_string(*expected));
    }
}

void CheckDecimal(const std::string& text, char32_t separator) {
    using Verdict = ReferenceDecimalReading::Verdict;
    const ReadResult<double> read = ReadDecimal(text, separator);
    const ReferenceDecimalReading expected = ReferenceDecimal(text, Utf8(separator));
    if (expected.verdict == Verdict::Unreadable) {
        FUZZ_CHECK(!read.ok, "read although unreadable: " + Describe(text, separator));
        return;
    }
    if (expected.verdict == Verdict::Readable)
        FUZZ_CHECK(read.ok, "not read although readable: " + Describe(text, separator));
    // Only a text at the very limit of the range (EitherWay) can still fail here without breaking
    // a check. If it was read, its value is compared like any other.
    if (!read.ok) return;

    const double want = static_cast<double>(expected.value);
    char detail[96];
    std::snprintf(detail, sizeof detail, " gave %.17g, expected %.17g", read.value, want);
    // Comparing bytes tells -0.0 from 0.0, which == would not.
    const bool sameBits = std::memcmp(&read.value, &want, sizeof want) == 0;
    if (sameBits) return;
    // Long digit strings and far exponents may differ in the last bit of the double.
    const bool oneStep = std::signbit(read.value) == std::signbit(want) &&
                         (std::nextafter(want, INFINITY) == read.value ||
                          std::nextafter(want, -INFINITY) == read.value);
    // A neighbouring double is accepted only outside the exact path. The sign test above matters
    // around zero: for an expected smallest positive double, nextafter downwards gives 0.0, and a
    // result of -0.0 would compare equal to it.
    FUZZ_CHECK(!expected.exactPathOnly && oneStep, Describe(text, separator) + detail);
}

// A setting of ",," must give the fallback, because no single character encodes to the whole of
// it. Falling back to "." is accepted for every setting, so this does not show that a usable
// separator is honoured.
void CheckSeparatorSetting(std::string_view setting) {
    const char32_t separator = DecimalSeparatorFromSetting(setting);
    // Either the setting's one character, or the fallback.
    FUZZ_CHECK(separator == U'.' || Utf8(separator) == setting,
               "separator setting \"" + Printable(setting) + "\" gave U+" + std::to_string(separator));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The empty case must be refused before data[0] is read. The extra 1 is the separator byte,
    // and -1 tells libFuzzer to keep the input out of its corpus.
    if (size == 0 || size > kMaxText + 1) return -1;
    const char32_t separator = SeparatorFromByte(data[0]);
    // The input ",1,5" selects the comma and leaves "1,5", which reads as 1.5.
    const std::string_view text = AsText(data + 1, size - 1);

    CheckTrimming(text);
    CheckSeparatorSetting(text);
    // The readers are given trimmed texts by Calculate; untrimmed ones must simply fail.
    const std::string raw(text), trimmed(TrimText(text));
    CheckInteger(raw);
    CheckDecimal(raw, separator);
    // Neither grammar has room for a blank, so " 5" must fail as raw text and read as 5 once
    // trimmed. Text without outer blanks would only repeat the same two checks.
    if (trimmed != raw) {
        CheckInteger(trimmed);
        CheckDecimal(trimmed, separator);
    }
    return 0;
}
