// The batch tool's message texts.
#include "Messages.h"

#include <array>
#include <charconv>

namespace tovalix::batch {

std::string LinePrefix(std::uint64_t line) {
    // The largest 64-bit value has 20 digits, so to_chars always has room and its error code needs
    // no check.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), line).ptr;
    return std::string(digits.data(), end) + "行目: ";
}

std::string HexByte(unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    // Starting from a std::string makes each + append a character; on the bare literal it would
    // move a pointer.
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

}  // namespace tovalix::batch
