// Turning a fuzzer's bytes into the arguments of the engine's functions.
#pragma once

#include "Actions.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::fuzz {

// Decimal separators to read and write with: the usual two, then characters of two and three
// UTF-8 bytes, so that a separator is never assumed to be one byte.
inline constexpr std::array<char32_t, 5> kSeparators = {U'.', U',', U'\u066B', U'\u00B7', U'\u2396'};

// A first byte of "." or "," names that separator, so seed files stay readable; any other byte
// picks one from the table.
inline char32_t SeparatorFromByte(unsigned char byte) {
    if (byte == '.') return U'.';
    if (byte == ',') return U',';
    return kSeparators[byte % kSeparators.size()];
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One press of Calculate as the calculate target's input spells it: lines separated by "\n":
// the sex list index, the locale's separator setting, then the texts of Edit_Age, Edit_Height,
// Edit_Weight, Edit_Cr and Edit_CysC, then the two urine ratios of the guideline indicators
// (uACR, uPCR). Missing lines are empty. (The differential test reads the target's corpus by the
// same rule.)
struct Typed {
    int sexIndex = kSexNone;
    std::string separatorSetting;
    std::array<std::string, 5> inputs;  // in kInputBoxes order
    std::array<std::string, 2> ratios;  // uACR, uPCR
};

inline Typed Split(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (lines.size() < 8) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) break;
        lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    lines.push_back(bytes);  // the last line keeps any further line breaks
    lines.resize(9);

    Typed typed;
    const std::string_view sex = lines[0];
    int index = 0;
    const auto parsed = std::from_chars(sex.data(), sex.data() + sex.size(), index);
    if (parsed.ec == std::errc{} && parsed.ptr == sex.data() + sex.size()) typed.sexIndex = index;
    else if (!sex.empty()) typed.sexIndex = static_cast<signed char>(sex[0]);
    typed.separatorSetting = lines[1];
    for (std::size_t i = 0; i < 5; ++i) typed.inputs[i] = lines[2 + i];
    for (std::size_t i = 0; i < 2; ++i) typed.ratios[i] = lines[7 + i];
    return typed;
}

}  // namespace tovalix::fuzz
