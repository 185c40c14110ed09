// Readable names for the rows of parameterised tables: letters and digits only, with every other
// character spelled as a word, so that a failing row is named in the test list rather than shown
// as the bytes of its parameter struct. gtest refuses duplicate names, so a clash shows up at once.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tovalix::testnames {

// A typed text spelled with letters, digits and words: "$2D" -> "Dollar2D", " 45\t" ->
// "Space45Tab", "45歳" -> "45U6B73", "" -> "Empty". Very long texts are cut and marked "Etc".
inline std::string Spell(std::string_view text, std::size_t maxLength = 28) {
    if (text.empty()) return "Empty";
    std::string name;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= 'a' && byte <= 'z')) {
            name += static_cast<char>(byte);
            ++i;
            continue;
        }
        switch (byte) {
        case ' ': name += "Space"; ++i; continue;
        case '\t': name += "Tab"; ++i; continue;
        case '\r': name += "Cr"; ++i; continue;
        case '\n': name += "Lf"; ++i; continue;
        case '$': name += "Dollar"; ++i; continue;
        case '+': name += "Plus"; ++i; continue;
        case '-': name += "Minus"; ++i; continue;
        case '.': name += "Point"; ++i; continue;
        case ',': name += "Comma"; ++i; continue;
        default: break;
        }
        // Any other character: U and its code point in hexadecimal (the bytes for broken UTF-8).
        unsigned code = byte;
        std::size_t length = 1;
        if (byte >= 0xC0 && byte < 0xF8) {
            length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            code = byte & (0x7Fu >> length);
            for (std::size_t k = 1; k < length; ++k) {
                if (i + k >= text.size()) { code = byte; length = 1; break; }
                code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
            }
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "U%X", code);
        name += hex;
        i += length;
    }
    if (name.size() > maxLength) name = name.substr(0, maxLength - 3) + "Etc";
    return name;
}

// A double by its shortest round-trip text, spelled: 0.9 -> "0Point9", -2.5e20 ->
// "Minus2Point5e20", 1e-300 -> "1eMinus300".
inline std::string SpellNumber(double value) {
    char text[40];
    if (value > -1e16 && value < 1e16 && value == std::floor(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);  // whole numbers in full: 90, not 9e+01
    } else {
        for (int precision = 1; precision <= 17; ++precision) {
            std::snprintf(text, sizeof text, "%.*g", precision, value);
            if (std::strtod(text, nullptr) == value) break;
        }
    }
    std::string shortest;
    for (const char* p = text; *p; ++p) {
        if (*p == '+' && p > text) continue;  // "e+20" -> "e20"
        shortest += *p;
    }
    return Spell(shortest, std::string::npos);
}

}  // namespace tovalix::testnames
