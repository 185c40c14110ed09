// Turning a fuzzer's bytes into the arguments of the engine's functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

}  // namespace tovalix::fuzz
